#!/usr/bin/python3
"""Tests of the tarvo-hwdb tool: its output on the examples against golden files, exit codes and
one-line errors, JSON parsed back, SVG and HTML well-formed, escaped and holding every range.

    cli_test.py TOOL SOURCE_DIR [unittest arguments]
With UPDATE_GOLDENS=1 in the environment, the golden files are rewritten instead of compared.
"""
import json
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

TOOL = None
SOURCE = None
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
DUAL = "examples/designs/dual_core.xml"
FLAT = "examples/designs/flat_single.xml"
FIX = "tools/tests/fixtures/"
HOSTILE = FIX + "hostile.xml"
SVG_NS = "{http://www.w3.org/2000/svg}"
XHTML_NS = "{http://www.w3.org/1999/xhtml}"


def project_version():
    """The version that CMakeLists.txt gives the project, the one place it is written."""
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"project\(TarvoHwDb VERSION ([0-9.]+)", f.read()).group(1)


def run(*args):
    """The tool's (exit status, stdout, stderr), run from the source folder so paths are short."""
    env = dict(os.environ)
    env.pop("NO_COLOR", None)
    p = subprocess.run([TOOL, *args], cwd=SOURCE, capture_output=True, text=True, env=env,
                       timeout=60)
    return p.returncode, p.stdout, p.stderr


def run_json(test, *args):
    status, out, err = run(*args, "--json")
    test.assertEqual(status, 0, err)
    test.assertEqual(out.count("\n"), 1, "JSON is one line when not on a terminal")
    return json.loads(out)


# (golden file, arguments); every one exits 0.
GOLDEN_CASES = [
    ("dual_core.info.txt", ["info", DUAL]),
    ("dual_core.modules.txt", ["modules", DUAL]),
    ("dual_core.modules-bram.txt", ["modules", DUAL, "--type", "lanex_bram_if_cntlr"]),
    ("dual_core.processors.txt", ["processors", DUAL]),
    ("dual_core.peripherals.txt", ["peripherals", DUAL, "kv_cpu0"]),
    ("dual_core.params-uart0.txt", ["params", DUAL, "uart0"]),
    ("dual_core.params-named.txt", ["params", DUAL, "uart0", "C_BAUDRATE", "C_NOT_THERE"]),
    ("dual_core.memmap-kv_cpu0.txt", ["memmap", DUAL, "kv_cpu0"]),
    ("dual_core.memmap-memory-bridge.txt", ["memmap", DUAL, "kv_cpu0", "--type", "memory,bridge"]),
    ("dual_core.memmap-all-instr.txt", ["memmap", DUAL, "kv_cpu0", "--access", "all-instr"]),
    ("dual_core.memmap-ro.txt", ["memmap", DUAL, "kv_cpu0", "--perm", "ro"]),
    ("dual_core.memmap-core_a9.txt", ["memmap", DUAL, "core_a9"]),
    ("dual_core.debug.txt", ["debug", DUAL]),
    ("dual_core.report.txt", ["report", DUAL]),
    ("dual_core.report.json", ["report", DUAL, "--json"]),
    ("flat_single.info.txt", ["info", FLAT]),
    ("flat_single.params.txt", ["params", FLAT, "kv_cpu"]),
    ("flat_single.peripherals.txt", ["peripherals", FLAT, "kv_cpu"]),
    ("flat_single.memmap.txt", ["memmap", FLAT, "kv_cpu"]),
    ("flat_single.debug.txt", ["debug", FLAT]),
    ("flat_single.report.txt", ["report", FLAT]),
    ("hostile.report.txt", ["report", HOSTILE]),
    ("check.examples.txt", ["check", DUAL, FLAT]),
    ("dual_core.memmap-kv_cpu0.svg", ["memmap", DUAL, "kv_cpu0", "--svg", "-"]),
    ("dual_core.report.html", ["report", DUAL, "--html", "-"]),
]


class GoldenOutput(unittest.TestCase):
    def test_commands_match_golden_files(self):
        update = os.environ.get("UPDATE_GOLDENS") == "1"
        for name, args in GOLDEN_CASES:
            with self.subTest(golden=name):
                status, out, err = run(*args)
                self.assertEqual((status, err), (0, ""))
                path = os.path.join(GOLDEN, name)
                if update:
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(out)
                    continue
                with open(path, encoding="utf-8") as f:
                    self.assertEqual(out, f.read(), "tools/tests/update-goldens rewrites " + name)

    def test_a_file_alone_is_its_report(self):
        self.assertEqual(run(DUAL), run("report", DUAL))


