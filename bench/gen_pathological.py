#!/usr/bin/python3
"""Writes descriptions built to make queries slow, and the calls the benchmark times on them.

    bench/gen_pathological.py --kind shared --processors 40000 -o shared.xml --keys shared.keys
    bench/gen_pathological.py --kind hub --modules 100000 -o hub.xml --keys hub.keys

shared: N processors that all carry one instance name, "cpu", and nothing else (about 60 bytes
    each) but the last, which has the debug interfaces and ports; then the debug modules that look processors up by name: a "jtagtsr_cntlr" of version
    2.00.a reaching them by bus interfaces, one of version 1.00.b walking a chain of port
    signals, a "kvdm" and a "lanex_kvdm". With --soft the processors are "kelvane" ones, which
    the kvdm modules reach, instead of "corx_a9" ones, which the controllers reach.
hub: one processor that lists every module as its peripheral and maps every one in its memory
    map, then N small modules with a few parameters each; the first match of a wildcard read
    (the second module) stays near the start whatever N is.

The key file holds one line per call, tab-separated: "call", the query, its arguments.
"""
import argparse
import sys

FLAT_VERSION, GROUPED_VERSION = "1.1", "1.2"


def group(flat, name, items):
    if flat or not items:
        return "".join(items)
    return "<%s>%s</%s>" % (name, "".join(items), name)


def busif(name, rank, bus):
    return '<BUSINTERFACE NAME="%s" TYPE="%s" BUSNAME="%s"/>' % (name, rank, bus)


def port(name, signal):
    return '<PORT NAME="%s" SIGNAME="%s"/>' % (name, signal)


def parameter(name, value):
    return '<PARAMETER NAME="%s" VALUE="%s"/>' % (name, value)


def module(flat, instance, modtype, version, iptype, params=(), busifs=(), ports=(), extra=""):
    return '<MODULE INSTANCE="%s" MODTYPE="%s" HWVERSION="%s" IPTYPE="%s">%s%s%s%s</MODULE>' % (
        instance, modtype, version, iptype, group(flat, "PARAMETERS", list(params)),
        group(flat, "BUSINTERFACES", list(busifs)), group(flat, "PORTS", list(ports)), extra)


def shared(out, flat, n, soft):
    modtype = "kelvane" if soft else "corx_a9"
    line = '<MODULE INSTANCE="cpu" MODTYPE="%s" IPTYPE="PROCESSOR"/>\n' % modtype
    for start in range(0, n - 1, 4096):
        out.write(line * min(4096, n - 1 - start))
    # Only the last of them has the debug interfaces and ports, so a lookup of the name walks
    # all of them before it finds one, and every processor of the name then connects.
    ports = 4
    out.write(module(flat, "cpu", modtype, "5.00.a", "PROCESSOR", [],
                     [busif("JTAGTSR", "TARGET", "jtag0"), busif("DEBUG", "TARGET", "debug0")],
                     [port("DBG_CLK", "dbg_clk0"), port("JTGCORXTDI", "tdi0"),
                      port("CORXJTGTDO", "tdo_last")]) + "\n")
    out.write(module(flat, "jtag_bus", "jtagtsr_cntlr", "2.00.a", "PERIPHERAL",
                     [parameter("C_NUM_TSR_USED", ports)],
                     [busif("JTAGTSR%d" % i, "INITIATOR", "jtag%d" % i) for i in range(ports)]))
    out.write(module(flat, "jtag_chain", "jtagtsr_cntlr", "1.00.b", "PERIPHERAL",
                     [parameter("C_NUM_TSR_USED", 1)], [],
                     [port("JTGCORXTDI_1", "tdi0"), port("CORXJTGTDO_Last", "tdo_last")]))
    out.write(module(flat, "kv_debug", "kvdm", "3.20.a", "PERIPHERAL",
                     [parameter("C_KV_DBG_PORTS", ports)],
                     [busif("KVDEBUG_%d" % i, "INITIATOR", "debug%d" % i) for i in range(ports)]))
    out.write(module(flat, "lkv_debug", "lanex_kvdm", "1.00.a", "PERIPHERAL",
                     [parameter("C_KV_DBG_PORTS", ports)], [],
                     [port("Dbg_Clk_%d" % i, "dbg_clk%d" % i) for i in range(ports)]))
    out.write("\n")
    debug = ["jtag_bus", "jtag_chain"] if not soft else ["kv_debug", "lkv_debug"]
    calls = [("GetDebugConnectedProcessors", d) for d in debug]
    calls += [("GetProcessors",), ("GetDebugComponents",), ("GetComponentType", "cpu"),
              ("HasComponent", "cpu"), ("GetParameterStrValue", "cpu", "C_NONE"),
              ("GetPeripherals", "cpu"), ("GetAddressRanges", "cpu")]
    return calls


