#!/usr/bin/python3
"""Tests of tarvo-hwdb lint: each check's diagnostics against golden files (the true case and the
nearest case that must not fire, side by side in one fixture), positions on a fixture with CRLF
line ends and multi-line tags, -W combinations and exit codes as tables, JSON parsed back, SARIF
checked by a SARIF validator, the caret display on a terminal only, files in parallel.

    test_lint.py TOOL SOURCE_DIR [unittest arguments]
With UPDATE_GOLDENS=1 in the environment, the golden files are rewritten instead of compared.
"""
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import limits
from toolrun import assert_golden, feeding, generated_design, main, on_terminal, run

TOOL = SOURCE = None  # set by toolrun.main
FIX = "tools/tests/fixtures/lint/"
OLD_FIX = "tools/tests/fixtures/"
DUAL = "examples/designs/dual_core.xml"
FLAT = "examples/designs/flat_single.xml"
SARIF_TOOLS = "tests/node/sarif/node_modules/@microsoft"
LINE = re.compile(r"^(?P<file>[^:]+):(?:(?P<line>\d+):(?P<column>\d+):)? "
                  r"(?P<severity>error|warning|note): (?P<message>.*?)(?: \[(?P<check>[a-z-]+)\])?$")


def lint_json(test, *args, status=None):
    code, out, err = run("lint", "--json", *args)
    if status is not None:
        test.assertEqual(code, status, err)
    return json.loads(out)


# (golden file, arguments, exit status). Each fixture holds the case that fires and, beside it,
# the nearest case that must not.
GOLDEN_CASES = [
    ("duplicate-instance.txt", [FIX + "duplicate-instance.xml"], 1),
    ("unknown-peripheral.txt", [FIX + "unknown-peripheral.xml"], 1),
    ("flat-layout.txt", [FIX + "flat-layout.xml"], 1),
    ("range-shape.txt", [FIX + "range-shape.xml"], 1),
    ("overlapping-ranges.txt", [FIX + "overlapping-ranges.xml"], 1),
    ("non-numeric-address.txt", [FIX + "non-numeric-address.xml"], 1),
    ("debug-topology.txt", [FIX + "debug-topology.xml"], 1),
    ("parameter-disagrees-with-range.txt", [FIX + "parameter-disagrees-with-range.xml"], 1),
    ("missing-address-parameter.txt", [FIX + "missing-address-parameter.xml"], 0),
    ("range-names-no-module.txt", [FIX + "range-names-no-module.xml"], 1),
    ("processor-without-memory.txt", ["-Wno-undebugged-processor",
                                      FIX + "processor-without-memory.xml"], 0),
    ("range-passed-over.txt", [FIX + "range-passed-over.xml"], 0),
    ("overlap-cap.txt", [FIX + "overlap-cap.xml"], 1),
    ("unconnected-bus.txt", [FIX + "unconnected-bus.xml"], 0),
    ("unnamed-module.txt", ["-Wno-undebugged-processor", FIX + "unnamed-module.xml"], 1),
    ("positions-crlf.txt", [FIX + "positions-crlf.xml"], 1),
    ("load-errors.txt", [OLD_FIX + "broken.xml", OLD_FIX + "has_errors.xml",
                         OLD_FIX + "no_systeminfo.xml", OLD_FIX + "version2.xml",
                         OLD_FIX + "no-such-file.xml"], 1),
    ("examples.txt", [DUAL, FLAT], 0),
    ("list-checks.txt", ["--list-checks"], 0),
]


class Goldens(unittest.TestCase):
    def test_output_matches_golden_files(self):
        for name, args, status in GOLDEN_CASES:
            with self.subTest(golden=name):
                code, out, err = run("lint", *args)
                self.assertEqual((code, err), (status, ""))
                assert_golden(self, "lint", name, out)

    def test_every_line_is_in_the_compiler_form(self):
        for name, args, _ in GOLDEN_CASES[:-1]:
            _, out, _ = run("lint", *args)
            for line in out.splitlines():
                with self.subTest(line=line):
                    m = LINE.match(line)
                    self.assertIsNotNone(m)
                    # A conflict's other side is a bare note; everything else names its check.
                    self.assertTrue(m["check"] or m["severity"] == "note")


def positions_of(text, tag, opening="<"):
    """(line, column) of every "<tag" start tag in text (of every tag, an attribute's text,
    with opening ""), counted as an editor counts: lines end at LF, CR LF or CR, every
    character is one column."""
    found = []
    for m in re.finditer(re.escape(opening + tag) + (r"\b" if opening else ""), text):
        before = text[:m.start()]
        lines = re.split(r"\r\n|\r|\n", before)
        found.append((len(lines), len(lines[-1]) + 1))
    return found


