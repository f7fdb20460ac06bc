#!/usr/bin/python3
"""tarvo-hwdb gen's instances by type: PREFIX_<TYPE>_COUNT and PREFIX_<TYPE>_INST_<i>_BASE,
_HIGH, _SIZE in natural order of the instance names, compiled into a C program that loops over
them and prints each base, compared with memmap's; the JSON export's instances_by_type; and the
names they may collide with, refused as every collision is.

    test_gen_by_type.py TOOL SOURCE_DIR [unittest arguments]
"""
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import toolrun
from toolrun import main, run

# (instance, type, base) of the design's ranges, in document order: the uarts out of natural
# order, gpios with the default names of the design tools (type_N), a module of two ranges.
MODULES = [
    ("uart_10", "wharf_uartlite", 0x40620000),
    ("uart_2", "wharf_uartlite", 0x40610000),
    ("uart_1", "wharf_uartlite", 0x40600000),
    ("wharf_gpio_1", "wharf_gpio", 0x40010000),
    ("wharf_gpio_0", "wharf_gpio", 0x40000000),
    ("ram", "lanex_bram_if_cntlr", 0x00000000),
]


def design(extra_ranges="", extra_modules="", cpu_parameters=""):
    ranges = "".join(
        '<MEMRANGE INSTANCE="%s" BASENAME="C_BASEADDR" BASEVALUE="0x%08X" HIGHVALUE="0x%08X" '
        'MEMTYPE="%s" IS_DATA="TRUE"/>\n' % (i, b, b + 0xFFFF, "MEMORY" if i == "ram" else
                                              "REGISTER") for i, _, b in MODULES)
    ranges += ('<MEMRANGE INSTANCE="ram" BASENAME="C_MEM1_BASEADDR" BASEVALUE="0x00100000" '
               'HIGHVALUE="0x0010FFFF" MEMTYPE="MEMORY" IS_DATA="TRUE"/>\n')
    modules = "".join(
        '<MODULE INSTANCE="%s" MODTYPE="%s" IPTYPE="PERIPHERAL"><PARAMETERS>'
        '<PARAMETER NAME="C_BASEADDR" VALUE="0x%08X"/></PARAMETERS></MODULE>\n'
        % (i, t, b) for i, t, b in MODULES)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<SYSTEM QLNVERSION="1.2">\n'
            '<SYSTEMINFO ARCH="kestrel7" DEVICE="kc7x325t" HAS_ERRORS="FALSE"/>\n<MODULES>\n'
            '<MODULE INSTANCE="cpu" MODTYPE="kelvane" IPTYPE="PROCESSOR"><PARAMETERS>%s'
            '</PARAMETERS><MEMORYMAP>\n%s%s</MEMORYMAP></MODULE>\n%s%s</MODULES>\n</SYSTEM>\n'
            % (cpu_parameters, ranges, extra_ranges, modules, extra_modules))


def need(*programs):
    for p in programs:
        if not shutil.which(p):
            raise unittest.SkipTest(p + " is not installed")


