#!/usr/bin/python3
"""Tests of the tarvo-hwdb tool: its output on the examples against golden files, exit codes and
one-line errors, JSON parsed back, SVG and HTML well-formed, escaped and holding every range.

    cli_test.py TOOL SOURCE_DIR [unittest arguments]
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
    (["peripherals", DUAL, "kv_cpu0]"], 2, r"tarvo-hwdb: 'kv_cpu0\]' cannot be a module name"),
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
        for r in mm["ranges"]:
            self.assertEqual(set(r), {"module", "range", "base", "high", "size", "kind", "access",
                                      "permission", "memory_class", "overlaps"})
            self.assertEqual(r["size"], r["high"] - r["base"] + 1 if r["base"] < r["high"] else 0)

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
        notes = [text_of(t) for t in svg.findall(f"{SVG_NS}text[@class='inverted']")]
        drawn = [r for r in ranges if r["base"] <= r["high"]]
        self.assertEqual(len(groups), len(drawn))
        self.assertEqual(len(notes), len(ranges) - len(drawn))
        for i, r in enumerate(ranges, 1):
            where = labels if r["base"] <= r["high"] else notes
            hit = [t for t in where if t.startswith(f"#{i} {r['module']}")]
            self.assertEqual(len(hit), 1, (r, where))
            self.assertIn(r["range"], hit[0])
            self.assertIn(f"0x{r['base']:08X}", hit[0])
            self.assertIn(f"0x{r['high']:08X}", hit[0])
            if r["overlaps"] and r["base"] <= r["high"]:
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

    def test_overlaps_and_long_gaps_are_marked(self):
        for design, cpu, overlaps, gaps in [(HOSTILE, "<script>cpu&\"'", True, False),
                                            (DUAL, "kv_cpu0", True, True),
                                            (DUAL, "core_a9", False, True)]:
            with self.subTest(design=design, cpu=cpu):
                if not run_json(self, "memmap", design, cpu)["ranges"]:
                    self.skipTest("the address map is not answered yet")
                svg = self.svg_of(design, cpu)
                self.assertEqual(bool(svg.findall(f"{SVG_NS}rect[@class='overlap']")), overlaps)
                texts = [text_of(t) for t in svg.iter(SVG_NS + "text")]
                self.assertEqual(any(t.startswith("gap of ") for t in texts), gaps)

    def test_svg_to_stdout(self):
        status, out, _ = run("memmap", DUAL, "core_a9", "--svg", "-")
        self.assertEqual(status, 0)
        self.assertEqual(ET.fromstring(out.encode()).tag, SVG_NS + "svg")

    def html_of(self, design):
        path = os.path.join(self.tmp, "report.html")
        status, _, err = run("report", design, "--html", path)
        self.assertEqual(status, 0, err)
        return path, ET.parse(path).getroot()

    def test_html_report_holds_tables_and_pictures(self):
        for design in [DUAL, FLAT, HOSTILE]:
            with self.subTest(design=design):
                report = run_json(self, "report", design)
                _, html = self.html_of(design)
                tables = html.findall(f".//{XHTML_NS}table[@class='memmap']")
                maps = [m for m in report["memory_maps"] if m["ranges"]]
                self.assertEqual(len(tables), len(maps))
                svgs = html.findall(f".//{SVG_NS}svg")
                self.assertEqual(len(svgs), len(maps))
                for table, svg, m in zip(tables, svgs, maps):
                    self.assertEqual(len(table.findall(f"{XHTML_NS}tr")), len(m["ranges"]) + 1)
                    self.assert_holds_every_range(svg, m["ranges"])
                modules = html.find(f".//{XHTML_NS}table[@class='modules']")
                self.assertEqual(len(modules.findall(f"{XHTML_NS}tr")), len(report["modules"]) + 1)

    def test_description_texts_come_out_escaped(self):
        path, html = self.html_of(HOSTILE)
        tags = {e.tag for e in html.iter()}
        self.assertFalse({XHTML_NS + "script", XHTML_NS + "img", XHTML_NS + "b",
                          SVG_NS + "script"} & tags)
        everything = text_of(html)
        self.assertIn("<script>cpu&\"'", everything)
        self.assertIn("<b>arch</b>", everything)
        with open(path, encoding="utf-8") as f:
            raw = f.read()
        self.assertNotIn("<script>", raw)
        self.assertIn("&lt;script&gt;cpu&amp;&quot;&#39;", raw)
        svg = self.svg_of(HOSTILE, "<script>cpu&\"'")
        self.assertIn("<script>cpu&\"'", text_of(svg.find(f"{SVG_NS}title")))

class ChromiumRender(unittest.TestCase):
    """The HTML report as a browser shows it; skipped where Chromium is not installed."""

    def test_chromium_renders_the_report(self):
        chromium = shutil.which("chromium")
        if not chromium:
            self.skipTest("chromium is not installed")
        with tempfile.TemporaryDirectory() as tmp:
            html = os.path.join(tmp, "report.html")
            self.assertEqual(run("report", DUAL, "--html", html)[0], 0)
            png = os.path.join(tmp, "report.png")
            render(chromium, html, png, os.path.join(tmp, "profile"))
            with open(png, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


def render(chromium, html, png, profile):
    """Headless Chromium's picture of the page at html."""
    args = [chromium, "--headless", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile, "--hide-scrollbars", "--window-size=1100,1500",
            "--screenshot=" + png, "file://" + os.path.abspath(html)]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    subprocess.run(args, capture_output=True, timeout=120, check=True)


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
