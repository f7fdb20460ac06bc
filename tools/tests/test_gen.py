#!/usr/bin/python3
"""Tests of tarvo-hwdb gen with the tools that read its outputs: gcc and g++ compile the header
(C89, C11, C++11, warnings as errors), the assembler reads its values, GNU ld links with the
regions and readelf shows where the sections went, python3-jsonschema validates the export and
make reads the depfile. Also: golden outputs, byte-identical output across runs and layouts,
and the errors (name collisions, overlapping memory, usage) with no file left behind.

    test_gen.py TOOL SOURCE_DIR [unittest arguments]
With UPDATE_GOLDENS=1 in the environment, the golden files are rewritten instead of compared.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import limits
from toolrun import assert_golden, generated_design, main, run

TOOL = SOURCE = None  # set by toolrun.main
DUAL = "examples/designs/dual_core.xml"
FLAT = "examples/designs/flat_single.xml"
FIX = "tools/tests/fixtures/gen/"
# Ranges behind a bridge window and one passed over, in a map gen writes.
WINDOWS = "tools/tests/fixtures/memmap/windows.xml"
SCHEMA = "docs/gen-export.schema.json"
STRICT = ["-Wall", "-Wextra", "-pedantic", "-Werror"]


def gen(test, *args):
    status, out, err = run("gen", *args)
    test.assertEqual((status, err), (0, ""))
    return out


def need(*programs):
    for p in programs:
        if not shutil.which(p):
            raise unittest.SkipTest(p + " is not installed")


def tool(test, *args, cwd=None, ok=True):
    p = subprocess.run(list(args), cwd=cwd, capture_output=True, text=True, timeout=120)
    if ok:
        test.assertEqual(p.returncode, 0, " ".join(args) + "\n" + p.stdout + p.stderr)
    return p


def macros(header):
    """(name, value text) of every #define with a value, in order."""
    found = []
    for line in header.splitlines():
        m = re.match(r"#define (\w+) +(.*?)( /\*.*\*/)?$", line)
        if m:
            found.append((m.group(1), m.group(2)))
    return found


def library_number(text):
    """A parameter value as the library's notations read it, or None."""
    m = re.fullmatch(r"[ \t\r\n]*([+-]?)(0[xX][0-9a-fA-F]+|[0-9]+)[ \t\r\n]*", text)
    if not m:
        return None
    value = int(m.group(2), 16) if m.group(2)[:2] in ("0x", "0X") else int(m.group(2), 10)
    return -value if m.group(1) == "-" else value


def to_flat(grouped_path, flat_path):
    """The same design in the flat layout (format version 1.1)."""
    tree = ET.parse(grouped_path)
    root = tree.getroot()
    root.set("QLNVERSION", "1.1")
    for module in root.iter("MODULE"):
        for group in ("PARAMETERS", "BUSINTERFACES", "PORTS"):
            for g in module.findall(group):
                index = list(module).index(g)
                module.remove(g)
                for k, child in enumerate(list(g)):
                    module.insert(index + k, child)
        for peripherals in module.findall("PERIPHERALS"):
            for p in peripherals.findall("PERIPHERAL"):
                p.tag = "MODULE"
        for r in module.iter("MEMRANGE"):
            for s in r.findall("SLAVES"):
                s.tag = "SLVINTERFACES"
    tree.write(flat_path, encoding="UTF-8", xml_declaration=True)


# (golden file, gen arguments); the output goes to stdout.
GOLDEN_CASES = [
    ("dual_core-kv_cpu0.h", [DUAL, "--processor", "kv_cpu0", "--header", "-"]),
    ("dual_core-kv_cpu0.ld", [DUAL, "--processor", "kv_cpu0", "--linker", "-"]),
    ("dual_core-board.h", [DUAL, "--prefix", "board", "--header", "-"]),
    ("dual_core.json", [DUAL, "--json-out", "-"]),
    ("flat_single.ld", [FLAT, "--linker", "-"]),
    ("odd_names.h", [FIX + "odd_names.xml", "--header", "-"]),
    ("windows.h", [WINDOWS, "--header", "-"]),
]


class Goldens(unittest.TestCase):
    def test_outputs_match_golden_files(self):
        for name, args in GOLDEN_CASES:
            with self.subTest(golden=name):
                assert_golden(self, "gen", name, gen(self, *args))


