"""What the tests of memmap's SVG, report's HTML and the browser share: reading a picture back,
and a dense design of 200 address ranges."""
import os
import shutil
import tempfile
import unittest
import xml.etree.ElementTree as ET

from toolrun import SVG_NS, run


class PictureTest(unittest.TestCase):
    """A temporary folder for the pictures a test writes, and the SVG of a processor's map."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def svg_of(self, design, cpu, *filters):
        path = os.path.join(self.tmp, "map.svg")
        status, _, err = run("memmap", design, cpu, "--svg", path, *filters)
        self.assertEqual(status, 0, err)
        with open(path, encoding="utf-8") as f:
            self.assertTrue(f.read().startswith("<?xml"))
        return ET.parse(path).getroot()


def text_of(element):
    return "".join(element.itertext())


def shown_name(name):
    """A name as a picture writes it: cut to 40 characters, the last an ellipsis."""
    return name if len(name) <= 40 else name[:39] + "\u2026"


def assert_holds_every_range(self, svg, ranges):
    groups = svg.findall(f"{SVG_NS}g[@class='range']")
    labels = [text_of(g) for g in svg.findall(f"{SVG_NS}g[@class='label']")]
    notes = [text_of(t) for t in svg.findall(f"{SVG_NS}text[@class='invalid']")]
    ticks = {text_of(t) for t in svg.iterfind(f".//{SVG_NS}text[@class='tick']")}
    drawn = [r for r in ranges if r["valid"]]
    self.assertEqual(len(groups), len(drawn))
    self.assertEqual(len(notes), len(ranges) - len(drawn))
    for i, r in enumerate(ranges, 1):
        where = labels if r["valid"] else notes
        hit = [t for t in where if t.startswith(f"#{i} {shown_name(r['module'])}")]
        self.assertEqual(len(hit), 1, (r, where))
        self.assertIn(r["range"], hit[0])
        if not r["valid"]:
            # Never drawn, and no number the library's conversion made up for it.
            self.assertIn("not drawn: ", hit[0])
            continue
        self.assertIn(f"0x{r['base']:08X}", hit[0])
        self.assertIn(f"0x{r['high']:08X}", hit[0])
        # The axis gives each block's base and inclusive high, as the table does.
        self.assertLessEqual({f"0x{r['base']:08X}", f"0x{r['high']:08X}"}, ticks)
        if r["overlaps"]:
            self.assertIn("overlaps", hit[0])


def write_dense_design(path):
    """A processor with 200 address ranges, as a large SoC has them: a BRAM pair, one and the same
    range seen twice, a long row of 4 KiB and 64 KiB peripherals with gaps between some, a bridge
    whose window holds peripherals of its own (drawn inside it), flash, 1 GiB of DRAM, a PCIe
    window, a boot ROM at the very top, a module with a very long name and a broken range."""
    ranges = [("dlmb_cntlr", "lanex_bram_if_cntlr", 0x0, 0xFFFF, "MEMORY", "FALSE", "TRUE"),
              ("ilmb_cntlr", "lanex_bram_if_cntlr", 0x0, 0xFFFF, "MEMORY", "TRUE", "FALSE"),
              ("ocm_cntlr", "wharf_bram_if_cntlr", 0x00100000, 0x0013FFFF, "MEMORY", "TRUE", "TRUE")]
    stems = [("uart", "wharf_uartlite"), ("gpio", "wharf_gpio"), ("timer", "wharf_timer"),
             ("iic", "wharf_iic"), ("spi", "wharf_quad_spi"), ("dma", "wharf_dma")]
    slot = 0
    for i in range(174):
        stem, modtype = stems[i % len(stems)]
        base = 0x40000000 + slot * 0x10000
        size = 0x1000 if i % 3 == 0 else 0x10000
        ranges.append(("%s_%d" % (stem, i), modtype, base, base + size - 1, "REGISTER", "FALSE",
                       "TRUE"))
        slot += 2 if i % 7 == 6 else 1
    ranges.append(("periph_bridge", "wharf_wharf2_bridge", 0x44A00000, 0x44AFFFFF, "BRIDGE",
                   "FALSE", "TRUE"))
    for j in range(16):
        base = 0x44A00000 + j * 0x10000
        ranges.append(("bridged_%d" % j, "wharf_gpio", base, base + 0xFFF, "REGISTER", "FALSE",
                       "TRUE"))
    ranges += [
        ("flash_emc", "wharf_emc", 0x60000000, 0x61FFFFFF, "MEMORY", "TRUE", "TRUE"),
        ("ddr3_ctrl", "docket_dram_ctrl", 0x80000000, 0xBFFFFFFF, "MEMORY", "TRUE", "TRUE"),
        ("pcie_window", "wharf_wharf2_bridge", 0xC0000000, 0xCFFFFFFF, "BRIDGE", "FALSE", "TRUE"),
        ("accelerator_with_a_very_long_instance_name_from_the_design_tool", "wharf_dma",
         0xD0000000, 0xD000FFFF, "REGISTER", "FALSE", "TRUE"),
        ("misconfigured_regs", "wharf_gpio", 0xE0010000, 0xE000FFFF, "REGISTER", "FALSE", "TRUE"),
        ("boot_rom", "wharf_bram_if_cntlr", 0xFFFF0000, 0xFFFFFFFF, "MEMORY", "TRUE", "TRUE"),
    ]
    assert len(ranges) == 200, len(ranges)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<SYSTEM QLNVERSION="1.2" NAME="dense">',
             '  <SYSTEMINFO ARCH="kestrel7" DEVICE="kc7x325t" PACKAGE="ffg900" SPEEDGRADE="-2"/>',
             "  <MODULES>",
             '    <MODULE INSTANCE="soc_cpu" MODTYPE="kelvane" HWVERSION="8.40.b" '
             'MODCLASS="PROCESSOR" IPTYPE="PROCESSOR">', "      <MEMORYMAP>"]
    for name, _, base, high, kind, instr, data in ranges:
        lines.append('        <MEMRANGE INSTANCE="%s" BASENAME="C_BASEADDR" HIGHNAME="C_HIGHADDR" '
                     'BASEVALUE="0x%08X" HIGHVALUE="0x%08X" MEMTYPE="%s" IS_INSTRUCTION="%s" '
                     'IS_DATA="%s" ACCESS="READ_WRITE"/>' % (name, base, high, kind, instr, data))
    lines += ["      </MEMORYMAP>", "      <PERIPHERALS>"]
    names = sorted({r[0]: r[1] for r in ranges}.items())
    lines += ['        <PERIPHERAL INSTANCE="%s"/>' % name for name, _ in names]
    lines += ["      </PERIPHERALS>", "    </MODULE>"]
    lines += ['    <MODULE INSTANCE="%s" MODTYPE="%s" HWVERSION="1.00.a" MODCLASS="PERIPHERAL" '
              'IPTYPE="PERIPHERAL"/>' % item for item in names]
    lines += ["  </MODULES>", "</SYSTEM>", ""]
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines))
