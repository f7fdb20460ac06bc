#!/usr/bin/python3
"""Tests of `tarvo-hwdb diff`: golden output per kind of change, form that makes no difference,
--only, JSON parsed back (and checked against its schema), exit codes, and a generated pair whose
report must list exactly the changes planted in it.

    test_diff.py TOOL SOURCE_DIR [unittest arguments]
With UPDATE_GOLDENS=1 in the environment, the golden files are rewritten instead of compared.
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

from toolrun import assert_golden, main, run

TOOL = SOURCE = None  # set by toolrun.main
FIX = "tools/tests/fixtures/diff/"
BASE = FIX + "base.xml"
SCHEMA = "tools/schemas/diff.schema.json"


def diff_json(test, old, new, *extra, status=1):
    code, out, err = run("diff", old, new, "--json", *extra)
    test.assertEqual((code, err), (status, ""))
    test.assertEqual(out.count("\n"), 1, "JSON is one line when not on a terminal")
    return json.loads(out)


# (golden file, NEW fixture, extra arguments); OLD is always base.xml, and each differs.
GOLDEN_CASES = [
    ("fpga.txt", "fpga.xml", []),
    ("modules.txt", "modules.xml", []),
    ("params.txt", "params.xml", []),
    ("memmap.txt", "memmap.xml", []),
    ("debug.txt", "debug.xml", []),
    ("rename.txt", "rename.xml", []),
    ("flat.txt", "flat.xml", []),
    ("memmap.json", "memmap.xml", ["--json"]),
]


class Goldens(unittest.TestCase):
    def test_each_kind_of_change_matches_its_golden_file(self):
        for name, new, extra in GOLDEN_CASES:
            with self.subTest(golden=name):
                status, out, err = run("diff", BASE, FIX + new, *extra)
                self.assertEqual((status, err), (1, ""))
                assert_golden(self, "diff", name, out)

    def test_colour_only_when_asked_or_on_a_terminal(self):
        _, plain, _ = run("diff", BASE, FIX + "modules.xml")
        self.assertNotIn("\033[", plain)
        _, coloured, _ = run("--color", "always", "diff", BASE, FIX + "modules.xml")
        self.assertIn("\033[32m+ modules timer0", coloured)
        self.assertIn("\033[31m- modules intc0", coloured)
        self.assertIn("\033[33m~ modules gpio0", coloured)


class FormIsNotMeaning(unittest.TestCase):
    # The same design written otherwise: no difference at all.
    SAME = ["base.xml", "reordered.xml", "reindented.xml", "hex.xml"]

    def test_reordered_reindented_and_other_notation_give_no_difference(self):
        for old in self.SAME:
            for new in self.SAME:
                with self.subTest(old=old, new=new):
                    self.assertEqual(run("diff", FIX + old, FIX + new), (0, "no changes\n", ""))

    def test_the_other_layout_is_only_a_format_version_change(self):
        for old in self.SAME:
            with self.subTest(old=old):
                doc = diff_json(self, FIX + old, FIX + "flat.xml")
                self.assertEqual(doc["changes"], [{
                    "kind": "fpga", "change": "changed", "instance": None,
                    "field": "format_version", "old": "1.2", "new": "1.1",
                    "likely_rename": None}])

    def test_parameter_values_compare_as_numbers_only_when_both_are_numbers(self):
        with tempfile.TemporaryDirectory() as tmp:
            def design(value):
                path = os.path.join(tmp, "v%d.xml" % len(os.listdir(tmp)))
                with open(path, "w", encoding="ascii") as f:
                    f.write('<SYSTEM QLNVERSION="1.2"><SYSTEMINFO/><MODULES><MODULE INSTANCE="m">'
                            '<PARAMETERS><PARAMETER NAME="P" VALUE="%s"/></PARAMETERS>'
                            '</MODULE></MODULES></SYSTEM>' % value)
                return path
            cases = [  # (old, new, the same?)
                ("256", "0x100", True), ("0X00FF", "255", True), (" 16 ", "0x10", True),
                ("007", "7", True), ("0xffffffffffffffff", "18446744073709551615", True),
                ("4294967296", "0x100000000", True),   # beyond 32 bits, still exact
                ("4294967296", "4294967297", False),
                ("0x", "0", False), ("-1", "0xFFFFFFFF", False), ("12abc", "12", False),
                ("1.0", "1", False), ("TRUE", "true", False), ("", "0", False),
                ("18446744073709551616", "0x10000000000000000", False),  # past 64 bits: text
            ]
            for old, new, same in cases:
                with self.subTest(old=old, new=new):
                    status, out, err = run("diff", design(old), design(new))
                    self.assertEqual((status, err), (0 if same else 1, ""), out)


# (--only value, NEW fixture, kinds expected in the report); OLD is base.xml.
ONLY_CASES = [
    ("fpga", "fpga.xml", {"fpga"}),
    ("params", "fpga.xml", set()),
    ("modules", "memmap.xml", {"modules"}),
    ("memmap", "memmap.xml", {"memmap"}),
    ("params,debug", "memmap.xml", set()),
    ("debug", "debug.xml", {"debug"}),
    ("modules,debug", "debug.xml", {"modules", "debug"}),
    ("fpga,modules,params,memmap,debug", "rename.xml", {"modules", "memmap"}),
]


class Only(unittest.TestCase):
    def test_only_reports_the_kinds_asked_for(self):
        for only, new, kinds in ONLY_CASES:
            with self.subTest(only=only, new=new):
                doc = diff_json(self, BASE, FIX + new, "--only", only,
                                status=1 if kinds else 0)
                self.assertEqual({c["kind"] for c in doc["changes"]}, kinds)
                self.assertEqual(doc["only"], [k for k in
                                               ["fpga", "modules", "params", "memmap", "debug"]
                                               if k in only.split(",")])
                status, text, _ = run("diff", BASE, FIX + new, "--only", only)
                self.assertEqual(status, 1 if kinds else 0)
                marked = [l for l in text.splitlines() if l[:2] in ("+ ", "- ", "~ ")]
                self.assertEqual({l.split()[1] for l in marked}, kinds)


class JsonOutput(unittest.TestCase):
    def test_every_change_has_the_stable_keys_and_the_summary_adds_up(self):
        keys = {"kind", "change", "instance", "field", "old", "new", "likely_rename"}
        for new in ["fpga.xml", "modules.xml", "params.xml", "memmap.xml", "debug.xml",
                    "rename.xml"]:
            with self.subTest(new=new):
                doc = diff_json(self, BASE, FIX + new)
                self.assertEqual(set(doc), {"schema_version", "old", "new", "only", "changes",
                                            "summary"})
                self.assertEqual((doc["schema_version"], doc["old"], doc["new"]),
                                 (1, BASE, FIX + new))
                for c in doc["changes"]:
                    self.assertEqual(set(c), keys)
                    self.assertEqual(c["old"] is None, c["change"] == "added")
                    self.assertEqual(c["new"] is None, c["change"] == "removed")
                s = doc["summary"]
                kinds = [c["change"] for c in doc["changes"]]
                self.assertEqual(s["changes"], len(kinds))
                self.assertEqual((s["added"], s["removed"]),
                                 (kinds.count("added"), kinds.count("removed")))
                self.assertEqual(s["changed"], len(kinds) - s["added"] - s["removed"])
                order = [(c["kind"], c["instance"] or "") for c in doc["changes"]]
                rank = ["fpga", "modules", "params", "memmap", "debug"]
                self.assertEqual(order, sorted(order, key=lambda k: (rank.index(k[0]), k[1])))

    def test_a_rename_is_a_pair_pointed_out_both_ways(self):
        doc = diff_json(self, BASE, FIX + "rename.xml")
        modules = [(c["change"], c["instance"], c["likely_rename"]) for c in doc["changes"]
                   if c["kind"] == "modules"]
        self.assertEqual(modules, [("added", "console_uart", "uart1"),
                                   ("removed", "uart1", "console_uart")])
        self.assertEqual(doc["summary"]["likely_renames"], 1)

    # (edits of base.xml as (old text, new text), the renames expected as {removed: added}).
    # A module with ranges keeps its type and ranges; one without, its type, version, class
    # and parameters (numbers by value).
    RENAME_CASES = [
        ([('"intc0"', '"irq0"')], {"intc0": "irq0"}),
        ([('"intc0"', '"irq0"'), ('"C_NUM_INTR_INPUTS" VALUE="4"', '"C_NUM_INTR_INPUTS" VALUE="0x4"')],
         {"intc0": "irq0"}),
        ([('"intc0"', '"irq0"'), ('"C_NUM_INTR_INPUTS" VALUE="4"', '"C_NUM_INTR_INPUTS" VALUE="5"')],
         {}),
        ([('"intc0"', '"irq0"'), ('HWVERSION="4.10.a"', 'HWVERSION="4.10.b"')], {}),
        ([('"uart1"', '"console"'), ('"9600"', '"19200"')], {"uart1": "console"}),
        ([('"uart1"', '"console"'), ('BASEVALUE="0x40610000"', 'BASEVALUE="0x40620000"')], {}),
        ([('"uart0"', '"console0"'), ('"uart1"', '"console1"')],
         {"uart0": "console0", "uart1": "console1"}),
        # Two modules added that either could be: no claim.
        ([('<MODULE INSTANCE="intc0"', '<MODULE INSTANCE="irq1" MODTYPE="wharf_intc" '
           'HWVERSION="4.10.a" MODCLASS="INTERRUPT_CNTLR"><PARAMETERS><PARAMETER '
           'NAME="C_NUM_INTR_INPUTS" VALUE="4"/></PARAMETERS></MODULE><MODULE INSTANCE="irq0"')],
         {}),
    ]

    def test_likely_renames_follow_what_a_module_keeps(self):
        with open(os.path.join(SOURCE, BASE), encoding="utf-8") as f:
            base = f.read()
        with tempfile.TemporaryDirectory() as tmp:
            for edits, expected in self.RENAME_CASES:
                with self.subTest(edits=edits):
                    text = base
                    for old, new in edits:
                        self.assertIn(old, text)
                        text = text.replace(old, new)
                    path = os.path.join(tmp, "renamed.xml")
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(text)
                    doc = diff_json(self, BASE, path, "--only", "modules")
                    found = {c["instance"]: c["likely_rename"] for c in doc["changes"]
                             if c["change"] == "removed" and c["likely_rename"]}
                    self.assertEqual(found, expected)
                    self.assertEqual(doc["summary"]["likely_renames"], len(expected))

    def test_no_rename_is_claimed_for_modules_of_another_type(self):
        doc = diff_json(self, BASE, FIX + "modules.xml")
        self.assertTrue(all(c["likely_rename"] is None for c in doc["changes"]))
        self.assertEqual(doc["summary"]["likely_renames"], 0)

    def test_documents_follow_the_schema(self):
        try:
            import jsonschema
        except ImportError:
            self.skipTest("python3-jsonschema not installed")
        with open(os.path.join(SOURCE, SCHEMA), encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft7Validator.check_schema(schema)
        for new in ["base.xml", "fpga.xml", "modules.xml", "params.xml", "memmap.xml",
                    "debug.xml", "rename.xml"]:
            with self.subTest(new=new):
                doc = diff_json(self, BASE, FIX + new, status=0 if new == "base.xml" else 1)
                jsonschema.validate(doc, schema)


# (arguments, exit status, what stderr holds); diff(1)'s meaning: 0 same, 1 different, 2 trouble.
EXIT_CASES = [
    (["diff", BASE, BASE], 0, ""),
    (["diff", BASE, FIX + "hex.xml"], 0, ""),
    (["diff", BASE, FIX + "params.xml"], 1, ""),
    (["diff", BASE, "tools/tests/fixtures/broken.xml"], 2,
     "tools/tests/fixtures/broken.xml:6:5: mismatched tag (ERROR_NOT_WELL_FORMED)\n"),
    (["diff", "tools/tests/fixtures/version2.xml", BASE], 2,
     "tools/tests/fixtures/version2.xml: ERROR_UNSUPPORTED_VERSION: format version \"2.0\" is "
     "not supported; it must begin with \"1.\"\n"),
    (["diff", "tools/tests/fixtures/has_errors.xml", "no/such/file.xml"], 2,
     "tools/tests/fixtures/has_errors.xml: ERROR_DESIGN_HAS_ERRORS: the design tools marked the "
     "design as having errors (HAS_ERRORS=\"TRUE\")\ntarvo-hwdb: cannot open no/such/file.xml: "
     "No such file or directory\n"),
    (["diff", BASE, "no/such/file.xml", "--json"], 2, "tarvo-hwdb: cannot open no/such/file.xml: "),
    (["diff", BASE], 2, "tarvo-hwdb: "),
    (["diff", BASE, BASE, "--only", "ranges"], 2, "tarvo-hwdb: "),
    (["diff", BASE, BASE, "--bogus"], 2, "tarvo-hwdb: "),
]


class ExitCodes(unittest.TestCase):
    def test_exit_status_and_stderr(self):
        for args, status, err in EXIT_CASES:
            with self.subTest(args=args):
                code, out, stderr = run(*args)
                self.assertEqual(code, status, stderr)
                self.assertTrue(stderr.startswith(err), stderr)
                if status == 2:
                    self.assertEqual(out, "")


class ReadOnce(unittest.TestCase):
    def test_a_fifo_and_standard_input_are_read_once(self):
        import threading
        with open(os.path.join(SOURCE, BASE), encoding="utf-8") as f:
            data = f.read()
        with tempfile.TemporaryDirectory() as folder:
            fifo = os.path.join(folder, "old.xml")
            os.mkfifo(fifo)

            def write():
                with open(fifo, "w", encoding="utf-8") as f:
                    f.write(data)
            writer = threading.Thread(target=write, daemon=True)
            writer.start()
            code, out, err = run("diff", fifo, fifo)
            writer.join(timeout=60)
            self.assertEqual((code, out, err), (0, "no changes\n", ""))
            writer = threading.Thread(target=write, daemon=True)
            writer.start()
            code, out, err = run("diff", fifo, "tools/tests/fixtures/diff/flat.xml")
            writer.join(timeout=60)
            self.assertEqual((code, err), (1, ""))
            self.assertTrue(out.startswith("--- %s\n+++ tools/tests/fixtures/diff/flat.xml\n" % fifo))
        p = subprocess.run([TOOL, "diff", "-", "-"], cwd=SOURCE, input=data, capture_output=True,
                           text=True, timeout=60)
        self.assertEqual((p.returncode, p.stdout, p.stderr), (0, "no changes\n", ""))
        p = subprocess.run([TOOL, "diff", "-", "tools/tests/fixtures/diff/flat.xml"], cwd=SOURCE,
                           input=data, capture_output=True, text=True, timeout=60)
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assertTrue(p.stdout.startswith("--- <stdin>\n+++ tools/tests/fixtures/diff/flat.xml\n"),
                        p.stdout)


class GeneratedPair(unittest.TestCase):
    """The benchmark generator writes a design and a copy with changes planted by its seed."""

    def expected(self, plants):
        out = []
        for p in plants:
            name = p["instance"]
            if p["plant"] == "param":
                out.append(("params", "changed", name, p["name"], p["old"], p["new"]))
            elif p["plant"] == "version":
                out.append(("modules", "changed", name, "version", p["old"], p["new"]))
            elif p["plant"] == "move":
                old, new, size = p["old"], p["new"], p["size"]
                for field, a, b in (("C_BASEADDR", old, new),
                                    ("C_HIGHADDR", old + size - 1, new + size - 1)):
                    out.append(("params", "changed", name, field, "0x%08X" % a, "0x%08X" % b))
                out.append(("memmap", "moved", p["processor"], "ranges", old, new))
            elif p["plant"] == "add":
                out.append(("modules", "added", name, None, None, None))
            elif p["plant"] == "remove":
                out.append(("modules", "removed", name, None, None, None))
                out.append(("memmap", "removed", p["processor"], "peripherals", name, None))
                out.append(("memmap", "removed", p["processor"], "ranges", name, None))
        return sorted(out, key=repr)

    @staticmethod
    def found(changes):
        out = []
        for c in changes:
            old, new = c["old"], c["new"]
            if c["kind"] == "modules" and c["field"] is None:
                old = new = None
            elif c["field"] == "ranges" and c["change"] == "moved":
                old, new = old["base"], new["base"]
            elif c["field"] == "ranges":
                old, new = (old or new)["module"], None
            out.append((c["kind"], c["change"], c["instance"], c["field"], old, new))
        return sorted(out, key=repr)

    def test_the_report_lists_exactly_the_planted_changes(self):
        gen = os.path.join(SOURCE, "bench", "gen_description.py")
        with tempfile.TemporaryDirectory() as tmp:
            for seed, layout in [(5, "grouped"), (11, "flat")]:
                with self.subTest(seed=seed, layout=layout):
                    old, new, plan = (os.path.join(tmp, n) for n in ("a.xml", "b.xml", "p.json"))
                    common = [sys.executable, gen, "--modules", "400", "--seed", str(seed),
                              "--layout", layout]
                    subprocess.run(common + ["-o", old], check=True, timeout=120)
                    subprocess.run(common + ["--plant", "10", "--planted", plan, "-o", new],
                                   check=True, timeout=120)
                    with open(plan, encoding="ascii") as f:
                        plants = json.load(f)
                    self.assertEqual(len(plants), 10)
                    doc = diff_json(self, old, new)
                    self.assertEqual(self.found(doc["changes"]), self.expected(plants))
                    self.assertEqual(diff_json(self, new, new, status=0)["changes"], [])


if __name__ == "__main__":
    main()