class Header(unittest.TestCase):
    """The header as compilers and the assembler read it."""

    def setUp(self):
        need("gcc", "g++")
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)

    def write(self, name, text):
        path = os.path.join(self.tmp, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def header(self, *args):
        path = os.path.join(self.tmp, "hw.h")
        gen(self, *args, "--header", path)
        with open(path, encoding="utf-8") as f:
            return path, f.read()

    def test_compiles_cleanly_as_c89_c11_and_cpp11(self):
        for design in [DUAL, FLAT, FIX + "odd_names.xml", WINDOWS]:
            path, _ = self.header(design)
            source = self.write("use.c", '#include "hw.h"\n#include "hw.h"\nint main(void) { return 0; }\n')
            for compiler, std in [("gcc", "-std=c89"), ("gcc", "-std=c11"), ("g++", "-std=c++11")]:
                with self.subTest(design=design, std=std):
                    lang = ["-x", "c++"] if compiler == "g++" else []
                    tool(self, compiler, std, *STRICT, *lang, "-fsyntax-only", source, cwd=self.tmp)

    def test_values_printed_by_a_program_are_the_librarys_answers(self):
        path, text = self.header(DUAL, "--processor", "kv_cpu0")
        found = dict(macros(text))
        numeric = [n for n, v in found.items() if not v.startswith('"')]
        program = ['#include <stdio.h>', '#include "hw.h"', "int main(void) {"]
        program += ['  printf("%s %lld\\n", "{0}", (long long)({0}));'.format(n) for n in numeric]
        program += ['  printf("%s %s\\n", "{0}", {0});'.format(n) for n in found if n not in numeric]
        program += ["  return 0;", "}"]
        source = self.write("print.c", "\n".join(program) + "\n")
        exe = os.path.join(self.tmp, "print")
        tool(self, "gcc", "-std=c11", *STRICT, source, "-o", exe)
        printed = dict(line.split(" ", 1) for line in tool(self, exe).stdout.splitlines())

        memmap = json.loads(run("memmap", DUAL, "kv_cpu0", "--json")[1])
        for r in memmap["ranges"]:
            stem = "KV_CPU0_" + r["module"].upper()
            self.assertEqual(int(printed[stem + "_BASE"]), r["base"])
            self.assertEqual(int(printed[stem + "_HIGH"]), r["high"])
            self.assertEqual(int(printed[stem + "_SIZE"]), r["size"])
        for module in json.loads(run("peripherals", DUAL, "kv_cpu0", "--json")[1])["peripherals"]:
            stem = "KV_CPU0_" + module.upper()
            self.assertEqual(printed[stem + "_EXISTS"], "1")
            for p in json.loads(run("params", DUAL, module, "--json")[1])["parameters"]:
                name = stem + "_" + p["name"][2:]
                number = library_number(p["value"])
                if number is None:
                    self.assertNotIn(name, printed)
                else:
                    self.assertEqual(int(printed[name]), number, name)
        info = json.loads(run("info", DUAL, "--json")[1])
        self.assertEqual(printed["KV_CPU0_FPGA_DEVICE"], info["device"])
        self.assertEqual(printed["KV_CPU0_FPGA_SPEED_GRADE"], info["speed_grade"])
        self.assertEqual(printed["KV_CPU0_DDR3_CTRL_MEMORY_CLASS"], "EXT_DRAM")

    def test_odd_texts_reach_c_exactly(self):
        path, text = self.header(FIX + "odd_names.xml")
        source = self.write("odd.c", '#include <stdio.h>\n#include "hw.h"\nint main(void) {\n'
                            '  fputs(CPU_0_FPGA_DEVICE, stdout); putchar(0);\n'
                            '  fputs(CPU_0_FPGA_PACKAGE, stdout); putchar(0);\n'
                            '  fputs(CPU_0_FPGA_SPEED_GRADE, stdout); putchar(0);\n'
                            '  printf("%lld %lld %llu", (long long)CPU_0_RAM__X___NEG,'
                            ' (long long)CPU_0_RAM__X___NEG_HEX, (unsigned long long)CPU_0_RAM__X___BIG);\n'
                            "  return 0;\n}\n")
        exe = os.path.join(self.tmp, "odd")
        tool(self, "gcc", "-std=c89", *STRICT, "-Wno-long-long", source, "-o", exe)
        out = subprocess.run([exe], capture_output=True, check=True).stdout
        self.assertEqual(out.split(b"\0"), ['kc7"x\\100t??='.encode(), "ç\ns".encode(),
                                            b"-1 */ #error", b"-2147483648 -16 18446744073709551615"])
        # Values written like numbers that are none get a comment, never a macro.
        self.assertNotIn("#define CPU_0_RAM__X___TOO_BIG", text)
        self.assertNotIn("#define CPU_0_RAM__X___HALF", text)
        self.assertIn('/* CPU_0_RAM__X___HALF: C_HALF is "1.5", not a number; no macro */\n', text)
        self.assertNotIn("GHOST", text)
        self.assertIn("#define CPU_0_RAM__X___OCTAL_LOOKING   755\n", text)

    def test_assembler_reads_every_value(self):
        path, text = self.header(DUAL)
        numeric = [(n, v) for n, v in macros(text) if not v.startswith('"')]
        lines = ['#include "hw.h"'] + [".set v_{0}, {0}".format(n) for n, _ in numeric]
        lines += [".globl v_{0}".format(n) for n, _ in numeric]
        source = self.write("values.S", "\n".join(lines) + "\n")
        obj = os.path.join(self.tmp, "values.o")
        tool(self, "gcc", "-c", source, "-o", obj, cwd=self.tmp)
        symbols = {}
        for line in tool(self, "nm", obj).stdout.splitlines():
            value, _, name = line.split()
            symbols[name[2:]] = int(value, 16)
        program = ['#include <stdio.h>', '#include "hw.h"', "int main(void) {"]
        program += ['  printf("%s %llu\\n", "{0}", (unsigned long long)({0}));'.format(n)
                    for n, _ in numeric]
        program += ["  return 0;", "}"]
        exe = os.path.join(self.tmp, "values")
        tool(self, "gcc", "-std=c11", self.write("values.c", "\n".join(program) + "\n"), "-o", exe)
        for line in tool(self, exe).stdout.splitlines():
            name, value = line.split()
            self.assertEqual(symbols[name], int(value) % 2**64, name)
        self.assertEqual(len(symbols), len(numeric))


LINK_SCRIPT = """INCLUDE regions.ld
ENTRY(_start)
SECTIONS
{
  .text : { *(.text*) } > ILMB_CNTLR_DLMB_CNTLR
  .rodata : { *(.rodata*) } > FLASH_EMC
  .data : { *(.data*) } > DDR3_CTRL
  .bss : { *(.bss*) } > DDR3_CTRL
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
"""

FREESTANDING = """extern char __DDR3_CTRL_start[], __DDR3_CTRL_size[];
const char greeting[] = "hello";
int counter = 5;
char *heap[] = {__DDR3_CTRL_start, __DDR3_CTRL_size};
void _start(void) { for (;;) counter += greeting[counter & 3]; }
"""


class LinkerRegions(unittest.TestCase):
    """GNU ld links a freestanding program with the regions, and places it by them."""

    def setUp(self):
        need("gcc", "ld", "readelf")
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)
        gen(self, DUAL, "--processor", "kv_cpu0", "--linker", os.path.join(self.tmp, "regions.ld"))
        with open(os.path.join(self.tmp, "link.ld"), "w") as f:
            f.write(LINK_SCRIPT)

    def link(self, extra_source=""):
        source = os.path.join(self.tmp, "prog.c")
        with open(source, "w") as f:
            f.write(FREESTANDING + extra_source)
        tool(self, "gcc", "-c", "-ffreestanding", "-fno-pic", "-fno-asynchronous-unwind-tables",
             "-O1", source, "-o", os.path.join(self.tmp, "prog.o"))
        return subprocess.run(["ld", "-nostdlib", "-no-pie", "-T", "link.ld", "prog.o", "-o",
                               "prog.elf"], cwd=self.tmp, capture_output=True, text=True)

    def test_sections_land_at_their_regions(self):
        p = self.link()
        self.assertEqual(p.returncode, 0, p.stderr)
        sections = {}
        for line in tool(self, "readelf", "-S", "-W", os.path.join(self.tmp, "prog.elf")).stdout.splitlines():
            m = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)", line)
            if m:
                sections[m.group(1)] = int(m.group(2), 16)
        self.assertEqual(sections[".text"], 0x00000000)
        self.assertEqual(sections[".rodata"], 0x60000000)
        self.assertEqual(sections[".data"], 0x80000000)
        symbols = {}
        for line in tool(self, "readelf", "-s", "-W", os.path.join(self.tmp, "prog.elf")).stdout.splitlines():
            parts = line.split()
            if len(parts) == 8 and parts[0][:-1].isdigit():
                symbols[parts[7]] = int(parts[1], 16)
        self.assertEqual(symbols["__DDR3_CTRL_start"], 0x80000000)
        self.assertEqual(symbols["__DDR3_CTRL_size"], 0x40000000)

    def test_a_section_too_large_for_its_region_fails_the_link(self):
        p = self.link("char table[0x20000] = {1};\n"
                      "char *rom(void) { return table; }\n")
        self.assertEqual(p.returncode, 0, p.stderr)  # 128 KiB of data fit the 1 GiB DRAM
        with open(os.path.join(self.tmp, "link.ld"), "w") as f:
            f.write(LINK_SCRIPT.replace("} > DDR3_CTRL\n  .bss", "} > ILMB_CNTLR_DLMB_CNTLR\n  .bss"))
        p = self.link("char table[0x20000] = {1};\n")
        self.assertNotEqual(p.returncode, 0)
        self.assertIn("ILMB_CNTLR_DLMB_CNTLR", p.stderr)
        self.assertIn("overflowed", p.stderr)

    def test_attributes_and_order(self):
        regions = gen(self, DUAL, "--processor", "kv_cpu0", "--linker", "-")
        rows = re.findall(r"^  (\w+) \((\w+)\) : ORIGIN = (0x[0-9A-F]+), LENGTH = (0x[0-9A-F]+)",
                          regions, re.M)
        self.assertEqual([(n, a) for n, a, _, _ in rows],
                         [("ILMB_CNTLR_DLMB_CNTLR", "rwx"), ("FLASH_EMC", "rx"), ("DDR3_CTRL", "rwx")])
        origins = [int(o, 16) for _, _, o, _ in rows]
        self.assertEqual(origins, sorted(origins))
        self.assertIn("(instruction port) and dlmb_cntlr.BASEADDR (data port)", regions)


