#!/usr/bin/python3
"""Times lxml on one generated description: parse, then the same lookups the C++ benchmarks
make, each through a compiled XPath with the names bound as variables. Prints JSON lines.

    bench/lxml_queries.py --xml design.xml --keys design.keys --layout grouped --label N=1000
"""
import argparse
import json
import random
import time

from lxml import etree


def read_keys(path):
    keys = {"module": [], "param": [], "proc": []}
    with open(path, encoding="ascii") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] in keys:
                keys[fields[0]].append(tuple(fields[1:]))
    rng = random.Random(7)
    for v in keys.values():
        rng.shuffle(v)
    return keys


def timed(run, keys, budget):
    """ns per call over as many keys as fit in budget seconds (at least 3)."""
    count, start = 0, time.perf_counter()
    while True:
        run(keys[count % len(keys)])
        count += 1
        elapsed = time.perf_counter() - start
        if count >= 3 and elapsed >= budget:
            return elapsed * 1e9 / count, count


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--xml", required=True)
    ap.add_argument("--keys", required=True)
    ap.add_argument("--layout", choices=["flat", "grouped"], required=True)
    ap.add_argument("--label", required=True)
    ap.add_argument("--budget", type=float, default=0.5, help="seconds per query kind")
    args = ap.parse_args()

    start = time.perf_counter()
    root = etree.parse(args.xml).getroot()
    emit = lambda **kw: print(json.dumps(dict(label=args.label, impl="lxml", **kw)), flush=True)
    emit(query="load", ns=(time.perf_counter() - start) * 1e9, count=1)

    keys = read_keys(args.keys)
    group = "" if args.layout == "flat" else "PARAMETERS/"
    entry = "MODULE" if args.layout == "flat" else "PERIPHERAL"
    module = etree.XPath("MODULES/MODULE[@INSTANCE = $i]")
    param = etree.XPath("MODULES/MODULE[@INSTANCE = $i]/%sPARAMETER[@NAME = $n]" % group)
    periph = etree.XPath("MODULES/MODULE[@INSTANCE = $i]/PERIPHERALS/%s" % entry)

    def value(found, name):
        return found[0].get(name, "") if found else ""

    modules = [k[0] for k in keys["module"]]
    absent = ["absent_module_%d" % i for i in range(1000)]
    params = keys["param"]
    missing = [(i, "C_ABSENT_%d" % (k % 97)) for k, (i, _) in enumerate(params)]
    absent_pairs = [(absent[k % len(absent)], n) for k, (_, n) in enumerate(params)]
    cases = [
        ("GetParameterStrValue", "hit", params, lambda k: value(param(root, i=k[0], n=k[1]), "VALUE")),
        ("GetParameterStrValue", "missing_param", missing,
         lambda k: value(param(root, i=k[0], n=k[1]), "VALUE")),
        ("GetParameterStrValue", "miss", absent_pairs,
         lambda k: value(param(root, i=k[0], n=k[1]), "VALUE")),
        ("GetComponentType", "hit", modules, lambda k: value(module(root, i=k), "MODTYPE")),
        ("GetComponentType", "miss", absent, lambda k: value(module(root, i=k), "MODTYPE")),
        ("HasComponent", "hit", modules, lambda k: bool(module(root, i=k))),
        ("HasComponent", "miss", absent, lambda k: bool(module(root, i=k))),
        ("GetPeripherals", "hit", [k[0] for k in keys["proc"]],
         lambda k: sorted({e.get("INSTANCE", "") for e in periph(root, i=k)})),
    ]
    for query, case, case_keys, run in cases:
        ns, count = timed(run, case_keys, args.budget)
        emit(query=query, case=case, ns=ns, count=count)


if __name__ == "__main__":
    main()
