"""The shared runner of the tool's tests: one script a command (test_<command>.py) and the
cross-command cases (test_cli.py) all run the tool and compare its goldens through this module.

    test_<command>.py TOOL SOURCE_DIR [unittest arguments]
With UPDATE_GOLDENS=1 in the environment, golden files are rewritten instead of compared. The
goldens of a command are tools/tests/golden/<command>/.
"""
import contextlib
import json
import os
import pty
import subprocess
import sys
import threading
import unittest

TOOL = None
SOURCE = None
HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "golden")
DUAL = "examples/designs/dual_core.xml"
FLAT = "examples/designs/flat_single.xml"
FIX = "tools/tests/fixtures/"
HOSTILE = FIX + "hostile.xml"
NATURAL = FIX + "natural_order.xml"
SVG_NS = "{http://www.w3.org/2000/svg}"
XHTML_NS = "{http://www.w3.org/1999/xhtml}"


def run(*args, stdin=None, env_extra=None, cwd=None, timeout=120):
    """The tool's (exit status, stdout, stderr), run from the source folder so paths are short;
    stdin is the text fed to standard input."""
    env = dict(os.environ)
    env.pop("NO_COLOR", None)
    env.update(env_extra or {})
    p = subprocess.run([TOOL, *args], cwd=cwd or SOURCE, input=stdin if stdin is not None else "",
                       capture_output=True, text=True, env=env, timeout=timeout)
    return p.returncode, p.stdout, p.stderr


def run_json(test, *args):
    """The one-line JSON document that a query command prints with --json."""
    status, out, err = run(*args, "--json")
    test.assertEqual(status, 0, err)
    test.assertEqual(out.count("\n"), 1, "JSON is one line when not on a terminal")
    return json.loads(out)


def on_terminal(*args):
    """What the tool writes when its standard output is a terminal."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(SOURCE)
        os.environ.pop("NO_COLOR", None)
        os.execv(TOOL, [TOOL, *args])
    chunks = []
    while True:
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        chunks.append(data)
    os.waitpid(pid, 0)
    return b"".join(chunks).decode("utf-8").replace("\r\n", "\n")


def read(path):
    """A file of the source tree, as text."""
    with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
        return f.read()


@contextlib.contextmanager
def feeding(fifo, data, times=1):
    """A writer, on a thread of its own, that opens fifo times times and writes data."""
    def write():
        for _ in range(times):
            with open(fifo, "w", encoding="utf-8") as f:
                f.write(data)
    writer = threading.Thread(target=write, daemon=True)
    writer.start()
    try:
        yield
    finally:
        writer.join(timeout=60)


def assert_golden(test, command, name, text):
    """text is golden/<command>/<name>, or becomes it with UPDATE_GOLDENS=1."""
    path = os.path.join(GOLDEN, command, name)
    if os.environ.get("UPDATE_GOLDENS") == "1":
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return
    with open(path, encoding="utf-8") as f:
        test.assertEqual(text, f.read(), "tools/tests/update-goldens rewrites %s/%s"
                         % (command, name))


def skip_under_sanitizer(test):
    """Skips test where the tool runs under a sanitizer: an address-space limit would stop the
    sanitizer, which reserves address space of its own, rather than the tool."""
    if "ASAN_OPTIONS" in os.environ or "TSAN_OPTIONS" in os.environ:
        test.skipTest("an address-space limit does not apply under a sanitizer")


def generated_design(path, modules, *options):
    """path, holding the benchmark generator's description of modules modules (options such as
    --layout flat or --seed N passed on)."""
    subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "bench", "gen_description.py"),
                    "--modules", str(modules), *options, "-o", path], check=True, timeout=120)
    return path


def golden_cases(test, command, cases, status=0):
    """Runs each (golden name, arguments) of cases as `tarvo-hwdb ARGS` and compares its stdout
    with golden/<command>/<name>; the run must exit with status and write nothing to stderr."""
    for name, args in cases:
        with test.subTest(golden=name):
            code, out, err = run(*args)
            test.assertEqual((code, err), (status, ""))
            assert_golden(test, command, name, out)


def main():
    """Runs the calling script's tests: TOOL SOURCE_DIR [unittest arguments]."""
    global TOOL, SOURCE
    TOOL = os.path.abspath(sys.argv[1])
    SOURCE = os.path.abspath(sys.argv[2])
    script = sys.modules["__main__"]
    script.TOOL, script.SOURCE = TOOL, SOURCE  # for the scripts' own subprocesses
    unittest.main(module="__main__", argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