class JsonExport(unittest.TestCase):
    def test_validates_against_the_shipped_schema(self):
        try:
            import jsonschema
        except ImportError:
            self.skipTest("python3-jsonschema is not installed")
        with open(os.path.join(SOURCE, SCHEMA)) as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        validator = jsonschema.Draft202012Validator(schema)
        for design in [DUAL, FLAT, FIX + "odd_names.xml", WINDOWS]:
            with self.subTest(design=design):
                document = json.loads(gen(self, design, "--json-out", "-"))
                validator.validate(document)

    def test_agrees_with_the_other_commands(self):
        document = json.loads(gen(self, DUAL, "--json-out", "-"))
        processors = json.loads(run("processors", DUAL, "--json")[1])
        for mine, theirs in zip(document["processors"], processors):
            self.assertEqual({k: mine[k] for k in theirs}, theirs)
            memmap = json.loads(run("memmap", DUAL, mine["instance"], "--json")[1])
            self.assertEqual(mine["ranges"],
                             [{k: r[k] for k in mine["ranges"][0]} for r in memmap["ranges"]])
        modules = {m["instance"]: m for m in json.loads(run("modules", DUAL, "--json")[1])}
        for m in document["modules"]:
            self.assertEqual({k: m[k] for k in modules[m["instance"]]}, modules[m["instance"]])
            params = json.loads(run("params", DUAL, m["instance"], "--json")[1])["parameters"]
            self.assertEqual([{"name": p["name"], "value": p["value"]} for p in m["parameters"]],
                             params)
            for p in m["parameters"]:
                self.assertEqual(p["number"], library_number(p["value"]))

    def test_a_peripheral_no_module_carries_has_nulls(self):
        document = json.loads(gen(self, FIX + "odd_names.xml", "--json-out", "-"))
        ghost = [m for m in document["modules"] if m["instance"] == "ghost"]
        self.assertEqual(ghost, [{"class": None, "exists": False, "instance": "ghost",
                                  "memory_class": None, "parameters": [], "type": None,
                                  "version": None}])

    def test_a_module_without_a_name_is_never_looked_up(self):
        path = FIX + "unnamed_peripheral.xml"
        document = json.loads(gen(self, path, "--json-out", "-"))
        unnamed = [m for m in document["modules"] if m["instance"] == ""]
        self.assertEqual(unnamed, [{"class": None, "exists": False, "instance": "",
                                    "memory_class": None, "parameters": [], "type": None,
                                    "version": None}])
        self.assertEqual(document["processors"][0]["peripherals"], [""])
        header = gen(self, path, "--header", "-")
        self.assertEqual(re.findall(r"#define (\w+_EXISTS)", header), ["CPU_EXISTS"])
        self.assertNotIn("0x60000000", header)