class Positions(unittest.TestCase):
    FIXTURE = FIX + "positions-crlf.xml"

    def expected(self, data):
        text = data.decode("utf-8-sig")
        modules, ranges = positions_of(text, "MODULE"), positions_of(text, "MEMRANGE")
        # duplicate-instance at the second uart0, note at the first; the overlap at the second
        # range, note at the first; the second range's INSTANCE, two lines into its tag, names
        # no module.
        return {("duplicate-instance", modules[1], modules[0]),
                ("overlapping-ranges", ranges[1], ranges[0]),
                ("range-misaligned", ranges[1], None),
                ("range-names-no-module", positions_of(text, 'INSTANCE="\u20ac"', "")[0], None)}

    def found(self, path):
        got = set()
        for d in lint_json(self, path)["diagnostics"]:
            related = d["related"][0] if d["related"] else None
            got.add((d["check"], (d["line"], d["column"]),
                     (related["line"], related["column"]) if related else None))
        return got

    def test_positions_are_the_start_tags_as_editors_count(self):
        with open(os.path.join(SOURCE, self.FIXTURE), "rb") as f:
            data = f.read()
        self.assertIn(b"\r\n", data)
        self.assertEqual(self.found(self.FIXTURE), self.expected(data))

    def test_other_encodings_and_a_byte_order_mark_give_the_same_positions(self):
        with open(os.path.join(SOURCE, self.FIXTURE), "rb") as f:
            data = f.read()
        text = data.decode("utf-8")
        variants = {
            "utf8-bom": b"\xef\xbb\xbf" + data,
            "utf16le-bom": b"\xff\xfe" + text.replace('encoding="UTF-8"', 'encoding="UTF-16"')
                                             .encode("utf-16-le"),
            "utf16be-bom": b"\xfe\xff" + text.replace('encoding="UTF-8"', 'encoding="UTF-16"')
                                             .encode("utf-16-be"),
        }
        with tempfile.TemporaryDirectory() as tmp:
            for name, content in variants.items():
                with self.subTest(encoding=name):
                    path = os.path.join(tmp, name + ".xml")
                    with open(path, "wb") as f:
                        f.write(content)
                    self.assertEqual(self.found(path), self.expected(data))

    def test_an_element_on_the_first_line_after_a_byte_order_mark(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "bom.xml")
            with open(path, "wb") as f:
                f.write(b'\xef\xbb\xbf<SYSTEM QLNVERSION="2.0"/>')
            d = lint_json(self, path, status=1)["diagnostics"]
            self.assertEqual([(x["line"], x["column"], x["check"]) for x in d],
                             [(1, 1, "load-error")])


# -W options on one fixture with an error and two warnings, and on one with notes: the severity
# of each check's diagnostics (absent: not reported). Later options override earlier ones.
SHAPE = FIX + "range-shape.xml"
DEBUG = FIX + "debug-topology.xml"
W_CASES = [
    (SHAPE, [], {"range-base-above-high": "error", "range-not-power-of-two": "warning",
                 "range-misaligned": "warning"}),
    (SHAPE, ["-Werror"], {"range-base-above-high": "error", "range-not-power-of-two": "error",
                          "range-misaligned": "error"}),
    (SHAPE, ["-Werror=range-misaligned"], {"range-base-above-high": "error",
                                           "range-not-power-of-two": "warning",
                                           "range-misaligned": "error"}),
    (SHAPE, ["-Werror", "-Wno-error=range-misaligned"], {"range-base-above-high": "error",
                                                         "range-not-power-of-two": "error",
                                                         "range-misaligned": "warning"}),
    (SHAPE, ["-Werror", "-Wno-error"], {"range-base-above-high": "error",
                                        "range-not-power-of-two": "warning",
                                        "range-misaligned": "warning"}),
    (SHAPE, ["-Wno-range-misaligned"], {"range-base-above-high": "error",
                                        "range-not-power-of-two": "warning"}),
    (SHAPE, ["-Wno-range-misaligned", "-Wrange-misaligned"], {
        "range-base-above-high": "error", "range-not-power-of-two": "warning",
        "range-misaligned": "warning"}),
    (SHAPE, ["-Werror=range-misaligned", "-Wno-range-misaligned"], {
        "range-base-above-high": "error", "range-not-power-of-two": "warning"}),
    (SHAPE, ["-Wno-range-misaligned", "-Werror=range-misaligned"], {
        "range-base-above-high": "error", "range-not-power-of-two": "warning",
        "range-misaligned": "error"}),
    (SHAPE, ["-W", "no-range-base-above-high", "-Wno-range-not-power-of-two"], {
        "range-misaligned": "warning"}),
    (DEBUG, ["-Wno-non-numeric-count"], {"undebugged-processor": "note",
                                         "unconnected-debug-port": "note",
                                         "processor-without-memory": "warning"}),
    (DEBUG, ["-Werror", "-Wno-non-numeric-count"], {"undebugged-processor": "note",
                                                    "unconnected-debug-port": "note",
                                                    "processor-without-memory": "error"}),
    (DEBUG, ["-Werror=undebugged-processor"], {"undebugged-processor": "error",
                                               "unconnected-debug-port": "note",
                                               "non-numeric-count": "error",
                                               "processor-without-memory": "warning"}),
]

