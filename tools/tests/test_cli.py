#!/usr/bin/python3
"""The tool across its commands: one table of (command line, standard input, exit status,
standard output, start of stderr) for failures and scripting alike, help and version, colour,
standard input answering as the file does, a load that runs out of memory.

    test_cli.py TOOL SOURCE_DIR [unittest arguments]
"""
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

from toolrun import (DUAL, FIX, FLAT, NATURAL, generated_design, main, read, run,
                     skip_under_sanitizer)

TOOL = SOURCE = None  # set by toolrun.main


def project_version():
    """The version that CMakeLists.txt gives the project, the one place it is written."""
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"project\(TarvoHwDb VERSION ([0-9.]+)", f.read()).group(1)


# (arguments, file fed to standard input or None, exit status, stdout exactly or None for any,
#  pattern that the start of stderr must match). A usage error (2) writes nothing to stdout.
CASES = [
    # Every message names the source as the user named it, <stdin> for -, in every command.
    (["gen", "-", "--header", "-"], FIX + "gen/collision.xml", 1, "", r"<stdin>: header name CPU_UART_0_BASE stands for both"),
    (["gen", FIX + "gen/overlap.xml", "--linker", "-"], None, 1, "", r"tools/tests/fixtures/gen/overlap\.xml:12:9: error: range 0x8F000000-0x90FFFFFF of 'flash' overlaps"),
    (["gen", "-", "--processor", "cpu", "--header", "-"], DUAL, 2, "", r"tarvo-hwdb: <stdin>: no processor named 'cpu' \(processors: 'kv_cpu0' and 'core_a9'\)\n$"),
    (["lint", "-"], FIX + "broken.xml", 1, r"<stdin>:6:5: error: mismatched tag (ERROR_NOT_WELL_FORMED) [load-error]" + "\n", r"$"),
    (["check", FIX + "broken.xml"], None, 1, None, r"tools/tests/fixtures/broken\.xml:6:5: mismatched tag \(ERROR_NOT_WELL_FORMED\)"),
    (["check", FIX + "version2.xml"], None, 1, None, r'tools/tests/fixtures/version2\.xml: ERROR_UNSUPPORTED_VERSION: format version "2\.0" is not supported'),
    (["check", FIX + "has_errors.xml"], None, 1, None, r"tools/tests/fixtures/has_errors\.xml: ERROR_DESIGN_HAS_ERRORS: the design tools marked"),
    (["check", FIX + "no_systeminfo.xml"], None, 1, None, r"tools/tests/fixtures/no_systeminfo\.xml: ERROR_NOT_WELL_FORMED: the document element has no SYSTEMINFO"),
    (["info", "no/such/file.xml"], None, 1, None, r"tarvo-hwdb: cannot open no/such/file\.xml: No such file or directory$"),
    (["report", FIX + "broken.xml"], None, 1, None, r"tools/tests/fixtures/broken\.xml:6:5: mismatched tag"),
    (["memmap", FIX + "version2.xml", "cpu"], None, 1, None, r"tools/tests/fixtures/version2\.xml: ERROR_UNSUPPORTED_VERSION"),
    (["report", DUAL, "--html", "no/such/dir/r.html"], None, 1, None, r"no/such/dir/r\.html: cannot write: "),
    ([], None, 2, "", r"tarvo-hwdb: A subcommand is required"),
    (["frobnicate", DUAL], None, 2, "", r"tarvo-hwdb: unknown command 'frobnicate'"),
    (["info"], None, 2, "", r"tarvo-hwdb: FILE is required"),
    (["info", DUAL, "--bogus"], None, 2, "", r"tarvo-hwdb: .*--bogus"),
    (["info", DUAL, "extra"], None, 2, "", r"tarvo-hwdb: .*extra"),
    (["memmap", DUAL, "kv_cpu0", "--access", "sideways"], None, 2, "", r"tarvo-hwdb: .*sideways"),
    (["memmap", DUAL, "kv_cpu0", "--type", "memory,ram"], None, 2, "", r"tarvo-hwdb: .*ram"),
    (["memmap", DUAL, "kv_cpu0", "--perm", "rw"], None, 2, "", r"tarvo-hwdb: .*rw"),
    (["memmap", DUAL, "nobody"], None, 2, "", r"tarvo-hwdb: examples/designs/dual_core\.xml: no processor named 'nobody' \(processors: 'kv_cpu0' and 'core_a9'\)$"),
    (["memmap", DUAL, "kv_cpu"], None, 2, "", r"tarvo-hwdb: examples/designs/dual_core\.xml: no processor named 'kv_cpu'; did you mean 'kv_cpu0'\? \(processors: 'kv_cpu0' and 'core_a9'\)$"),
    (["params", DUAL, "uart", "C_BAUDRATE"], None, 2, "", r"tarvo-hwdb: examples/designs/dual_core\.xml: no module named 'uart'; did you mean 'uart0'\?$"),
    (["memap", DUAL, "kv_cpu0"], None, 2, "", r"tarvo-hwdb: unknown command 'memap'; did you mean 'memmap'\? \(see tarvo-hwdb --help\)$"),
    (["memmap", DUAL, "kv_cpu0", "--access", "datta"], None, 2, "", r"tarvo-hwdb: --access: 'datta' is none of .*; did you mean 'data'\? \(see tarvo-hwdb memmap --help\)$"),
    (["lint", "-Wno-overlaping-ranges", DUAL], None, 2, "", r"tarvo-hwdb: -Wno-overlaping-ranges: no check is named 'overlaping-ranges'; did you mean 'overlapping-ranges'\?"),
    (["lint"], None, 2, "", r"tarvo-hwdb: no FILE given \(see tarvo-hwdb lint --help\)$"),
    (["memmap", DUAL, "*"], None, 2, "", r"tarvo-hwdb: '\*' cannot be a module name"),
    (["peripherals", DUAL, "kv_cpu0]"], None, 2, "", r"tarvo-hwdb: examples/designs/dual_core\.xml: no processor named 'kv_cpu0\]'; did you mean 'kv_cpu0'\? \(processors: 'kv_cpu0' and 'core_a9'\)$"),
    (["params", DUAL, "uart0", "*"], None, 2, "", r"tarvo-hwdb: '\*' cannot be a parameter name"),
    (["modules", DUAL, "--type", "*"], None, 2, "", r"tarvo-hwdb: '\*' cannot be a module type"),
    (["--color", "sometimes", "info", DUAL], None, 2, "", r"tarvo-hwdb: .*sometimes"),
    (["missing.xml"], None, 1, "", r"tarvo-hwdb: cannot open missing\.xml: No such file or directory\n"),
    (["no/such/design"], None, 1, "", r"tarvo-hwdb: cannot open no/such/design: No such file or directory\n"),
    (["Design.XML"], None, 1, "", r"tarvo-hwdb: cannot open Design\.XML: No such file or directory\n"),
    (["tools"], None, 1, "", r"tarvo-hwdb: cannot read tools: Is a directory\n"),
    (["frobnicate"], None, 2, "", r"tarvo-hwdb: unknown command 'frobnicate' \(see tarvo-hwdb --help\)\n"),
    (["-"], DUAL, 0, None, r""),
    (["check", "-"], DUAL, 0, "<stdin>: ok\n", r""),
    (["check", "-", FLAT, "-"], DUAL, 0, "<stdin>: ok\n" + FLAT + ": ok\n<stdin>: ok\n", r""),
    (["check", "-"], FIX + "broken.xml", 1, "", r"<stdin>:6:5: mismatched tag \(ERROR_NOT_WELL_FORMED\)\n"),
    (["info", "-"], FIX + "version2.xml", 1, "", r'<stdin>: ERROR_UNSUPPORTED_VERSION: format version "2\.0" is not supported.*\n'),
    (["check", "-"], "/dev/null", 1, "", r"<stdin>:1:1: no element found \(ERROR_NOT_WELL_FORMED\)\n"),
    (["peripherals", "-", "nobody"], DUAL, 2, "", r"tarvo-hwdb: <stdin>: no processor named 'nobody' \(processors: 'kv_cpu0' and 'core_a9'\)\n"),
    (["params", "-", "uart0", "C_BAUDRATE", "--value"], DUAL, 0, "115200\n", r""),
    (["params", "-", "uart0"], DUAL, 0, None, r""),
    (["memmap", "-", "kv_cpu0", "--json"], DUAL, 0, None, r""),
    (["where", "-", "0x4060_0000", "1073741824", "--json"], DUAL, 0, None, r""),
    (["where", "-", "0x4060_0000", "--processor", "nobody"], DUAL, 2, "", r"tarvo-hwdb: <stdin>: no processor named 'nobody' \(processors: 'kv_cpu0' and 'core_a9'\)\n"),
    (["debug", "-"], FLAT, 0, None, r""),
    (["processors", "-"], DUAL, 0, None, r""),
    (["modules", "-", "--type", "wharf_emc"], DUAL, 0, None, r""),
    (["report", "-", "--html", "-"], DUAL, 0, None, r""),
    (["params", DUAL, "uart0", "C_BAUDRATE", "C_DATA_BITS", "C_BASEADDR", "--value"], None, 0, "115200\n8\n0x40600000\n", r""),
    (["params", NATURAL, "uart_1", "C_EMPTY", "C_BAUDRATE", "--value"], None, 0, "\n9600\n", r""),
    (["params", DUAL, "uart0", "C_BAUDRATE", "C_PARITY", "C_STOP", "--value"], None, 1, "", r"examples/designs/dual_core\.xml: module 'uart0' has no parameter 'C_PARITY'\n"
     r"examples/designs/dual_core\.xml: module 'uart0' has no parameter 'C_STOP'\n"),
    (["params", DUAL, "uart0", "--value"], None, 2, "", r"tarvo-hwdb: params --value needs the parameter NAMEs to print\n"),
    (["params", DUAL, "uart0", "C_BAUDRATE", "--value", "--json"], None, 2, "", r"tarvo-hwdb: .*excludes.*\n"),
    (["params", DUAL, "nobody", "C_BAUDRATE", "--value"], None, 2, "", r"tarvo-hwdb: .*no module named 'nobody'\n"),
    (["memmap", DUAL, "uart0"], None, 2, "", r"tarvo-hwdb: examples/designs/dual_core\.xml: module 'uart0' is not a processor \(processors: 'kv_cpu0' and 'core_a9'\)\n"),
    (["peripherals", DUAL, "kv_debug"], None, 2, "", r"tarvo-hwdb: examples/designs/dual_core\.xml: module 'kv_debug' is not a processor \(processors: 'kv_cpu0' and 'core_a9'\)\n"),
    (["memmap", DUAL, "uart0", "--json"], None, 2, "", r"tarvo-hwdb: .*'uart0' is not a processor \(processors: 'kv_cpu0' and 'core_a9'\)\n"),
    (["peripherals", NATURAL, "lonely_cpu"], None, 0, "no peripherals\n", r""),
    (["peripherals", NATURAL, "lonely_cpu", "--json"], None, 0, '{"peripherals":[],"processor":"lonely_cpu"}\n', r""),
    (["memmap", NATURAL, "cpu"], None, 0, "no address ranges\n", r""),
    (["params", NATURAL, "gpio"], None, 0, "no parameters\n", r""),
    (["modules", DUAL, "--type", "no_such_type"], None, 0, "no modules\n", r""),
    (["debug", NATURAL], None, 0, "no debug modules\n", r""),
    (["peripherals", NATURAL, "cpu"], None, 0, "gpio\nuart_1\nuart_2\nuart_10\n", r""),
    (["peripherals", NATURAL, "cpu", "--json"], None, 0, '{"peripherals":["gpio","uart_1","uart_10","uart_2"],"processor":"cpu"}\n', r""),
]


