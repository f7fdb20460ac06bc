#!/usr/bin/python3
"""tarvo-hwdb memmap: a processor's address ranges against goldens, as JSON rows that match the
table, and as SVG: every range drawn and labelled, overlaps, gaps and breaks marked.

    test_memmap.py TOOL SOURCE_DIR [unittest arguments]
"""
import os
import unittest
import xml.etree.ElementTree as ET

from pictures import PictureTest, assert_holds_every_range, text_of, write_dense_design
from toolrun import DUAL, FLAT, HOSTILE, SVG_NS, golden_cases, main, run, run_json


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
        for r in mm["ranges"]:
            self.assertEqual(set(r), {"module", "range", "base", "high", "size", "kind", "access",
                                      "permission", "memory_class", "overlaps"})
            self.assertEqual(r["size"], r["high"] - r["base"] + 1 if r["base"] <= r["high"] else 0)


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

    def test_overlaps_long_gaps_and_large_blocks_are_marked(self):
        for design, cpu, overlaps, gaps, cut in [(HOSTILE, "<script>cpu&\"'", True, False, True),
                                                 (DUAL, "kv_cpu0", True, True, True),
                                                 (DUAL, "core_a9", False, True, True),
                                                 (FLAT, "kv_cpu", False, True, False)]:
            with self.subTest(design=design, cpu=cpu):
                svg = self.svg_of(design, cpu)
                self.assertEqual(bool(svg.findall(f".//{SVG_NS}rect[@class='overlap']")), overlaps)
                texts = [text_of(t) for t in svg.iter(SVG_NS + "text")]
                self.assertEqual(any(t.startswith("gap of ") for t in texts), gaps)
                breaks = len(svg.findall(f"{SVG_NS}g[@class='break']"))
                self.assertEqual(breaks > 0, gaps or cut)
                self.assertTrue(any(t.startswith("heights to scale: 30 px per ") for t in texts))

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


if __name__ == "__main__":
    main()
