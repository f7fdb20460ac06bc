#!/usr/bin/python3
"""Every command needs at most twice the address space that check needs for the same
description: each one succeeds under that limit (prlimit --as), found for check first.

    test_address_space.py TOOL SOURCE_DIR [unittest arguments]
"""
import concurrent.futures
import os
import shutil
import subprocess
import tempfile
import unittest

import limits
import toolrun

# Large enough that the description outweighs the tool's fixed costs (code, stacks, buffers).
MODULES = 6000

# (name, arguments: D is the description, OUT/ the command's own output folder)
COMMANDS = [
    ("info", ["info", "D"]),
    ("modules --json", ["modules", "D", "--json"]),
    ("report --json", ["report", "D", "--json"]),
    ("report --html", ["report", "D", "--html", "OUT/r.html"]),
    ("memmap --svg", ["memmap", "D", "kv_cpu0", "--svg", "OUT/m.svg"]),
    ("lint", ["lint", "D"]),
    ("lint --json", ["lint", "D", "--json"]),
    ("lint --sarif", ["lint", "D", "--sarif", "OUT/l.sarif"]),
    ("diff", ["diff", "D", "D"]),
    ("gen --header", ["gen", "D", "--header", "OUT/a.h"]),
    ("gen --linker", ["gen", "D", "--linker", "OUT/a.ld"]),
    ("gen --json-out", ["gen", "D", "--json-out", "OUT/a.json"]),
    ("gen, every output", ["gen", "D", "--header", "OUT/a.h", "--linker", "OUT/a.ld",
                           "--json-out", "OUT/a.json", "--depfile", "OUT/a.d"]),
    ("gen --rust", ["gen", "D", "--rust", "OUT/a.rs"]),
    ("gen --dts, --dts-overlay", ["gen", "D", "--processor", "kv_cpu0", "--dts", "OUT/a.dts",
                                  "--dts-overlay", "OUT/a.dtso", "--overlay-target", "bus"]),
    ("where", ["where", "D", "0x40000000", "0x40010000", "--json"]),
    ("lint --write-baseline", ["lint", "D", "--write-baseline", "OUT/b.json"]),
    ("lint --baseline", ["lint", "D", "--baseline", "B"]),
]


class AddressSpace(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        limits.need_limits()
        if "ASAN_OPTIONS" in os.environ or "TSAN_OPTIONS" in os.environ:
            raise unittest.SkipTest("a sanitizer reserves address space of its own")
        cls.folder = tempfile.mkdtemp()
        cls.design = toolrun.generated_design(os.path.join(cls.folder, "d.xml"), MODULES)
        # The baseline of every diagnostic of the design, for lint --baseline.
        cls.baseline = os.path.join(cls.folder, "baseline.json")
        subprocess.run([toolrun.TOOL, "lint", cls.design, "--write-baseline", cls.baseline],
                       check=True, timeout=120, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def run_under(self, args, mib):
        """(status, stderr) of the tool with args under an address space of mib MiB."""
        out = tempfile.mkdtemp(dir=self.folder)
        named = {"D": self.design, "B": self.baseline}
        args = [named.get(a, a.replace("OUT/", out + "/")) for a in args]
        status, _, err = limits.run_limited([toolrun.TOOL, *args], out, address_space_mib=mib)
        shutil.rmtree(out)
        return status, err

    def smallest_limit_of_check(self):
        low, high = 8, 256  # MiB: check fails under low and succeeds under high
        self.assertEqual(self.run_under(["check", "D"], high), (0, ""))
        while high - low > 1:
            middle = (low + high) // 2
            if self.run_under(["check", "D"], middle)[0] == 0:
                high = middle
            else:
                low = middle
        return high

    def test_every_command_within_twice_what_check_needs(self):
        limit = 2 * self.smallest_limit_of_check()
        # A few at once: each process has its own limit.
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            answers = list(pool.map(lambda c: self.run_under(c[1], limit), COMMANDS))
        for (name, _), answer in zip(COMMANDS, answers):
            with self.subTest(command=name, mib=limit):
                self.assertEqual(answer, (0, ""))


if __name__ == "__main__":
    toolrun.main()