class CommandLines(unittest.TestCase):
    def test_status_stdout_and_stderr(self):
        for args, stdin_file, status, stdout, stderr in CASES:
            with self.subTest(args=args, stdin=stdin_file):
                code, out, err = run(*args, stdin=read(stdin_file) if stdin_file else "")
                self.assertEqual(code, status, err)
                if stdout is not None:
                    self.assertEqual(out, stdout)
                self.assertRegex(err, "^" + stderr)
                self.assertNotIn("terminate", err)
                if status == 2:
                    self.assertEqual(out, "")
                    self.assertEqual(err.count("\n"), 1, err)

    def test_a_file_alone_is_its_report(self):
        self.assertEqual(run(DUAL), run("report", DUAL))

    def test_standard_input_answers_as_the_file_does(self):
        for args in (["report"], ["memmap", "@", "kv_cpu0", "--json"], ["params", "@", "uart0"]):
            with self.subTest(args=args):
                named = [DUAL if a == "@" else a for a in args] + ([DUAL] if len(args) == 1 else [])
                piped = ["-" if a == "@" else a for a in args] + (["-"] if len(args) == 1 else [])
                by_name, by_pipe = run(*named), run(*piped, stdin=read(DUAL))
                self.assertEqual(by_pipe[0], 0, by_pipe[2])
                self.assertEqual(by_pipe[1].replace("<stdin>", DUAL), by_name[1])


