#!/usr/bin/python3
"""Writes a deterministic, realistic hardware description of N modules.

    bench/gen_description.py --modules 1000 --layout grouped -o design.xml

The same arguments always give the same bytes. Every module carries about 100 parameters, bus
interfaces and ports; one module in 50 (or --processors) is a processor ("kelvane" soft processors and "corx_a9"
hard ones, half each) with a memory map and a peripheral list covering its share of the other
modules. A "kvdm" debug module has one KVDEBUG_%d port per kelvane processor, wired in a
shuffled order; a "jtagtsr_cntlr" controller (chain variant) threads a JTGCORXTDI/CORXJTGTDO
chain through the corx processors, and a second one (bus-interface variant) reaches them over
JTAGTSR%d bus interfaces.

With --plant K it plants K changes into the design that the same arguments would otherwise
give (a parameter value, a module version, a peripheral moved, a module added, one removed, in
turn; chosen by the seed) and writes them as a JSON list to --planted FILE, for testing diff.

With --keys FILE it also writes tab-separated lookup keys for the benchmarks:
    module   INSTANCE                  one line per sampled module instance
    param    INSTANCE  NAME            a parameter that exists
    proc     INSTANCE                  every processor
    debug    INSTANCE  MODTYPE         every debug module
"""
import argparse
import json
import random
import sys

FLAT, GROUPED = "flat", "grouped"

PERIPHERAL_TYPES = [
    # (module type, instance stem, module class, hardware version)
    ("wharf_uartlite", "uart", "PERIPHERAL", "2.00.a"),
    ("wharf_gpio", "gpio", "PERIPHERAL", "2.00.a"),
    ("wharf_timer", "timer", "PERIPHERAL", "2.00.a"),
    ("wharf_intc", "intc", "INTERRUPT_CNTLR", "4.10.a"),
    ("wharf_iic", "iic", "PERIPHERAL", "2.01.a"),
    ("wharf_quad_spi", "spi", "PERIPHERAL", "3.10.a"),
    ("wharf_ethernetlite", "eth", "PERIPHERAL", "3.00.a"),
    ("wharf_dma", "dma", "PERIPHERAL", "7.10.b"),
    ("lanex_bram_if_cntlr", "lmb_cntlr", "MEMORY_CNTLR", "4.00.a"),
    ("wharf_bram_if_cntlr", "bram_cntlr", "MEMORY_CNTLR", "4.01.a"),
    ("docket_dram_ctrl", "ddr_ctrl", "MEMORY_CNTLR", "2.30.a"),
    ("wharf_emc", "emc", "MEMORY_CNTLR", "3.00.a"),
    ("wharf_wharf2_bridge", "bridge", "BUS_BRIDGE", "1.00.a"),
    ("wharf_interconnect", "interconnect", "BUS", "2.01.a"),
]

