"""The module queries of Database, and how texts cross between Python and the library."""

import pytest

import tarvo_hwdb as hw

QUERIES = [
    # (query, arguments, answer on the example design)
    ("processors", (), ["kv_cpu0", "core_a9"]),
    ("processors", ("kelvane",), ["kv_cpu0"]),
    ("processors", ("wharf_emc",), []),
    ("components", ("lanex_bram_if_cntlr",), ["dlmb_cntlr", "ilmb_cntlr"]),
    ("components", ("no_such_type",), []),
    ("peripherals", ("core_a9",), ["ddr3_ctrl", "uart0"]),
    ("coprocessors", ("core_a9",), ["ddr3_ctrl", "uart0"]),
    ("peripherals", ("uart0",), []),
    ("has_component", ("flash_emc",), True),
    ("has_component", ("flash",), False),
    ("component_type", ("uart0",), "wharf_uartlite"),
    ("component_version", ("uart0",), "2.00.a"),
    ("component_class", ("ddr3_ctrl",), "MEMORY_CNTLR"),
    ("processor_type", ("core_a9",), "corx_a9"),
    ("processor_version", ("kv_cpu0",), "8.40.b"),
    ("parameter", ("uart0", "C_BAUDRATE"), "115200"),
    ("parameter", ("uart0", "C_NO_SUCH"), ""),
    ("parameter", ("nobody", "C_BAUDRATE"), ""),
    ("component_type", ("",), ""),
]


@pytest.mark.parametrize("query, args, answer", QUERIES,
                         ids=[f"{q}{a}" for q, a, _ in QUERIES])
def test_query_answers(dual_core, query, args, answer):
    result = getattr(dual_core, query)(*args)
    assert result == answer and type(result) is type(answer)


def test_components_without_a_type_lists_every_module_in_document_order(dual_core):
    every = dual_core.components()
    assert every[:3] == ["kv_cpu0", "kv_debug", "core_a9"] and len(every) == 13
    assert dual_core.components(type=None) == every == dual_core.components("*")


def test_type_filters_take_keywords(dual_core):
    assert dual_core.processors(type="corx_a9") == ["core_a9"]
    assert dual_core.components(type="kvdm") == ["kv_debug"]


def test_flat_layout_descriptions_answer_the_same_queries(load):
    db = load('<MODULE INSTANCE="u" MODTYPE="t"><PARAMETER NAME="C_X" VALUE="7"/></MODULE>',
              version="1.1")
    assert db.layout == "flat" and db.parameter("u", "C_X") == "7"


def test_texts_are_utf8_both_ways_whatever_the_file_encoding(write):
    latin1 = ('<?xml version="1.0" encoding="ISO-8859-1"?><SYSTEM QLNVERSION="1.2">'
              '<SYSTEMINFO DEVICE="k\xe4fer"/><MODULES><MODULE INSTANCE="uart_\xfc" '
              'MODTYPE="t\xe9"/></MODULES></SYSTEM>').encode("latin-1")
    db = hw.open(write(latin1))
    assert db.fpga.device == "käfer"
    assert db.components() == ["uart_ü"]
    assert db.component_type("uart_ü") == "té"
    assert db.has_component("uart_\u4e16") is False


@pytest.mark.parametrize("name", ["\udcff", "\udc80abc", "\ud800", "a\udfff\U0001f600"],
                         ids=["escaped byte", "escaped byte first", "high surrogate",
                              "low surrogate and emoji"])
def test_lone_surrogates_never_raise_and_find_nothing(dual_core, name):
    assert dual_core.component_type(name) == ""
    assert dual_core.parameter("uart0", name) == ""
    assert dual_core.processors(name) == []


def test_bytes_that_are_not_utf8_come_back_surrogate_escaped():
    # Only texts a host makes can hold such bytes: expat hands out UTF-8 only.
    bus = hw.BusIf("\udcff\udc80x", "LANEX", "MASTER")
    assert bus.name == "\udcff\udc80x"
    assert hw.AddrRange("p\udce9", "r", 0, 1, 0, 0, 0).periph == "p\udce9"


def test_a_text_with_a_nul_character_is_refused(dual_core):
    # The library would read only up to the NUL and answer for "uart0".
    with pytest.raises(ValueError, match="null"):
        dual_core.component_type("uart0\0junk")
    with pytest.raises(ValueError):
        dual_core.parameter("uart0", "C_BAUDRATE\0")


@pytest.mark.parametrize("argument", [b"uart0", 5, None])
def test_texts_must_be_str(dual_core, argument):
    with pytest.raises(TypeError):
        dual_core.component_type(argument)


