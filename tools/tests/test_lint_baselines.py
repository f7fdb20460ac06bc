#!/usr/bin/python3
"""tarvo-hwdb lint --baseline, --write-baseline and --suppressions: a design with three warnings
passes -Werror with its baseline, fails with a fourth, keeps passing when reordered and
re-indented, and names a fixed entry; a suppression keeps its reason in a SARIF log that the
SARIF schema and validator accept; both files follow their schemas, and bad ones are refused.

    test_lint_baselines.py TOOL SOURCE_DIR [unittest arguments]
"""
import json
import os
import subprocess
import tempfile
import unittest

import toolrun
from toolrun import main, run

SCHEMAS = "tools/schemas/"
SARIF_TOOLS = "tests/node/sarif/node_modules/@microsoft/sarif-multitool-linux"

RANGES = [  # (INSTANCE, base, high): ram is right; odd_size and shifted each give a warning
    ("ram", "0x00000000", "0x0000FFFF"),
    ("odd_size", "0x00010000", "0x0001BFFF"),
    ("shifted", "0x00038000", "0x00047FFF"),
]


def design(reordered=False, indent="  ", fourth=False, aligned=False):
    """The description with three warnings (a bus no other module connects, a range whose size is
    no power of two, a misaligned one); reordered: modules, ranges and attributes in the other
    order; fourth: a second bus no other module connects; aligned: the misaligned range fixed."""
    ranges = [(i, "0x00040000", "0x0004FFFF") if aligned and i == "shifted" else (i, b, h)
              for i, b, h in RANGES]
    buses = [("M_AXI", "axi_orphan")] + ([("M_AXI2", "axi_orphan2")] if fourth else [])
    order = (lambda items: list(reversed(items))) if reordered else list

    def tag(name, attributes):
        return "<%s %s/>" % (name, " ".join('%s="%s"' % a for a in order(attributes)))
    i1, i2, i3, i4 = (indent * n for n in range(1, 5))
    cpu = ([i2 + '<MODULE INSTANCE="cpu" MODTYPE="corx_a9" IPTYPE="PROCESSOR">',
            i3 + "<BUSINTERFACES>"] +
           [i4 + tag("BUSINTERFACE", [("NAME", n), ("TYPE", "MASTER"), ("BUSNAME", b)])
            for n, b in order(buses)] +
           [i3 + "</BUSINTERFACES>", i3 + "<MEMORYMAP>"] +
           [i4 + tag("MEMRANGE", [("INSTANCE", i), ("BASEVALUE", b), ("HIGHVALUE", h),
                                  ("MEMTYPE", "MEMORY" if i == "ram" else "REGISTER"),
                                  ("IS_DATA", "TRUE")]) for i, b, h in order(ranges)] +
           [i3 + "</MEMORYMAP>", i2 + "</MODULE>"])
    others = [i2 + tag("MODULE", [("INSTANCE", i), ("MODTYPE", "generic"),
                                  ("IPTYPE", "PERIPHERAL")]) for i, _, _ in ranges]
    modules = order([cpu] + [[m] for m in others])
    return "\n".join(['<?xml version="1.0" encoding="UTF-8"?>', '<SYSTEM QLNVERSION="1.2">',
                      i1 + '<SYSTEMINFO ARCH="kestrel7" HAS_ERRORS="FALSE"/>', i1 + "<MODULES>"] +
                     [line for m in modules for line in m] + [i1 + "</MODULES>", "</SYSTEM>", ""])


def schema(name):
    with open(os.path.join(toolrun.SOURCE, SCHEMAS, name), encoding="utf-8") as f:
        return json.load(f)


def validate(test, document, name):
    try:
        import jsonschema
    except ImportError:
        test.skipTest("python3-jsonschema not installed")
    jsonschema.Draft7Validator.check_schema(schema(name))
    jsonschema.validate(document, schema(name))


class KnownDiagnostics(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text if isinstance(text, str) else json.dumps(text))
        return name

    def lint(self, *args):
        return run("lint", *args, cwd=self.dir)

    def checks_of(self, text):
        return [line.rsplit("[", 1)[1].rstrip("]") for line in text.splitlines()
                if ": warning: " in line or ": error: " in line]


