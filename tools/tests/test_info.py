#!/usr/bin/python3
"""tarvo-hwdb info: format version, layout, FPGA and counts, against goldens and as JSON.

    test_info.py TOOL SOURCE_DIR [unittest arguments]
"""
import unittest

from toolrun import DUAL, FLAT, golden_cases, main, run_json


class Goldens(unittest.TestCase):
    def test_output_matches_golden_files(self):
        golden_cases(self, "info", [("dual_core.txt", ["info", DUAL]),
                                    ("flat_single.txt", ["info", FLAT])])


class JsonOutput(unittest.TestCase):
    def test_info(self):
        info = run_json(self, "info", FLAT)
        self.assertEqual(info, {"file": FLAT, "format_version": "1.1", "layout": "flat",
                                "architecture": "kestrel6", "device": "kc6slx45",
                                "package": "csg324", "speed_grade": "-3", "module_count": 5,
                                "processor_count": 1})


if __name__ == "__main__":
    main()
