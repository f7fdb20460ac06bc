#!/usr/bin/python3
"""Times `tarvo-hwdb diff` on two descriptions against the same tool loading and holding both.

    bench/diff_bench.py --tool TOOL --old OLD --new NEW [--rounds 5] [--label L]

Each run is a fresh process; the three variants take turns round after round, so a burst of other
work on the machine spoils one round of each rather than all rounds of one. "both" is
`diff --only fpga`: it loads both descriptions, holds them and compares five texts, which is
loading both and nothing else. Prints one JSON line per run: variant, seconds, peak_kib.
"""
import argparse
import json
import os
import subprocess
import time

VARIANTS = [("both", ["--only", "fpga"]), ("diff", []), ("diff --json", ["--json"])]


def run(cmd):
    start = time.monotonic()
    with open(os.devnull, "wb") as null:
        p = subprocess.Popen(cmd, stdout=null)
        _, status, usage = os.wait4(p.pid, 0)
    seconds = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):
        raise SystemExit("diff_bench: %s exited with %d" % (" ".join(cmd), code))
    return seconds, usage.ru_maxrss  # KiB on Linux


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--tool", required=True)
    ap.add_argument("--old", required=True)
    ap.add_argument("--new", required=True)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--label", default="")
    args = ap.parse_args()
    for _ in range(args.rounds):
        for variant, extra in VARIANTS:
            seconds, peak = run([args.tool, "diff", args.old, args.new, *extra])
            print(json.dumps({"label": args.label, "variant": variant, "seconds": seconds,
                              "peak_kib": peak, "bytes": os.path.getsize(args.old) +
                              os.path.getsize(args.new)}), flush=True)


if __name__ == "__main__":
    main()