class Baseline(KnownDiagnostics):
    def test_new_findings_fail_and_old_ones_pass(self):
        self.write("design.xml", design())
        code, out, _ = self.lint("-Werror", "design.xml")
        self.assertEqual((code, sorted(self.checks_of(out))),
                         (1, ["range-misaligned", "range-not-power-of-two", "unconnected-bus"]))
        self.assertEqual(self.lint("--write-baseline", "baseline.json", "design.xml")[0], 0)
        with open(os.path.join(self.dir, "baseline.json"), encoding="utf-8") as f:
            baseline = json.load(f)
        validate(self, baseline, "lint-baseline.schema.json")
        self.assertEqual([(e["check"], e["instances"], e["ranges"], e["names"], e["attribute"])
                          for e in baseline["entries"]], [
            ("range-misaligned", ["cpu", "shifted"],
             [{"map": "cpu", "module": "shifted", "range": ""}], [], None),
            ("range-not-power-of-two", ["cpu", "odd_size"],
             [{"map": "cpu", "module": "odd_size", "range": ""}], [], None),
            ("unconnected-bus", ["cpu"], [], ["M_AXI"], "BUSNAME"),
            ("undebugged-processor", ["cpu"], [], [], None)])

        # (case, the description, status, checks reported, a stale entry named)
        for case, text, status, reported, stale in [
                ("as written", design(), 0, [], False),
                ("reordered and re-indented", design(reordered=True, indent="\t"), 0, [], False),
                ("a fourth warning", design(fourth=True), 1, ["unconnected-bus"], False),
                ("one fixed", design(aligned=True), 0, [], True),
        ]:
            with self.subTest(case=case):
                self.write("design.xml", text)
                code, out, err = self.lint("-Werror", "--baseline", "baseline.json",
                                           "design.xml")
                self.assertEqual((code, self.checks_of(out)), (status, reported), out + err)
                if reported:
                    self.assertIn("'M_AXI2'", out)
                notes = [l for l in err.splitlines() if l.startswith("baseline.json: note: ")]
                self.assertEqual(notes, ["baseline.json: note: entry 1 (range-misaligned about "
                                         "'cpu' and 'shifted' in design.xml) matches no "
                                         "diagnostic now; it is fixed and can go "
                                         "(--write-baseline writes it anew)"] if stale else [])

    def test_writing_it_again_gives_the_same_bytes_and_drops_what_is_fixed(self):
        def written(name):
            with open(os.path.join(self.dir, name), encoding="utf-8") as f:
                return f.read()
        self.write("design.xml", design())
        self.lint("--write-baseline", "first.json", "design.xml")
        self.write("design.xml", design(reordered=True, indent="    "))
        self.lint("--write-baseline", "second.json", "design.xml")
        self.assertEqual(written("first.json"), written("second.json"))
        self.assertTrue(written("first.json").endswith("}\n"))
        # Read, then written anew in one run: the fixed entry is gone.
        self.write("design.xml", design(aligned=True))
        code, _, err = self.lint("--baseline", "first.json", "--write-baseline", "first.json",
                                 "design.xml")
        self.assertEqual(code, 0, err)
        self.assertIn("entry 1 (range-misaligned", err)
        checks = [e["check"] for e in json.loads(written("first.json"))["entries"]]
        self.assertEqual(checks, ["range-not-power-of-two", "unconnected-bus",
                                  "undebugged-processor"])

    def test_a_baseline_to_standard_output_stands_alone(self):
        self.write("design.xml", design())
        code, out, err = self.lint("-Werror", "--write-baseline", "-", "design.xml")
        self.assertEqual((code, err), (1, ""))
        self.assertEqual(len(json.loads(out)["entries"]), 4)
        code, out, err = self.lint("--write-baseline", "-", "--sarif", "-", "design.xml")
        self.assertEqual((code, out), (2, ""))
        self.assertIn("cannot both be standard output", err)

    def test_two_alike_are_counted(self):
        # Two diagnostics about the same things (one bus interface twice): one entry, count 2;
        # a third is new.
        text = design().replace(
            '<BUSINTERFACE NAME="M_AXI" TYPE="MASTER" BUSNAME="axi_orphan"/>',
            '<BUSINTERFACE NAME="M_AXI" TYPE="MASTER" BUSNAME="axi_orphan"/>'
            '<BUSINTERFACE NAME="M_AXI" TYPE="MASTER" BUSNAME="axi_lone"/>')
        self.write("design.xml", text)
        self.lint("--write-baseline", "baseline.json", "design.xml")
        with open(os.path.join(self.dir, "baseline.json"), encoding="utf-8") as f:
            entries = json.load(f)["entries"]
        self.assertEqual([e["count"] for e in entries if e["check"] == "unconnected-bus"], [2])
        self.write("design.xml", text.replace('BUSNAME="axi_lone"/>', 'BUSNAME="axi_lone"/>'
                                              '<BUSINTERFACE NAME="M_AXI" BUSNAME="axi_third"/>'))
        code, out, _ = self.lint("-Werror", "--baseline", "baseline.json", "design.xml")
        self.assertEqual((code, self.checks_of(out)), (1, ["unconnected-bus"]))

    def test_a_baseline_of_other_files_is_left_alone(self):
        self.write("design.xml", design())
        self.write("other.xml", design())
        self.lint("--write-baseline", "baseline.json", "design.xml", "other.xml")
        code, out, err = self.lint("-Werror", "--baseline", "baseline.json", "other.xml")
        self.assertEqual((code, out, err), (0, "", ""))
        code, out, _ = self.lint("-Werror", "--baseline", "baseline.json", "design.xml",
                                 "renamed.xml")
        self.assertEqual(code, 1)  # a file the baseline does not name has its findings anew

    def test_a_file_that_does_not_load_can_be_baselined(self):
        self.write("broken.xml", "<SYSTEM>")
        self.lint("--write-baseline", "baseline.json", "broken.xml")
        self.assertEqual(self.lint("--baseline", "baseline.json", "broken.xml")[:2], (0, ""))


