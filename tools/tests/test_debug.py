#!/usr/bin/python3
"""tarvo-hwdb debug: the debug modules and the processors they reach, against goldens and as
JSON.

    test_debug.py TOOL SOURCE_DIR [unittest arguments]
"""
import unittest

from toolrun import DUAL, FLAT, golden_cases, main, run_json


class Goldens(unittest.TestCase):
    def test_output_matches_golden_files(self):
        golden_cases(self, "debug", [("dual_core.txt", ["debug", DUAL]),
                                     ("flat_single.txt", ["debug", FLAT])])


class JsonOutput(unittest.TestCase):
    def test_debug(self):
        for d in run_json(self, "debug", DUAL):
            self.assertEqual(set(d), {"instance", "type", "version", "processors"})


if __name__ == "__main__":
    main()