# (arguments, exit status): 0 no error (warnings and notes allowed), 1 an error or a file that
# does not load, 2 a usage error.
EXIT_CASES = [
    (["lint", DUAL], 0),
    (["lint", "-Werror", DUAL, FLAT], 0),  # the bundled examples are whole
    (["lint", FIX + "unconnected-bus.xml"], 0),
    (["lint", "-Werror", FIX + "unconnected-bus.xml"], 1),
    (["lint", "-Werror=unconnected-bus", FIX + "unconnected-bus.xml"], 1),
    (["lint", "-Werror=range-misaligned", FIX + "unconnected-bus.xml"], 0),
    (["lint", SHAPE], 1),
    (["lint", "-Wno-range-base-above-high", SHAPE], 0),
    (["lint", "-Wno-range-base-above-high", "-Werror", SHAPE], 1),
    (["lint", "-Wno-non-numeric-count", DEBUG], 0),
    (["lint", OLD_FIX + "broken.xml"], 1),
    (["lint", DUAL, OLD_FIX + "no-such-file.xml"], 1),
    (["lint", "--json", SHAPE], 1),
    (["lint", "--list-checks"], 0),
    (["lint"], 2),
    (["lint", "-Wno-such-check", DUAL], 2),
    (["lint", "-Werror=no-such-check", DUAL], 2),
    (["lint", "-Wno-load-error", DUAL], 2),
    (["lint", "-j", "0", DUAL], 2),
    (["lint", "--no-such-option", DUAL], 2),
]


class OptionsAndExitCodes(unittest.TestCase):
    def test_w_options(self):
        for path, args, expected in W_CASES:
            with self.subTest(file=path, args=args):
                got = {}
                for d in lint_json(self, *args, path)["diagnostics"]:
                    got.setdefault(d["check"], set()).add(d["severity"])
                self.assertEqual(got, {k: {v} for k, v in expected.items()})

    def test_exit_codes(self):
        for args, status in EXIT_CASES:
            with self.subTest(args=args):
                code, out, err = run(*args)
                self.assertEqual(code, status, out + err)
                if status == 2:
                    self.assertEqual((out, err.count("\n")), ("", 1))
                    self.assertTrue(err.startswith("tarvo-hwdb: "), err)

    def test_a_bad_w_option_says_which_and_why(self):
        _, _, err = run("lint", "-Wno-such-check", DUAL)
        self.assertEqual(err, "tarvo-hwdb: -Wno-such-check: no check is named 'such-check' "
                              "(see --list-checks)\n")