class Suppressions(KnownDiagnostics):
    REASON = "M_AXI is tied off on this board; its bus is on purpose alone"

    def suppressions(self, *entries):
        return self.write("suppressions.json", {"schema_version": 1, "suppressions": list(entries)})

    def test_a_suppressed_diagnostic_keeps_its_reason_in_sarif(self):
        self.write("design.xml", design())
        doc = {"schema_version": 1, "suppressions": [
            {"check": "unconnected-bus", "instances": ["cpu"], "reason": self.REASON},
            {"check": "range-misaligned", "instances": ["shifted"], "file": "design.xml",
             "reason": "moves in the next board revision"}]}
        validate(self, doc, "lint-suppressions.schema.json")
        self.write("suppressions.json", doc)
        code, out, err = self.lint("-Werror", "--suppressions", "suppressions.json",
                                   "--sarif", "lint.sarif", "design.xml")
        self.assertEqual((code, self.checks_of(out), err), (1, ["range-not-power-of-two"], ""))
        with open(os.path.join(self.dir, "lint.sarif"), encoding="utf-8") as f:
            log = json.load(f)
        suppressed = {r["ruleId"]: r["suppressions"] for r in log["runs"][0]["results"]
                      if "suppressions" in r}
        self.assertEqual(suppressed, {
            "unconnected-bus": [{"kind": "external", "status": "accepted",
                                 "justification": self.REASON}],
            "range-misaligned": [{"kind": "external", "status": "accepted",
                                  "justification": "moves in the next board revision"}]})
        self.assert_valid_sarif(os.path.join(self.dir, "lint.sarif"), log)
        # The JSON and the text leave them out, and -Werror passes once the rest is baselined.
        _, out, _ = self.lint("--json", "--suppressions", "suppressions.json", "design.xml")
        self.assertEqual(sorted(d["check"] for d in json.loads(out)["diagnostics"]),
                         ["range-not-power-of-two", "undebugged-processor"])

    def test_a_suppression_for_other_instances_or_files_holds_nothing(self):
        self.write("design.xml", design())
        self.suppressions({"check": "unconnected-bus", "instances": ["cpu", "ram"],
                           "reason": "r"},
                          {"check": "range-misaligned", "instances": ["shifted"],
                           "file": "other.xml", "reason": "r"})
        code, out, err = self.lint("--suppressions", "suppressions.json", "design.xml")
        self.assertEqual(sorted(self.checks_of(out)),
                         ["range-misaligned", "range-not-power-of-two", "unconnected-bus"])
        self.assertEqual(err, "suppressions.json: note: suppression 1 (unconnected-bus about "
                              "'cpu' and 'ram') holds no diagnostic now; it can go\n")

    def test_files_that_are_not_baselines_or_suppressions_are_refused(self):
        self.write("design.xml", design())
        entry = {"check": "unconnected-bus", "instances": ["cpu"], "reason": "r"}
        for option, content, message in [
                ("--baseline", "[1, 2", "baseline.json: not a JSON document"),
                ("--baseline", {"schema_version": 2, "entries": []}, "schema_version is not 1"),
                ("--baseline", {"schema_version": 1, "entries": [{"check": "x", "line": 12}]},
                 'baseline.json: entry 1: unknown key "line"'),
                ("--suppressions", {"schema_version": 1, "suppressions": [{**entry,
                                                                          "reason": " "}]},
                 "entry 1: the reason is empty"),
                ("--suppressions", {"schema_version": 1, "suppressions": [
                    entry, {k: v for k, v in entry.items() if k != "reason"}]},
                 "entry 2: no reason (a text)"),
                ("--suppressions", {"schema_version": 1, "suppressions": [{**entry,
                                                                          "instances": []}]},
                 "instances is empty: -Wno-unconnected-bus turns the whole check off"),
                ("--suppressions", {"schema_version": 1, "suppressions": [{**entry,
                                                                          "check": "unconected-bus"}]},
                 "no check is named 'unconected-bus'; did you mean 'unconnected-bus'?"),
        ]:
            with self.subTest(option=option, message=message):
                name = self.write(option[2:] + ".json", content)
                code, out, err = self.lint(option, name, "design.xml")
                self.assertEqual((code, out), (2, ""))
                self.assertIn(message, err)
        code, _, err = self.lint("--baseline", "missing.json", "design.xml")
        self.assertEqual(code, 2)
        self.assertIn("cannot open missing.json", err)
        code, _, err = self.lint("--write-baseline", "design.xml", "design.xml")
        self.assertEqual(code, 2, err)

    def assert_valid_sarif(self, path, log):
        """The SARIF 2.1.0 schema and the SARIF validator accept the log, as lint's own test
        checks every log."""
        schema_path = os.path.join(toolrun.SOURCE, SARIF_TOOLS, "sarif-2.1.0.json")
        multitool = os.path.join(toolrun.SOURCE, SARIF_TOOLS, "Sarif.Multitool")
        if not os.path.exists(multitool):
            missing = "the SARIF validator is not installed: run scripts/deps test"
            if os.environ.get("CI"):
                self.fail(missing)
            self.skipTest(missing)
        import jsonschema
        with open(schema_path, encoding="utf-8-sig") as f:
            jsonschema.validate(log, json.load(f))
        out = path + ".validation"
        env = dict(os.environ, DOTNET_SYSTEM_GLOBALIZATION_INVARIANT="1",
                   DOTNET_CLI_TELEMETRY_OPTOUT="1")
        p = subprocess.run([multitool, "validate", path, "--output", out], env=env,
                           capture_output=True, text=True, timeout=300)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        with open(out, encoding="utf-8-sig") as f:
            findings = json.load(f)["runs"][0].get("results", [])
        self.assertEqual([r for r in findings if r.get("level", "warning") == "error"], [],
                         p.stdout)


if __name__ == "__main__":
    main()