PARAMETER_STEMS = [
    "C_FAMILY", "C_INSTANCE", "C_BASEADDR", "C_HIGHADDR", "C_S_AXI_ADDR_WIDTH",
    "C_S_AXI_DATA_WIDTH", "C_S_AXI_ID_WIDTH", "C_S_AXI_PROTOCOL", "C_USE_WSTRB", "C_DPHASE_TIMEOUT",
    "C_INTERRUPT_PRESENT", "C_ALL_INPUTS", "C_ALL_OUTPUTS", "C_DOUT_DEFAULT", "C_TRI_DEFAULT",
    "C_IS_DUAL", "C_BAUDRATE", "C_DATA_BITS", "C_USE_PARITY", "C_ODD_PARITY", "C_COUNT_WIDTH",
    "C_ONE_TIMER_ONLY", "C_TRIG0_ASSERT", "C_TRIG1_ASSERT", "C_GEN0_ASSERT", "C_GEN1_ASSERT",
    "C_NUM_INTR_INPUTS", "C_KIND_OF_INTR", "C_KIND_OF_EDGE", "C_KIND_OF_LVL", "C_HAS_IPR",
    "C_HAS_SIE", "C_HAS_CIE", "C_HAS_IVR", "C_IRQ_IS_LEVEL", "C_IRQ_ACTIVE", "C_FIFO_DEPTH",
    "C_SCK_RATIO", "C_NUM_SS_BITS", "C_NUM_TRANSFER_BITS", "C_SPI_MODE", "C_USE_STARTUP",
    "C_INCLUDE_SG", "C_SG_LENGTH_WIDTH", "C_M_AXI_MM2S_DATA_WIDTH", "C_M_AXI_S2MM_DATA_WIDTH",
    "C_MEM_TYPE", "C_MEM_PARTNO", "C_MEM_CLK_PERIOD", "C_MEM_BANKADDR_WIDTH", "C_MEM_ADDR_WIDTH",
    "C_MEM_NUM_RANKS", "C_MEM_ODT_WIDTH", "C_NUM_BANKS_MEM", "C_MEM0_BASEADDR", "C_MEM0_HIGHADDR",
    "C_MEM0_WIDTH", "C_MAX_MEM_WIDTH", "C_TCEDV_PS_MEM_0", "C_TAVDV_PS_MEM_0", "C_THZCE_PS_MEM_0",
    "C_BRIDGE_BASEADDR", "C_BRIDGE_HIGHADDR", "C_NUM_ADDR_RANGES", "C_NUM_SLAVE_SLOTS",
    "C_NUM_MASTER_SLOTS", "C_INTERCONNECT_CONNECTIVITY_MODE", "C_RANGE_CHECK", "C_ADDR_WIDTH",
    "C_DATA_WIDTH", "C_ID_WIDTH", "C_PROTOCOL", "C_S_AXI_CLK_FREQ_HZ", "C_ECC", "C_ECC_TYPE",
    "C_FAULT_INJECT", "C_CE_FAILING_REGISTERS", "C_UE_FAILING_REGISTERS", "C_ECC_STATUS_REGISTERS",
    "C_ECC_ONOFF_REGISTER", "C_CE_COUNTER_WIDTH", "C_WRITE_ACCESS", "C_SPLB_NATIVE_DWIDTH",
    "C_USE_HIGHSPEED", "C_CLK_FREQ", "C_RESET_VALUE", "C_LOW_POWER", "C_TX_PING_PONG",
    "C_RX_PING_PONG", "C_INCLUDE_MDIO", "C_INCLUDE_INTERNAL_LOOPBACK", "C_INCLUDE_GLOBAL_BUFFERS",
    "C_DUPLEX", "C_SPEED", "C_PHY_ADDR", "C_TEN_BIT_ADDR", "C_GPO_WIDTH", "C_SCL_INERTIAL_DELAY",
    "C_SDA_INERTIAL_DELAY", "C_SDA_LEVEL", "C_SMBUS_PMBUS_HOST", "C_DEFAULT_VALUE",
]

PROCESSOR_PARAMETERS = [
    "C_DEBUG_ENABLED", "C_USE_FPU", "C_ICACHE_BYTE_SIZE", "C_DCACHE_BYTE_SIZE", "C_USE_MMU",
    "C_AREA_OPTIMIZED", "C_USE_BARREL", "C_USE_DIV", "C_USE_HW_MUL", "C_USE_MSR_INSTR",
    "C_USE_PCMP_INSTR", "C_PVR", "C_NUMBER_OF_PC_BRK", "C_NUMBER_OF_RD_ADDR_BRK",
    "C_NUMBER_OF_WR_ADDR_BRK", "C_CPU_CLK_FREQ_HZ",
]

BUS_STANDARDS = ["WHARF", "LANEX", "KILN", "STRAND"]