class JsonOutput(unittest.TestCase):
    KEYS = {"file", "line", "column", "severity", "check", "message", "related"}

    def test_json_holds_what_the_text_says(self):
        files = [FIX + "overlapping-ranges.xml", FIX + "debug-topology.xml",
                 OLD_FIX + "no-such-file.xml"]
        _, text, _ = run("lint", *files)
        doc = lint_json(self, *files, status=1)
        self.assertEqual(doc["schema_version"], 1)
        self.assertEqual([f["file"] for f in doc["files"]], files)
        rows = []
        for d in doc["diagnostics"]:
            self.assertEqual(set(d), self.KEYS)
            head = d["file"] + (":%d:%d" % (d["line"], d["column"]) if d["line"] else "")
            rows.append("%s: %s: %s [%s]" % (head, d["severity"], d["message"], d["check"]))
            for r in d["related"]:
                self.assertEqual(set(r), {"file", "line", "column", "message"})
                rows.append("%s:%d:%d: note: %s" % (r["file"], r["line"], r["column"],
                                                    r["message"]))
        self.assertEqual(rows, text.splitlines())

    def test_the_document_follows_its_schema(self):
        import jsonschema
        with open(os.path.join(SOURCE, "tools", "schemas", "lint.schema.json")) as f:
            schema = json.load(f)
        for _, args, _ in GOLDEN_CASES[:-1]:
            with self.subTest(args=args):
                jsonschema.validate(lint_json(self, *args), schema)

    def test_a_file_that_cannot_be_read_has_no_position(self):
        d = lint_json(self, OLD_FIX + "no-such-file.xml", status=1)["diagnostics"]
        self.assertEqual([(x["line"], x["column"], x["check"]) for x in d],
                         [(None, None, "load-error")])

    def test_counts_per_file(self):
        doc = lint_json(self, DUAL, SHAPE)
        self.assertEqual([(f["errors"], f["warnings"], f["notes"]) for f in doc["files"]],
                         [(0, 0, 1), (1, 2, 0)])


class Sarif(unittest.TestCase):
    FILES = [FIX + "overlapping-ranges.xml", FIX + "debug-topology.xml", DUAL,
             OLD_FIX + "broken.xml", OLD_FIX + "no-such-file.xml"]

    def write_log(self, tmp):
        path = os.path.join(tmp, "lint.sarif")
        code, out, err = run("lint", "--sarif", path, *self.FILES)
        self.assertEqual(code, 1, err)
        _, text, _ = run("lint", *self.FILES)
        self.assertEqual(out, text, "--sarif FILE keeps the text on stdout")
        with open(path, encoding="utf-8") as f:
            return path, json.load(f)

    def test_the_log_matches_the_diagnostics(self):
        with tempfile.TemporaryDirectory() as tmp:
            _, log = self.write_log(tmp)
        self.assertEqual(log["version"], "2.1.0")
        (run_,) = log["runs"]
        rules = run_["tool"]["driver"]["rules"]
        _, listing, _ = run("lint", "--list-checks")
        self.assertEqual([r["id"] for r in rules], [l.split()[0] for l in listing.splitlines()])
        doc = lint_json(self, *self.FILES)
        self.assertEqual(len(run_["results"]), len(doc["diagnostics"]))
        for result, d in zip(run_["results"], doc["diagnostics"]):
            self.assertEqual(rules[result["ruleIndex"]]["id"], result["ruleId"])
            self.assertEqual((result["ruleId"], result["level"], result["message"]["text"]),
                             (d["check"], d["severity"], d["message"]))
            loc = result["locations"][0]["physicalLocation"]
            self.assertEqual(loc["artifactLocation"]["uri"], d["file"])
            self.assertEqual(loc.get("region"), {"startLine": d["line"], "startColumn": d["column"]}
                             if d["line"] else None)
            self.assertEqual(len(result.get("relatedLocations", [])), len(d["related"]))

    def test_a_sarif_validator_accepts_the_log(self):
        schema = os.path.join(SOURCE, SARIF_TOOLS, "sarif-multitool-linux", "sarif-2.1.0.json")
        multitool = os.path.join(SOURCE, SARIF_TOOLS, "sarif-multitool-linux", "Sarif.Multitool")
        if not os.path.exists(multitool):
            # Like the browser tests: skipped where the npm packages cannot be (the Debian
            # package build), failed under CI, where scripts/deps installs them.
            missing = "the SARIF validator is not installed: run scripts/deps test"
            if os.environ.get("CI"):
                self.fail(missing)
            self.skipTest(missing)
        with tempfile.TemporaryDirectory() as tmp:
            path, log = self.write_log(tmp)
            # The 2.1.0 schema first, then the validator's own rules.
            import jsonschema
            with open(schema, encoding="utf-8-sig") as f:
                jsonschema.validate(log, json.load(f))
            out = os.path.join(tmp, "validation.sarif")
            env = dict(os.environ, DOTNET_SYSTEM_GLOBALIZATION_INVARIANT="1",
                       DOTNET_CLI_TELEMETRY_OPTOUT="1")
            p = subprocess.run([multitool, "validate", path, "--output", out], env=env,
                               capture_output=True, text=True, timeout=300)
            self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
            with open(out, encoding="utf-8-sig") as f:
                findings = json.load(f)["runs"][0].get("results", [])
            errors = [r for r in findings if r.get("level", "warning") == "error"]
            self.assertEqual(errors, [], p.stdout)


