"""AddrPair and AddrRange as value objects, BusIf as a record."""

import copy
import pickle

import pytest

import tarvo_hwdb as hw
from tarvo_hwdb import AddrPair

P = AddrPair

PAIR_RELATIONS = [
    # (a, b, overlaps, contiguous, union, intersection)
    (P(10, 20), P(21, 30), False, True, P(10, 30), P(21, 20)),
    (P(10, 20), P(20, 30), False, False, None, P(20, 20)),
    (P(10, 20), P(15, 30), True, True, P(10, 30), P(15, 20)),
    (P(10, 20), P(22, 30), False, False, None, P(22, 20)),
    (P(0xFFFFFF00, 0xFFFFFFFF), P(0, 5), False, False, None, P(0xFFFFFF00, 5)),
    (P(5, 5), P(5, 5), False, False, None, P(5, 5)),
    (P(5, 5), P(6, 9), False, True, P(5, 9), P(6, 5)),
]


@pytest.mark.parametrize("a, b, overlaps, contiguous, union, intersection", PAIR_RELATIONS)
def test_pair_relations_in_either_order(a, b, overlaps, contiguous, union, intersection):
    for x, y in ((a, b), (b, a)):
        assert x.overlaps(y) is overlaps
        assert x.contiguous(y) is contiguous
        assert x.union(y) == union
    assert a.intersection(b) == intersection


@pytest.mark.parametrize("pair, size, valid", [
    (P(), 0, False), (P(10, 20), 11, True), (P(20, 20), 0, False), (P(20, 10), 0, False),
    (P(0, 0xFFFFFFFF), 0, True), (P(1, 0xFFFFFFFF), 0xFFFFFFFF, True)])
def test_pair_size_and_validity(pair, size, valid):
    assert (pair.size, pair.valid) == (size, valid)


def test_the_empty_pair_and_from_size():
    assert (P().base, P().high) == (0xFFFFFFFF, 0)
    assert P.from_size(100, 50) == P(100, 149)
    assert P.from_size(0, 0) == P(0, 0xFFFFFFFF)


def test_containment_works_like_sets():
    outer, inner, other = P(0, 100), P(10, 20), P(5, 200)
    assert outer.contains(inner) and outer >= inner and inner <= outer
    assert not inner.contains(outer) and not (outer >= other) and not (other <= outer)
    assert outer.contains(outer)


def test_pairs_are_hashable_values():
    assert P(1, 2) == P(1, 2) and P(1, 2) != P(1, 3)
    assert len({P(1, 2), P(1, 2), P(1, 3)}) == 2
    assert P(1, 2) != (1, 2)
    assert repr(P(0x10, 0xABCDEF)) == "AddrPair(base=0x00000010, high=0x00abcdef)"
    assert eval(repr(P(0x10, 0x20)), {"AddrPair": P}) == P(0x10, 0x20)
    assert pickle.loads(pickle.dumps(P(7, 9))) == P(7, 9)


def test_pairs_are_immutable():
    with pytest.raises(AttributeError):
        P(1, 2).base = 5


@pytest.mark.parametrize("bad, error", [(-1, OverflowError), (1 << 32, OverflowError),
                                        (1.5, TypeError), ("1", TypeError)])
def test_addresses_are_32_bit_integers(bad, error):
    with pytest.raises(error):
        P(bad, 0)
    with pytest.raises(error):
        P(0, bad)


def test_addresses_take_any_int_like_value():
    assert P(True, hw.RangeType.BRIDGE) == P(1, 4)


def make_range(**changes):
    fields = dict(periph="uart0", range_id="BASEADDR", base=0x40600000, high=0x4060FFFF,
                  type=hw.RangeType.REGISTER, access=hw.Access.DATA, perm=hw.Perm.RW)
    fields.update(changes)
    return hw.AddrRange(**fields)


def test_range_fields_and_flags():
    r = make_range()
    assert (r.periph, r.range_id, r.base, r.high, r.size) == (
        "uart0", "BASEADDR", 0x40600000, 0x4060FFFF, 0x10000)
    assert r.type is hw.RangeType.REGISTER and r.access is hw.Access.DATA
    assert r.perm is hw.Perm.RW
    assert r.addresses == P(0x40600000, 0x4060FFFF)


def test_range_keeps_codes_that_are_none_of_the_constants():
    r = make_range(type=0x30, access=hw.Access.UNKNOWN, perm=7)
    assert (int(r.type), int(r.access), int(r.perm)) == (0x30, 0x80000000, 7)
    assert isinstance(r.type, hw.RangeType)


@pytest.mark.parametrize("field, value", [
    ("periph", "uart1"), ("range_id", "HIGHADDR"), ("base", 0), ("high", 0),
    ("type", hw.RangeType.MEMORY), ("access", hw.Access.INSTR), ("perm", hw.Perm.RONLY)])
def test_ranges_differ_when_any_field_differs(field, value):
    assert make_range() != make_range(**{field: value})


def test_ranges_are_hashable_values():
    assert make_range() == make_range() and hash(make_range()) == hash(make_range())
    assert len({make_range(), make_range(), make_range(base=0)}) == 2
    assert make_range() != "uart0"
    assert pickle.loads(pickle.dumps(make_range())) == make_range()
    assert repr(make_range()) == (
        "AddrRange(periph='uart0', range_id='BASEADDR', base=0x40600000, high=0x4060ffff, "
        "type=<RangeType.REGISTER: 2>, access=<Access.DATA: 2>, perm=<Perm.RW: 0>)")
    with pytest.raises(AttributeError):
        make_range().base = 1


def test_bus_interface_is_a_record():
    attribs = {"BUSSTD": "LANEX"}
    bus = hw.BusIf("DLMB", hw.BusIf.STD_LANEX, hw.BusIf.RANK_MASTER, attribs)
    attribs["X"] = "changed after"
    assert (bus.name, bus.bus_std, bus.bus_rank, bus.attribs) == (
        "DLMB", "LANEX", "MASTER", {"BUSSTD": "LANEX"})
    bus.attribs["Y"] = "a copy"
    assert bus.attribs == {"BUSSTD": "LANEX"}

    other = copy.copy(bus)
    other.bus_std = "ANY TEXT"
    assert other.bus_std == "ANY TEXT" and bus.bus_std == "LANEX" and other != bus
    assert pickle.loads(pickle.dumps(bus)) == bus
    assert hw.BusIf("a", "b", "c") == hw.BusIf("a", "b", "c", {})
    assert repr(hw.BusIf("a", "b", "c")) == "BusIf(name='a', bus_std='b', bus_rank='c', attribs={})"
    with pytest.raises(TypeError):
        hash(bus)


@pytest.mark.parametrize("rank, pair", [("MASTER", "SLAVE"), ("SLAVE", "MASTER"),
                                        ("TARGET", "INITIATOR"), ("INITIATOR", "TARGET"),
                                        ("MASTER_SLAVE", "UNKNOWN"), ("master", "UNKNOWN"),
                                        ("", "UNKNOWN")])
def test_rank_pair(rank, pair):
    assert hw.BusIf.rank_pair(rank) == pair


def test_bus_constants_are_the_library_texts():
    assert hw.BusIf.RANK_MASTERSLAVE == "MASTER_SLAVE" and hw.BusIf.STD_KILN2 == "KILN2"
