#!/usr/bin/python3
"""One line for each test that ctest skipped, with the reason the test gave, read from the JUnit
file of the run (ctest --output-junit FILE); ctest itself lists skipped tests without one.

    skip-reasons.py JUNIT_FILE
"""
import re
import sys
import xml.etree.ElementTree as ET

# How the test tools we use say why they skip, best first.
REASONS = [
    re.compile(r"skipped '(.*)'"),                      # unittest
    re.compile(r": Skipped\n(.+)"),                    # googletest: the message follows
    re.compile(r"SKIPPED \[\d+\] [^\n:]+:\d+: (.*)"),  # pytest -rs
    re.compile(r"^(no tests ran) in", re.M),            # pytest, nothing collected
]


def reason_of(output):
    for pattern in REASONS:
        m = pattern.search(output)
        if m:
            return m.group(1)
    lines = [line for line in output.splitlines() if line.strip()]
    return lines[-1] if lines else "no reason given"


def main(path):
    try:
        cases = ET.parse(path).getroot().iter("testcase")
    except (OSError, ET.ParseError):
        return 0
    for case in cases:
        if case.find("skipped") is None:
            continue
        output = case.findtext("system-out") or ""
        print("skipped: %s: %s" % (case.get("name"), " ".join(reason_of(output).split())))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
