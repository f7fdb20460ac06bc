#!/usr/bin/python3
"""tarvo-hwdb peripherals: a processor's peripherals in natural order, against goldens and as
JSON in the library's order.

    test_peripherals.py TOOL SOURCE_DIR [unittest arguments]
"""
import unittest

from toolrun import DUAL, FLAT, golden_cases, main, run_json


class Goldens(unittest.TestCase):
    def test_output_matches_golden_files(self):
        golden_cases(self, "peripherals", [
            ("dual_core-kv_cpu0.txt", ["peripherals", DUAL, "kv_cpu0"]),
            ("flat_single-kv_cpu.txt", ["peripherals", FLAT, "kv_cpu"]),
        ])


class JsonOutput(unittest.TestCase):
    def test_peripherals(self):
        self.assertEqual(run_json(self, "peripherals", DUAL, "core_a9"),
                         {"processor": "core_a9", "peripherals": ["ddr3_ctrl", "uart0"]})


if __name__ == "__main__":
    main()
