#!/usr/bin/python3
"""tarvo-hwdb params: a module's parameters, all or by name, against goldens and as JSON.

    test_params.py TOOL SOURCE_DIR [unittest arguments]
"""
import unittest

from toolrun import DUAL, FLAT, golden_cases, main, run_json


class Goldens(unittest.TestCase):
    def test_output_matches_golden_files(self):
        golden_cases(self, "params", [
            ("dual_core-uart0.txt", ["params", DUAL, "uart0"]),
            ("dual_core-named.txt", ["params", DUAL, "uart0", "C_BAUDRATE", "C_NOT_THERE"]),
            ("flat_single-kv_cpu.txt", ["params", FLAT, "kv_cpu"]),
        ])


class JsonOutput(unittest.TestCase):
    def test_params(self):
        params = run_json(self, "params", DUAL, "uart0", "C_BAUDRATE", "C_NOT_THERE")
        self.assertEqual(params["parameters"], [{"name": "C_BAUDRATE", "value": "115200"},
                                                {"name": "C_NOT_THERE", "value": None}])


if __name__ == "__main__":
    main()