MAKEFILE = """all: out/hw.h
out/hw.h:
\t@echo REGENERATE
-include out/hw.d
"""


class Depfile(unittest.TestCase):
    def test_make_rebuilds_only_when_the_description_changes(self):
        need("make")
        with tempfile.TemporaryDirectory() as tmp:
            folder = os.path.join(tmp, "my design")
            os.makedirs(folder)
            os.makedirs(os.path.join(tmp, "out"))
            design = os.path.join(folder, "dual core.xml")
            shutil.copy(os.path.join(SOURCE, DUAL), design)
            with open(os.path.join(tmp, "Makefile"), "w") as f:
                f.write(MAKEFILE)
            status, _, err = run("gen", "my design/dual core.xml", "--header", "out/hw.h",
                                 "--linker", "out/hw.ld", "--depfile", "out/hw.d", cwd=tmp)
            self.assertEqual((status, err), (0, ""))
            with open(os.path.join(tmp, "out", "hw.d")) as f:
                self.assertEqual(f.read(), "out/hw.h out/hw.ld: my\\ design/dual\\ core.xml\n")
            os.utime(design, (1000, 1000))
            self.assertNotIn("REGENERATE", tool(self, "make", "-n", cwd=tmp).stdout)
            os.utime(design, None)
            for output in ("hw.h", "hw.ld"):
                os.utime(os.path.join(tmp, "out", output), (2000, 2000))
            self.assertIn("REGENERATE", tool(self, "make", "-n", cwd=tmp).stdout)


# Names a depfile must carry so that make and ninja read them back as the files they are:
# (what the name holds, the name in an output and in the description's file name).
DEPFILE_NAMES = [
    ("blanks", "my out.h", "dual core.xml"),
    ("hash", "a#b.h", "d#e.xml"),
    ("dollar", "a$b.h", "d$e.xml"),
    ("dollar and brace", "a${x}.h", "d$(y).xml"),
    ("colon", "a:b.h", "d:e.xml"),
    ("percent in the description", "out.h", "50%.xml"),
    ("backslash", "a\\b.h", "d\\e.xml"),
    ("backslashes before a blank", "a\\ b.h", "d\\\\ e.xml"),
    ("parentheses, braces, brackets", "a (1) {x}.h", "d]e@f!g.xml"),
    ("non-ASCII", "\u00b5c.h", "d\u00e9.xml"),
]

# Names that make or ninja cannot read back: (the output name, the pattern of the refusal).
DEPFILE_REFUSALS = [
    ("a;b.h", "ninja cannot read ';'"),
    ("a=b.h", "make reads '=' as a variable assignment"),
    ("a|b.h", r"ninja cannot read '\|'"),
    ("a*.h", r"ninja cannot read '\*'"),
    ("it's.h", "ninja cannot read '''"),
    ('"a".h', "ninja cannot read '\"'"),
    ("a\tb.h", "make cannot read a tab in a name"),
    ("a[1].h", r"make reads '\[' as a wildcard"),
    ("50%.h", "make reads '%' in a target as a pattern"),
    ("lib(member)", "make reads NAME\\(MEMBER\\) as a member of an archive"),
    ("a\\", "a backslash before '#', ':' or the end"),
]


