#!/usr/bin/python3
"""tarvo-hwdb memmap: a processor's address ranges against goldens, as JSON rows that match the
table, and as SVG: every range drawn and labelled, overlaps, gaps and breaks marked.

    test_memmap.py TOOL SOURCE_DIR [unittest arguments]
"""
import json
import os
import re
import shutil
import tempfile
import unittest
import xml.etree.ElementTree as ET

import toolrun

from pictures import PictureTest, assert_holds_every_range, text_of, write_dense_design
from toolrun import DUAL, FIX, FLAT, HOSTILE, SVG_NS, golden_cases, main, run, run_json


class Goldens(unittest.TestCase):
    def test_output_matches_golden_files(self):
        golden_cases(self, "memmap", [
            ("dual_core-kv_cpu0.txt", ["memmap", DUAL, "kv_cpu0"]),
            ("dual_core-memory-bridge.txt", ["memmap", DUAL, "kv_cpu0", "--type", "memory,bridge"]),
            ("dual_core-all-instr.txt", ["memmap", DUAL, "kv_cpu0", "--access", "all-instr"]),
            ("dual_core-ro.txt", ["memmap", DUAL, "kv_cpu0", "--perm", "ro"]),
            ("dual_core-core_a9.txt", ["memmap", DUAL, "core_a9"]),
            ("flat_single-kv_cpu.txt", ["memmap", FLAT, "kv_cpu"]),
            ("dual_core-kv_cpu0.svg", ["memmap", DUAL, "kv_cpu0", "--svg", "-"]),
        ])


class JsonOutput(unittest.TestCase):
    def test_memmap_rows_match_the_table(self):
        mm = run_json(self, "memmap", DUAL, "kv_cpu0")
        table = run("memmap", DUAL, "kv_cpu0")[1].splitlines()
        rows = [line for line in table if line.startswith("#") and not line.startswith("#  ")]
        self.assertEqual(len(rows), len(mm["ranges"]))
        bases = [r["base"] for r in mm["ranges"]]
        self.assertEqual(bases, sorted(bases))
        self.assertEqual(set(mm), {"processor", "ranges", "passed_over"})
        for r in mm["ranges"]:
            self.assertEqual(set(r), {"module", "range", "base", "high", "size", "base_text",
                                      "high_text", "valid", "problem", "kind", "access",
                                      "permission", "memory_class", "overlaps",
                                      "overlap_count", "paired_with", "behind"})
            self.assertEqual(r["size"], r["high"] - r["base"] + 1)


class Svg(PictureTest):
    def test_svg_holds_every_range_of_every_processor(self):
        cases = [(DUAL, "kv_cpu0", []), (DUAL, "core_a9", []), (FLAT, "kv_cpu", []),
                 (DUAL, "kv_cpu0", ["--type", "register"]), (HOSTILE, "<script>cpu&\"'", [])]
        for design, cpu, filters in cases:
            with self.subTest(design=design, cpu=cpu, filters=filters):
                ranges = run_json(self, "memmap", design, cpu, *filters)["ranges"]
                svg = self.svg_of(design, cpu, *filters)
                self.assertEqual(svg.tag, SVG_NS + "svg")
                assert_holds_every_range(self, svg, ranges)
                self.assertFalse(svg.findall(f".//{SVG_NS}a"), "a picture alone links nowhere")

    def test_conflicts_and_every_gap_are_marked(self):
        for design, cpu, overlaps, gaps in [(HOSTILE, "<script>cpu&\"'", True, 0),
                                            (DUAL, "kv_cpu0", False, 6),
                                            (DUAL, "core_a9", False, 1),
                                            (FLAT, "kv_cpu", False, 2)]:
            with self.subTest(design=design, cpu=cpu):
                svg = self.svg_of(design, cpu)
                self.assertEqual(bool(svg.findall(f".//{SVG_NS}rect[@class='overlap']")), overlaps)
                texts = [text_of(t) for t in svg.iter(SVG_NS + "text")]
                # Every gap, small or large, has its zigzag and says its size.
                self.assertEqual(len([t for t in texts if t.startswith("gap of ")]), gaps)
                self.assertEqual(len(svg.findall(f".//{SVG_NS}g[@class='break']")), gaps)
                self.assertTrue(any(t.startswith("heights on a log scale: ") for t in texts))

    def test_dense_map_keeps_labels_level_with_their_blocks(self):
        # From the SVG's own coordinates; ChromiumRender checks the same from the browser.
        dense = os.path.join(self.tmp, "dense.xml")
        write_dense_design(dense)
        svg = self.svg_of(dense, "soc_cpu")
        ranges = run_json(self, "memmap", dense, "soc_cpu")["ranges"]
        assert_holds_every_range(self, svg, ranges)
        blocks = {g.get("data-row"): g.find(f"{SVG_NS}rect")
                  for g in svg.findall(f"{SVG_NS}g[@class='range']")}
        previous_bottom = 0
        for label in svg.findall(f"{SVG_NS}g[@class='label']"):
            lines = [float(t.get("y")) for t in label.findall(f"{SVG_NS}text")]
            top, bottom = lines[0] - 11, lines[-1] + 3
            rect = blocks[label.get("data-row")]
            y, height = float(rect.get("y")), float(rect.get("height"))
            self.assertTrue(y - 1 <= top and bottom <= y + height + 1, label.get("data-row"))
            self.assertGreaterEqual(top, previous_bottom)
            previous_bottom = bottom
        self.assertEqual(len(blocks), 199)

    def test_svg_to_stdout(self):
        status, out, _ = run("memmap", DUAL, "core_a9", "--svg", "-")
        self.assertEqual(status, 0)
        self.assertEqual(ET.fromstring(out.encode()).tag, SVG_NS + "svg")


