#!/usr/bin/python3
"""Prints the memory map of each processor of a hardware description, by address.

    memory_map.py examples/designs/dual_core.xml [PROCESSOR ...]
"""

import argparse
import sys

import tarvo_hwdb as hw


def human_size(size):
    """64 KiB, 1 GiB; 0 for a range that holds no addresses, or all 4 GiB."""
    unit = "bytes"
    for bigger in ("KiB", "MiB", "GiB"):
        if size < 1024 or size % 1024:
            break
        size //= 1024
        unit = bigger
    return f"{size} {unit}"


def flag_name(flag):
    return flag.name or hex(flag)


def print_processor(db, cpu):
    print(f"{cpu} ({db.processor_type(cpu)} {db.processor_version(cpu)})")
    ranges = sorted(db.address_ranges(cpu), key=lambda r: (r.base, r.high))
    if not ranges:
        print("  no address ranges")
        return
    print(f"  {'base':<10}  {'high':<10}  {'size':>9}  {'kind':<8}  {'access':<10}  "
          f"{'perm':<5}  module.range")
    for r in ranges:
        line = (f"  0x{r.base:08x}  0x{r.high:08x}  {human_size(r.size):>9}  "
                f"{flag_name(r.type):<8}  {flag_name(r.access):<10}  {flag_name(r.perm):<5}  "
                f"{r.periph}.{r.range_id}")
        if r.type & hw.RangeType.MEMORY:
            line += f"  [{db.classify_memory(db.component_type(r.periph))}]"
        print(line)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("description", help="the hardware description (XML)")
    parser.add_argument("processors", nargs="*", help="only these processors")
    args = parser.parse_args(argv)
    try:
        db = hw.open(args.description)
    except hw.LoadError as e:
        print(f"{parser.prog}: {e}", file=sys.stderr)
        return 1
    fpga = " ".join(part for part in db.fpga if part)
    print(f"{args.description}: format {db.version} ({db.layout} layout), FPGA {fpga}")
    for cpu in args.processors or db.processors():
        print()
        print_processor(db, cpu)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