# (arguments, exit status, pattern the one line on stderr must match)
FAILURES = [
    (["check", FIX + "broken.xml"], 1,
     r"tools/tests/fixtures/broken\.xml:6:5: mismatched tag \(ERROR_NOT_WELL_FORMED\)"),
    (["check", FIX + "version2.xml"], 1,
     r'tools/tests/fixtures/version2\.xml: ERROR_UNSUPPORTED_VERSION: format version "2\.0" is not supported'),
    (["check", FIX + "has_errors.xml"], 1,
     r"tools/tests/fixtures/has_errors\.xml: ERROR_DESIGN_HAS_ERRORS: the design tools marked"),
    (["check", FIX + "no_systeminfo.xml"], 1,
     r"tools/tests/fixtures/no_systeminfo\.xml: ERROR_NOT_WELL_FORMED: the document element has no SYSTEMINFO"),
    (["info", "no/such/file.xml"], 1, r"no/such/file\.xml: ERROR_NOT_WELL_FORMED: cannot open: "),
    (["report", FIX + "broken.xml"], 1, r"tools/tests/fixtures/broken\.xml:6:5: mismatched tag"),
    (["memmap", FIX + "version2.xml", "cpu"], 1, r"tools/tests/fixtures/version2\.xml: ERROR_UNSUPPORTED_VERSION"),
    (["report", DUAL, "--html", "no/such/dir/r.html"], 1, r"no/such/dir/r\.html: cannot write: "),
    ([], 2, r"tarvo-hwdb: A subcommand is required"),
    (["frobnicate", DUAL], 2, r"tarvo-hwdb: unknown command 'frobnicate'"),
    (["info"], 2, r"tarvo-hwdb: FILE is required"),
    (["info", DUAL, "--bogus"], 2, r"tarvo-hwdb: .*--bogus"),
    (["info", DUAL, "extra"], 2, r"tarvo-hwdb: .*extra"),
    (["memmap", DUAL, "kv_cpu0", "--access", "sideways"], 2, r"tarvo-hwdb: .*sideways"),
    (["memmap", DUAL, "kv_cpu0", "--type", "memory,ram"], 2, r"tarvo-hwdb: .*ram"),
    (["memmap", DUAL, "kv_cpu0", "--perm", "rw"], 2, r"tarvo-hwdb: .*rw"),
    (["memmap", DUAL, "nobody"], 2, r"tarvo-hwdb: .*dual_core\.xml: no module named 'nobody'"),
    (["memmap", DUAL, "*"], 2, r"tarvo-hwdb: '\*' cannot be a module name"),
    (["peripherals", DUAL, "kv_cpu0]"], 2,
     r"tarvo-hwdb: examples/designs/dual_core\.xml: no module named 'kv_cpu0\]'$"),
    (["params", DUAL, "uart0", "*"], 2, r"tarvo-hwdb: '\*' cannot be a parameter name"),
    (["modules", DUAL, "--type", "*"], 2, r"tarvo-hwdb: '\*' cannot be a module type"),
    (["--color", "sometimes", "info", DUAL], 2, r"tarvo-hwdb: .*sometimes"),
]


class ExitCodesAndErrors(unittest.TestCase):
    def test_failures_give_their_status_and_one_line_on_stderr(self):
        for args, expected, pattern in FAILURES:
            with self.subTest(args=args):
                status, out, err = run(*args)
                self.assertEqual(status, expected, err)
                self.assertEqual(err.count("\n"), 1, err)
                self.assertRegex(err, "^" + pattern)
                self.assertNotIn("terminate", err)
                if expected == 2:
                    self.assertEqual(out, "")

    def test_check_reports_every_file_and_fails_if_one_does_not_load(self):
        status, out, err = run("check", DUAL, FIX + "broken.xml", FLAT, FIX + "has_errors.xml")
        self.assertEqual(status, 1)
        self.assertEqual(out, DUAL + ": ok\n" + FLAT + ": ok\n")
        self.assertEqual(len(err.splitlines()), 2)

    def test_a_load_that_runs_out_of_memory_says_so(self):
        # Sanitizers reserve address space of their own: a limit would stop them, not the load.
        if "ASAN_OPTIONS" in os.environ or "TSAN_OPTIONS" in os.environ:
            self.skipTest("an address-space limit does not apply under a sanitizer")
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