MODEL_FIX = FIX + "memmap/"
SCHEMA = "tools/schemas/memmap.schema.json"
PASSED_OVER = "has a list of slave interfaces: not part of the processor's address map"


# (fixture, processor's ranges in table order as (module, size or None when invalid),
#  conflicts as pairs of modules, port pairs, {module: the bridge it stands behind},
#  ranges passed over as modules, whether gen writes (True) or refuses (False))
CASES = [
    ("ports.xml",
     [("dlmb_cntlr", 0x10000), ("ilmb_cntlr", 0x10000), ("shadow", 0x1000), ("flag", 1)],
     {("dlmb_cntlr", "shadow")}, {("dlmb_cntlr", "ilmb_cntlr")}, {}, [], False),
    ("bridge.xml",
     [("periph_bridge", 0x100000), ("spi0", 0x10000), ("iic0", 0x10000), ("gpio0", 0x10000),
      ("gpio1", 0x10000), ("timer0", 0x20000)],
     {("periph_bridge", "timer0"), ("gpio0", "gpio1")}, set(),
     {"spi0": "periph_bridge", "iic0": "periph_bridge", "gpio0": "periph_bridge",
      "gpio1": "periph_bridge"}, [], False),
    ("invalid.xml",
     [("gpio0", 0x100000000), ("uart0", None), ("far", None), ("top", None), ("upside", None),
      ("nohigh", None)],
     set(), set(), {}, [], False),
    ("passed_over.xml", [("periph_bridge", 0x100000)], set(), set(), {}, ["spi_flash"], True),
    # gen refuses the range without INSTANCE (range-names-no-module).
    ("unnamed.xml", [("uart0", 0x10000), ("", 0x10000)], set(), set(), {}, [], False),
    ("windows.xml",
     [("dlmb_cntlr", 0x10000), ("ilmb_cntlr", 0x10000), ("periph_bridge", 0x100000),
      ("spi0", 0x10000), ("iic0", 0x10000)],
     set(), {("dlmb_cntlr", "ilmb_cntlr")}, {"spi0": "periph_bridge", "iic0": "periph_bridge"},
     ["spi_flash"], True),
]

# What the invalid ranges of invalid.xml say, as written.
PROBLEMS = {
    "uart0": 'BASEVALUE "0x4O600000" is not a number',
    "far": 'BASEVALUE "0x100000000" does not fit in 32 bits; '
           'HIGHVALUE "0x10000FFFF" does not fit in 32 bits',
    "top": 'HIGHVALUE "0x10000FFFF" does not fit in 32 bits',
    "upside": "base 0x40020000 is above high 0x4001FFFF",
    "nohigh": "no HIGHVALUE",
}


def relations(ranges):
    """The conflicts, port pairs and bridge windows of a map, by module name."""
    def name(ref):
        return ref["module"]
    conflicts = {tuple(sorted((r["module"], name(o)))) for r in ranges for o in r["overlaps"]}
    pairs = {tuple(sorted((r["module"], name(r["paired_with"])))) for r in ranges
             if r["paired_with"]}
    behind = {r["module"]: name(r["behind"]) for r in ranges if r["behind"]}
    return conflicts, pairs, behind


