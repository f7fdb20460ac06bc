#!/usr/bin/python3
"""The man page tarvo-hwdb(1): it renders with man -l without a warning, and holds a section for
every command the tool has, the global options and the exit status.

    test_manpage.py TOOL SOURCE_DIR      (the page is built beside the tool, as tarvo-hwdb.1)
"""
import os
import re
import shutil
import subprocess
import unittest

from toolrun import main

TOOL = SOURCE = None  # set by toolrun.main


def commands():
    out = subprocess.run([TOOL, "--completion-words"], capture_output=True, text=True,
                         check=True).stdout
    return [line.split()[0] for line in out.splitlines()[1:]]


class ManPage(unittest.TestCase):
    def setUp(self):
        self.page = os.path.join(os.path.dirname(TOOL), "tarvo-hwdb.1")
        self.assertTrue(os.path.exists(self.page), "tarvo-hwdb.1 is not built (go-md2man)")
        self.assertTrue(shutil.which("man"), "man is not installed (Debian: man-db)")

    def render(self):
        env = dict(os.environ, MANWIDTH="100", MANPAGER="cat", PAGER="cat", LC_ALL="C.UTF-8")
        p = subprocess.run(["man", "--warnings", "-l", self.page], capture_output=True,
                           text=True, env=env, timeout=60)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(p.stderr, "", "groff warnings")
        return p.stdout

    def test_renders_every_command_and_the_common_sections(self):
        text = self.render()
        for heading in ["NAME", "SYNOPSIS", "DESCRIPTION", "GLOBAL OPTIONS", "COMMANDS",
                        "EXIT STATUS", "ENVIRONMENT", "FILES"]:
            self.assertRegex(text, re.compile("^" + heading + "$", re.M))
        self.assertIn("tarvo-hwdb - show what an FPGA system's hardware description holds", text)
        for command in commands():
            with self.subTest(command=command):
                self.assertRegex(text, re.compile(r"^ {0,3}" + command + r"( |$)", re.M),
                                 "no section for the command; add tools/man/commands/"
                                 + command + ".md")

    def test_page_names_the_version_and_every_option_of_the_tool(self):
        text = self.render()
        version = subprocess.run([TOOL, "--version"], capture_output=True, text=True).stdout
        self.assertIn(version.split()[-1], text)
        out = subprocess.run([TOOL, "--completion-words"], capture_output=True, text=True).stdout
        for line in out.splitlines():
            for word in line.split()[1:]:
                if word.startswith("--"):
                    self.assertIn(word.split("=")[0], text)


def exit_statuses(command):
    """(status, meaning) as `tarvo-hwdb [COMMAND] --help` lists them, the one list the man page
    and the README quote."""
    args = [TOOL] + ([command] if command else []) + ["--help"]
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    items = []
    for line in out[out.index("Exit status:"):].splitlines()[1:]:
        m = re.match(r"^  (\d)  (.*)$", line)
        if m:
            items.append([m.group(1), m.group(2)])
        elif line.startswith("     ") and items:
            items[-1][1] += " " + line.strip()
        else:
            break
    return items


def words(text):
    return " ".join(re.sub(r"[*`|]", " ", text).split())


class ExitStatus(unittest.TestCase):
    def test_each_command_lists_its_own_three_statuses(self):
        for command in [""] + commands():
            with self.subTest(command=command):
                self.assertEqual([s for s, _ in exit_statuses(command)], ["0", "1", "2"])

    def test_the_man_page_and_the_readme_quote_the_tool(self):
        with open(os.path.join(SOURCE, "tools/man/tarvo-hwdb.md"), encoding="utf-8") as f:
            page = f.read()
        section = words(page[page.index("# EXIT STATUS"):page.index("# ENVIRONMENT")]).lower()
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            readme = words(f.read())
        for command in [""] + commands():
            for status, meaning in exit_statuses(command):
                with self.subTest(command=command, status=status):
                    quoted = (status + " " if command else "") + words(meaning)
                    self.assertIn(quoted.lower(), section)
                    self.assertIn(words(meaning), readme)


if __name__ == "__main__":
    main()