class Tool(unittest.TestCase):
    def test_a_load_that_runs_out_of_memory_says_so(self):
        skip_under_sanitizer(self)
        module = ('<MODULE INSTANCE="m" MODTYPE="t"><PARAMETERS>'
                  + "".join('<PARAMETER NAME="C_P%d" VALUE="0"/>' % i for i in range(12))
                  + "</PARAMETERS></MODULE>\n")
        limit = 64 << 20  # the tool's own start-up fits; the tree of a 96 MB description does not
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "large.xml")
            with open(path, "w") as f:
                f.write('<SYSTEM QLNVERSION="1.2"><SYSTEMINFO/><MODULES>\n')
                f.write(module * ((96 << 20) // len(module)))
                f.write("</MODULES></SYSTEM>\n")
            p = subprocess.run(
                [TOOL, "check", path], capture_output=True, text=True, timeout=60,
                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assertEqual(p.stderr, path + ": ERROR_NOT_WELL_FORMED: out of memory\n")

    def test_help_and_version(self):
        status, out, _ = run("--help")
        self.assertEqual(status, 0)
        for command in ["check", "info", "modules", "processors", "peripherals", "params",
                        "memmap", "debug", "report"]:
            self.assertIn(command, out)
            with self.subTest(command=command):
                status, out_c, _ = run(command, "--help")
                self.assertEqual(status, 0)
                self.assertIn("Usage: tarvo-hwdb " + command, out_c)
        status, out, _ = run("--version")
        self.assertEqual((status, out.strip()), (0, "tarvo-hwdb " + project_version()))

    def test_plain_output_off_a_terminal_and_colour_when_asked(self):
        self.assertNotIn("\033[", run("report", DUAL)[1])
        self.assertIn("\033[1m", run("--color", "always", "report", DUAL)[1])


# The commands that write files, as (name, arguments given the description and the output).
WRITERS = [
    ("gen --header", lambda d, out: ["gen", d, "--header", out]),
    ("gen --depfile", lambda d, out: ["gen", d, "--linker", os.path.join(os.path.dirname(d),
                                                                          "hw.ld"),
                                      "--depfile", out]),
    ("report --html", lambda d, out: ["report", d, "--html", out]),
    ("lint --sarif", lambda d, out: ["lint", d, "--sarif", out]),
    ("memmap --svg", lambda d, out: ["memmap", d, "kv_cpu0", "--svg", out]),
]


def leftovers(folder):
    """Files a write may have left beside its output: the temporaries are hidden names."""
    return sorted(n for n in os.listdir(folder) if n.startswith("."))


class OutputTargets(unittest.TestCase):
    """What stands at an output's path decides how it is written, as compilers do: a file is
    replaced through a temporary, a symlink written through, a device or FIFO written in place,
    a directory and the input itself refused; nothing is left behind."""

    def place(self, kind, folder, design):
        """Makes what kind names at the output path; returns the path to give the tool."""
        out = os.path.join(folder, "out")
        if kind == "regular file":
            with open(out, "w") as f:
                f.write("old")
            os.chmod(out, 0o640)
        elif kind == "symlink to a file":
            with open(os.path.join(folder, "target"), "w") as f:
                f.write("old")
            os.symlink("target", out)
        elif kind == "dangling symlink":
            os.symlink("target", out)
        elif kind == "FIFO with a reader":
            os.mkfifo(out)
            self.reader = subprocess.Popen(["timeout", "60", "cat", out], stdout=subprocess.PIPE)
        elif kind == "/dev/null":
            return "/dev/null"
        elif kind == "a copy of /dev/full":
            if os.geteuid() != 0:
                self.skipTest("mknod needs root")
            os.mknod(out, 0o666 | stat.S_IFCHR, os.makedev(1, 7))
        elif kind == "directory":
            os.mkdir(out)
        elif kind == "the input":
            return design
        elif kind == "symlink to the input":
            os.symlink(design, out)
        elif kind == "unwritable directory":
            if os.geteuid() == 0:
                return "/proc/out"  # no file can be made there, not even by root
            os.mkdir(os.path.join(folder, "ro"), 0o500)
            return os.path.join(folder, "ro", "out")
        return out

    def test_every_kind_of_target_for_every_writer(self):
        # (kind, status, pattern of stderr, what must stand at the path afterwards)
        cases = [
            ("new path", 0, "", "file"),
            ("regular file", 0, "", "file"),
            ("symlink to a file", 0, "", "link"),
            ("dangling symlink", 0, "", "link"),
            ("FIFO with a reader", 0, "", "fifo"),
            ("/dev/null", 0, "", "device"),
            ("a copy of /dev/full", 1, r": cannot write: No space left on device$", "device"),
            ("directory", 1, r": cannot write: Is a directory$", "directory"),
            ("the input", 2, r"^tarvo-hwdb: output '.*' is the input '.*'", "input"),
            ("symlink to the input", 2, r"^tarvo-hwdb: output '.*' is the input '.*'", "input"),
            ("unwritable directory", 1, r": cannot write: ", "nothing"),
        ]
        for writer, args in WRITERS:
            for kind, status, message, after in cases:
                with self.subTest(writer=writer, target=kind), \
                        tempfile.TemporaryDirectory() as folder:
                    design = os.path.join(folder, "d.xml")
                    shutil.copy(os.path.join(SOURCE, DUAL), design)
                    with open(design, "rb") as f:
                        original = f.read()
                    self.reader = None
                    out = self.place(kind, folder, design)
                    p = subprocess.run([TOOL, *args(design, out)], capture_output=True,
                                       text=True, timeout=60)
                    got = self.reader.communicate(timeout=60)[0] if self.reader else None
                    self.assertEqual(p.returncode, status, p.stderr)
                    if message:
                        self.assertRegex(p.stderr.strip(), message)
                    else:
                        self.assertEqual(p.stderr, "")
                    if status == 2:
                        self.assertEqual(p.stdout, "")
                    self.check_after(after, out, folder, got, original, design)
                    self.assertEqual(leftovers(folder), [])

    def check_after(self, after, out, folder, got, original, design):
        if after == "file":
            self.assertTrue(stat.S_ISREG(os.lstat(out).st_mode))
            with open(out) as f:
                self.assertNotIn(f.read(), ("", "old"))
        elif after == "link":
            self.assertTrue(os.path.islink(out))
            with open(os.path.join(folder, "target")) as f:
                self.assertNotIn(f.read(), ("", "old"))
        elif after == "fifo":
            self.assertTrue(stat.S_ISFIFO(os.lstat(out).st_mode))
            self.assertTrue(got)
        elif after == "device":
            self.assertTrue(stat.S_ISCHR(os.lstat(out).st_mode))
        elif after == "directory":
            self.assertTrue(os.path.isdir(out) and not os.listdir(out))
        elif after == "input":
            with open(design, "rb") as f:
                self.assertEqual(f.read(), original)

    def test_a_replaced_file_keeps_its_mode_and_a_new_one_follows_the_umask(self):
        with tempfile.TemporaryDirectory() as folder:
            old, new = os.path.join(folder, "old.h"), os.path.join(folder, "new.h")
            with open(old, "w") as f:
                f.write("old")
            os.chmod(old, 0o640)
            before = os.stat(old).st_ino
            mask = os.umask(0o027)
            try:
                status, _, err = run("gen", DUAL, "--header", old, "--linker", new)
            finally:
                os.umask(mask)
            self.assertEqual((status, err), (0, ""))
            self.assertEqual(stat.S_IMODE(os.stat(old).st_mode), 0o640)
            self.assertNotEqual(os.stat(old).st_ino, before)  # replaced, never rewritten
            self.assertEqual(stat.S_IMODE(os.stat(new).st_mode), 0o640)

    def test_a_symlink_planted_at_the_old_temporary_name_is_left_alone(self):
        # The attack: the tool's process id is known in advance (it is the child's own after
        # exec), and a link at PATH.tmp.PID once aimed the write at any file.
        with tempfile.TemporaryDirectory() as folder:
            victim = os.path.join(folder, "victim.txt")
            with open(victim, "w") as f:
                f.write("precious")
            out = os.path.join(folder, "out.h")

            def plant():
                os.symlink(victim, "%s.tmp.%d" % (out, os.getpid()))

            p = subprocess.run([TOOL, "gen", os.path.join(SOURCE, DUAL), "--header", out],
                               capture_output=True, text=True, timeout=60, preexec_fn=plant)
            self.assertEqual((p.returncode, p.stderr), (0, ""))
            with open(victim) as f:
                self.assertEqual(f.read(), "precious")
            with open(out) as f:
                self.assertIn("#define", f.read())

    def test_a_signal_leaves_no_temporary(self):
        # The header is staged as a temporary while the FIFO, written in place, waits for a
        # reader that never comes; SIGTERM must take the temporary with it.
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=signal_number), tempfile.TemporaryDirectory() as folder:
                fifo = os.path.join(folder, "fifo")
                os.mkfifo(fifo)
                p = subprocess.Popen([TOOL, "gen", os.path.join(SOURCE, DUAL), "--header",
                                      os.path.join(folder, "out.h"), "--linker", fifo],
                                     stderr=subprocess.PIPE)
                for _ in range(600):  # until the temporary is there
                    if leftovers(folder):
                        break
                    time.sleep(0.01)
                self.assertTrue(leftovers(folder))
                time.sleep(0.05)
                p.send_signal(signal_number)
                self.assertEqual(p.wait(timeout=60), -signal_number)
                self.assertEqual(sorted(os.listdir(folder)), ["fifo"])


# Every command that prints, as arguments; diff answers 2 for trouble, the others 1.
PRINTING = [
    ["info", DUAL], ["modules", DUAL], ["processors", DUAL], ["peripherals", DUAL, "kv_cpu0"],
    ["params", DUAL, "uart0"], ["params", DUAL, "uart0", "C_BAUDRATE", "--value"],
    ["memmap", DUAL, "kv_cpu0"], ["memmap", DUAL, "kv_cpu0", "--svg", "-"], ["debug", DUAL],
    ["report", DUAL], ["report", DUAL, "--json"], ["report", DUAL, "--html", "-"],
    ["check", DUAL], ["lint", DUAL], ["lint", DUAL, "--json"], ["lint", DUAL, "--sarif", "-"],
    ["diff", DUAL, FLAT], ["diff", DUAL, DUAL], ["gen", DUAL, "--header", "-"],
    ["gen", DUAL, "--json-out", "-"], ["lint", "--list-checks"], ["--help"], ["--version"],
    ["where", DUAL, "0x40600000"], ["where", DUAL, "0x40600000", "--json"],
    [DUAL],
]


class StandardOutput(unittest.TestCase):
    """What a command prints and cannot write is an error, never status 0."""

    def test_every_command_on_a_full_or_closed_standard_output(self):
        for args in PRINTING:
            trouble = 2 if args[0] == "diff" else 1
            for target, reason in (("/dev/full", "No space left on device"),
                                   (None, "Bad file descriptor")):
                with self.subTest(args=args, stdout=target or "closed"):
                    out = open(target, "w") if target else None
                    try:
                        p = subprocess.run([TOOL, *args], cwd=SOURCE, stdout=out or
                                           subprocess.DEVNULL, stderr=subprocess.PIPE,
                                           text=True, timeout=60,
                                           preexec_fn=None if out else lambda: os.close(1))
                    finally:
                        if out:
                            out.close()
                    self.assertEqual(p.returncode, trouble, p.stderr)
                    self.assertEqual(p.stderr.splitlines()[-1],
                                     "tarvo-hwdb: cannot write standard output: " + reason)


class OutOfMemory(unittest.TestCase):
    """Memory running out after the load (model, render, SARIF, JSON) is one message and
    status 1 (diff: 2), never an abort."""

    def test_every_command_under_a_tight_address_space(self):
        skip_under_sanitizer(self)
        with tempfile.TemporaryDirectory() as folder:
            design = generated_design(os.path.join(folder, "large.xml"), 2000)
            commands = [["report", design, "--json"], ["report", design, "--html", "-"],
                        ["lint", design, "--sarif", "-"], ["lint", design, "--json"],
                        ["diff", design, design], ["modules", design, "--json"]]
            for args in commands:
                trouble = 2 if args[0] == "diff" else 1
                # From where the load itself fails up to where the command succeeds: every
                # limit gives the answer or the one message.
                for mib in range(24, 200, 8):
                    limit = mib << 20
                    with self.subTest(args=args[0:1] + args[2:], mib=mib):
                        p = subprocess.run(
                            [TOOL, *args], capture_output=True, text=True, timeout=120,
                            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS,
                                                                  (limit, limit)))
                        if p.returncode in (0, 1) and not p.stderr:
                            break  # enough memory: the command's own answer
                        self.assertEqual(p.returncode, trouble, p.stderr)
                        self.assertRegex(p.stderr, r"(^tarvo-hwdb: out of memory|: out of "
                                                   r"memory( \[load-error\])?)\n$")

    def test_memory_running_out_in_a_json_teardown(self):
        """A JSON document's teardown allocates inside a destructor, where a std::bad_alloc
        cannot pass: lint --json on a large description, a few MiB short of what it needs,
        ended in "terminate called". On one CPU, so that the load and lint run as one thread
        and the allocations fall alike in every run."""
        skip_under_sanitizer(self)
        with tempfile.TemporaryDirectory() as folder:
            design = generated_design(os.path.join(folder, "large.xml"), 10000)
            cpu = min(os.sched_getaffinity(0))

            def lint_json(mib):
                def limit():
                    os.sched_setaffinity(0, {cpu})
                    resource.setrlimit(resource.RLIMIT_AS, (mib << 20, mib << 20))
                return subprocess.run([TOOL, "lint", design, "--json", "-Wno-error"],
                                      capture_output=True, text=True, timeout=120,
                                      preexec_fn=limit)

            low, high = 64, 1024  # MiB: the load itself fails under low, lint succeeds under high
            self.assertEqual(lint_json(high).returncode, 0)
            while high - low > 1:
                middle = (low + high) // 2
                if lint_json(middle).returncode == 0:
                    high = middle
                else:
                    low = middle
            # The last MiB short of enough are where the document is copied and torn down.
            for mib in range(high - 8, high):
                with self.subTest(mib=mib):
                    p = lint_json(mib)
                    self.assertEqual((p.returncode, p.stderr), (1, "tarvo-hwdb: out of memory\n"))


if __name__ == "__main__":
    main()
