#!/usr/bin/python3
"""tarvo-hwdb where: the ranges that hold an address on each processor's map, as memmap shows the
maps: the bundled example's kinds of address as one table, several addresses in one run, the
bridge an access goes through, the statuses, and the JSON parsed back against its schema.

    test_where.py TOOL SOURCE_DIR [unittest arguments]
"""
import json
import os
import tempfile
import unittest

import toolrun
from toolrun import DUAL, FIX, golden_cases, main, run

SCHEMA = "tools/schemas/where.schema.json"
BRIDGE = FIX + "memmap/bridge.xml"

# (address as typed, {processor: [(module, range, offset, bridges on the way)]}) on the bundled
# example; a processor left out holds the address in no range.
EXAMPLE = [
    ("0x0000_1000", {"kv_cpu0": [("dlmb_cntlr", "BASEADDR", 0x1000, []),      # BRAM, two ports
                                 ("ilmb_cntlr", "BASEADDR", 0x1000, [])]}),
    ("0x4060_1234", {"kv_cpu0": [("uart0", "BASEADDR", 0x1234, [])],          # a register
                     "core_a9": [("uart0", "BASEADDR", 0x1234, [])]}),
    ("0x44A10004", {"kv_cpu0": [("periph_bridge", "BRIDGE_BASEADDR", 0x10004, [])]}),  # bridged
    ("0x50000000", {}),                                                       # a gap
    ("0x40000010", {"kv_cpu0": [("gpio_leds", "BASEADDR", 0x10, [])]}),       # one processor
    ("2147483649", {"kv_cpu0": [("ddr3_ctrl", "S_AXI_BASEADDR", 1, [])],      # decimal
                    "core_a9": [("ddr3_ctrl", "S_AXI_BASEADDR", 1, [])]}),
]


def where_json(test, *args, status=0):
    code, out, err = run("where", *args, "--json")
    test.assertEqual((code, err), (status, ""))
    return json.loads(out)


def holders(answer):
    """{processor: [(module, range, offset, modules on the way)]} of one address's answer."""
    return {p["processor"]: [(r["module"], r["range"], r["offset"],
                              [b["module"] for b in r["through"]]) for r in p["ranges"]]
            for p in answer["processors"] if p["ranges"]}