OWNER = r"(?:of '([^']*)'|without INSTANCE)"
OVERLAP = re.compile(r"range (0x[0-9A-F]{8})-(0x[0-9A-F]{8}) %s overlaps range "
                     r"(0x[0-9A-F]{8})-(0x[0-9A-F]{8}) %s in the memory map of " % (OWNER, OWNER))
THE_RANGE = re.compile(r"the range %s in the memory map of " % OWNER)
TEXT_LINE = re.compile(r"^.*?:\d+:\d+: (?:error|warning|note): (.*) \[([a-z-]+)\]$")


def map_findings(diagnostics):
    """What lint's (check, message) pairs say of a map, by module names as memmap gives them:
    the conflicts (as pairs, with each side's (module, base, high)), the ranges whose own
    values are invalid, and the ranges passed over."""
    conflicts, sides, invalid, passed = set(), set(), set(), set()
    for check, message in diagnostics:
        if check == "overlapping-ranges":
            m = OVERLAP.search(message)
            first, second = (m[3] or "", int(m[1], 16), int(m[2], 16)), \
                            (m[6] or "", int(m[4], 16), int(m[5], 16))
            conflicts.add(tuple(sorted((first[0], second[0]))))
            sides.update({first, second})
        elif check in ("non-numeric-address", "range-base-above-high", "range-passed-over"):
            m = THE_RANGE.search(message)
            if m:  # not a parameter the range names
                (passed if check == "range-passed-over" else invalid).add(m[1] or "")
    return conflicts, sides, invalid, passed


def text_findings(text):
    """(check, message) of each diagnostic line of lint's text form."""
    return [(m[2], m[1]) for m in map(TEXT_LINE.match, text.splitlines()) if m]


def without_ranges(source, target):
    """The fixture with an empty memory map, the old side of a diff that adds every range."""
    tree = ET.parse(source)
    for memory_map in tree.iter("MEMORYMAP"):
        for r in list(memory_map):
            memory_map.remove(r)
    tree.write(target, encoding="UTF-8", xml_declaration=True)


