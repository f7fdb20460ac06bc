#!/usr/bin/python3
"""tarvo-hwdb report: the whole design against goldens, as JSON that holds the other commands,
and as HTML: tables and pictures, links, self-contained, every text escaped.

    test_report.py TOOL SOURCE_DIR [unittest arguments]
"""
import json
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
        page = ET.fromstring(html.encode())
        lists = [text_of(p) for p in page.iter(XHTML_NS + "p")
                 if "peripherals" in p.get("class", "").split()]
        self.assertEqual(lists, ["Peripherals (4): gpio, uart_1, uart_2, uart_10", "no peripherals"])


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
                    self.assertEqual(len(table.findall(f".//{XHTML_NS}tr")), len(m["ranges"]) + 1)
                    assert_holds_every_range(self, svg, m["ranges"])
                modules = self.tables_of(html, "modules")[0]
                self.assertEqual(len(modules.findall(f".//{XHTML_NS}tr")),
                                 len(report["modules"]) + 1)

    def test_html_links_resolve_and_blocks_link_to_rows(self):
        for design in [DUAL, HOSTILE]:
            with self.subTest(design=design):
                _, html = self.html_of(design)
                ids = [e.get("id") for e in html.iter() if e.get("id")]
                self.assertEqual(len(ids), len(set(ids)), "ids are unique")
                hrefs = [e.get("href") for e in html.iter() if e.get("href") is not None]
                self.assertTrue(hrefs)
                self.assertEqual([h for h in hrefs if h[1:] not in ids], [])
                # The contents: the four parts, each processor and each map that has ranges.
                nav = html.find(f".//{XHTML_NS}nav")
                self.assertEqual(len(nav.findall(f".//{XHTML_NS}a")),
                                 4 + sum(1 + bool(m["ranges"]) for m in
                                         run_json(self, "report", design)["memory_maps"]))
                # Every module, processor and range has its anchor.
                report = run_json(self, "report", design)
                self.assertLessEqual({f"m{i}" for i in range(1, len(report["modules"]) + 1)} |
                                     {f"p{i}" for i in range(1, len(report["processors"]) + 1)},
                                     set(ids))
                for p, m in enumerate(report["memory_maps"], 1):
                    self.assertLessEqual({f"p{p}-row-{i}" for i in range(1, len(m["ranges"]) + 1)},
                                         set(ids))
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
        # The page's own script, and data it never runs: the pictures and the parameters.
        scripts = html.findall(f".//{XHTML_NS}script")
        kinds = sorted({s.get("type") or "run" for s in scripts})
        self.assertEqual(kinds, ["application/json", "image/svg+xml", "run"])
        run_ = [s for s in scripts if not s.get("type")]
        self.assertEqual(len(run_), 1, "the page's own script, and nothing else")
        self.assertNotIn("alert", text_of(run_[0]))
        everything = text_of(html)
        self.assertIn("<script>cpu&\"'", everything)
        self.assertIn("<b>arch</b>", everything)
        with open(path, encoding="utf-8") as f:
            raw = f.read()
        self.assertEqual(raw.count("<script>"), 1)
        self.assertEqual(raw.count("<script"), len(scripts))
        self.assertIn("&lt;script&gt;cpu&amp;&quot;&#39;", raw)
        self.assertNotIn("</script", raw.split("<script type=\"application/json\"")[1]
                         .split("</script>", 1)[0])
        svg = self.svg_of(HOSTILE, "<script>cpu&\"'")
        self.assertIn("<script>cpu&\"'", text_of(svg.find(f"{SVG_NS}title")))

    def test_each_module_carries_its_parameters(self):
        _, html = self.html_of(DUAL)
        data = json.loads(text_of(html.find(f".//{XHTML_NS}script[@id='parameters']")))
        modules = run_json(self, "modules", DUAL)
        self.assertEqual(len(data["modules"]), len(modules))
        buttons = {b.get("data-m"): b.text for b in html.iter(XHTML_NS + "button")}
        for i, m in enumerate(modules):
            listed = run_json(self, "params", DUAL, m["instance"])["parameters"]
            pairs = data["modules"][i]
            self.assertEqual([(data["names"][pairs[k]], pairs[k + 1]) for k in
                              range(0, len(pairs), 2)],
                             [(p["name"], p["value"]) for p in listed], m["instance"])
            self.assertEqual(buttons.get(str(i + 1)), str(len(listed)) if listed else None)


if __name__ == "__main__":
    main()
