"""memory_map: a processor's map as the command-line tool shows it, beside the library's own
address_ranges, which it leaves as it is."""

import json
import os
import pathlib
import subprocess

import pytest

import tarvo_hwdb as hw

FIXTURES = pathlib.Path(__file__).resolve().parents[2] / "tools" / "tests" / "fixtures" / "memmap"


def test_the_bram_pair_is_one_memory_and_the_library_answer_stays(dual_core):
    m = dual_core.memory_map("kv_cpu0")
    first, second = m["ranges"][:2]
    assert (first["module"], second["module"]) == ("dlmb_cntlr", "ilmb_cntlr")
    assert first["overlaps"] == [] and first["paired_with"]["module"] == "ilmb_cntlr"
    assert [p["module"] for p in m["passed_over"]] == ["spi_flash"]
    assert "spi_flash" not in [r.periph for r in dual_core.address_ranges("kv_cpu0")]


def test_invalid_values_keep_their_texts():
    ranges = hw.open(FIXTURES / "invalid.xml").memory_map("cpu")["ranges"]
    uart = next(r for r in ranges if r["module"] == "uart0")
    assert (uart["valid"], uart["base"], uart["size"]) == (False, None, None)
    assert uart["base_text"] == "0x4O600000"
    assert uart["problem"] == 'BASEVALUE "0x4O600000" is not a number'
    flag = hw.open(FIXTURES / "ports.xml").memory_map("cpu")["ranges"][-1]
    assert (flag["module"], flag["size"]) == ("flag", 1)


def test_nothing_for_an_unknown_name(dual_core):
    assert dual_core.memory_map("no_such_cpu") == {"processor": "no_such_cpu", "ranges": [],
                                                   "passed_over": []}
    assert dual_core.memory_map("")["ranges"] == []


TOOL = os.environ.get("TARVOHWDB_TOOL")


@pytest.mark.skipif(not TOOL, reason="TARVOHWDB_TOOL names no tarvo-hwdb to compare with")
@pytest.mark.parametrize("fixture", sorted(p.name for p in FIXTURES.glob("*.xml")))
def test_the_same_as_memmap_json(fixture):
    path = FIXTURES / fixture
    shown = json.loads(subprocess.run([TOOL, "memmap", str(path), "cpu", "--json"],
                                      capture_output=True, text=True, check=True).stdout)
    assert hw.open(path).memory_map("cpu") == shown