PARAMETER_MODULES = (
    '<MODULE INSTANCE="u" MODTYPE="t"><PARAMETERS><PARAMETER NAME="B" VALUE="2"/>'
    '<PARAMETER NAME="A" VALUE=""/></PARAMETERS><PARAMETERS><PARAMETER NAME="B" VALUE="late"/>'
    '<PARAMETER NAME="C" VALUE="3"/></PARAMETERS></MODULE><MODULE INSTANCE="bare" MODTYPE="t"/>'
)


def test_parameters_gives_every_parameter_of_a_module_in_document_order(dual_core, load):
    uart = dual_core.parameters("uart0")
    assert uart == {"C_BASEADDR": "0x40600000", "C_HIGHADDR": "0x4060FFFF",
                    "C_BAUDRATE": "115200", "C_DATA_BITS": "8"}
    assert list(uart) == ["C_BASEADDR", "C_HIGHADDR", "C_BAUDRATE", "C_DATA_BITS"]
    assert all(dual_core.parameter("uart0", k) == v for k, v in uart.items())
    db = load(PARAMETER_MODULES)
    assert list(db.parameters("u").items()) == [("B", "2"), ("A", ""), ("C", "3")]
    assert db.parameters("bare") == {} and db.parameters("nobody") == {}
    assert db.parameters("*") == {} and db.parameters("u]") == {}


def test_parameters_reads_the_flat_layout(load):
    flat = ('<MODULE INSTANCE="u" MODTYPE="t"><PARAMETER NAME="X" VALUE="1"/>'
            '<PARAMETERS><PARAMETER NAME="IGNORED" VALUE="0"/></PARAMETERS></MODULE>')
    assert load(flat, version="1.1").parameters("u") == {"X": "1"}


SYNTAX_NAMES = ["a)b", "a]b", "x[1]", "(p)", "a/b", "it's", 'say "hi"', "a) and (@MODTYPE = t"]


def test_names_holding_path_syntax_or_quotes_are_values(load):
    from xml.sax.saxutils import quoteattr
    modules = '<MODULE INSTANCE="a" MODTYPE="t" HWVERSION="decoy" IPTYPE="PROCESSOR"/>'
    for i, name in enumerate(SYNTAX_NAMES):
        n = quoteattr(name)
        modules += (
            f'<MODULE INSTANCE={n} MODTYPE={n} HWVERSION="v{i}" MODCLASS="c{i}" '
            f'IPTYPE="PROCESSOR"><PARAMETERS><PARAMETER NAME={n} VALUE="p{i}"/></PARAMETERS>'
            f"<PERIPHERALS><PERIPHERAL INSTANCE={n}/></PERIPHERALS>"
            f'<MEMORYMAP><MEMRANGE INSTANCE={n} BASEVALUE="0x{i}000" HIGHVALUE="0x{i}FFF" '
            f'MEMTYPE="MEMORY" IS_DATA="TRUE"/></MEMORYMAP></MODULE>')
    db = load(modules)
    for i, name in enumerate(SYNTAX_NAMES):
        assert db.has_component(name), name
        assert db.component_type(name) == db.processor_type(name) == name
        assert db.component_version(name) == db.processor_version(name) == f"v{i}"
        assert db.component_class(name) == f"c{i}"
        assert db.components(name) == db.processors(name) == [name]
        assert db.parameter(name, name) == f"p{i}"
        assert db.parameters(name) == {name: f"p{i}"}
        assert db.peripherals(name) == [name]
        assert [r.periph for r in db.address_ranges(name)] == [name]
    assert db.component_version("a") == "decoy"
    assert len(db.components("*")) == len(SYNTAX_NAMES) + 1


def test_debug_modules_and_processors_named_with_path_syntax_connect(load):
    db = load('<MODULE INSTANCE="c]p&quot;u" MODTYPE="kelvane" IPTYPE="PROCESSOR"><BUSINTERFACES>'
              '<BUSINTERFACE NAME="DEBUG" TYPE="TARGET" BUSNAME="b)0"/></BUSINTERFACES></MODULE>'
              '<MODULE INSTANCE="d)b\'g" MODTYPE="kvdm"><PARAMETERS>'
              '<PARAMETER NAME="C_KV_DBG_PORTS" VALUE="1"/></PARAMETERS><BUSINTERFACES>'
              '<BUSINTERFACE NAME="KVDEBUG_0" TYPE="INITIATOR" BUSNAME="b)0"/></BUSINTERFACES>'
              "</MODULE>")
    assert db.debug_components() == ["d)b'g"]
    assert db.debug_connected_processors("d)b'g") == ['c]p"u']