def ninja_path(path):
    return path.replace("$", "$$").replace(" ", "$ ").replace(":", "$:")


class DepfileNames(unittest.TestCase):
    def written(self, tmp, output, source):
        shutil.copy(os.path.join(SOURCE, DUAL), os.path.join(tmp, source))
        status, _, err = run("gen", source, "--header", output, "--depfile", "hw.d", cwd=tmp)
        self.assertEqual((status, err), (0, ""))
        os.utime(os.path.join(tmp, source), (1000, 1000))
        os.utime(os.path.join(tmp, output), (2000, 2000))

    def test_make_and_ninja_read_every_name_back(self):
        need("make", "ninja")
        for what, output, source in DEPFILE_NAMES:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                self.written(tmp, output, source)
                # make: a rule for everything, so that only the depfile says what is stale.
                with open(os.path.join(tmp, "Makefile"), "w") as f:
                    f.write("include hw.d\n%::\n\t@echo REGENERATE $@\n")
                with open(os.path.join(tmp, "build.ninja"), "w") as f:
                    f.write("rule gen\n  command = true\n  depfile = hw.d\n"
                            "build %s: gen\n" % ninja_path(output))
                fresh = tool(self, "make", "-n", "--no-print-directory", output, cwd=tmp)
                self.assertNotIn("REGENERATE", fresh.stdout)
                os.utime(os.path.join(tmp, source), (3000, 3000))
                stale = tool(self, "make", "-n", "--no-print-directory", output, cwd=tmp)
                self.assertIn("REGENERATE " + output + "\n", stale.stdout)
                explained = tool(self, "ninja", "-n", "-d", "explain", cwd=tmp)
                self.assertIn("output %s older than most recent input %s " % (output, source),
                              explained.stdout + explained.stderr)

    def test_a_name_neither_can_read_is_refused_before_anything_is_written(self):
        for output, reason in DEPFILE_REFUSALS:
            with self.subTest(output), tempfile.TemporaryDirectory() as tmp:
                status, out, err = run("gen", os.path.join(SOURCE, DUAL), "--header", output,
                                       "--depfile", "hw.d", cwd=tmp)
                self.assertEqual((status, out), (2, ""))
                self.assertRegex(err, r"^tarvo-hwdb: a depfile cannot name '.*': .*" + reason)
                self.assertEqual(os.listdir(tmp), [])


class ByteIdentity(unittest.TestCase):
    def outputs(self, design, tmp, tag):
        paths = [os.path.join(tmp, tag + suffix) for suffix in (".h", ".ld", ".json")]
        status, _, err = run("gen", design, "--header", paths[0], "--linker", paths[1],
                             "--json-out", paths[2])
        self.assertEqual((status, err), (0, ""))
        result = []
        for p in paths:
            with open(p, "rb") as f:
                result.append(f.read())
        return result

    def test_same_bytes_across_runs_and_layouts(self):
        with tempfile.TemporaryDirectory() as tmp:
            designs = []
            for layout in ("grouped", "flat"):
                os.makedirs(os.path.join(tmp, layout))
            shutil.copy(os.path.join(SOURCE, DUAL), os.path.join(tmp, "grouped", "design.xml"))
            to_flat(os.path.join(SOURCE, DUAL), os.path.join(tmp, "flat", "design.xml"))
            generator = os.path.join(SOURCE, "bench", "gen_description.py")
            for layout in ("grouped", "flat"):
                os.makedirs(os.path.join(tmp, "bench-" + layout))
                subprocess.run([sys.executable, generator, "--modules", "300", "--layout", layout,
                                "-o", os.path.join(tmp, "bench-" + layout, "design.xml")],
                               check=True)
            for pair in (("grouped", "flat"), ("bench-grouped", "bench-flat")):
                first = self.outputs(os.path.join(tmp, pair[0], "design.xml"), tmp, pair[0])
                again = self.outputs(os.path.join(tmp, pair[0], "design.xml"), tmp, pair[0] + "2")
                other = self.outputs(os.path.join(tmp, pair[1], "design.xml"), tmp, pair[1])
                with self.subTest(designs=pair):
                    self.assertEqual(first, again)
                    self.assertEqual(first, other)
                    self.assertGreater(len(first[0]), 1000)


