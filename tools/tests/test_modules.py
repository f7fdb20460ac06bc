#!/usr/bin/python3
"""tarvo-hwdb modules: every module, or those of one type, against goldens and as JSON.

    test_modules.py TOOL SOURCE_DIR [unittest arguments]
"""
import unittest

from toolrun import DUAL, golden_cases, main, run_json


class Goldens(unittest.TestCase):
    def test_output_matches_golden_files(self):
        golden_cases(self, "modules", [
            ("dual_core.txt", ["modules", DUAL]),
            ("dual_core-bram.txt", ["modules", DUAL, "--type", "lanex_bram_if_cntlr"]),
        ])


class JsonOutput(unittest.TestCase):
    def test_modules(self):
        modules = run_json(self, "modules", DUAL)
        self.assertIn({"instance": "ddr3_ctrl", "type": "docket_dram_ctrl", "version": "2.30.a",
                       "class": "MEMORY_CNTLR", "memory_class": run_json(
                           self, "modules", DUAL, "--type", "docket_dram_ctrl")[0]["memory_class"]},
                      modules)


if __name__ == "__main__":
    main()
