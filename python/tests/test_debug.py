"""debug_components and debug_connected_processors."""

import pytest


def test_debug_modules_of_the_example_design(dual_core):
    assert dual_core.debug_components() == ["kv_debug", "jtag_ctrl"]


@pytest.mark.parametrize("instance, processors", [
    ("kv_debug", ["kv_cpu0"]),   # through its KVDEBUG_0 bus interface
    ("jtag_ctrl", ["core_a9"]),  # version 2.00.a: through its JTAGTSR0 bus interface
    ("uart0", []), ("", []), ("no_such_module", [])])
def test_processors_a_debug_module_reaches(dual_core, instance, processors):
    assert dual_core.debug_connected_processors(instance) == processors


def test_no_debug_modules(load):
    db = load('<MODULE INSTANCE="cpu" MODTYPE="kelvane" MODCLASS="PROCESSOR"/>')
    assert db.debug_components() == [] and db.debug_connected_processors("cpu") == []