class Where(unittest.TestCase):
    def test_the_example_in_one_run(self):
        doc = where_json(self, DUAL, *[a for a, _ in EXAMPLE], status=1)
        self.assertEqual([a["text"] for a in doc["addresses"]], [a for a, _ in EXAMPLE])
        for (text, expected), answer in zip(EXAMPLE, doc["addresses"]):
            with self.subTest(address=text):
                self.assertEqual(holders(answer), expected)
                self.assertEqual(answer["held"], bool(expected))
                self.assertEqual([p["processor"] for p in answer["processors"]],
                                 ["kv_cpu0", "core_a9"])
        bridged = doc["addresses"][2]["processors"][0]
        self.assertEqual([p["module"] for p in bridged["passed_over"]], ["spi_flash"])

    def test_answers_are_memmap_rows(self):
        doc = where_json(self, DUAL, *[a for a, _ in EXAMPLE], status=1)
        maps = {cpu: run_memmap(self, DUAL, cpu) for cpu in ["kv_cpu0", "core_a9"]}
        for answer in doc["addresses"]:
            for p in answer["processors"]:
                for r in p["ranges"]:
                    row = maps[p["processor"]][r["row"] - 1]
                    self.assertEqual((row["module"], row["range"], row["base"], row["high"]),
                                     (r["module"], r["range"], r["base"], r["high"]))
                    self.assertEqual(r["offset"], answer["address"] - r["base"])

    def test_text_table_golden(self):
        golden_cases(self, "where", [
            ("dual_core.txt", ["where", DUAL, "0x0000_1000", "0x4060_1234", "0x44A10004",
                               "0x40000010", "2147483649"]),
            ("bridge.txt", ["where", BRIDGE, "0x44A30010", "0x44A10000", "0x44A40000",
                            "0x44AF0000"]),
        ])

    def test_behind_a_bridge_and_in_conflict(self):
        doc = where_json(self, BRIDGE, "0x44A1_0010", "0x44A30010", "0x44A40000")
        spi, gpio, window = [a["processors"][0]["ranges"] for a in doc["addresses"]]
        self.assertEqual([(r["module"], [b["module"] for b in r["through"]]) for r in spi],
                         [("spi0", ["periph_bridge"])])
        self.assertEqual([(r["module"], [c["module"] for c in r["conflicts"]]) for r in gpio],
                         [("gpio0", ["gpio1"]), ("gpio1", ["gpio0"])])
        self.assertEqual([(r["module"], r["kind"], r["through"]) for r in window],
                         [("periph_bridge", "bridge", [])])

    def test_statuses(self):
        for args, status, message in [
                ([DUAL, "0x40601234", "0x80000000"], 0, ""),
                ([DUAL, "0x40601234", "0x50000000"], 1, ""),
                ([DUAL, "0x40000000", "--processor", "core_a9"], 1, ""),
                ([DUAL, "0x40000000", "--processor", "kv_cpu0"], 0, ""),
                ([DUAL, "0x1_0000_0000"], 2, "'0x1_0000_0000' is no address: it does not fit "
                                             "in 32 bits"),
                ([DUAL, "-4"], 2, "'-4' is no address: an address has no sign"),
                ([DUAL, "0x_40"], 2, "'0x_40' is no address: it is not a number"),
                ([DUAL, "4__0"], 2, "'4__0' is no address: it is not a number"),
                ([DUAL, "uart0"], 2, "'uart0' is no address: it is not a number"),
                ([DUAL, "0x0", "--processor", "kv_cpu"], 2, "no processor named 'kv_cpu'; "
                                                            "did you mean 'kv_cpu0'?"),
                ([DUAL, "0x0", "--processor", "uart0"], 2, "module 'uart0' is not a processor"),
                ([DUAL], 2, "ADDR is required"),
                ([FIX + "broken.xml", "0x0"], 1, "broken.xml"),
        ]:
            with self.subTest(args=args):
                code, _, err = run("where", *args)
                self.assertEqual(code, status, err)
                self.assertIn(message, err)

    def test_a_processor_named_answers_for_its_map_alone(self):
        doc = where_json(self, DUAL, "0x40601234", "--processor", "core_a9")
        self.assertEqual(holders(doc["addresses"][0]),
                         {"core_a9": [("uart0", "BASEADDR", 0x1234, [])]})
        self.assertEqual(len(doc["addresses"][0]["processors"]), 1)

    def test_invalid_ranges_are_counted_never_searched(self):
        doc = where_json(self, FIX + "memmap/invalid.xml", "0x40600010", "0x5", status=0)
        cpu = doc["addresses"][0]["processors"][0]
        self.assertEqual(cpu["invalid_ranges"], 5)
        self.assertEqual([r["module"] for r in cpu["ranges"]], ["gpio0"])

    def test_a_hostile_map_is_answered_within_its_caps(self):
        # 2000 bridge windows one inside the other and 2000 ranges of one module over the middle.
        n = 2000
        ranges = "".join('<MEMRANGE INSTANCE="b%d" BASEVALUE="0x%08X" HIGHVALUE="0x%08X" '
                         'MEMTYPE="BRIDGE" IS_DATA="TRUE"/>' % (i, i * 16, 0xFFFFFFFF - i * 16)
                         for i in range(n))
        ranges += "".join('<MEMRANGE INSTANCE="dev" BASENAME="C_%d" BASEVALUE="0x80000000" '
                          'HIGHVALUE="0x8000FFFF" MEMTYPE="REGISTER" IS_DATA="TRUE"/>' % i
                          for i in range(n))
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "deep.xml")
            with open(path, "w") as f:
                f.write('<SYSTEM QLNVERSION="1.2"><SYSTEMINFO ARCH="a"/><MODULES>'
                        '<MODULE INSTANCE="cpu" IPTYPE="PROCESSOR"><MEMORYMAP>%s</MEMORYMAP>'
                        '</MODULE></MODULES></SYSTEM>' % ranges)
            doc = where_json(self, path, "0x80000010", "0x00000005")
        middle, edge = [a["processors"][0]["ranges"] for a in doc["addresses"]]
        self.assertEqual(len(middle), n)
        self.assertEqual({(len(r["through"]), r["through_count"]) for r in middle}, {(16, n)})
        self.assertEqual(middle[0]["through"][-1]["module"], "b%d" % (n - 1))
        self.assertEqual([(r["module"], r["through_count"]) for r in edge], [("b0", 0)])

    def test_documents_follow_the_schema(self):
        try:
            import jsonschema
        except ImportError:
            self.skipTest("python3-jsonschema not installed")
        with open(os.path.join(toolrun.SOURCE, SCHEMA), encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft7Validator.check_schema(schema)
        for design, addresses, status in [(DUAL, [a for a, _ in EXAMPLE], 1),
                                          (BRIDGE, ["0x44A30010", "0x44AF0000"], 0),
                                          (FIX + "memmap/invalid.xml", ["0x0"], 0),
                                          (FIX + "memmap/ports.xml", ["0x0", "0xFFFFFFFF"], 1)]:
            with self.subTest(design=design):
                jsonschema.validate(where_json(self, design, *addresses, status=status), schema)


def run_memmap(test, design, cpu):
    code, out, err = run("memmap", design, cpu, "--json")
    test.assertEqual((code, err), (0, ""))
    return json.loads(out)["ranges"]


if __name__ == "__main__":
    main()
