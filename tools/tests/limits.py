"""Running the tool under resource limits: a process limit (threads count against it) and an
address-space limit, as prlimit sets them. Root is not held to a process limit, so as root the
tool runs as nobody from a copy in a folder of the caller's making that nobody may use."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

NOBODY = 65534
# What the tool says when memory runs out.
OUT_OF_MEMORY = re.compile(r"out of memory")


def need_limits():
    for program in ("prlimit", "setpriv"):
        if not shutil.which(program):
            raise unittest.SkipTest(program + " is not installed")


def prepare(tool):
    """(folder, tool) for a test class: a new folder open to nobody and the tool copied into it.
    Skips the class where limits cannot be set or would stop a sanitizer rather than the tool."""
    need_limits()
    if "ASAN_OPTIONS" in os.environ or "TSAN_OPTIONS" in os.environ:
        raise unittest.SkipTest("a sanitizer needs threads and address space of its own")
    folder = tempfile.mkdtemp()
    open_to_all(folder)
    return folder, tool_copy(tool, folder)


def open_to_all(folder):
    """Lets nobody read and write in folder (a temporary folder of the test's own)."""
    os.chmod(folder, 0o777)


def tool_copy(tool, folder):
    """The tool copied into folder, so that nobody can run it wherever the build lies."""
    copy = os.path.join(folder, "tarvo-hwdb")
    shutil.copy(tool, copy)
    os.chmod(copy, 0o755)
    return copy


def run_limited(args, cwd, nproc=None, address_space_mib=None):
    """(status, stdout, stderr) of args under the limits given; as nobody when we are root."""
    command = ["prlimit"]
    if nproc is not None:
        command.append("--nproc=%d" % nproc)
    if address_space_mib is not None:
        command.append("--as=%d" % (address_space_mib << 20))
    command += list(args)
    if os.geteuid() == 0 and nproc is not None:
        command = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY,
                   "--clear-groups"] + command
    p = subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=300)
    return p.returncode, p.stdout, p.stderr


def temporaries(folder):
    """Temporary files a write may have left in folder."""
    return sorted(f for f in os.listdir(folder) if ".tmp" in f)