class ByType(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)

    def write(self, name, text):
        path = os.path.join(self.tmp, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def expected(self, path, cpu):
        """{type: [base, ...]} from memmap and modules: each module of the map by type, in
        natural order of its name, with the lowest base of its ranges."""
        ranges = json.loads(run("memmap", path, cpu, "--json")[1])["ranges"]
        types = {m["instance"]: m["type"] for m in json.loads(run("modules", path, "--json")[1])}
        lowest = {}
        for r in ranges:
            lowest.setdefault(r["module"], r["base"])

        def natural(name):
            return [(0, int(p), "") if p.isdigit() else (1, 0, p)
                    for p in re.split(r"(\d+)", name) if p]
        by_type = {}
        for module in sorted(lowest, key=natural):
            by_type.setdefault(types[module], []).append(lowest[module])
        return by_type

    def test_a_c_program_loops_over_each_type_as_memmap_lists_it(self):
        need("gcc")
        path = self.write("design.xml", design())
        header = self.write("hw.h", "")
        code, _, err = run("gen", path, "--header", header)
        self.assertEqual(code, 0, err)
        expected = self.expected(path, "cpu")
        self.assertEqual(expected["wharf_uartlite"], [0x40600000, 0x40610000, 0x40620000])
        # A table per type from the indexed names, looped over up to the header's count.
        program = ["#include <stdio.h>", '#include "hw.h"']
        lines = []
        for t in expected:
            upper = t.upper()
            program.append("#define %s_BASE(i) CPU_%s_INST_##i##_BASE" % (upper, upper))
            program.append("static const unsigned long long %s_bases[] = {%s};" % (
                t, ", ".join("%s_BASE(%d)" % (upper, i) for i in range(len(expected[t])))))
            lines += ["    for (i = 0; i < CPU_%s_COUNT; ++i)" % upper,
                      '        printf("%s %%u 0x%%08llX\\n", i, %s_bases[i]);' % (t, t)]
        program += ["int main(void) {", "    unsigned i;"] + lines + ["    return 0;", "}"]
        source = self.write("loop.c", "\n".join(program) + "\n")
        exe = os.path.join(self.tmp, "loop")
        p = subprocess.run(["gcc", "-std=c11", "-Wall", "-Wextra", "-pedantic", "-Werror",
                            source, "-o", exe], cwd=self.tmp, capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stderr)
        out = subprocess.run([exe], capture_output=True, text=True, check=True).stdout
        printed = {}
        for line in out.splitlines():
            t, i, base = line.split()
            printed.setdefault(t, []).append((int(i), int(base, 16)))
        self.assertEqual(printed, {t: list(enumerate(bases)) for t, bases in expected.items()})

    def test_the_json_export_numbers_them_the_same(self):
        path = self.write("design.xml", design())
        out = os.path.join(self.tmp, "hw.json")
        code, _, err = run("gen", path, "--json-out", out)
        self.assertEqual(code, 0, err)
        with open(out, encoding="utf-8") as f:
            doc = json.load(f)
        by_type = doc["processors"][0]["instances_by_type"]
        self.assertEqual([t["type"] for t in by_type], sorted(t["type"] for t in by_type))
        self.assertEqual({t["type"]: [i["base"] for i in t["instances"]] for t in by_type},
                         self.expected(path, "cpu"))
        uarts = next(t for t in by_type if t["type"] == "wharf_uartlite")
        self.assertEqual([(i["index"], i["instance"]) for i in uarts["instances"]],
                         [(0, "uart_1"), (1, "uart_2"), (2, "uart_10")])
        self.assertEqual(uarts["count"], 3)
        ram = next(t for t in by_type if t["type"] == "lanex_bram_if_cntlr")["instances"][0]
        self.assertEqual((ram["range"], ram["base"], ram["size"]), ("BASEADDR", 0, 0x10000))
        try:
            import jsonschema
        except ImportError:
            self.skipTest("python3-jsonschema not installed")
        with open(os.path.join(toolrun.SOURCE, "docs", "gen-export.schema.json"),
                  encoding="utf-8") as f:
            jsonschema.Draft202012Validator(json.load(f)).validate(doc)

    # (what the design adds, the collision gen names); the default names of the design tools
    # (wharf_gpio_0 of type wharf_gpio) collide with nothing.
    COLLISIONS = [
        ({"extra_ranges": '<MEMRANGE INSTANCE="wharf_uartlite" BASEVALUE="0x50000000" '
                          'HIGHVALUE="0x5000FFFF" MEMTYPE="REGISTER" IS_DATA="TRUE"/>',
          "extra_modules": '<MODULE INSTANCE="wharf_uartlite" MODTYPE="other" IPTYPE="PERIPHERAL">'
                           '<PARAMETERS><PARAMETER NAME="C_COUNT" VALUE="3"/></PARAMETERS>'
                           '</MODULE>'},
         r"header name CPU_WHARF_UARTLITE_COUNT stands for both .*(parameter "
         r"wharf_uartlite\.C_COUNT of cpu|the count of type wharf_uartlite of cpu)"),
        ({"extra_ranges": '<MEMRANGE INSTANCE="wharf_gpio_inst_0" BASEVALUE="0x50000000" '
                          'HIGHVALUE="0x5000FFFF" MEMTYPE="REGISTER" IS_DATA="TRUE"/>',
          "extra_modules": '<MODULE INSTANCE="wharf_gpio_inst_0" MODTYPE="other" '
                           'IPTYPE="PERIPHERAL"/>'},
         r"header name CPU_WHARF_GPIO_INST_0_BASE stands for both .*(the base of instance 0 "
         r"\(wharf_gpio_0\) of type wharf_gpio|the base of range wharf_gpio_inst_0)"),
        ({"cpu_parameters": '<PARAMETER NAME="C_WHARF_GPIO_INST_1_SIZE" VALUE="1"/>'},
         r"header name CPU_WHARF_GPIO_INST_1_SIZE stands for both parameter "
         r"cpu\.C_WHARF_GPIO_INST_1_SIZE of cpu and the size of instance 1 \(wharf_gpio_1\) "
         r"of type wharf_gpio of cpu"),
    ]

    def test_names_that_collide_are_refused_and_the_default_names_do_not(self):
        code, header, err = run("gen", self.write("design.xml", design()), "--header", "-")
        self.assertEqual(code, 0, err)
        self.assertIn("#define CPU_WHARF_GPIO_0_BASE", header)
        self.assertIn("#define CPU_WHARF_GPIO_INST_0_BASE", header)
        for extra, pattern in self.COLLISIONS:
            with self.subTest(extra=extra):
                code, out, err = run("gen", self.write("design.xml", design(**extra)),
                                     "--header", "-")
                self.assertEqual((code, out), (1, ""), err)
                self.assertRegex(err, pattern)


if __name__ == "__main__":
    main()