class Terminal(unittest.TestCase):
    def test_caret_under_the_column_on_a_terminal_only(self):
        out = on_terminal("--color", "never", "lint", FIX + "positions-crlf.xml")
        lines = out.splitlines()
        first = lines.index(next(l for l in lines if "[duplicate-instance]" in l))
        source, caret = lines[first + 1], lines[first + 2]
        self.assertRegex(source, r"^ +7 \| \t<MODULE INSTANCE=\"uart0\"")
        gutter = source.index("| ") + 2
        # Column 67: the tab stays a tab so the caret lines up under the "<".
        self.assertEqual(caret[gutter:], "\t" + " " * 65 + "^")
        self.assertEqual(source[gutter:][66], "<")
        # A diagnostic about one attribute: the caret under its name, inside a tag of lines.
        at = lines.index(next(l for l in lines if "[range-names-no-module]" in l))
        source, caret = lines[at + 1], lines[at + 2]
        self.assertEqual(source[source.index("| ") + 2:][caret.index("^") - gutter:],
                         'INSTANCE="\u20ac"')
        self.assertTrue(lines[-1].startswith("3 errors, 1 warning and 0 notes in 1 file"))
        _, piped, _ = run("lint", FIX + "positions-crlf.xml")
        self.assertNotIn("^", piped)
        self.assertNotIn(" | ", piped)

    def test_colours_only_when_asked_or_on_a_terminal(self):
        self.assertIn("\033[", on_terminal("lint", DUAL))
        _, piped, _ = run("lint", DUAL)
        self.assertNotIn("\033[", piped)
        _, forced, _ = run("--color", "always", "lint", FIX + "unconnected-bus.xml")
        self.assertIn("\033[1;35mwarning:", forced)


class Parallel(unittest.TestCase):
    def test_output_in_argument_order_whatever_the_jobs(self):
        fixtures = sorted(FIX + f for f in os.listdir(os.path.join(SOURCE, FIX))
                          if f.endswith(".xml"))
        # Every one of these files has something to report, so each shows up in the output.
        files = (fixtures + [OLD_FIX + "no-such-file.xml", DUAL]) * 3
        outputs = {jobs: run("lint", "-j", str(jobs), *files) for jobs in (1, 4, 16)}
        self.assertEqual(outputs[1], outputs[4])
        self.assertEqual(outputs[1], outputs[16])
        order = []
        for line in outputs[1][1].splitlines():
            name = LINE.match(line)["file"]
            if not order or order[-1] != name:
                order.append(name)
        self.assertEqual(order, files)