# (arguments after "gen", exit status, pattern the one line on stderr must match)
FAILURES = [
    ([FIX + "collision.xml", "--header", "{out}/hw.h"], 1,
     r"collision\.xml: header name CPU_UART_0_BASE stands for both the base of range "
     r"uart-0\.BASEADDR of cpu and the base of range uart_0\.BASEADDR of cpu$"),
    ([DUAL, "--prefix", "board", "--processor", "kv_cpu0", "--processor", "kv_cpu0",
      "--header", "{out}/hw.h", "--linker", "{out}/no/such/dir/hw.ld"], 1,
     r"\S+/no/such/dir/hw\.ld: cannot write: "),
    ([DUAL, "--processor", "nobody", "--header", "{out}/hw.h"], 2,
     r"tarvo-hwdb: .*dual_core\.xml: no processor named 'nobody' \(processors: 'kv_cpu0' and 'core_a9'\)$"),
    ([DUAL, "--processor", "uart0", "--header", "{out}/hw.h"], 2,
     r"tarvo-hwdb: .*dual_core\.xml: module 'uart0' is not a processor \(processors: 'kv_cpu0' and 'core_a9'\)$"),
    ([DUAL], 2, r"tarvo-hwdb: gen writes nothing without --header, --linker, --json-out, "
                r"--rust, --dts, --dts-overlay or --memory-x$"),
    ([DUAL, "--depfile", "{out}/hw.d"], 2, r"tarvo-hwdb: gen writes nothing"),
    ([DUAL, "--header", "-", "--linker", "{out}/hw.ld"], 2,
     r"tarvo-hwdb: '-' \(stdout\) can take only one output"),
    ([DUAL, "--header", "{out}/x", "--json-out", "{out}/x"], 2,
     r"tarvo-hwdb: '\S+/x' is given for two outputs$"),
    ([DUAL, "--prefix", "9lives", "--header", "{out}/hw.h"], 2,
     r"tarvo-hwdb: --prefix '9lives' must begin with a letter"),
    ([DUAL, "--header", "{out}/hw\nh", "--depfile", "{out}/hw.d"], 2,
     r"tarvo-hwdb: a depfile cannot name a path with a line break in it$"),
    (["tools/tests/fixtures/broken.xml", "--header", "{out}/hw.h"], 1,
     r"tools/tests/fixtures/broken\.xml:6:5: mismatched tag"),
    ([FIX + "digits.xml", "--header", "{out}/hw.h"], 1,
     r"digits\.xml: header name '0CPU_DIGITS_H' for the include guard is no C identifier "
     r"\(give --prefix a leading letter\)$"),
    ([FIX + "digits.xml", "--prefix", "", "--header", "{out}/hw.h"], 1,
     r"digits\.xml: header name '0CPU' for the presence of module 0cpu of 0cpu is no C identifier"),
    ([FIX + "digits.xml", "--linker", "{out}/hw.ld"], 1,
     r"digits\.xml: region name '7SEG' of range 7seg\.BASEADDR of 0cpu does not begin with a letter$"),
]


# What stops gen before it writes anything: lint's errors in the memory maps it writes, said as
# lint says them. (name, the ranges of cpu's map, the modules beside cpu, the checks that stop it;
# none: a warning, which does not). The modules named are there unless a case leaves one out.
REFUSAL_MODULES = """
    <MODULE INSTANCE="uart0" MODTYPE="wharf_uartlite" IPTYPE="PERIPHERAL">
      <PARAMETERS>
        <PARAMETER NAME="C_BASEADDR" VALUE="{uart_base}"/>
        <PARAMETER NAME="C_HIGHADDR" VALUE="0x4060FFFF"/>
      </PARAMETERS>
    </MODULE>
    <MODULE INSTANCE="ram" MODTYPE="lanex_bram_if_cntlr" IPTYPE="PERIPHERAL"/>"""
RAM = ('<MEMRANGE INSTANCE="ram" BASEVALUE="0x00000000" HIGHVALUE="0x0000FFFF" MEMTYPE="MEMORY" '
       'IS_INSTRUCTION="TRUE" IS_DATA="TRUE"/>')


def uart_range(base="0x40600000", high="0x4060FFFF", instance="uart0", high_name="C_HIGHADDR"):
    return ('<MEMRANGE INSTANCE="%s" BASENAME="C_BASEADDR" HIGHNAME="%s" BASEVALUE="%s" '
            'HIGHVALUE="%s" MEMTYPE="REGISTER" IS_DATA="TRUE"/>' % (instance, high_name, base, high))


REFUSALS = [
    ("not a number", [RAM, uart_range(base="0x4O600000")], {}, {"non-numeric-address"}),
    ("beyond 32 bits", [RAM, uart_range(high="0x10000FFFF")], {},
     {"non-numeric-address"}),
    ("parameter not a number", [RAM, uart_range()], {"uart_base": "0x4060_0000"},
     {"non-numeric-address"}),
    ("base above high", [RAM, uart_range(base="0x40610000")], {},
     {"range-base-above-high", "parameter-disagrees-with-range"}),
    ("a conflict", [RAM, uart_range(), uart_range(base="0x40608000", high="0x40617FFF",
                                                  instance="ram")], {},
     {"overlapping-ranges"}),
    ("a range naming no module", [RAM, uart_range(instance="uart9")], {},
     {"range-names-no-module"}),
    ("a parameter that moved", [RAM, uart_range()], {"uart_base": "0x41C00000"},
     {"parameter-disagrees-with-range"}),
    ("a high parameter that moved", [RAM, uart_range(high="0x4061FFFF")], {},
     {"parameter-disagrees-with-range"}),
    ("only a warning", [RAM, uart_range(high_name="C_HIGH_ADDR")], {}, set()),
    ("one memory through two ports", [
        RAM.replace('IS_INSTRUCTION="TRUE" IS_DATA="TRUE"', 'IS_INSTRUCTION="TRUE"'),
        RAM.replace('IS_INSTRUCTION="TRUE" IS_DATA="TRUE"', 'IS_DATA="TRUE"'), uart_range()], {},
     set()),
]


