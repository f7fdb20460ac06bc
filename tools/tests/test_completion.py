#!/usr/bin/python3
"""The bash completion (tools/completion/tarvo-hwdb.bash) under bash, as compgen-style calls:
the words of a command line go in, COMPREPLY comes out.

    test_completion.py TOOL SOURCE_DIR
"""
import os
import subprocess
import unittest

from toolrun import main

TOOL = SOURCE = None  # set by toolrun.main
DUAL = "examples/designs/dual_core.xml"

# Sources the script, fills COMP_WORDS from the arguments (the last is the word being completed)
# and prints COMPREPLY one a line.
DRIVER = r'''
source "$1"; shift
COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_tarvo_hwdb
printf '%s\n' "${COMPREPLY[@]}"
'''

# (the words after the tool's name, the last being completed; what COMPREPLY holds, in order)
CASES = [
    ([""], None),  # every command: checked against the tool below
    (["m"], ["modules", "memmap"]),
    (["--"], ["--help", "--version", "--color"]),
    (["--color", ""], ["auto", "always", "never"]),
    (["--color", "=", "a"], ["auto", "always"]),
    (["--color", "never", "p"], ["processors", "peripherals", "params"]),
    (["check", "examples/designs/"], ["examples/designs/dual_core.xml", "examples/designs/flat_single.xml"]),
    (["examples/designs/f"], ["examples/designs/flat_single.xml"]),
    (["memmap", DUAL, ""], ["kv_cpu0", "core_a9"]),
    (["memmap", DUAL, "kv_cpu0", "--"], ["--help", "--type", "--access", "--perm", "--svg", "--json"]),
    (["memmap", DUAL, "kv_cpu0", "--access", "all"], ["all-instr", "all-data"]),
    (["memmap", DUAL, "kv_cpu0", "--access", "=", ""], ["instr", "data", "instr-data", "all-instr", "all-data"]),
    (["memmap", DUAL, "kv_cpu0", "--svg", "map.svg", "--perm", ""], ["ro", "wo"]),
    (["peripherals", DUAL, "c"], ["core_a9"]),
    (["params", DUAL, "u"], ["uart0"]),
    (["params", DUAL, "uart0", "C_B"], ["C_BASEADDR", "C_BAUDRATE"]),
    (["params", DUAL, "uart0", "C_BAUDRATE", "C_D"], ["C_DATA_BITS"]),
    (["params", DUAL, "uart0", "--v"], ["--value"]),
    (["report", DUAL, "--html", "README"], ["README.md"]),
    (["where", DUAL, "0x0", "--processor", "c"], ["core_a9"]),
    (["where", DUAL, "0x0", "--processor", "=", ""], ["kv_cpu0", "core_a9"]),
    (["gen", DUAL, "--processor", ""], ["kv_cpu0", "core_a9"]),
    (["where", DUAL, "--"], ["--help", "--processor", "--json"]),
    (["memmap", "missing.xml", ""], []),
    (["info", DUAL, ""], []),
]


def complete(words):
    script = os.path.join(SOURCE, "tools", "completion", "tarvo-hwdb.bash")
    p = subprocess.run(["bash", "--norc", "--noprofile", "-c", DRIVER, "driver", script, TOOL,
                        *words], cwd=SOURCE, capture_output=True, text=True, timeout=60)
    assert p.returncode == 0 and p.stderr == "", p.stderr
    return [w for w in p.stdout.split("\n") if w]


class Completion(unittest.TestCase):
    def test_cases(self):
        commands = subprocess.run([TOOL, "--completion-words"], capture_output=True, text=True,
                                  check=True).stdout
        every = [line.split()[0] for line in commands.splitlines()[1:]]
        for words, expected in CASES:
            with self.subTest(words=words):
                got = complete(words)
                if expected is None:
                    self.assertEqual(got, every)
                elif words[-1].endswith("/"):
                    self.assertEqual(sorted(got), expected)
                else:
                    self.assertEqual(got, expected)

    def test_every_command_completes_its_options(self):
        out = subprocess.run([TOOL, "--completion-words"], capture_output=True, text=True,
                             check=True).stdout
        for line in out.splitlines()[1:]:
            command, *words = line.split()
            options = [w.split("=")[0] for w in words if w.startswith("--")]
            with self.subTest(command=command):
                self.assertIn("--help", options)
                self.assertEqual(complete([command, DUAL, "--"]), options)


if __name__ == "__main__":
    main()
