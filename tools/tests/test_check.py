#!/usr/bin/python3
"""tarvo-hwdb check: one line per file, ok or why not, against goldens; JSON parsed back; every
file reported and the status 1 when one does not load; an input read once, FIFOs included.

    test_check.py TOOL SOURCE_DIR [unittest arguments]
"""
import json
import os
import subprocess
import tempfile
import unittest

from toolrun import DUAL, FIX, FLAT, feeding, golden_cases, main, read, run

TOOL = SOURCE = None  # set by toolrun.main


class Goldens(unittest.TestCase):
    def test_output_matches_golden_files(self):
        golden_cases(self, "check", [("examples.txt", ["check", DUAL, FLAT])])


class EveryFile(unittest.TestCase):
    def test_every_file_is_reported_and_one_that_does_not_load_fails(self):
        status, out, err = run("check", DUAL, FIX + "broken.xml", FLAT, FIX + "has_errors.xml")
        self.assertEqual(status, 1)
        self.assertEqual(out, DUAL + ": ok\n" + FLAT + ": ok\n")
        self.assertEqual(len(err.splitlines()), 2)

    def test_a_fifo_named_twice_is_read_once(self):
        with tempfile.TemporaryDirectory() as folder:
            fifo = os.path.join(folder, "design.xml")
            os.mkfifo(fifo)
            with feeding(fifo, read(DUAL)):
                status, out, err = run("check", fifo, fifo, "-", stdin=read(FLAT))
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "%s: ok\n%s: ok\n<stdin>: ok\n" % (fifo, fifo))


    def test_standard_input_is_read_from_where_it_stands(self):
        text = read(DUAL)
        with tempfile.TemporaryFile("w+", encoding="utf-8") as f:
            f.write("garbage" + text)
            f.seek(len("garbage"))
            p = subprocess.run([TOOL, "check", "-", "-"], stdin=f, capture_output=True, text=True,
                               timeout=60)
        self.assertEqual((p.returncode, p.stdout, p.stderr), (0, "<stdin>: ok\n" * 2, ""))
        p = subprocess.run([TOOL, "check", "-"], capture_output=True, text=True, timeout=60,
                           preexec_fn=lambda: os.close(0))
        # main holds the standard descriptors open (on /dev/null): a closed input reads as empty.
        self.assertEqual((p.returncode, p.stdout), (1, ""))
        self.assertEqual(p.stderr, "<stdin>:1:1: no element found (ERROR_NOT_WELL_FORMED)\n")


class JsonOutput(unittest.TestCase):
    def test_check(self):
        status, out, _ = run("check", DUAL, FIX + "broken.xml", "no/such/file.xml", "--json")
        self.assertEqual(status, 1)
        ok, broken, missing = json.loads(out)
        self.assertEqual((ok["ok"], ok["code"]), (True, 0))
        self.assertEqual((broken["ok"], broken["code_name"], broken["line"], broken["column"]),
                         (False, "ERROR_NOT_WELL_FORMED", 6, 5))
        self.assertEqual(missing["message"],
                         "cannot open no/such/file.xml: No such file or directory")


if __name__ == "__main__":
    main()