class JsonOutput(unittest.TestCase):
    def test_info(self):
        info = run_json(self, "info", FLAT)
        self.assertEqual(info, {"file": FLAT, "format_version": "1.1", "layout": "flat",
                                "architecture": "kestrel6", "device": "kc6slx45",
                                "package": "csg324", "speed_grade": "-3", "module_count": 5,
                                "processor_count": 1})

    def test_lists(self):
        modules = run_json(self, "modules", DUAL)
        self.assertIn({"instance": "ddr3_ctrl", "type": "docket_dram_ctrl", "version": "2.30.a",
                       "class": "MEMORY_CNTLR", "memory_class": run_json(
                           self, "modules", DUAL, "--type", "docket_dram_ctrl")[0]["memory_class"]},
                      modules)
        processors = run_json(self, "processors", DUAL)
        self.assertEqual([p["instance"] for p in processors], ["kv_cpu0", "core_a9"])
        self.assertEqual(set(processors[0]), {"instance", "type", "version", "peripherals",
                                              "debugged_by"})
        self.assertEqual(run_json(self, "peripherals", DUAL, "core_a9"),
                         {"processor": "core_a9", "peripherals": ["ddr3_ctrl", "uart0"]})
        params = run_json(self, "params", DUAL, "uart0", "C_BAUDRATE", "C_NOT_THERE")
        self.assertEqual(params["parameters"], [{"name": "C_BAUDRATE", "value": "115200"},
                                                {"name": "C_NOT_THERE", "value": None}])
        for d in run_json(self, "debug", DUAL):
            self.assertEqual(set(d), {"instance", "type", "version", "processors"})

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

    def test_check(self):
        status, out, _ = run("check", DUAL, FIX + "broken.xml", "--json")
        self.assertEqual(status, 1)
        ok, broken = json.loads(out)
        self.assertEqual((ok["ok"], ok["code"]), (True, 0))
        self.assertEqual((broken["ok"], broken["code_name"], broken["line"], broken["column"]),
                         (False, "ERROR_NOT_WELL_FORMED", 6, 5))

    def test_report_holds_the_commands(self):
        report = run_json(self, "report", HOSTILE)
        self.assertEqual(report["info"], run_json(self, "info", HOSTILE))
        self.assertEqual(report["modules"], run_json(self, "modules", HOSTILE))
        self.assertEqual(report["processors"][0]["instance"], "<script>cpu&\"'")


def text_of(element):
    return "".join(element.itertext())


def shown_name(name):
    """A name as a picture writes it: cut to 40 characters, the last an ellipsis."""
    return name if len(name) <= 40 else name[:39] + "\u2026"


