#!/usr/bin/python3
"""The report and memmap's pictures in headless Chromium (tests/node/browser/report.mjs); skipped
without Chromium, node, puppeteer-core or pdftotext, failed under CI, where scripts/deps installs
them.

    test_browser.py TOOL SOURCE_DIR [unittest arguments]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import toolrun
from pictures import write_dense_design
from toolrun import DUAL, FIX, HOSTILE, main, run


def chromium_path():
    """The browser the tests drive: TARVOHWDB_CHROMIUM, else chromium on PATH."""
    return (os.environ.get("TARVOHWDB_CHROMIUM") or shutil.which("chromium")
            or shutil.which("chromium-browser"))


BROWSER_CLIENT = "tests/node/browser"


class ChromiumRender(unittest.TestCase):
    """The report and the pictures in headless Chromium, driven by tests/node/browser/report.mjs:
    nothing clipped at 400, 700 and 1,400 px, printing (read back with pdftotext), search, links,
    contrast, focus, and the pictures' layout read from the browser. Screenshots and PDFs stay in
    TARVOHWDB_TEST_OUTPUT (the build folder under ctest)."""

    def test_report_and_pictures_in_a_browser(self):
        node, chromium = shutil.which("node"), chromium_path()
        client = os.path.join(toolrun.SOURCE, BROWSER_CLIENT)
        missing = ("chromium" if not chromium else "node" if not node else
                   "puppeteer-core (scripts/deps test)" if not os.path.isdir(
                       os.path.join(client, "node_modules", "puppeteer-core")) else
                   "pdftotext (poppler-utils)" if not shutil.which("pdftotext") else None)
        if missing:
            if os.environ.get("CI"):
                self.fail(missing + " is missing, and CI must run the browser tests")
            self.skipTest(missing + " is not installed")
        out = os.environ.get("TARVOHWDB_TEST_OUTPUT") or tempfile.mkdtemp()
        os.makedirs(out, exist_ok=True)
        prepare_browser_inputs(out)
        p = subprocess.run([node, os.path.join(client, "report.mjs"), out],
                           env=dict(os.environ, TARVOHWDB_CHROMIUM=chromium),
                           capture_output=True, text=True, timeout=600)
        sys.stderr.write(p.stdout + p.stderr)
        self.assertEqual(p.returncode, 0, "browser checks failed (above)")


def prepare_browser_inputs(out):
    """The pages and pictures that report.mjs opens, written into out."""
    dense = os.path.join(out, "dense.xml")
    write_dense_design(dense)
    large = toolrun.generated_design(os.path.join(out, "large.xml"), 1000)
    jobs = {"report.html": ["report", DUAL, "--html"],
            "dense.html": ["report", dense, "--html"],
            "large.html": ["report", large, "--html"],
            "hostile.html": ["report", HOSTILE, "--html"],
            "bridge.html": ["report", FIX + "memmap/bridge.xml", "--html"],
            "dense.svg": ["memmap", dense, "soc_cpu", "--svg"],
            "kv_cpu0.svg": ["memmap", DUAL, "kv_cpu0", "--svg"],
            "core_a9.svg": ["memmap", DUAL, "core_a9", "--svg"],
            "hostile.svg": ["memmap", HOSTILE, "<script>cpu&\"'", "--svg"]}
    for name, args in jobs.items():
        # The generated designs by their short names, as the README's pictures show them.
        args = [os.path.basename(a) if a in (dense, large) else a for a in args]
        status, _, err = run(*args, os.path.join(out, name),
                             cwd=out if dense in jobs[name] or large in jobs[name] else None)
        if status != 0:
            raise AssertionError("%s: %s" % (name, err))


if __name__ == "__main__":
    main()