class OneModel(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def json_of(self, *args, status=0):
        code, out, err = run(*args, "--json")
        self.assertEqual((code, err), (status, ""))
        return json.loads(out)

    def test_memmap_report_and_diff_agree(self):
        for fixture, rows, conflicts, pairs, behind, passed, _ in CASES:
            with self.subTest(fixture=fixture):
                path = MODEL_FIX + fixture
                memmap = self.json_of("memmap", path, "cpu")
                report = self.json_of("report", path)
                self.assertEqual(report["memory_maps"][0], memmap)
                ranges = memmap["ranges"]
                self.assertEqual([(r["module"], r["size"]) for r in ranges], rows)
                self.assertEqual(relations(ranges), (conflicts, pairs, behind))
                self.assertEqual([p["module"] for p in memmap["passed_over"]], passed)
                for p in memmap["passed_over"]:
                    self.assertEqual(p["reason"], PASSED_OVER)

                old = os.path.join(self.tmp, "old.xml")
                without_ranges(os.path.join(toolrun.SOURCE, path), old)
                diff = self.json_of("diff", old, path, "--only", "memmap", status=1)
                added = sorted((c["new"]["module"], c["new"]["size"], c["new"]["base_text"],
                                c["new"]["valid"]) for c in diff["changes"]
                               if c["field"] == "ranges")
                self.assertEqual(added, sorted((r["module"], r["size"], r["base_text"],
                                                r["valid"]) for r in ranges))

    def test_lint_and_gen_see_the_map_as_memmap_does(self):
        for fixture, _, conflicts, pairs, behind, passed, gen_writes in CASES:
            with self.subTest(fixture=fixture):
                path = MODEL_FIX + fixture
                memmap = self.json_of("memmap", path, "cpu")
                ranges = memmap["ranges"]
                self.assertEqual(relations(ranges), (conflicts, pairs, behind))
                valid = {(r["module"], r["base"], r["high"]) for r in ranges if r["valid"]}
                invalid = {r["module"] for r in ranges if not r["valid"]}
                passed_over = {p["module"] for p in memmap["passed_over"]}

                # lint: its overlapping-ranges are the conflicts, between ranges as memmap
                # gives them; its invalid values are the invalid ranges; its notes the ranges
                # passed over.
                code, out, _ = run("lint", "--json", path)
                findings = map_findings((d["check"], d["message"])
                                        for d in json.loads(out)["diagnostics"])
                self.assertEqual(findings[0], conflicts)
                self.assertLessEqual(findings[1], valid)
                self.assertEqual(findings[2:], (invalid, passed_over))

                # gen: it refuses with lint's own errors, which name the same conflicts and
                # invalid ranges; or its export holds the ranges as memmap gives them.
                code, out, err = run("gen", path, "--json-out", "-")
                if not gen_writes:
                    self.assertEqual((code, out), (1, ""), err)
                    lint_lines = run("lint", path)[1].splitlines()
                    errors = [line for line in err.splitlines() if ": error: " in line]
                    self.assertTrue(errors)
                    self.assertLessEqual(set(errors), set(lint_lines))
                    refused = map_findings(text_findings(err))
                    self.assertEqual((refused[0], refused[2]), (conflicts, invalid))
                    continue
                self.assertEqual((code, err), (0, ""))
                self.assertFalse(conflicts or invalid)
                export = json.loads(out)["processors"][0]
                fields = ("module", "range", "base", "high", "size", "overlaps", "paired_with",
                          "behind")
                self.assertEqual([{k: r[k] for k in fields} for r in export["ranges"]],
                                 [{k: r[k] for k in fields} for r in ranges])
                self.assertEqual(export["passed_over"], memmap["passed_over"])

    def test_invalid_values_are_shown_as_written_never_as_numbers(self):
        ranges = self.json_of("memmap", MODEL_FIX + "invalid.xml", "cpu")["ranges"]
        invalid = {r["module"]: r for r in ranges if not r["valid"]}
        self.assertEqual({m: r["problem"] for m, r in invalid.items()}, PROBLEMS)
        for r in invalid.values():
            self.assertEqual((r["base"], r["high"], r["size"]), (None, None, None))
        self.assertEqual(invalid["far"]["base_text"], "0x100000000")
        table = run("memmap", MODEL_FIX + "invalid.xml", "cpu")[1]
        uart = next(line for line in table.splitlines() if " uart0 " in line)
        self.assertEqual(uart.split()[:4], ["#2", "0x4O600000", "0x4060FFFF", "-"], uart)
        self.assertIn('invalid: BASEVALUE "0x4O600000" is not a number', uart)
        far = next(line for line in table.splitlines() if " far " in line)
        self.assertNotIn("0xFFFFFFFF", far)
        # The picture draws only the valid range and names the others below it.
        svg = ET.fromstring(run("memmap", MODEL_FIX + "invalid.xml", "cpu", "--svg", "-")[1])
        self.assertEqual([g.get("data-row") for g in svg.iter(SVG_NS + "g")
                          if g.get("class") == "range"], ["1"])
        notes = ["".join(t.itertext()) for t in svg.iter(SVG_NS + "text")
                 if t.get("class") == "invalid"]
        self.assertEqual(len(notes), len(invalid))
        self.assertTrue(all(" not drawn: " in n for n in notes), notes)
        # diff shows it as written too.
        old = os.path.join(self.tmp, "old.xml")
        without_ranges(os.path.join(toolrun.SOURCE, MODEL_FIX + "invalid.xml"), old)
        lines = run("diff", old, MODEL_FIX + "invalid.xml", "--only", "memmap")[1].splitlines()
        self.assertIn('+ memmap cpu range uart0 BASEADDR: 0x4O600000..0x4060FFFF (invalid: '
                      'BASEVALUE "0x4O600000" is not a number) register data rw', lines)

    def test_a_bridge_window_holds_what_stands_behind_it(self):
        svg = ET.fromstring(run("memmap", MODEL_FIX + "bridge.xml", "cpu", "--svg", "-")[1])
        rects = {g.get("data-row"): g.find(SVG_NS + "rect") for g in svg.iter(SVG_NS + "g")
                 if g.get("class") == "range"}

        def span(row):
            x, w = float(rects[row].get("x")), float(rects[row].get("width"))
            return x, x + w
        window = span("1")
        for row in ["2", "3", "4", "5"]:  # behind the bridge: drawn inside its window
            left, right = span(row)
            self.assertTrue(window[0] <= left and right <= window[1], (row, window, left, right))
        self.assertIsNone(rects["2"].get("stroke"), "no conflict outline behind a bridge")
        self.assertEqual(rects["6"].get("stroke"), "#d62728", "sticking out is a conflict")
        table = run("memmap", MODEL_FIX + "bridge.xml", "cpu")[1]
        self.assertIn("behind #1 periph_bridge", table)

    def test_passed_over_ranges_are_named_with_the_reason(self):
        line = ("passed over: spi_flash C_BASEADDR 0x44A10000..0x44A1FFFF: " + PASSED_OVER)
        self.assertIn(line, run("memmap", MODEL_FIX + "passed_over.xml", "cpu")[1])
        self.assertIn("    " + line, run("report", MODEL_FIX + "passed_over.xml")[1])
        html = ET.fromstring(run("report", MODEL_FIX + "passed_over.xml", "--html", "-")[1].encode())
        notes = ["".join(p.itertext()) for p in html.iter("{http://www.w3.org/1999/xhtml}p")
                 if "passed-over" in p.get("class", "")]
        self.assertEqual(notes, ["passed over (not in the map): spi_flash C_BASEADDR "
                                 "0x44A10000..0x44A1FFFF: " + PASSED_OVER])

    def test_modules_without_a_name_are_listed_never_looked_up(self):
        report = self.json_of("report", MODEL_FIX + "unnamed.xml")
        # Listed with what their elements say, in document order; nothing asked by an empty name.
        unnamed = [(m["type"], m["version"], m["class"], m["memory_class"])
                   for m in report["modules"] if m["instance"] == ""]
        self.assertEqual(unnamed, [("lanex_emc", "1.00.a", "MEMORY_CNTLR", "EXT_SRAM_FLASH"),
                                   ("kelvane", "8.40.b", "PROCESSOR", "OTHER")])
        self.assertEqual(self.json_of("modules", MODEL_FIX + "unnamed.xml", "--type", "lanex_emc"),
                         [{"instance": "", "type": "lanex_emc", "version": "1.00.a",
                           "class": "MEMORY_CNTLR", "memory_class": "EXT_SRAM_FLASH"}])
        self.assertEqual(report["processors"][0]["peripherals"], ["", "uart0"])
        self.assertEqual(report["memory_maps"][0]["ranges"][1]["memory_class"], "")
        self.assertIn("peripherals: -, uart0", run("report", MODEL_FIX + "unnamed.xml")[1])

    def test_many_ranges_over_one_another_list_eight_and_count_all(self):
        ranges = "".join('<MEMRANGE INSTANCE="m%d" BASENAME="C_BASEADDR" BASEVALUE="0x0" '
                         'HIGHVALUE="0xFFFF" MEMTYPE="MEMORY" IS_DATA="TRUE"/>' % i
                         for i in range(12))
        path = os.path.join(self.tmp, "pile.xml")
        with open(path, "w") as f:
            f.write('<SYSTEM QLNVERSION="1.2"><SYSTEMINFO ARCH="a" DEVICE="d"/><MODULES>'
                    '<MODULE INSTANCE="cpu" IPTYPE="PROCESSOR"><MEMORYMAP>%s</MEMORYMAP>'
                    '</MODULE></MODULES></SYSTEM>' % ranges)
        first = self.json_of("memmap", path, "cpu")["ranges"][0]
        self.assertEqual((len(first["overlaps"]), first["overlap_count"]), (8, 11))
        row = run("memmap", path, "cpu")[1].splitlines()[1]
        self.assertIn("#2, #3, #4, #5, #6, #7, #8, #9 and 3 more", row)

    def test_documents_follow_the_schema(self):
        try:
            import jsonschema
        except ImportError:
            self.skipTest("python3-jsonschema not installed")
        with open(os.path.join(toolrun.SOURCE, SCHEMA), encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft7Validator.check_schema(schema)
        for fixture, *_ in CASES:
            with self.subTest(fixture=fixture):
                jsonschema.validate(self.json_of("memmap", MODEL_FIX + fixture, "cpu"), schema)
                for m in self.json_of("report", MODEL_FIX + fixture)["memory_maps"]:
                    jsonschema.validate(m, schema)
        for cpu in ["kv_cpu0", "core_a9"]:
            jsonschema.validate(self.json_of("memmap", "examples/designs/dual_core.xml", cpu),
                                schema)


if __name__ == "__main__":
    main()
