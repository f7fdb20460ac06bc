"""examples/memory_map.py on the example design."""

import subprocess
import sys

from conftest import DUAL_CORE, EXAMPLES

SCRIPT = EXAMPLES / "memory_map.py"


def run(*args):
    return subprocess.run([sys.executable, str(SCRIPT), *map(str, args)], capture_output=True,
                          text=True, timeout=60)


def test_prints_each_processor_s_ranges_by_address():
    result = run(DUAL_CORE)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0].endswith("format 1.2 (grouped layout), FPGA kestrel7 kc7x325t ffg900 -2")
    core_a9 = lines[lines.index("core_a9 (corx_a9 5.00.a)") + 2:]
    assert [line.split() for line in core_a9] == [
        ["0x40600000", "0x4060ffff", "64", "KiB", "REGISTER", "DATA", "RW", "uart0.BASEADDR"],
        ["0x80000000", "0xbfffffff", "1", "GiB", "MEMORY", "INSTR_DATA", "RW",
         "ddr3_ctrl.S_AXI_BASEADDR", "[EXT_DRAM]"],
    ]
    assert ("  0x60000000  0x61ffffff     32 MiB  MEMORY    INSTR_DATA  RONLY  "
            "flash_emc.MEM0_BASEADDR  [EXT_SRAM_FLASH]") in lines


def test_a_description_that_does_not_load_is_reported(tmp_path):
    result = run(tmp_path / "missing.xml")
    assert result.returncode == 1 and result.stdout == ""
    assert "cannot load" in result.stderr and "load code 1" in result.stderr