def hub(out, flat, n):
    entry = "MODULE" if flat else "PERIPHERAL"
    slaves = "SLVINTERFACES" if flat else "SLAVES"
    names = ["m%d" % i for i in range(n)]
    out.write('<MODULE INSTANCE="hub" MODTYPE="corx_a9" HWVERSION="5.00.a" IPTYPE="PROCESSOR">')
    out.write("<PERIPHERALS>\n")
    for name in names:
        out.write('<%s INSTANCE="%s"/>\n' % (entry, name))
    out.write("</PERIPHERALS><MEMORYMAP>\n")
    for i, name in enumerate(names):
        bridge = "<%s/>" % slaves if i % 10 == 9 else ""
        out.write('<MEMRANGE INSTANCE="%s" BASENAME="C_BASEADDR" BASEVALUE="0x%08X" '
                  'HIGHVALUE="0x%08X" MEMTYPE="REGISTER" IS_DATA="TRUE">%s</MEMRANGE>\n' % (
                      name, 0x40000000 + i * 16, 0x40000000 + i * 16 + 15, bridge))
    out.write("</MEMORYMAP></MODULE>\n")
    for i, name in enumerate(names):
        out.write(module(flat, name, "wharf_gpio", "2.00.a", "PERIPHERAL",
                         [parameter("C_BASEADDR", "0x%08X" % (0x40000000 + i * 16)),
                          parameter("C_HIGHADDR", "0x%08X" % (0x40000000 + i * 16 + 15)),
                          parameter("C_GPIO_WIDTH", 32)]) + "\n")
    return [("GetParameterStrValue", "*", "C_BASEADDR"), ("GetComponentType", "*"),
            ("GetComponentVersion", "*"), ("HasComponent", "*"),
            ("GetPeripherals", "hub"), ("GetAddressRanges", "hub"), ("GetPeripherals", "*"),
            ("GetAddressRanges", "*"), ("GetParameterStrValue", "*", "C_NONE"),
            ("GetProcessors",), ("GetComponents", "*"), ("GetDebugComponents",)]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--kind", choices=["shared", "hub"], required=True)
    ap.add_argument("--processors", type=int, default=10000, help="shared: processors")
    ap.add_argument("--soft", action="store_true", help="shared: kelvane processors")
    ap.add_argument("--modules", type=int, default=10000, help="hub: modules")
    ap.add_argument("--layout", choices=["flat", "grouped"], default="grouped")
    ap.add_argument("--output", "-o", default="-")
    ap.add_argument("--keys", help="also write the calls to time here")
    args = ap.parse_args()

    flat = args.layout == "flat"
    out = sys.stdout if args.output == "-" else open(args.output, "w", encoding="ascii")
    with out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        out.write('<SYSTEM QLNVERSION="%s" NAME="%s">\n' % (
            FLAT_VERSION if flat else GROUPED_VERSION, args.kind))
        out.write('<SYSTEMINFO ARCH="kestrel7" DEVICE="kc7x485t" PACKAGE="ffg1761" '
                  'SPEEDGRADE="-2" HAS_ERRORS="FALSE"/>\n<MODULES>\n')
        if args.kind == "shared":
            calls = shared(out, flat, args.processors, args.soft)
        else:
            calls = hub(out, flat, args.modules)
        out.write("</MODULES>\n</SYSTEM>\n")
    if args.keys:
        with open(args.keys, "w", encoding="ascii") as keys:
            for call in calls:
                keys.write("\t".join(("call",) + tuple(call)) + "\n")


if __name__ == "__main__":
    main()
