#!/usr/bin/python3
"""Times the tool's commands on one description, each run a fresh process: `check`, and `gen`
writing all four outputs for every processor, once into an empty folder and once over the
outputs of the run before; `gen` writing those and the Rust constants for every processor
(gen-stack); and `gen` writing every output it has, the device tree, its overlay and memory.x
with them, for the first processor (gen-one-view: those three are one processor's view). The commands take turns, round after round, so that a burst of other
work on the machine spoils one round of each rather than every round of one. Each round also
times the floor under gen-stack's writes (write-floor): files of the sizes gen-stack wrote,
written from memory into an empty folder, as gen writes them (each on a thread of its own, to a
temporary beside it, renamed).

    bench/gen_times.py --tool build/bench/tools/tarvo-hwdb --xml design.xml --label grouped-10000
Appends one JSON line per run to --out: label, command, seconds, peak_kib, output_bytes.
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


def timed(args):
    """(wall seconds, peak resident KiB) of one run of args, which must succeed."""
    start = time.perf_counter()
    child = subprocess.Popen(args, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("tool_times: %s failed (status %d)" % (" ".join(args), status))
    return seconds, usage.ru_maxrss


def gen_args(tool, xml, folder):
    return [tool, "gen", xml, "--header", os.path.join(folder, "hw.h"),
            "--linker", os.path.join(folder, "hw.ld"), "--json-out", os.path.join(folder, "hw.json"),
            "--depfile", os.path.join(folder, "hw.d")]


def stack_args(tool, xml, folder):
    return gen_args(tool, xml, folder) + ["--rust", os.path.join(folder, "hw.rs")]


def one_view_args(tool, xml, folder, cpu, region):
    out = lambda name: os.path.join(folder, name)
    return [tool, "gen", xml, "--processor", cpu, "--header", out("p.h"), "--linker", out("p.ld"),
            "--json-out", out("p.json"), "--depfile", out("p.d"), "--rust", out("p.rs"),
            "--dts", out("p.dts"), "--dts-overlay", out("p.dtso"), "--overlay-target", "soc_bus",
            "--memory-x", out("p.x"), "--flash", region, "--ram", region]


def first_view(tool, xml):
    """The first processor and its first memory region (the generated designs have many memories
    of one size, so memory.x is told which to take)."""
    listed = subprocess.run([tool, "processors", xml, "--json"], capture_output=True, text=True,
                            check=True).stdout
    cpu = json.loads(listed)[0]["instance"]
    regions = subprocess.run([tool, "gen", xml, "--processor", cpu, "--linker", "-"],
                             capture_output=True, text=True, check=True).stdout
    region = next(line.split()[0] for line in regions.splitlines()
                  if line.startswith("  ") and " : ORIGIN = " in line)
    return cpu, region


def write_floor(folder, sizes):
    """Seconds to write files of these sizes into folder from memory, each on a thread of its
    own through a temporary renamed over its name, as gen writes its outputs."""
    data = b"x" * max(sizes, default=0)

    def write(i, size):
        path = os.path.join(folder, "out%d" % i)
        with open(path + ".tmp", "wb", buffering=0) as f:
            view = memoryview(data)[:size]
            while view:
                view = view[f.write(view):]
        os.rename(path + ".tmp", path)

    start = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, len(sizes))) as pool:
        list(pool.map(write, range(len(sizes)), sizes))
    return time.perf_counter() - start


def folder_bytes(folder):
    return sum(os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--xml", required=True)
    ap.add_argument("--label", required=True)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="gen-times-")
    try:
        with open(args.out, "a") as out:
            def record(command, seconds, peak, size=0):
                out.write(json.dumps({"label": args.label, "command": command, "seconds": seconds,
                                      "peak_kib": peak, "output_bytes": size}) + "\n")

            cpu, region = first_view(args.tool, args.xml)
            for _ in range(args.rounds):
                record("check", *timed([args.tool, "check", args.xml]))
                fresh = os.path.join(work, "fresh")
                shutil.rmtree(fresh, ignore_errors=True)
                os.makedirs(fresh)
                seconds, peak = timed(gen_args(args.tool, args.xml, fresh))
                record("gen", seconds, peak, folder_bytes(fresh))
                # The same again over the outputs just written, as a rebuild does.
                seconds, peak = timed(gen_args(args.tool, args.xml, fresh))
                record("gen-replacing", seconds, peak, folder_bytes(fresh))
                for command, make in (("gen-stack", lambda f: stack_args(args.tool, args.xml, f)),
                                      ("gen-one-view", lambda f: one_view_args(
                                          args.tool, args.xml, f, cpu, region))):
                    shutil.rmtree(fresh, ignore_errors=True)
                    os.makedirs(fresh)
                    seconds, peak = timed(make(fresh))
                    record(command, seconds, peak, folder_bytes(fresh))
                    if command == "gen-stack":
                        sizes = [os.path.getsize(os.path.join(fresh, f)) for f in os.listdir(fresh)]
                        floor = os.path.join(work, "floor")
                        shutil.rmtree(floor, ignore_errors=True)
                        os.makedirs(floor)
                        record("write-floor", write_floor(floor, sizes), 0, sum(sizes))
            out.write(json.dumps({"label": args.label, "command": "load-average",
                                  "seconds": os.getloadavg()[0], "peak_kib": 0,
                                  "output_bytes": 0}) + "\n")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
