"""address_ranges with its IntFlag filters, and classify_memory."""

import os
import subprocess
import sys

import pytest

import tarvo_hwdb as hw
from tarvo_hwdb import Access, AddrRange, Perm, RangeType

MEM, REG, BRIDGE = RangeType.MEMORY, RangeType.REGISTER, RangeType.BRIDGE

# kv_cpu0's memory map in the example design, in document order; spi_flash sits behind the
# bridge (it has SLAVES) and is not listed.
KV_CPU0 = [
    AddrRange("dlmb_cntlr", "BASEADDR", 0x00000000, 0x0000FFFF, MEM, Access.DATA, Perm.RW),
    AddrRange("ilmb_cntlr", "BASEADDR", 0x00000000, 0x0000FFFF, MEM, Access.INSTR, Perm.RW),
    AddrRange("ddr3_ctrl", "S_AXI_BASEADDR", 0x80000000, 0xBFFFFFFF, MEM, Access.INSTR_DATA,
              Perm.RW),
    AddrRange("flash_emc", "MEM0_BASEADDR", 0x60000000, 0x61FFFFFF, MEM, Access.INSTR_DATA,
              Perm.RONLY),
    AddrRange("uart0", "BASEADDR", 0x40600000, 0x4060FFFF, REG, Access.DATA, Perm.RW),
    AddrRange("gpio_leds", "BASEADDR", 0x40000000, 0x4000FFFF, REG, Access.DATA, Perm.RW),
    AddrRange("timer0", "BASEADDR", 0x41C00000, 0x41C0FFFF, REG, Access.DATA, Perm.RW),
    AddrRange("periph_bridge", "BRIDGE_BASEADDR", 0x44A00000, 0x44AFFFFF, BRIDGE, Access.DATA,
              Perm.RW),
]

FILTERS = [
    # (filters, instances of the ranges that pass)
    ({}, [r.periph for r in KV_CPU0]),
    ({"type": MEM}, ["dlmb_cntlr", "ilmb_cntlr", "ddr3_ctrl", "flash_emc"]),
    ({"type": MEM, "access": Access.ALL_DATA}, ["dlmb_cntlr", "ddr3_ctrl", "flash_emc"]),
    ({"type": MEM, "access": Access.ALL_INSTR}, ["ilmb_cntlr", "ddr3_ctrl", "flash_emc"]),
    ({"access": Access.INSTR}, ["ilmb_cntlr"]),
    ({"type": REG | BRIDGE}, ["uart0", "gpio_leds", "timer0", "periph_bridge"]),
    ({"perm": Perm.RONLY}, ["flash_emc"]),
    ({"perm": Perm.WONLY}, []),
    ({"type": RangeType.UNKNOWN}, []),
    ({"type": 1, "access": 6, "perm": 0}, ["dlmb_cntlr", "ddr3_ctrl", "flash_emc"]),
]


def test_every_range_of_a_processor_with_its_fields(dual_core):
    assert dual_core.address_ranges("kv_cpu0") == KV_CPU0
    assert dual_core.address_ranges("core_a9") == [KV_CPU0[2], KV_CPU0[4]]


@pytest.mark.parametrize("filters, instances", FILTERS, ids=[str(f) for f, _ in FILTERS])
def test_filters(dual_core, filters, instances):
    assert [r.periph for r in dual_core.address_ranges("kv_cpu0", **filters)] == instances


def test_nothing_for_an_unknown_or_empty_instance(dual_core):
    assert dual_core.address_ranges("") == []
    assert dual_core.address_ranges("no_such_module", type=MEM) == []


def test_fields_come_back_as_flags(dual_core):
    flash = dual_core.address_ranges("kv_cpu0", perm=Perm.RONLY)[0]
    assert isinstance(flash.type, RangeType) and flash.type is MEM
    assert flash.access is Access.INSTR_DATA and flash.perm is Perm.RONLY
    assert flash.size == 0x2000000 and flash.addresses.overlaps(hw.AddrPair(0x61000000, 0x62000000))


def test_filters_are_keywords_and_32_bit(dual_core):
    with pytest.raises(TypeError):
        dual_core.address_ranges("kv_cpu0", MEM)
    with pytest.raises(OverflowError):
        dual_core.address_ranges("kv_cpu0", type=-1)


@pytest.mark.parametrize("module_type, memory_class", [
    ("lanex_bram_if_cntlr", "BRAM"), ("wharf2_bram_ctrl", "BRAM"),
    ("docket_dram_ctrl", "EXT_DRAM"), ("my_ddr4_ctrl", "EXT_DRAM"),
    ("lanex_emc", "EXT_SRAM_FLASH"), ("LANEX_EMC", "OTHER"), ("wharf_uartlite", "OTHER"),
    ("", "OTHER")])
def test_classify_memory_on_a_database_and_without_one(dual_core, module_type, memory_class):
    assert dual_core.classify_memory(module_type) == memory_class
    assert hw.classify_memory(module_type) == memory_class


def test_classify_memory_without_a_database_reads_no_file(tmp_path):
    # A fresh interpreter whose temporary folder does not exist: nothing is written or read.
    code = "import tarvo_hwdb as hw; print(hw.classify_memory('lanex_emc'))"
    env = dict(os.environ, TMPDIR=str(tmp_path / "missing"))
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                         check=True)
    assert out.stdout == "EXT_SRAM_FLASH\n"
