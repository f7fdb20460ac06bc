#!/usr/bin/python3
"""The tool as shell scripts meet it: a path that does not exist, "-" for standard input,
params --value, commands that need a processor, "no ..." for empty results and natural order.

    test_scripting.py TOOL SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import unittest

TOOL = None
SOURCE = None
DUAL = "examples/designs/dual_core.xml"
FLAT = "examples/designs/flat_single.xml"
FIX = "tools/tests/fixtures/"
NATURAL = FIX + "natural_order.xml"


def run(*args, stdin=None):
    p = subprocess.run([TOOL, *args], cwd=SOURCE, input=stdin, capture_output=True, text=True,
                       timeout=60)
    return p.returncode, p.stdout, p.stderr


def read(path):
    with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
        return f.read()


# (arguments, file fed to standard input or None, exit status, stdout exactly or None for any,
#  pattern for the whole of stderr)
CASES = [
    # A first word that is no command: a path that cannot be opened, or an unknown command.
    (["missing.xml"], None, 1, "", r"tarvo-hwdb: cannot open missing\.xml: No such file or directory\n"),
    (["no/such/design"], None, 1, "", r"tarvo-hwdb: cannot open no/such/design: No such file or directory\n"),
    (["Design.XML"], None, 1, "", r"tarvo-hwdb: cannot open Design\.XML: No such file or directory\n"),
    (["tools"], None, 1, "", r"tarvo-hwdb: cannot read tools: Is a directory\n"),
    (["frobnicate"], None, 2, "", r"tarvo-hwdb: unknown command 'frobnicate' \(see tarvo-hwdb --help\)\n"),
    # "-": the description on standard input, named <stdin> in messages.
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
    (["debug", "-"], FLAT, 0, None, r""),
    (["processors", "-"], DUAL, 0, None, r""),
    (["modules", "-", "--type", "wharf_emc"], DUAL, 0, None, r""),
    (["report", "-", "--html", "-"], DUAL, 0, None, r""),
    # params --value: the bare values for scripts, nothing at all when one is not set.
    (["params", DUAL, "uart0", "C_BAUDRATE", "C_DATA_BITS", "C_BASEADDR", "--value"], None, 0,
     "115200\n8\n0x40600000\n", r""),
    (["params", NATURAL, "uart_1", "C_EMPTY", "C_BAUDRATE", "--value"], None, 0, "\n9600\n", r""),
    (["params", DUAL, "uart0", "C_BAUDRATE", "C_PARITY", "C_STOP", "--value"], None, 1, "",
     r"examples/designs/dual_core\.xml: module 'uart0' has no parameter 'C_PARITY'\n"
     r"examples/designs/dual_core\.xml: module 'uart0' has no parameter 'C_STOP'\n"),
    (["params", DUAL, "uart0", "--value"], None, 2, "", r"tarvo-hwdb: params --value needs the parameter NAMEs to print\n"),
    (["params", DUAL, "uart0", "C_BAUDRATE", "--value", "--json"], None, 2, "", r"tarvo-hwdb: .*excludes.*\n"),
    (["params", DUAL, "nobody", "C_BAUDRATE", "--value"], None, 2, "", r"tarvo-hwdb: .*no module named 'nobody'\n"),
    # memmap and peripherals need a processor.
    (["memmap", DUAL, "uart0"], None, 2, "", r"tarvo-hwdb: examples/designs/dual_core\.xml: module 'uart0' is not a processor \(processors: 'kv_cpu0' and 'core_a9'\)\n"),
    (["peripherals", DUAL, "kv_debug"], None, 2, "", r"tarvo-hwdb: examples/designs/dual_core\.xml: module 'kv_debug' is not a processor \(processors: 'kv_cpu0' and 'core_a9'\)\n"),
    (["memmap", DUAL, "uart0", "--json"], None, 2, "", r"tarvo-hwdb: .*'uart0' is not a processor \(processors: 'kv_cpu0' and 'core_a9'\)\n"),
    # Empty results read "no ...", and names for people come in natural order.
    (["peripherals", NATURAL, "lonely_cpu"], None, 0, "no peripherals\n", r""),
    (["peripherals", NATURAL, "lonely_cpu", "--json"], None, 0, '{"peripherals":[],"processor":"lonely_cpu"}\n', r""),
    (["memmap", NATURAL, "cpu"], None, 0, "no address ranges\n", r""),
    (["params", NATURAL, "gpio"], None, 0, "no parameters\n", r""),
    (["modules", DUAL, "--type", "no_such_type"], None, 0, "no modules\n", r""),
    (["debug", NATURAL], None, 0, "no debug modules\n", r""),
    (["peripherals", NATURAL, "cpu"], None, 0, "gpio\nuart_1\nuart_2\nuart_10\n", r""),
    (["peripherals", NATURAL, "cpu", "--json"], None, 0,
     '{"peripherals":["gpio","uart_1","uart_10","uart_2"],"processor":"cpu"}\n', r""),
]


class Scripting(unittest.TestCase):
    def test_cases(self):
        for args, stdin_file, status, stdout, stderr in CASES:
            with self.subTest(args=args, stdin=stdin_file):
                stdin = read(stdin_file) if stdin_file else ""
                got = run(*args, stdin=stdin)
                self.assertEqual(got[0], status, got[2])
                if stdout is not None:
                    self.assertEqual(got[1], stdout)
                self.assertRegex(got[2], "^" + stderr + "$")

    def test_standard_input_answers_as_the_file_does(self):
        for args in (["report"], ["memmap", "@", "kv_cpu0", "--json"], ["params", "@", "uart0"]):
            with self.subTest(args=args):
                named = [DUAL if a == "@" else a for a in args] + ([DUAL] if len(args) == 1 else [])
                piped = ["-" if a == "@" else a for a in args] + (["-"] if len(args) == 1 else [])
                by_name, by_pipe = run(*named), run(*piped, stdin=read(DUAL))
                self.assertEqual(by_pipe[0], 0, by_pipe[2])
                self.assertEqual(by_pipe[1].replace("<stdin>", DUAL), by_name[1])

    def test_report_lists_peripherals_in_natural_order(self):
        status, out, _ = run("report", NATURAL)
        self.assertEqual(status, 0)
        self.assertIn("  peripherals: gpio, uart_1, uart_2, uart_10\n", out)
        self.assertIn("Processor lonely_cpu\n  no peripherals\n", out)
        status, html, _ = run("report", NATURAL, "--html", "-")
        self.assertIn("<p>Peripherals: gpio, uart_1, uart_2, uart_10</p>", html)
        self.assertIn('<p class="muted">no peripherals</p>', html)


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv[1])
    SOURCE = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