class Limits(unittest.TestCase):
    """lint -j 64 goes on with the threads it gets, and says so when memory runs out."""
    @classmethod
    def setUpClass(cls):
        cls.folder, cls.tool = limits.prepare(TOOL)
        for name in ("a.xml", "b.xml"):
            with open(os.path.join(SOURCE, DUAL if name == "a.xml" else SHAPE), "rb") as f:
                data = f.read()
            with open(os.path.join(cls.folder, name), "wb") as f:
                f.write(data)
        cls.args = [cls.tool, "lint", "-j", "64"] + ["a.xml", "b.xml"] * 40
        cls.expected = limits.run_limited(cls.args, cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_the_same_report_with_however_few_threads(self):
        for nproc in (1, 2, 5):
            with self.subTest(nproc=nproc):
                self.assertEqual(limits.run_limited(self.args, self.folder, nproc=nproc),
                                 self.expected)
                self.assertEqual(limits.temporaries(self.folder), [])

    def test_memory_running_out_is_an_error(self):
        for mib in (40, 64, 96, 128, 192, 256, 384):
            with self.subTest(address_space_mib=mib):
                status, out, err = limits.run_limited(self.args, self.folder,
                                                      address_space_mib=mib)
                if (status, out, err) != self.expected:
                    # A file that cannot be loaded for want of memory is a diagnostic of its own.
                    self.assertEqual(status, 1, err)
                    self.assertRegex(err + out, limits.OUT_OF_MEMORY)
                self.assertEqual(limits.temporaries(self.folder), [])


class StandardInput(unittest.TestCase):
    def test_dash_reads_standard_input_once_for_every_dash(self):
        with open(os.path.join(SOURCE, SHAPE), encoding="utf-8") as f:
            data = f.read()
        p = subprocess.run([TOOL, "lint", "-", DUAL, "-"], cwd=SOURCE, input=data,
                           capture_output=True, text=True, timeout=60)
        _, expected, _ = run("lint", SHAPE)
        stdin_part = expected.replace(SHAPE + ":", "<stdin>:")
        _, dual, _ = run("lint", DUAL)
        self.assertEqual((p.returncode, p.stdout), (1, stdin_part + dual + stdin_part))


    def test_a_fifo_and_standard_input_are_read_once(self):
        # lint reads its input once, the source lines included: a FIFO gives its bytes once.
        with open(os.path.join(SOURCE, SHAPE), encoding="utf-8") as f:
            data = f.read()
        _, expected, _ = run("lint", SHAPE)
        with tempfile.TemporaryDirectory() as folder:
            fifo = os.path.join(folder, "design.xml")
            os.mkfifo(fifo)
            with feeding(fifo, data):
                code, out, err = run("lint", fifo, fifo)
            self.assertEqual((code, err), (1, ""))
            self.assertEqual(out, 2 * expected.replace(SHAPE + ":", fifo + ":"))
            with feeding(fifo, data):
                shown = on_terminal("--color", "never", "lint", fifo)
        self.assertIn(" | ", shown)
        self.assertIn("^", shown)
        p = subprocess.Popen([TOOL, "--color", "never", "lint", "-"], cwd=SOURCE,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        out, _ = p.communicate(data, timeout=60)
        self.assertEqual(out, expected.replace(SHAPE + ":", "<stdin>:"))


class NoFalsePositives(unittest.TestCase):
    def test_generated_benchmark_descriptions_have_no_errors(self):
        with tempfile.TemporaryDirectory() as tmp:
            for layout in ("grouped", "flat"):
                with self.subTest(layout=layout):
                    path = generated_design(os.path.join(tmp, layout + ".xml"), 300,
                                            "--layout", layout)
                    doc = lint_json(self, path, status=0)
                    # Its modules' own buses have one end each, some processors see registers
                    # only, some ranges are behind a slave list: the only findings, and true.
                    self.assertLessEqual({d["check"] for d in doc["diagnostics"]},
                                         {"unconnected-bus", "processor-without-memory",
                                          "range-passed-over"})

    def test_ranges_piled_on_one_another_give_a_bounded_report(self):
        # Thousands of ranges over the same addresses: at most four diagnostics stand at each,
        # not one for every other range.
        n = 5000
        rows = "".join('<MEMRANGE INSTANCE="m%d" BASEVALUE="0x0" HIGHVALUE="0xFFFF" '
                       'IS_DATA="TRUE"/>' % i for i in range(n))
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "pile.xml")
            with open(path, "w") as f:
                f.write('<S QLNVERSION="1.2"><SYSTEMINFO/><MODULES><MODULE INSTANCE="c">'
                        "<MEMORYMAP>%s</MEMORYMAP></MODULE></MODULES></S>" % rows)
            d = lint_json(self, "-Wno-range-names-no-module", path, status=1)["diagnostics"]
        self.assertEqual({x["check"] for x in d}, {"overlapping-ranges"})
        # At most four stand at any one range (all on one line here: told apart by column).
        at = {}
        for x in d:
            at[x["column"]] = at.get(x["column"], 0) + 1
        self.assertEqual(len(at), n - 1)  # every range but the first in the file
        self.assertLessEqual(max(at.values()), 4)
        self.assertGreater(len(d), 3 * n)

    def test_docs_list_the_checks_as_the_tool_does(self):
        with open(os.path.join(SOURCE, "docs", "checks.md"), encoding="utf-8") as f:
            docs = f.read()
        _, listing, _ = run("lint", "--list-checks")
        listed = [tuple(l.split()[:2]) for l in listing.splitlines()]
        # The table at the top: every check, in the tool's order, at its default severity.
        table = re.findall(r"^\| \[`([a-z-]+)`\]\(#\1\) \| (error|warning|note) \|", docs, re.M)
        self.assertEqual(table, listed)
        # One section for each, and none for a check the tool does not have.
        sections = re.findall(r"^## `([a-z-]+)`$", docs, re.M)
        self.assertEqual(sections, [name for name, _ in listed])
        # What cannot be turned off is what the docs say cannot be.
        for name, _ in listed:
            with self.subTest(check=name):
                status, _, _ = run("lint", "-Wno-" + name, DUAL)
                fixed = "`%s` cannot be turned off" % name in docs
                self.assertEqual(status == 2, fixed)


if __name__ == "__main__":
    main()