def refusal_design(ranges, values):
    fields = {"uart_base": "0x40600000"}
    fields.update(values)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<SYSTEM QLNVERSION="1.2">\n'
            '  <SYSTEMINFO ARCH="kestrel7" DEVICE="kc7x100t" PACKAGE="csg324" SPEEDGRADE="-1"/>\n'
            '  <MODULES>\n'
            '    <MODULE INSTANCE="cpu" MODTYPE="kelvane" IPTYPE="PROCESSOR">\n'
            '      <MEMORYMAP>\n' + "".join("        %s\n" % r for r in ranges) +
            '      </MEMORYMAP>\n    </MODULE>' + REFUSAL_MODULES.format(**fields) +
            "\n  </MODULES>\n</SYSTEM>\n")


def lint_errors(text):
    """The error diagnostics of lint's text, each with the notes after it."""
    out, keep = [], False
    for line in text.splitlines(True):
        if " note: " in line and "[" not in line.rsplit(" note: ", 1)[1]:
            if keep:
                out.append(line)
            continue
        keep = " error: " in line
        if keep:
            out.append(line)
    return "".join(out)


class Refusals(unittest.TestCase):
    def test_lint_errors_in_what_gen_writes_stop_it_before_anything_is_written(self):
        for name, ranges, values, checks in REFUSALS:
            with self.subTest(case=name), tempfile.TemporaryDirectory() as out:
                design = os.path.join(out, "design.xml")
                with open(design, "w", encoding="utf-8") as f:
                    f.write(refusal_design(ranges, values))
                header = os.path.join(out, "hw.h")
                with open(header, "w") as f:
                    f.write("old\n")
                status, stdout, err = run("gen", design, "--header", header, "--linker",
                                          os.path.join(out, "hw.ld"), "--json-out",
                                          os.path.join(out, "hw.json"))
                _, linted, _ = run("lint", design)
                found = set(re.findall(r" error: .* \[([a-z-]+)\]$", err, re.M))
                self.assertEqual(found, checks, err)
                if not checks:
                    self.assertEqual((status, err), (0, ""))
                    continue
                self.assertEqual((status, stdout), (1, ""))
                self.assertEqual(err, lint_errors(linted))  # exactly as lint says them
                self.assertEqual(sorted(os.listdir(out)), ["design.xml", "hw.h"])
                with open(header) as f:
                    self.assertEqual(f.read(), "old\n")

    def test_only_the_maps_of_the_processors_asked_count(self):
        with tempfile.TemporaryDirectory() as out:
            design = os.path.join(out, "design.xml")
            text = refusal_design([RAM, uart_range(instance="uart9")], {})
            text = text.replace("  </MODULES>", '    <MODULE INSTANCE="cpu1" MODTYPE="kelvane" '
                                'IPTYPE="PROCESSOR">\n      <MEMORYMAP>\n        %s\n'
                                "      </MEMORYMAP>\n    </MODULE>\n  </MODULES>" % RAM)
            with open(design, "w", encoding="utf-8") as f:
                f.write(text)
            self.assertEqual(run("gen", design, "--processor", "cpu1", "--header", "-")[0], 0)
            self.assertEqual(run("gen", design, "--processor", "cpu", "--header", "-")[0], 1)


class UnreadableParameters(unittest.TestCase):
    # (value, what the header holds for it): a value written like a number that is none is said
    # in a comment where its macro would stand; a word is no number and gets nothing.
    CASES = [
        ("115200", "#define CPU_UART0_BAUDRATE 115200"),
        ("115k2", '/* CPU_UART0_BAUDRATE: C_BAUDRATE is "115k2", not a number; no macro */'),
        ("-1.5", '/* CPU_UART0_BAUDRATE: C_BAUDRATE is "-1.5", not a number; no macro */'),
        ("fast", None),
    ]

    def test_a_parameter_written_like_a_number_is_never_a_silent_gap(self):
        for value, expected in self.CASES:
            with self.subTest(value=value), tempfile.TemporaryDirectory() as out:
                design = os.path.join(out, "design.xml")
                text = refusal_design([RAM, uart_range()], {}).replace(
                    '<PARAMETER NAME="C_HIGHADDR" VALUE="0x4060FFFF"/>',
                    '<PARAMETER NAME="C_HIGHADDR" VALUE="0x4060FFFF"/>'
                    '<PARAMETER NAME="C_BAUDRATE" VALUE="%s"/>' % value)
                with open(design, "w", encoding="utf-8") as f:
                    f.write(text)
                header = gen(self, design, "--header", "-")
                lines = [l for l in header.splitlines() if "BAUDRATE" in l]
                self.assertEqual(lines, [expected] if expected else [])