class Pictures(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def svg_of(self, design, cpu, *filters):
        path = os.path.join(self.tmp, "map.svg")
        status, _, err = run("memmap", design, cpu, "--svg", path, *filters)
        self.assertEqual(status, 0, err)
        with open(path, encoding="utf-8") as f:
            self.assertTrue(f.read().startswith("<?xml"))
        return ET.parse(path).getroot()

    def assert_holds_every_range(self, svg, ranges):
        groups = svg.findall(f"{SVG_NS}g[@class='range']")
        labels = [text_of(g) for g in svg.findall(f"{SVG_NS}g[@class='label']")]
        notes = [text_of(t) for t in svg.findall(f"{SVG_NS}text[@class='invalid']")]
        ticks = {text_of(t) for t in svg.iterfind(f".//{SVG_NS}text[@class='tick']")}
        drawn = [r for r in ranges if r["valid"]]
        self.assertEqual(len(groups), len(drawn))
        self.assertEqual(len(notes), len(ranges) - len(drawn))
        for i, r in enumerate(ranges, 1):
            where = labels if r["valid"] else notes
            hit = [t for t in where if t.startswith(f"#{i} {shown_name(r['module'])}")]
            self.assertEqual(len(hit), 1, (r, where))
            self.assertIn(r["range"], hit[0])
            if not r["valid"]:
                # Never drawn, and no number the library's conversion made up for it.
                self.assertIn("not drawn: ", hit[0])
                continue
            self.assertIn(f"0x{r['base']:08X}", hit[0])
            self.assertIn(f"0x{r['high']:08X}", hit[0])
            # The axis gives each block's base and inclusive high, as the table does.
            self.assertLessEqual({f"0x{r['base']:08X}", f"0x{r['high']:08X}"}, ticks)
            if r["overlaps"]:
                self.assertIn("overlaps", hit[0])

    def test_svg_holds_every_range_of_every_processor(self):
        cases = [(DUAL, "kv_cpu0", []), (DUAL, "core_a9", []), (FLAT, "kv_cpu", []),
                 (DUAL, "kv_cpu0", ["--type", "register"]), (HOSTILE, "<script>cpu&\"'", [])]
        for design, cpu, filters in cases:
            with self.subTest(design=design, cpu=cpu, filters=filters):
                ranges = run_json(self, "memmap", design, cpu, *filters)["ranges"]
                svg = self.svg_of(design, cpu, *filters)
                self.assertEqual(svg.tag, SVG_NS + "svg")
                self.assert_holds_every_range(svg, ranges)
                self.assertFalse(svg.findall(f".//{SVG_NS}a"), "a picture alone links nowhere")

    def test_overlaps_long_gaps_and_large_blocks_are_marked(self):
        for design, cpu, overlaps, gaps, cut in [(HOSTILE, "<script>cpu&\"'", True, False, True),
                                                 (DUAL, "kv_cpu0", False, True, True),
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
        self.assert_holds_every_range(svg, ranges)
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
                    self.assert_holds_every_range(svg, m["ranges"])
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


def write_dense_design(path):
    """A processor with 200 address ranges, as a large SoC has them: a BRAM pair, one and the same
    range seen twice, a long row of 4 KiB and 64 KiB peripherals with gaps between some, a bridge
    whose window holds peripherals of its own (drawn inside it), flash, 1 GiB of DRAM, a PCIe
    window, a boot ROM at the very top, a module with a very long name and a broken range."""
    ranges = [("dlmb_cntlr", "lanex_bram_if_cntlr", 0x0, 0xFFFF, "MEMORY", "FALSE", "TRUE"),
              ("ilmb_cntlr", "lanex_bram_if_cntlr", 0x0, 0xFFFF, "MEMORY", "TRUE", "FALSE"),
              ("ocm_cntlr", "wharf_bram_if_cntlr", 0x00100000, 0x0013FFFF, "MEMORY", "TRUE", "TRUE")]
    stems = [("uart", "wharf_uartlite"), ("gpio", "wharf_gpio"), ("timer", "wharf_timer"),
             ("iic", "wharf_iic"), ("spi", "wharf_quad_spi"), ("dma", "wharf_dma")]
    slot = 0
    for i in range(174):
        stem, modtype = stems[i % len(stems)]
        base = 0x40000000 + slot * 0x10000
        size = 0x1000 if i % 3 == 0 else 0x10000
        ranges.append(("%s_%d" % (stem, i), modtype, base, base + size - 1, "REGISTER", "FALSE",
                       "TRUE"))
        slot += 2 if i % 7 == 6 else 1
    ranges.append(("periph_bridge", "wharf_wharf2_bridge", 0x44A00000, 0x44AFFFFF, "BRIDGE",
                   "FALSE", "TRUE"))
    for j in range(16):
        base = 0x44A00000 + j * 0x10000
        ranges.append(("bridged_%d" % j, "wharf_gpio", base, base + 0xFFF, "REGISTER", "FALSE",
                       "TRUE"))
    ranges += [
        ("flash_emc", "wharf_emc", 0x60000000, 0x61FFFFFF, "MEMORY", "TRUE", "TRUE"),
        ("ddr3_ctrl", "docket_dram_ctrl", 0x80000000, 0xBFFFFFFF, "MEMORY", "TRUE", "TRUE"),
        ("pcie_window", "wharf_wharf2_bridge", 0xC0000000, 0xCFFFFFFF, "BRIDGE", "FALSE", "TRUE"),
        ("accelerator_with_a_very_long_instance_name_from_the_design_tool", "wharf_dma",
         0xD0000000, 0xD000FFFF, "REGISTER", "FALSE", "TRUE"),
        ("misconfigured_regs", "wharf_gpio", 0xE0010000, 0xE000FFFF, "REGISTER", "FALSE", "TRUE"),
        ("boot_rom", "wharf_bram_if_cntlr", 0xFFFF0000, 0xFFFFFFFF, "MEMORY", "TRUE", "TRUE"),
    ]
    assert len(ranges) == 200, len(ranges)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<SYSTEM QLNVERSION="1.2" NAME="dense">',
             '  <SYSTEMINFO ARCH="kestrel7" DEVICE="kc7x325t" PACKAGE="ffg900" SPEEDGRADE="-2"/>',
             "  <MODULES>",
             '    <MODULE INSTANCE="soc_cpu" MODTYPE="kelvane" HWVERSION="8.40.b" '
             'MODCLASS="PROCESSOR" IPTYPE="PROCESSOR">', "      <MEMORYMAP>"]
    for name, _, base, high, kind, instr, data in ranges:
        lines.append('        <MEMRANGE INSTANCE="%s" BASENAME="C_BASEADDR" HIGHNAME="C_HIGHADDR" '
                     'BASEVALUE="0x%08X" HIGHVALUE="0x%08X" MEMTYPE="%s" IS_INSTRUCTION="%s" '
                     'IS_DATA="%s" ACCESS="READ_WRITE"/>' % (name, base, high, kind, instr, data))
    lines += ["      </MEMORYMAP>", "      <PERIPHERALS>"]
    names = sorted({r[0]: r[1] for r in ranges}.items())
    lines += ['        <PERIPHERAL INSTANCE="%s"/>' % name for name, _ in names]
    lines += ["      </PERIPHERALS>", "    </MODULE>"]
    lines += ['    <MODULE INSTANCE="%s" MODTYPE="%s" HWVERSION="1.00.a" MODCLASS="PERIPHERAL" '
              'IPTYPE="PERIPHERAL"/>' % item for item in names]
    lines += ["  </MODULES>", "</SYSTEM>", ""]
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines))


