#!/usr/bin/python3
"""tarvo-hwdb processors: the processors and what debugs them, against goldens and as JSON.

    test_processors.py TOOL SOURCE_DIR [unittest arguments]
"""
import unittest

from toolrun import DUAL, golden_cases, main, run_json


class Goldens(unittest.TestCase):
    def test_output_matches_golden_files(self):
        golden_cases(self, "processors", [("dual_core.txt", ["processors", DUAL])])


class JsonOutput(unittest.TestCase):
    def test_processors(self):
        processors = run_json(self, "processors", DUAL)
        self.assertEqual([p["instance"] for p in processors], ["kv_cpu0", "core_a9"])
        self.assertEqual(set(processors[0]), {"instance", "type", "version", "peripherals",
                                              "debugged_by"})


if __name__ == "__main__":
    main()
