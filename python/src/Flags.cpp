// The library's code constants as Python enum classes: filters and record fields are IntFlag
// values, so they print by name and still combine and compare as the plain numbers.
#include <TarvoHwDb/AddrRange.h>
#include <TarvoHwDb/HwDb.h>
#include <TarvoHwDb/LoadCodes.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Bindings.h"

namespace py = pybind11;
using TarvoHwDb::AddrRange;
using TarvoHwDb::HwDb;

namespace tarvo_hwdb_python {

namespace {

// Each entry pairs a member's name with its number, in the order Python will define them. The
// names are borrowed pointers, so their text must last until makeEnum has copied it into Python
// strings. When two entries share a number, Python's enum keeps the first as the member and makes
// the later one an alias of it.
typedef std::vector<std::pair<const char*, unsigned> > Members;

// The classes live as long as the interpreter: their references are never given back.
py::handle rangeTypeClass, accessTypeClass, accessPermClass, loadCodeClass;

// LoadCode's members by the library's own names of the codes, without their "ERROR_".
Members loadCodeMembers() {
    // The length is 6, and adding it to a name's pointer skips that many characters: "ERROR_NONE"
    // becomes "NONE" without a copy. This holds only while each name the library returns begins
    // with the prefix.
    const std::size_t prefix = std::strlen("ERROR_");
    Members members;
    // The codes are walked as consecutive numbers, so a code added after ERROR_UNSUPPORTED_VERSION
    // needs a new upper bound both here and in loadCode.
    for (unsigned code = HwDb::ERROR_NONE; code <= HwDb::ERROR_UNSUPPORTED_VERSION; ++code)
        members.emplace_back(TarvoHwDb::LoadCodeName(code) + prefix, code);
    return members;
}

// Builds the class by calling Python's enum base with a name and a list of pairs, then publishes
// it on the module. The module attribute holds one reference and the returned handle keeps another
// of its own.
py::handle makeEnum(py::module_& m, const char* base, const char* name, Members members,
                    const char* doc) {
    py::list pairs;
    for (const auto& member : members) pairs.append(py::make_tuple(member.first, member.second));
    // Pickle finds an enum class by its module and qualified name. Both are given here, so members
    // are looked up in tarvo_hwdb, which must therefore export the class under this same name.
    py::object cls = py::module_::import("enum").attr(base)(
        name, pairs, py::arg("module") = "tarvo_hwdb", py::arg("qualname") = name);
    cls.attr("__doc__") = doc;
    m.attr(name) = cls;
    // release() hands the reference over without decreasing its count; a handle to a destroyed
    // temporary would otherwise depend on the module attribute alone.
    return cls.release();
}

}  // namespace

// Fills the four class handles, so it must run before the first call of rangeType, accessType,
// accessPerm or loadCode.
void bindFlags(py::module_& m) {
    rangeTypeClass = makeEnum(m, "IntFlag", "RangeType",
                              {{"ALL", AddrRange::RANGE_TYPE_ALL},
                               {"MEMORY", AddrRange::RANGE_TYPE_MEMORY},
                               {"REGISTER", AddrRange::RANGE_TYPE_REGISTER},
                               {"BRIDGE", AddrRange::RANGE_TYPE_BRIDGE},
                               {"UNKNOWN", AddrRange::RANGE_TYPE_UNKNOWN}},
                              "The kind of an address range: memory, registers or a bridge to "
                              "another bus.\n\nAs a filter, members combine with |, and ALL (0) "
                              "passes every kind.");
    // INSTR_DATA is a bit of its own (4), not INSTR | DATA, which would be 3. The ALL_ members are
    // unions: ALL_INSTR is 1 | 4 = 5 and ALL_DATA is 2 | 4 = 6.
    accessTypeClass = makeEnum(m, "IntFlag", "Access",
                               {{"ALL", AddrRange::ACCESS_TYPE_ALL},
                                {"INSTR", AddrRange::ACCESS_TYPE_INSTR},
                                {"DATA", AddrRange::ACCESS_TYPE_DATA},
                                {"INSTR_DATA", AddrRange::ACCESS_TYPE_INSTR_DATA},
                                {"ALL_INSTR", AddrRange::ACCESS_TYPE_ALL_INSTR},
                                {"ALL_DATA", AddrRange::ACCESS_TYPE_ALL_DATA},
                                {"UNKNOWN", AddrRange::ACCESS_TYPE_UNKNOWN}},
                               "The access an address range serves: instruction, data or both.\n\n"
                               "As a filter, ALL (0) passes every range, ALL_INSTR passes INSTR "
                               "and INSTR_DATA ranges, ALL_DATA passes DATA and INSTR_DATA "
                               "ranges; ranges of UNKNOWN access pass every filter.");
    // As RW is 0, a bitwise test against it gives 0 for every value; a read-write range is
    // recognised by equality.
    accessPermClass = makeEnum(m, "IntFlag", "Perm",
                               {{"RW", AddrRange::ACCESS_PERM_RW},
                                {"RONLY", AddrRange::ACCESS_PERM_RONLY},
                                {"WONLY", AddrRange::ACCESS_PERM_WONLY}},
                               "The permission of an address range: read and write, read only or "
                               "write only.\n\nAs a filter, RW (0) passes every range, RONLY "
                               "read-only ones, WONLY write-only ones, RONLY | WONLY both.");
    // The codes are alternatives and not bits, hence IntEnum, which raises ValueError for a number
    // without a member.
    loadCodeClass = makeEnum(m, "IntEnum", "LoadCode", loadCodeMembers(),
                             "Why a description does or does not load; NONE (0) when it loads.\n\n"
                             "NOT_WELL_FORMED: unreadable, not well-formed XML, or no SYSTEMINFO. "
                             "DESIGN_HAS_ERRORS: SYSTEMINFO's HAS_ERRORS is \"TRUE\". "
                             "UNSUPPORTED_VERSION: QLNVERSION does not begin with \"1.\". "
                             "DTD_CHECK_FAILED is never given.");
    m.def(
        "_load_code_reason", [](unsigned code) { return TarvoHwDb::LoadCodeReason(code); },
        py::arg("code"), "The library's one-line reason for a load code.");
}

// Calling an IntFlag class looks the value up: 1 gives MEMORY, and 3 gives the combination of
// MEMORY and REGISTER.
py::object rangeType(unsigned value) {
    return rangeTypeClass(value);
}
py::object accessType(unsigned value) {
    return accessTypeClass(value);
}
py::object accessPerm(unsigned value) {
    return accessPermClass(value);
}

// The bound is tested first because the IntEnum call would raise for a greater number; the caller
// then gets a plain int, which still compares with the members.
py::object loadCode(unsigned value) {
    if (value > HwDb::ERROR_UNSUPPORTED_VERSION) return py::int_(value);  // not one we know
    return loadCodeClass(value);
}

}  // namespace tarvo_hwdb_python