def chromium_path():
    """The browser the tests drive: TARVOHWDB_CHROMIUM, else chromium on PATH."""
    return (os.environ.get("TARVOHWDB_CHROMIUM") or shutil.which("chromium")
            or shutil.which("chromium-browser"))


BROWSER_CLIENT = "tests/node/browser"


class ChromiumRender(unittest.TestCase):
    """The report and the pictures in headless Chromium, driven by tests/node/browser/report.mjs:
    search, links, layout beside or below, and the dense picture's layout read from the browser.
    Screenshots stay in TARVOHWDB_TEST_OUTPUT (the build folder under ctest)."""

    def test_report_and_pictures_in_a_browser(self):
        node, chromium = shutil.which("node"), chromium_path()
        client = os.path.join(SOURCE, BROWSER_CLIENT)
        missing = ("chromium" if not chromium else "node" if not node else
                   "puppeteer-core (scripts/deps test)" if not os.path.isdir(
                       os.path.join(client, "node_modules", "puppeteer-core")) else None)
        if missing:
            if os.environ.get("CI"):
                self.fail(missing + " is missing, and CI must run the browser tests")
            self.skipTest(missing + " is not installed")
        out = os.environ.get("TARVOHWDB_TEST_OUTPUT") or tempfile.mkdtemp()
        os.makedirs(out, exist_ok=True)
        prepare_browser_inputs(out)
        p = subprocess.run([node, os.path.join(client, "report.mjs"), out],
                           env=dict(os.environ, TARVOHWDB_CHROMIUM=chromium),
                           capture_output=True, text=True, timeout=600)
        sys.stderr.write(p.stdout + p.stderr)
        self.assertEqual(p.returncode, 0, "browser checks failed (above)")


def prepare_browser_inputs(out):
    """The pages and pictures that report.mjs opens, written into out."""
    dense = os.path.join(out, "dense.xml")
    write_dense_design(dense)
    large = os.path.join(out, "large.xml")
    subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "bench/gen_description.py"),
                    "--modules", "1000", "-o", large], check=True, timeout=120)
    jobs = {"report.html": ["report", DUAL, "--html"],
            "dense.html": ["report", dense, "--html"],
            "large.html": ["report", large, "--html"],
            "hostile.html": ["report", HOSTILE, "--html"],
            "dense.svg": ["memmap", dense, "soc_cpu", "--svg"],
            "kv_cpu0.svg": ["memmap", DUAL, "kv_cpu0", "--svg"],
            "core_a9.svg": ["memmap", DUAL, "core_a9", "--svg"],
            "hostile.svg": ["memmap", HOSTILE, "<script>cpu&\"'", "--svg"]}
    for name, args in jobs.items():
        status, _, err = run(*args, os.path.join(out, name))
        if status != 0:
            raise AssertionError("%s: %s" % (name, err))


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
        if "ASAN_OPTIONS" in os.environ or "TSAN_OPTIONS" in os.environ:
            self.skipTest("an address-space limit does not apply under a sanitizer")
        with tempfile.TemporaryDirectory() as folder:
            design = os.path.join(folder, "large.xml")
            subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "bench/gen_description.py"),
                            "--modules", "2000", "-o", design], check=True, timeout=120)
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


def test_groups():
    """The names of this file's groups of tests, in the order they stand."""
    return [name for name, value in globals().items()
            if isinstance(value, type) and issubclass(value, unittest.TestCase)]


if __name__ == "__main__":
    if sys.argv[1:] == ["--list"]:  # one group a line, for ctest
        print("\n".join(test_groups()))
        sys.exit(0)
    TOOL = os.path.abspath(sys.argv[1])
    SOURCE = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
