// AddrPair and AddrRange as immutable, hashable value objects; BusIf as a plain record.
#include <TarvoHwDb/AddrPair.h>
#include <TarvoHwDb/AddrRange.h>
#include <TarvoHwDb/BusIf.h>
#include <pybind11/operators.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <optional>
#include <string>

#include "Bindings.h"
#include "Conversions.h"

namespace py = pybind11;
using TarvoHwDb::AddrPair;
using TarvoHwDb::AddrRange;
using TarvoHwDb::BusIf;
using TarvoHwDb::StringBase;

namespace tarvo_hwdb_python {

namespace {

// The text takes two characters for "0x", eight digits and the final null, 11 in all, so it fits
// the buffer. Leading zeros are kept: 255 gives "0x000000ff".
std::string hex32(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// Together with high, this is the one reading of a pair's bounds that the property, the hash, the
// repr and the pickle state share.
unsigned base(const AddrPair& pair) {
    return pair.GetData(AddrPair::NODE_BASE_ADDR);
}
unsigned high(const AddrPair& pair) {
    return pair.GetData(AddrPair::NODE_HIGH_ADDR);
}

// The field order is a contract: the pickle state is this tuple, and unpickling reads it back by
// index into rangeFromFields. The three kinds go in as plain numbers, so neither hashing nor
// pickling needs the enum classes. Changing the order or the count makes stored pickles unreadable
// or wrong.
py::tuple rangeFields(const AddrRange& r) {
    return py::make_tuple(r.GetPeriph(), r.GetRangeId(), r.GetBaseAddr(), r.GetHighAddr(),
                          r.GetRangeType(), r.GetAccessType(), r.GetAccessPerm());
}

// Serves both as the Python constructor and as the last step of unpickling, so both accept the
// same values. Each number arrives in a U32 wrapper and is unwrapped here.
AddrRange rangeFromFields(const StringBase& periph, const StringBase& rangeId, U32 baseAddr,
                          U32 highAddr, U32 type, U32 access, U32 perm) {
    return AddrRange(periph, rangeId, baseAddr.value, highAddr.value, type.value, access.value,
                     perm.value);
}

// Compares the same seven fields that rangeFields hashes. The two must stay in step, because equal
// records have to give equal hashes to work as dict keys or set members.
bool sameRecord(const AddrRange& a, const AddrRange& b) {
    return a.GetPeriph() == b.GetPeriph() && a.GetRangeId() == b.GetRangeId() &&
           a.GetBaseAddr() == b.GetBaseAddr() && a.GetHighAddr() == b.GetHighAddr() &&
           a.GetRangeType() == b.GetRangeType() && a.GetAccessType() == b.GetAccessType() &&
           a.GetAccessPerm() == b.GetAccessPerm();
}

// Attributes count as well: two interfaces with the same name, standard and rank but different
// attributes are unequal.
bool sameBusIf(const BusIf& a, const BusIf& b) {
    return a.GetName() == b.GetName() && a.GetBusStd() == b.GetBusStd() &&
           a.GetBusRank() == b.GetBusRank() && a.GetAttribs() == b.GetAttribs();
}

// Registers the pair with read-only properties only, which is what allows it a hash. Python code
// gets a changed pair as a new object, from from_size, union or intersection.
void bindAddrPair(py::module_& m) {
    py::class_<AddrPair> pairClass(
        m, "AddrPair",
        "A span of 32-bit addresses from base to high, both included.\n\n"
        "A pair holds addresses only when base < high; a pair whose base equals "
        "its high address has size 0 and overlaps nothing. Arithmetic wraps "
        "modulo 2**32. Pairs are immutable; <= and >= test containment, like "
        "sets.");
    inPackage(pairClass);
    pairClass.def(py::init<>(), "The empty pair: base 0xFFFFFFFF, high 0.")
        .def(py::init([](U32 b, U32 h) { return AddrPair(b.value, h.value); }), py::arg("base"),
             py::arg("high"), "The pair with exactly these bounds; nothing is swapped or checked.")
        .def_static(
            "from_size",
            [](U32 b, U32 size) {
                // Both bounds start at base, then writing NODE_SIZE moves the high address to base
                // + size - 1. With base 0x1000 and size 0x100 the pair ends at 0x10FF. Size 1
                // leaves high equal to base, so the size property then reads 0; size 0 puts high
                // one below base, which for base 0 wraps to 0xFFFFFFFF.
                AddrPair pair(b.value, b.value);
                pair.SetData(AddrPair::NODE_SIZE, size.value);
                return pair;
            },
            py::arg("base"), py::arg("size"),
            "The pair that starts at base and ends at base + size - 1 (wrapping).")
        .def_property_readonly("base", &base, "The first address.")
        .def_property_readonly("high", &high, "The last address, included.")
        .def_property_readonly(
            "size", [](const AddrPair& p) { return p.GetData(AddrPair::NODE_SIZE); },
            "high - base + 1 when base < high, else 0 (also for the whole 32-bit space, which "
            "does not fit).")
        .def_property_readonly(
            "valid", [](const AddrPair& p) { return p.GetData(AddrPair::NODE_VALID) != 0; },
            "Whether the pair holds addresses: base < high.")
        .def(
            "overlaps",
            [](const AddrPair& a, const AddrPair& b) { return AddrPair::DoAddrPairsOverlap(a, b); },
            py::arg("other"),
            "Whether the two pairs share more than one address (their intersection is valid).")
        .def(
            "contiguous",
            [](const AddrPair& a, const AddrPair& b) { return AddrPair::AreContiguous(a, b); },
            py::arg("other"),
            "Whether one pair follows the other directly (without wrapping past 0xFFFFFFFF) "
            "or they overlap.")
        .def(
            "union",
            [](const AddrPair& a, const AddrPair& b) -> std::optional<AddrPair> {
                // The library reports success by its return value and writes the union to out. A
                // false result becomes None here, so the unused default pair never reaches Python.
                // Pairs 10..20 and 21..30 give 10..30, while 10..20 and 22..30 give None.
                AddrPair out;
                if (!AddrPair::MakeUnionIfContiguous(a, b, out)) return std::nullopt;
                return out;
            },
            py::arg("other"), "The span of both pairs when they are contiguous, else None.")
        .def(
            "intersection",
            [](const AddrPair& a, const AddrPair& b) { return AddrPair::Intersection(a, b); },
            py::arg("other"),
            "The pair from the greater base to the smaller high address; for disjoint pairs "
            "its base lies above its high address.")
        .def(
            "contains", [](const AddrPair& a, const AddrPair& b) { return a >= b; },
            py::arg("other"), "Whether other lies within this pair (bounds compared only).")
        .def(py::self == py::self, "Whether both bounds are equal.")
        .def(py::self != py::self, "Whether a bound differs.")
        .def(py::self >= py::self, "Whether this pair contains other (bounds compared only).")
        .def(py::self <= py::self, "Whether this pair lies within other (bounds compared only).")
        .def(
            "__hash__",
            [](const AddrPair& p) { return py::hash(py::make_tuple(base(p), high(p))); },
            "Hash of (base, high).")
        .def(
            "__repr__",
            [](const AddrPair& p) {
                // The text is a valid Python call with keyword arguments, so evaluating it gives
                // an equal pair.
                return "AddrPair(base=" + hex32(base(p)) + ", high=" + hex32(high(p)) + ")";
            },
            "AddrPair(base=0x..., high=0x...).")
        .def(py::pickle([](const AddrPair& p) { return py::make_tuple(base(p), high(p)); },
                        [](const py::tuple& t) {
                            // The indices follow the tuple made just above, base first. The cast
                            // to U32 raises when an element cannot be converted.
                            return AddrPair(t[0].cast<U32>().value, t[1].cast<U32>().value);
                        }),
             "Pickle support: (base, high).");
}

// Registers the record with no setters, so its hash cannot change while it is a dict key. The
// kinds are stored as plain numbers and become enum values only when a property or the repr reads
// them; bindFlags must have run by then.
void bindAddrRange(py::module_& m) {
    py::class_<AddrRange> range(
        m, "AddrRange",
        "One address range of a module's memory map, as address_ranges gives "
        "it. Immutable; equal when all seven fields are equal.");
    inPackage(range);
    range
        .def(py::init(&rangeFromFields), py::arg("periph"), py::arg("range_id"), py::arg("base"),
             py::arg("high"), py::arg("type"), py::arg("access"), py::arg("perm"),
             "A record of exactly these values; nothing is checked.")
        .def_property_readonly("periph", &AddrRange::GetPeriph,
                               "Instance name of the module that owns the range.")
        .def_property_readonly("range_id", &AddrRange::GetRangeId,
                               "The range's name, without its \"C_\" prefixes.")
        .def_property_readonly("base", &AddrRange::GetBaseAddr, "The first address.")
        .def_property_readonly("high", &AddrRange::GetHighAddr, "The last address, included.")
        .def_property_readonly("size", &AddrRange::GetSize,
                               "high - base + 1 when base < high, else 0.")
        .def_property_readonly(
            "type", [](const AddrRange& r) { return rangeType(r.GetRangeType()); },
            "The range's kind, a RangeType.")
        .def_property_readonly(
            "access", [](const AddrRange& r) { return accessType(r.GetAccessType()); },
            "The access the range serves, an Access.")
        .def_property_readonly(
            "perm", [](const AddrRange& r) { return accessPerm(r.GetAccessPerm()); },
            "The range's permission, a Perm.")
        .def_property_readonly(
            "addresses",
            [](const AddrRange& r) { return AddrPair(r.GetBaseAddr(), r.GetHighAddr()); },
            "The range's addresses as an AddrPair.")
        .def(
            "__eq__", [](const AddrRange& a, const AddrRange& b) { return sameRecord(a, b); },
            py::is_operator(), "Whether all seven fields are equal.")
        .def(
            "__ne__", [](const AddrRange& a, const AddrRange& b) { return !sameRecord(a, b); },
            py::is_operator(), "Whether any field differs.")
        .def(
            "__hash__", [](const AddrRange& r) { return py::hash(rangeFields(r)); },
            "Hash of the seven fields.")
        .def(
            "__repr__",
            [](const AddrRange& r) {
                // The addresses are already formatted as hexadecimal text, so they use {} and
                // appear without quotes. The texts and the kinds use {!r}: strings are quoted, and
                // a kind shows as an enum value such as <RangeType.MEMORY: 1>, so this text cannot
                // be evaluated back into a record.
                return py::str(
                           "AddrRange(periph={!r}, range_id={!r}, base={}, high={}, "
                           "type={!r}, access={!r}, perm={!r})")
                    .format(r.GetPeriph(), r.GetRangeId(), hex32(r.GetBaseAddr()),
                            hex32(r.GetHighAddr()), rangeType(r.GetRangeType()),
                            accessType(r.GetAccessType()), accessPerm(r.GetAccessPerm()));
            },
            "AddrRange(periph=..., range_id=..., base=..., ...).")
        .def(py::pickle(&rangeFields,
                        [](const py::tuple& t) {
                            // Index by index this reverses rangeFields: two texts, two addresses,
                            // then type, access and permission. A field added to the record has to
                            // be added in both places, and in sameRecord.
                            return rangeFromFields(t[0].cast<StringBase>(), t[1].cast<StringBase>(),
                                                   t[2].cast<U32>(), t[3].cast<U32>(),
                                                   t[4].cast<U32>(), t[5].cast<U32>(),
                                                   t[6].cast<U32>());
                        }),
             "Pickle support: the seven fields.");
}

// Unlike the two address types, this record has setters for its three texts, which decides how it
// is compared and hashed below. The attributes have a getter only, and since that getter gives a
// new dict, editing the dict does not change the record.
void bindBusIf(py::module_& m) {
    py::class_<BusIf> busIf(m, "BusIf",
                            "A bus interface of a module: name, bus standard, rank and further "
                            "attributes. The texts may be changed; the attributes are fixed when "
                            "the record is made.");
    inPackage(busIf);
    // The default for attribs is one dict made at registration and shared by all calls that omit
    // it. Each call converts it to an AttribMap, so no record holds on to the shared dict.
    busIf
        .def(py::init<const StringBase&, const StringBase&, const StringBase&,
                      const BusIf::AttribMap&>(),
             py::arg("name"), py::arg("bus_std"), py::arg("bus_rank"),
             py::arg("attribs") = py::dict(),
             "A record of these texts (any text is accepted) and a copy of attribs.")
        .def_property(
            "name", &BusIf::GetName, [](BusIf& b, StringBase text) { b.SetName(text); },
            "The interface's name.")
        .def_property(
            "bus_std", &BusIf::GetBusStd, [](BusIf& b, StringBase text) { b.SetBusStd(text); },
            "Its bus standard, as a rule one of the STD_ texts.")
        .def_property(
            "bus_rank", &BusIf::GetBusRank, [](BusIf& b, StringBase text) { b.SetBusRank(text); },
            "Its rank, as a rule one of the RANK_ texts.")
        .def_property_readonly("attribs", &BusIf::GetAttribs,
                               "A new dict of the attributes, name to value.")
        .def_static("rank_pair", &BusIf::GetBusRankPair, py::arg("rank"),
                    "The rank at the other end of a connection: MASTER <-> SLAVE, TARGET <-> "
                    "INITIATOR, exact words only; \"UNKNOWN\" for anything else.")
        .def(
            "__eq__", [](const BusIf& a, const BusIf& b) { return sameBusIf(a, b); },
            py::is_operator(), "Whether all four fields are equal.")
        .def(
            "__ne__", [](const BusIf& a, const BusIf& b) { return !sameBusIf(a, b); },
            py::is_operator(), "Whether any field differs.")
        .def(
            "__repr__",
            [](const BusIf& b) {
                return py::str("BusIf(name={!r}, bus_std={!r}, bus_rank={!r}, attribs={!r})")
                    .format(b.GetName(), b.GetBusStd(), b.GetBusRank(), b.GetAttribs());
            },
            "BusIf(name=..., bus_std=..., bus_rank=..., attribs=...).")
        .def(py::pickle(
                 [](const BusIf& b) {
                     // Name, standard, rank, attributes: the order of the constructor's
                     // parameters, and the order in which the loader below reads them.
                     return py::make_tuple(b.GetName(), b.GetBusStd(), b.GetBusRank(),
                                           b.GetAttribs());
                 },
                 [](const py::tuple& t) {
                     // The state goes through the ordinary constructor, so texts that were changed
                     // by a setter come back as they stood when the record was pickled.
                     return BusIf(t[0].cast<StringBase>(), t[1].cast<StringBase>(),
                                  t[2].cast<StringBase>(), t[3].cast<BusIf::AttribMap>());
                 }),
             "Pickle support: the four fields.");
    // With None here, hash() raises TypeError and the record is refused as a dict key or set
    // member. A hash made from the fields would change with a new name, and a dict could then no
    // longer find the entry.
    busIf.attr("__hash__") = py::none();  // a record that changes

    // Each row takes its text from the library's constant, so a changed text needs no edit here,
    // while a new constant needs a new row.
    const std::pair<const char*, const char*> constants[] = {
        {"STD_UNKNOWN", BusIf::STD_UNKNOWN},
        {"STD_TRUNKA", BusIf::STD_TRUNKA},
        {"STD_LANEX", BusIf::STD_LANEX},
        {"STD_TRUNKB", BusIf::STD_TRUNKB},
        {"STD_QUAY", BusIf::STD_QUAY},
        {"STD_TESK", BusIf::STD_TESK},
        {"STD_VORN", BusIf::STD_VORN},
        {"STD_STRAND", BusIf::STD_STRAND},
        {"STD_KILN", BusIf::STD_KILN},
        {"STD_KILN2", BusIf::STD_KILN2},
        {"STD_WHARF", BusIf::STD_WHARF},
        {"STD_WHARF2", BusIf::STD_WHARF2},
        {"STD_DOCKET", BusIf::STD_DOCKET},
        {"STD_SPOOL", BusIf::STD_SPOOL},
        {"RANK_UNKNOWN", BusIf::RANK_UNKNOWN},
        {"RANK_MASTER", BusIf::RANK_MASTER},
        {"RANK_SLAVE", BusIf::RANK_SLAVE},
        {"RANK_MASTERSLAVE", BusIf::RANK_MASTERSLAVE},
        {"RANK_INITIATOR", BusIf::RANK_INITIATOR},
        {"RANK_TARGET", BusIf::RANK_TARGET},
        {"RANK_PAIR_MASTER", BusIf::RANK_PAIR_MASTER},
        {"RANK_PAIR_SLAVE", BusIf::RANK_PAIR_SLAVE},
        {"RANK_PAIR_INITIATOR", BusIf::RANK_PAIR_INITIATOR},
        {"RANK_PAIR_TARGET", BusIf::RANK_PAIR_TARGET},
        {"RANK_PAIR_UNKNOWN", BusIf::RANK_PAIR_UNKNOWN},
    };
    // The texts become Python strings set on the class itself, so they are read as
    // BusIf.STD_UNKNOWN, without an instance.
    for (const auto& constant : constants) busIf.attr(constant.first) = constant.second;
}

}  // namespace

// pybind11 writes a function's signature when it is registered, using the Python names of the
// types known by then. AddrPair therefore comes before AddrRange, whose addresses property returns
// one.
void bindValueTypes(py::module_& m) {
    bindAddrPair(m);
    bindAddrRange(m);
    bindBusIf(m);
}

}  // namespace tarvo_hwdb_python
