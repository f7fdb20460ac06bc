#!/usr/bin/python3
"""tarvo-hwdb report: the whole design against goldens, as JSON that holds the other commands,
and as HTML: tables and pictures, links, self-contained, every text escaped.

    test_report.py TOOL SOURCE_DIR [unittest arguments]
"""
import os
import unittest
import xml.etree.ElementTree as ET

from pictures import PictureTest, assert_holds_every_range, text_of
from toolrun import (DUAL, FLAT, HOSTILE, NATURAL, SVG_NS, XHTML_NS, golden_cases, main, run,
                     run_json)


class Goldens(unittest.TestCase):
    def test_output_matches_golden_files(self):
        golden_cases(self, "report", [
            ("dual_core.txt", ["report", DUAL]),
            ("dual_core.json", ["report", DUAL, "--json"]),
            ("flat_single.txt", ["report", FLAT]),
            ("hostile.txt", ["report", HOSTILE]),
            ("dual_core.html", ["report", DUAL, "--html", "-"]),
        ])

    def test_report_lists_peripherals_in_natural_order(self):
        status, out, _ = run("report", NATURAL)
        self.assertEqual(status, 0)
        self.assertIn("  peripherals: gpio, uart_1, uart_2, uart_10\n", out)
        self.assertIn("Processor lonely_cpu\n  no peripherals\n", out)
        status, html, _ = run("report", NATURAL, "--html", "-")
        self.assertIn("<p>Peripherals: gpio, uart_1, uart_2, uart_10</p>", html)
        self.assertIn('<p class="muted">no peripherals</p>', html)


class JsonOutput(unittest.TestCase):
    def test_report_holds_the_commands(self):
        report = run_json(self, "report", HOSTILE)
        self.assertEqual(report["info"], run_json(self, "info", HOSTILE))
        self.assertEqual(report["modules"], run_json(self, "modules", HOSTILE))
        self.assertEqual(report["processors"][0]["instance"], "<script>cpu&\"'")


class Html(PictureTest):
    def html_of(self, design):
        path = os.path.join(self.tmp, "report.html")
        status, _, err = run("report", design, "--html", path)
        self.assertEqual(status, 0, err)
        return path, ET.parse(path).getroot()

    @staticmethod
    def tables_of(html, kind):
        return [t for t in html.iter(XHTML_NS + "table") if kind in t.get("class", "").split()]

    def test_html_report_holds_tables_and_pictures(self):
        for design in [DUAL, FLAT, HOSTILE]:
            with self.subTest(design=design):
                report = run_json(self, "report", design)
                _, html = self.html_of(design)
                tables = self.tables_of(html, "memmap")
                maps = [m for m in report["memory_maps"] if m["ranges"]]
                self.assertEqual(len(tables), len(maps))
                svgs = html.findall(f".//{SVG_NS}svg")
                self.assertEqual(len(svgs), len(maps))
                for table, svg, m in zip(tables, svgs, maps):
                    self.assertEqual(len(table.findall(f"{XHTML_NS}tr")), len(m["ranges"]) + 1)
                    assert_holds_every_range(self, svg, m["ranges"])
                modules = self.tables_of(html, "modules")[0]
                self.assertEqual(len(modules.findall(f"{XHTML_NS}tr")), len(report["modules"]) + 1)

    def test_html_links_resolve_and_blocks_link_to_rows(self):
        for design in [DUAL, HOSTILE]:
            with self.subTest(design=design):
                _, html = self.html_of(design)
                ids = [e.get("id") for e in html.iter() if e.get("id")]
                self.assertEqual(len(ids), len(set(ids)), "ids are unique")
                hrefs = [e.get("href") for e in html.iter() if e.get("href") is not None]
                self.assertTrue(hrefs)
                self.assertEqual([h for h in hrefs if h[1:] not in ids], [])
                nav = html.find(f".//{XHTML_NS}nav")
                self.assertEqual(len(nav.findall(f".//{XHTML_NS}a")),
                                 4 + sum(1 + bool(m["ranges"]) for m in
                                         run_json(self, "report", design)["memory_maps"]))
                for block in html.iterfind(f".//{SVG_NS}g[@class='range']"):
                    row = block.get("id").replace("-block-", "-row-")
                    self.assertEqual(block.find(f"{SVG_NS}a").get("href"), "#" + row)
                    back = html.find(f".//{XHTML_NS}tr[@id='{row}']/{XHTML_NS}td/{XHTML_NS}a")
                    self.assertEqual(back.get("href"), "#" + block.get("id"))

    def test_html_report_is_self_contained(self):
        path, html = self.html_of(DUAL)
        with open(path, encoding="utf-8") as f:
            raw = f.read()
        for outside in ["src=", "<link", "url(", "@import", "//www.", "https:", "@font-face"]:
            self.assertNotIn(outside, raw.replace('xmlns="http://www.w3.org/', ""))
        policy = [m.get("content") for m in html.iter(XHTML_NS + "meta")
                  if m.get("http-equiv") == "Content-Security-Policy"]
        self.assertEqual(len(policy), 1)
        self.assertTrue(policy[0].startswith("default-src 'none'"))

    def test_description_texts_come_out_escaped(self):
        path, html = self.html_of(HOSTILE)
        tags = [e.tag for e in html.iter()]
        self.assertFalse({XHTML_NS + "img", XHTML_NS + "b", SVG_NS + "script"} & set(tags))
        scripts = html.findall(f".//{XHTML_NS}script")
        self.assertEqual(len(scripts), 1, "the page's own search, and nothing else")
        self.assertNotIn("alert", text_of(scripts[0]))
        everything = text_of(html)
        self.assertIn("<script>cpu&\"'", everything)
        self.assertIn("<b>arch</b>", everything)
        with open(path, encoding="utf-8") as f:
            raw = f.read()
        self.assertEqual(raw.count("<script"), 1)
        self.assertIn("&lt;script&gt;cpu&amp;&quot;&#39;", raw)
        svg = self.svg_of(HOSTILE, "<script>cpu&\"'")
        self.assertIn("<script>cpu&\"'", text_of(svg.find(f"{SVG_NS}title")))


if __name__ == "__main__":
    main()