class ProcessorsOwnNames(unittest.TestCase):
    # A parameter added to kv_cpu0 of the bundled design: the macro it gives, or the collision
    # that names both sources. The processor's own macros carry its name once.
    CASES = [
        ("C_USE_MMU", r"#define KV_CPU0_USE_MMU +1$", 0),
        ("C_UART0_BASE", r"header name KV_CPU0_UART0_BASE stands for both parameter "
                         r"kv_cpu0\.C_UART0_BASE of kv_cpu0 and the base of range uart0", 1),
        ("C_FPGA_DEVICE", r"header name KV_CPU0_FPGA_DEVICE stands for both the FPGA device", 1),
        ("C_DUAL_CORE_H", r"header name KV_CPU0_DUAL_CORE_H stands for both the include guard", 1),
    ]

    def test_no_doubled_prefix_and_collisions_still_found(self):
        with open(os.path.join(SOURCE, DUAL), encoding="utf-8") as f:
            text = f.read()
        for name, pattern, status in self.CASES:
            with self.subTest(parameter=name), tempfile.TemporaryDirectory() as out:
                design = os.path.join(out, "dual_core.xml")
                with open(design, "w", encoding="utf-8") as f:
                    f.write(text.replace('<PARAMETER NAME="C_USE_FPU" VALUE="1"/>',
                                         '<PARAMETER NAME="C_USE_FPU" VALUE="1"/>'
                                         '<PARAMETER NAME="%s" VALUE="1"/>' % name))
                code, header, err = run("gen", design, "--processor", "kv_cpu0", "--header", "-")
                self.assertEqual(code, status, err)
                self.assertRegex(header if status == 0 else err, re.compile(pattern, re.M))
                self.assertNotIn("KV_CPU0_KV_CPU0", header)


class Errors(unittest.TestCase):
    def test_errors_are_one_line_and_leave_no_file_behind(self):
        for args, expected, pattern in FAILURES:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as out:
                status, stdout, err = run("gen", *[a.replace("{out}", out) for a in args])
                self.assertEqual(status, expected, err)
                self.assertEqual(err.count("\n"), 1, err)
                self.assertRegex(err.rstrip("\n"), pattern)
                self.assertEqual(stdout, "")
                self.assertEqual(os.listdir(out), [])

    def test_a_failed_run_leaves_the_previous_outputs_as_they_were(self):
        with tempfile.TemporaryDirectory() as out:
            header = os.path.join(out, "hw.h")
            with open(header, "w") as f:
                f.write("old\n")
            status, _, _ = run("gen", FIX + "overlap.xml", "--header", header, "--linker",
                               os.path.join(out, "hw.ld"))
            self.assertEqual(status, 1)
            with open(header) as f:
                self.assertEqual(f.read(), "old\n")
            self.assertEqual(sorted(os.listdir(out)), ["hw.h"])

    def test_options_may_stand_before_the_file(self):
        self.assertEqual(gen(self, "--processor", "kv_cpu0", DUAL, "--header", "-"),
                         gen(self, DUAL, "--processor", "kv_cpu0", "--header", "-"))

    def test_listed_in_help(self):
        status, out, _ = run("--help")
        self.assertIn("gen", out)
        status, out, _ = run("gen", "--help")
        self.assertEqual(status, 0)
        for option in ("--processor", "--header", "--linker", "--json-out", "--depfile", "--prefix"):
            self.assertIn(option, out)


class Limits(unittest.TestCase):
    """Threads are a help, never a condition; memory running out is an error, never an abort."""
    OUTPUTS = ("hw.h", "hw.ld", "hw.json", "hw.d")

    @classmethod
    def setUpClass(cls):
        cls.folder, cls.tool = limits.prepare(TOOL)
        # Large enough that the model, the header and the export are each spread over threads.
        cls.xml = generated_design(os.path.join(cls.folder, "d.xml"), 700)
        os.chmod(cls.xml, 0o644)
        cls.expected = cls.generate(cls, "unlimited", {})[3]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def generate(self, name, limit):
        """(status, stdout, stderr, {output: bytes}) of gen under limit, into a new folder."""
        out = os.path.join(self.folder, name)
        os.mkdir(out)
        limits.open_to_all(out)
        args = [self.tool, "gen", self.xml]
        for option, output in zip(("--header", "--linker", "--json-out", "--depfile"),
                                  self.OUTPUTS):
            args += [option, output]  # relative: the depfile names them as given
        status, stdout, stderr = limits.run_limited(args, out, **limit)
        written = {}
        for f in os.listdir(out):
            with open(os.path.join(out, f), "rb") as data:
                written[f] = data.read()
        return status, stdout, stderr, written

    def test_the_same_outputs_with_however_few_threads(self):
        for nproc in (1, 2, 3, 5):
            with self.subTest(nproc=nproc):
                status, _, err, written = self.generate("nproc-%d" % nproc, {"nproc": nproc})
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(written, self.expected)

    def test_memory_running_out_is_an_error_and_leaves_nothing(self):
        for mib in range(40, 400, 30):
            with self.subTest(address_space_mib=mib):
                status, _, err, written = self.generate("as-%d" % mib, {"address_space_mib": mib})
                self.assertIn(status, (0, 1), err)
                if status == 0:
                    self.assertEqual(written, self.expected)
                else:
                    self.assertRegex(err, limits.OUT_OF_MEMORY)
                    self.assertEqual(written, {})


if __name__ == "__main__":
    main()