class Design:
    """The module list, fixed before anything is written, so names can be cross-referenced."""

    def __init__(self, modules, seed, processors=None):
        self.rng = random.Random(seed)
        count = max(modules, 8)
        processors = max(2, min(processors or count // 50, count // 2))
        self.kelvane = ["kv_cpu%d" % i for i in range((processors + 1) // 2)]
        self.corx = ["corx_cpu%d" % i for i in range(processors // 2)]
        self.debug = [("kv_debug", "kvdm"), ("jtag_chain", "jtagtsr_cntlr"),
                      ("jtag_bus", "jtagtsr_cntlr")]
        others = count - len(self.kelvane) - len(self.corx) - len(self.debug)
        self.peripherals = []
        for i in range(others):
            kind = PERIPHERAL_TYPES[(i * 7 + i // 13) % len(PERIPHERAL_TYPES)]
            self.peripherals.append(("%s_%d" % (kind[1], i), kind))
        self.processors = self.kelvane + self.corx
        # Each processor sees a contiguous share of the peripherals, so its peripheral list and
        # memory map stay the same size whatever N is.
        share = max(1, len(self.peripherals) // len(self.processors))
        self.owned = {}
        for k, cpu in enumerate(self.processors):
            begin = k * share
            end = len(self.peripherals) if k == len(self.processors) - 1 else begin + share
            self.owned[cpu] = self.peripherals[begin:end]
        self.debug_order = list(self.kelvane)  # processor reached by debug port i
        self.rng.shuffle(self.debug_order)
        self.chain_order = list(self.corx)  # order of the JTAG chain
        self.rng.shuffle(self.chain_order)
        self.address = {}
        for i, (name, _) in enumerate(self.peripherals):
            self.address[name] = 0x40000000 + i * 0x10000
        self.parameter_overrides = {}  # (instance, name) -> value
        self.version_overrides = {}    # instance -> version
        self.removed = set()
        self.added = []                # (instance, kind) written after the peripherals

    def owner(self, name):
        """The processor whose map holds name, and whether it is reached through a bridge."""
        for cpu, owned in self.owned.items():
            for k, (other, _) in enumerate(owned):
                if other == name:
                    return cpu, k % 10 == 9
        return None, False

    def plant(self, count, seed):
        """Plants count changes, and returns them as records for the tests of diff."""
        rng = random.Random(seed * 7919 + 17)
        candidates = [n for n, _ in self.peripherals if self.owner(n)[0] and not self.owner(n)[1]]
        picks = rng.sample(candidates, min(count, len(candidates)))
        kinds = dict(self.peripherals)
        plants = []
        for i, name in enumerate(picks):
            what = ("param", "version", "move", "add", "remove")[i % 5]
            cpu = self.owner(name)[0]
            if what == "param":
                stems = [s for s in PARAMETER_STEMS[:60] if not s.endswith("ADDR")]
                stem = stems[rng.randrange(len(stems))]
                old = parameter_value(name, PARAMETER_STEMS[:60].index(stem), stem)
                new = str(int(old) + 1)
                self.parameter_overrides[(name, stem)] = new
                plants.append({"plant": what, "instance": name, "name": stem, "old": old,
                               "new": new})
            elif what == "version":
                old = kinds[name][3]
                self.version_overrides[name] = "9.99.z"
                plants.append({"plant": what, "instance": name, "old": old, "new": "9.99.z"})
            elif what == "move":
                old = self.address[name]
                self.address[name] = old + 0x10000000
                plants.append({"plant": what, "instance": name, "processor": cpu, "old": old,
                               "new": old + 0x10000000, "size": 0x10000})
            elif what == "add":
                added = "planted_%d" % i
                self.added.append((added, PERIPHERAL_TYPES[1]))
                self.address[added] = 0x30000000 + i * 0x10000
                plants.append({"plant": what, "instance": added})
            else:
                self.removed.add(name)
                plants.append({"plant": what, "instance": name, "processor": cpu})
        return plants


def parameter_value(instance, k, stem):
    value = (sum(map(ord, instance)) * 31 + k * 17) % 1000
    return "0x%08X" % (value << 12) if stem.endswith("ADDR") else str(value)


def attrs(**kw):
    return " ".join('%s="%s"' % (k, v) for k, v in kw.items())


class Writer:
    def __init__(self, design, layout, out):
        self.d = design
        self.layout = layout
        self.out = out
        self.buf = []

    def emit(self, line):
        self.buf.append(line)
        if len(self.buf) >= 4096:
            self.flush()

    def flush(self):
        self.out.write("\n".join(self.buf))
        self.out.write("\n")
        self.buf = []

    # Grouped layouts wrap each family in its own element; the flat layout does not.
    def group(self, name, items, indent="      "):
        if self.layout == GROUPED:
            self.emit("%s<%s>" % (indent, name))
            for item in items:
                self.emit(indent + "  " + item)
            self.emit("%s</%s>" % (indent, name))
        else:
            for item in items:
                self.emit(indent + item)

    def parameters(self, instance, stems, extra):
        items = ['<PARAMETER %s/>' % attrs(NAME=n, VALUE=v) for n, v in extra]
        seen = {n for n, _ in extra}
        for k, stem in enumerate(stems):
            if stem in seen:
                continue
            text = self.d.parameter_overrides.get((instance, stem),
                                                  parameter_value(instance, k, stem))
            items.append('<PARAMETER %s/>' % attrs(NAME=stem, VALUE=text))
        self.group("PARAMETERS", items)

    def bus_interfaces(self, instance, extra, count):
        items = ['<BUSINTERFACE %s/>' % attrs(NAME=n, TYPE=t, BUSNAME=b, BUSSTD=s)
                 for n, t, b, s in extra]
        for k in range(count):
            items.append('<BUSINTERFACE %s/>' % attrs(
                NAME="S_AXI%d" % k if k else "S_AXI", TYPE="SLAVE" if k % 3 else "MASTER",
                BUSNAME="%s_bus%d" % (instance, k), BUSSTD=BUS_STANDARDS[k % 4]))
        self.group("BUSINTERFACES", items)

    def ports(self, instance, extra, count):
        items = ['<PORT %s/>' % attrs(NAME=n, SIGNAME=s, DIR=d) for n, s, d in extra]
        for k in range(count):
            items.append('<PORT %s/>' % attrs(
                NAME="%s_%d" % (("S_AXI_ACLK", "S_AXI_ARESETN", "Interrupt", "IO")[k % 4], k),
                SIGNAME="%s_net%d" % (instance, k) if k % 5 else "__NOC__",
                DIR="IO"[k % 2]))
        self.group("PORTS", items)

    def module_open(self, instance, modtype, modclass, version, iptype):
        self.emit('    <MODULE %s>' % attrs(INSTANCE=instance, MODTYPE=modtype, HWVERSION=version,
                                           MODCLASS=modclass, IPTYPE=iptype))

    def peripheral(self, instance, kind):
        modtype, _, modclass, version = kind
        if instance in self.d.removed:
            return
        version = self.d.version_overrides.get(instance, version)
        self.module_open(instance, modtype, modclass, version, "PERIPHERAL")
        base = self.d.address[instance]
        self.parameters(instance, PARAMETER_STEMS[:60],
                        [("C_BASEADDR", "0x%08X" % base),
                         ("C_HIGHADDR", "0x%08X" % (base + 0xFFFF))])
        self.bus_interfaces(instance, [], 6)
        self.ports(instance, [], 34)
        self.emit("    </MODULE>")

    def memory_map(self, cpu):
        self.emit("      <MEMORYMAP>")
        slaves = "SLAVES" if self.layout == GROUPED else "SLVINTERFACES"
        for k, (name, kind) in enumerate(self.d.owned[cpu]):
            if name in self.d.removed:
                continue
            base = self.d.address[name]
            memtype = {"MEMORY_CNTLR": "MEMORY", "BUS_BRIDGE": "BRIDGE"}.get(kind[2], "REGISTER")
            memory = memtype == "MEMORY"
            line = '<MEMRANGE %s' % attrs(
                INSTANCE=name, BASENAME="C_BASEADDR", HIGHNAME="C_HIGHADDR",
                BASEVALUE="0x%08X" % base, HIGHVALUE="0x%08X" % (base + 0xFFFF), MEMTYPE=memtype,
                IS_INSTRUCTION="TRUE" if memory else "FALSE", IS_DATA="TRUE",
                ACCESS="READ_ONLY" if kind[0] == "wharf_emc" else "READ_WRITE")
            if k % 10 == 9:  # reached through a bridge
                self.emit("        %s>" % line)
                self.emit("          <%s>" % slaves)
                self.emit('            <SLAVE INSTANCE="%s" BUSINTERFACE="M_AXI"/>' % name)
                self.emit("          </%s>" % slaves)
                self.emit("        </MEMRANGE>")
            else:
                self.emit("        %s/>" % line)
        self.emit("      </MEMORYMAP>")

    def peripheral_list(self, cpu):
        entry = "PERIPHERAL" if self.layout == GROUPED else "MODULE"
        self.emit("      <PERIPHERALS>")
        for name, _ in self.d.owned[cpu]:
            if name in self.d.removed:
                continue
            self.emit('        <%s INSTANCE="%s"/>' % (entry, name))
        self.emit("      </PERIPHERALS>")

    def kelvane(self, cpu):
        self.module_open(cpu, "kelvane", "PROCESSOR", "8.40.b", "PROCESSOR")
        self.parameters(cpu, PROCESSOR_PARAMETERS + PARAMETER_STEMS[:50], [])
        self.bus_interfaces(cpu, [("DEBUG", "TARGET", "%s_debug" % cpu, "KILN"),
                                  ("DLMB", "MASTER", "%s_dlmb" % cpu, "LANEX"),
                                  ("ILMB", "MASTER", "%s_ilmb" % cpu, "LANEX")], 4)
        self.ports(cpu, [("CLK", "clk_100mhz", "I"), ("DBG_CLK", "__NOC__", "I")], 32)
        self.memory_map(cpu)
        self.peripheral_list(cpu)
        self.emit("    </MODULE>")

    def corx(self, cpu):
        k = self.d.chain_order.index(cpu)
        tdi = "jtag_tdi_%d" % k
        tdo = "jtag_tdi_%d" % (k + 1) if k + 1 < len(self.d.chain_order) else "jtag_tdo_last"
        self.module_open(cpu, "corx_a9", "PROCESSOR", "5.00.a", "PROCESSOR")
        self.parameters(cpu, PROCESSOR_PARAMETERS + PARAMETER_STEMS[:50], [])
        self.bus_interfaces(cpu, [("JTAGTSR", "TARGET", "%s_jtag" % cpu, "STRAND"),
                                  ("M_AXI_GP0", "MASTER", "%s_gp0" % cpu, "WHARF")], 4)
        self.ports(cpu, [("JTGCORXTDI", tdi, "I"), ("CORXJTGTDO", tdo, "O")], 32)
        self.memory_map(cpu)
        self.peripheral_list(cpu)
        self.emit("    </MODULE>")

    def kvdm(self, instance):
        order = self.d.debug_order
        self.module_open(instance, "kvdm", "DEBUG", "3.20.a", "PERIPHERAL")
        self.parameters(instance, PARAMETER_STEMS[:40],
                        [("C_KV_DBG_PORTS", str(len(order))), ("C_USE_UART", "0")])
        self.bus_interfaces(instance, [("KVDEBUG_%d" % i, "INITIATOR", "%s_debug" % cpu, "KILN")
                                       for i, cpu in enumerate(order)], 2)
        self.ports(instance, [("Dbg_Clk_%d" % i, "dbg_clk_%d" % i, "O")
                              for i in range(len(order))], 8)
        self.emit("    </MODULE>")

    def jtag_chain(self, instance):
        self.module_open(instance, "jtagtsr_cntlr", "DEBUG", "1.00.b", "PERIPHERAL")
        self.parameters(instance, PARAMETER_STEMS[:40], [("C_NUM_TSR_USED", "1")])
        self.bus_interfaces(instance, [], 2)
        # Without corx processors the chain is empty: its start signal is its end signal.
        last = "jtag_tdo_last" if self.d.chain_order else "jtag_tdi_0"
        self.ports(instance, [("JTGCORXTDI_1", "jtag_tdi_0", "O"),
                              ("CORXJTGTDO_Last", last, "I")], 30)
        self.emit("    </MODULE>")

    def jtag_bus(self, instance):
        corx = self.d.corx
        self.module_open(instance, "jtagtsr_cntlr", "DEBUG", "2.00.a", "PERIPHERAL")
        self.parameters(instance, PARAMETER_STEMS[:40], [("C_NUM_TSR_USED", str(len(corx)))])
        self.bus_interfaces(instance, [("JTAGTSR%d" % i, "INITIATOR", "%s_jtag" % cpu, "STRAND")
                                       for i, cpu in enumerate(corx)], 2)
        self.ports(instance, [], 30)
        self.emit("    </MODULE>")

    def write(self, version, name):
        self.emit('<?xml version="1.0" encoding="UTF-8"?>')
        self.emit('<SYSTEM %s>' % attrs(QLNVERSION=version, NAME=name))
        self.emit('  <SYSTEMINFO %s/>' % attrs(ARCH="kestrel7", DEVICE="kc7x485t", PACKAGE="ffg1761",
                                                SPEEDGRADE="-2", HAS_ERRORS="FALSE"))
        self.emit("  <MODULES>")
        # Processors are spread through the module list as design tools tend to write them.
        stride = max(1, len(self.d.peripherals) // max(1, len(self.d.processors)))
        pending = list(self.d.processors)
        for i, (instance, kind) in enumerate(self.d.peripherals):
            if i % stride == 0 and pending:
                cpu = pending.pop(0)
                (self.kelvane if cpu.startswith("kv_") else self.corx)(cpu)
            self.peripheral(instance, kind)
        for cpu in pending:
            (self.kelvane if cpu.startswith("kv_") else self.corx)(cpu)
        for instance, kind in self.d.added:
            self.peripheral(instance, kind)
        self.kvdm("kv_debug")
        self.jtag_chain("jtag_chain")
        self.jtag_bus("jtag_bus")
        self.emit("  </MODULES>")
        self.emit("</SYSTEM>")
        self.flush()


def write_keys(design, layout, out, samples, seed):
    rng = random.Random(seed + 1)
    names = [n for n, _ in design.peripherals] + design.processors
    for instance in sorted(rng.sample(names, min(samples, len(names))), key=names.index):
        out.write("module\t%s\n" % instance)
    for _ in range(samples):
        instance, kind = design.peripherals[rng.randrange(len(design.peripherals))]
        stem = PARAMETER_STEMS[rng.randrange(60)]
        out.write("param\t%s\t%s\n" % (instance, stem))
    for cpu in design.processors:
        out.write("proc\t%s\n" % cpu)
    for instance, modtype in design.debug:
        out.write("debug\t%s\t%s\n" % (instance, modtype))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--modules", "-n", type=int, required=True, help="number of modules")
    ap.add_argument("--layout", choices=[FLAT, GROUPED], default=GROUPED,
                    help='flat (QLNVERSION "1.1") or grouped ("1.2")')
    ap.add_argument("--processors", type=int, help="processors, half kelvane (default N/50)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--output", "-o", default="-")
    ap.add_argument("--keys", help="also write benchmark lookup keys here")
    ap.add_argument("--plant", type=int, default=0, help="changes to plant (see above)")
    ap.add_argument("--planted", help="write the planted changes here as JSON")
    ap.add_argument("--samples", type=int, default=1000, help="keys of each kind to sample")
    args = ap.parse_args()

    design = Design(args.modules, args.seed, args.processors)
    plants = design.plant(args.plant, args.seed) if args.plant else []
    if args.planted:
        with open(args.planted, "w", encoding="ascii") as planted:
            json.dump(plants, planted, indent=1)
    version = "1.1" if args.layout == FLAT else "1.2"
    out = sys.stdout if args.output == "-" else open(args.output, "w", encoding="ascii")
    with out:
        Writer(design, args.layout, out).write(version, "bench_%d" % args.modules)
    if args.keys:
        with open(args.keys, "w", encoding="ascii") as keys:
            write_keys(design, args.layout, keys, args.samples, args.seed)


if __name__ == "__main__":
    main()
