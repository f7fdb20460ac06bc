// Database: a loaded description and every query on it. A database never changes after it is
// loaded, so every query runs with the GIL released and any number of threads may ask at once.
#include <TarvoHwDb/HwDb.h>
#include <pybind11/stl.h>

#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "Bindings.h"
#include "Conversions.h"
#include "design/DesignModel.h"
#include "hwdb/DescriptionView.h"

namespace py = pybind11;
using TarvoHwDb::AddrRange;
using TarvoHwDb::HwDb;
using TarvoHwDb::StringBase;
using TarvoHwDb::StringList;

namespace tarvo_hwdb_python {

namespace {

// What a Python Database object holds. Both pointers are shared and lead to const objects, so
// copying a Database shares the loaded description instead of duplicating it, and the description
// lives until the last copy is gone.
struct Database {
    boost::shared_ptr<const TarvoHwDb::DescriptionView> view;  // the elements behind db
    boost::shared_ptr<const HwDb> db;
    FsPath path;
};

py::handle fpgaClass;  // the Fpga named tuple; lives as long as the interpreter

// Covers only the call of the bound function: pybind11 converts the arguments before the GIL is
// released and the result after it is taken back. A function bound with this guard must therefore
// not create, copy or drop Python objects in its body.
typedef py::call_guard<py::gil_scoped_release> WithoutGil;

// A query of the facade that takes one name, as a method of Database.
template <class Result>
auto byName(Result (HwDb::*query)(const StringBase&) const) {
    // The member pointer is captured by value, so the lambda stays usable after byName returns.
    // The parameter type admits const queries only, which keeps bound methods from changing a
    // database that other threads are reading.
    return [query](const Database& d, const StringBase& name) { return ((*d.db).*query)(name); };
}

// Copies the ranges out of the library's list, so the result holds plain values that pybind11 can
// turn into a Python list once the GIL is back. The filters arrive as U32, whose caster has
// already refused numbers outside 32 bits.
std::vector<AddrRange> addressRanges(const Database& d, const StringBase& instance, U32 type,
                                     U32 access, U32 perm) {
    std::vector<AddrRange> ranges;
    for (const auto& range : d.db->GetAddressRanges(instance, type.value, access.value, perm.value))
        ranges.push_back(*range);
    return ranges;
}

// A text of the description as Python's str, by the module's one conversion.
py::object text(const std::string& s) {
    // Going through StringBase selects the caster in Conversions.h, which turns bytes that are not
    // UTF-8 into lone surrogates. Casting the std::string directly would raise UnicodeDecodeError
    // for such a text.
    return py::cast(StringBase(s.c_str()));
}

// Another range of the same map, as memmap's JSON gives it; None for none.
py::object rangeRef(const std::vector<TarvoHwDb::Tool::MapRange>& all, std::size_t i) {
    // NONE marks the absence of a range and is no position in the list, so it has to be caught
    // before all is indexed.
    if (i == TarvoHwDb::Tool::MapRange::NONE) return py::none();
    py::dict ref;
    ref["module"] = text(all[i].module);
    ref["range"] = text(all[i].rangeId);
    ref["base"] = all[i].base;
    ref["high"] = all[i].high;
    return std::move(ref);
}

// Makes one entry of memory_map's "ranges". The list passed as all must be the one that r belongs
// to, in unchanged order, because r names its overlaps, its pair and the range it lies behind by
// their index in it.
py::dict rangeDict(const TarvoHwDb::Tool::MapRange& r,
                   const std::vector<TarvoHwDb::Tool::MapRange>& all) {
    using namespace TarvoHwDb::Tool;
    py::dict out;
    out["module"] = text(r.module);
    out["range"] = text(r.rangeId);
    // The numbers of an invalid range are withheld as None, while its texts are still given below.
    // Both arms are made py::object because a conditional expression needs one common type.
    out["base"] = r.valid ? py::object(py::int_(r.base)) : py::none();
    out["high"] = r.valid ? py::object(py::int_(r.high)) : py::none();
    out["size"] = r.valid ? py::object(py::int_(r.size)) : py::none();
    out["base_text"] = text(r.baseText);
    out["high_text"] = text(r.highText);
    out["valid"] = r.valid;
    out["problem"] = r.valid ? py::none() : text(r.problem);
    out["kind"] = rangeTypeName(r.rangeType);
    out["access"] = accessTypeName(r.accessType);
    out["permission"] = accessPermName(r.accessPerm);
    out["memory_class"] = text(r.memoryClass);
    py::list overlaps;
    // Related ranges are given as short references, not as full entries, so two ranges that name
    // each other cannot lead to endless recursion.
    for (std::size_t i : r.overlaps) overlaps.append(rangeRef(all, i));
    out["overlaps"] = overlaps;
    // This number is the range's own conflictCount, not the length of the list built above.
    out["overlap_count"] = r.conflictCount;
    out["paired_with"] = rangeRef(all, r.pairedWith);
    out["behind"] = rangeRef(all, r.behind);
    return out;
}

// A processor's map as the command-line tool's memmap --json shows it: the same picture, by the
// same rules (conflicts, port pairs, bridge windows, invalid values, passed-over ranges).
py::dict memoryMap(const Database& d, const StringBase& name) {
    const std::string processor(name.c_str(), name.length());
    // Declared outside the block so that the C++ result outlives the stretch without the GIL. The
    // dicts are then built from it with the GIL held.
    TarvoHwDb::Tool::MemoryMap map;
    {
        py::gil_scoped_release withoutGil;
        TarvoHwDb::Tool::LoadResult loaded;
        // The cast only fits the pointer to LoadResult's member type. Nothing may write through
        // it, since other threads can be querying the same database at this moment.
        loaded.db = boost::const_pointer_cast<HwDb>(d.db);  // read only, as every query
        loaded.view = d.view;
        map = TarvoHwDb::Tool::gatherMemoryMap(loaded, processor, TarvoHwDb::Tool::RangeFilter());
    }
    py::list ranges, passedOver;
    for (const TarvoHwDb::Tool::MapRange& r : map.ranges) ranges.append(rangeDict(r, map.ranges));
    // Passed-over ranges have no numeric addresses here, only texts and the reason, and they are
    // never the target of a reference from "ranges".
    for (const TarvoHwDb::Tool::PassedOverRange& p : map.passedOver) {
        py::dict entry;
        entry["module"] = text(p.module);
        entry["base_name"] = text(p.baseName);
        entry["base_text"] = text(p.baseText);
        entry["high_text"] = text(p.highText);
        entry["reason"] = p.reason;
        passedOver.append(entry);
    }
    py::dict out;
    out["processor"] = py::cast(name);
    out["ranges"] = ranges;
    out["passed_over"] = passedOver;
    return out;
}

// Calls a Python class, so it needs the GIL and is bound without the guard. The four values are
// passed by position and must keep the order of the field names given to namedtuple in
// bindDatabase.
py::object fpga(const Database& d) {
    return fpgaClass(d.db->GetFPGAArchitecture(), d.db->GetFPGADevice(), d.db->GetFPGAPackage(),
                     d.db->GetFPGASpeedGrade());
}

// Both results are string literals, so the pointer stays valid while pybind11 makes a str of it.
const char* layout(const Database& d) {
    return d.view->flatLayout() ? "flat" : "grouped";
}

// A large description is read on every processor the interpreter may use (the GIL is released).
TarvoHwDb::DescriptionLoadOptions onEveryProcessor() {
    // Zero asks for one thread per processor, not for no threads.
    TarvoHwDb::DescriptionLoadOptions options;
    options.threads = 0;
    return options;
}

// The module loads with the load report, as the command-line tool does, so that a file that
// does not parse keeps the parser's line, column and message. Memory running out is Python's
// MemoryError.
py::tuple load(const FsPath& path) {
    boost::shared_ptr<const TarvoHwDb::DescriptionView> view;
    {
        // Only the read itself runs without the GIL. The tuples, the load code and the error text
        // below are Python objects and need it.
        py::gil_scoped_release withoutGil;
        view = TarvoHwDb::DescriptionView::load(path.bytes.c_str(), onEveryProcessor());
    }
    const TarvoHwDb::LoadReport& report = view->report();
    // Tested before loaded(), because otherwise running out of memory would come back as an
    // ordinary load code. pybind11 translates std::bad_alloc into MemoryError.
    if (report.parseError.outOfMemory) throw std::bad_alloc();
    if (!view->loaded()) {
        const TarvoHwDb::XmlReadError& e = report.parseError;
        py::object where = py::none();
        // A line of 0 means that the file could not be read at all, so there is no position to
        // report: the third item stays None and the load code alone tells what happened.
        if (e.failed && e.line > 0) where = py::make_tuple(e.line, e.column, py::str(e.message));
        return py::make_tuple(py::none(), loadCode(report.code), where);
    }
    // The Database keeps the view as well as the db taken from it, because parameters(), layout()
    // and memory_map() work on the view.
    return py::make_tuple(Database{view, view->db(), path}, loadCode(report.code), py::none());
}

// Every parameter of the first module named instance exactly, in document order: PARAMETER
// under MODULE in the flat layout, under its PARAMETERS groups in the grouped one. The name is
// compared, never put into a path, so any text is safe.
py::dict parameters(const Database& d, const std::string& instance) {
    // Holds bare pointers to the attribute texts, so no text is copied while the GIL is released.
    // They are still used after the block, which relies on d.view keeping the unchanging elements
    // alive.
    std::vector<std::pair<const char*, const char*> > found;
    {
        py::gil_scoped_release withoutGil;
        const TarvoHwDb::DescriptionModule* module = d.view->findModule(instance);
        // A missing module leaves found empty, and the caller gets {} instead of an error.
        if (module) {
            const auto elements = d.view->parameters(*module);
            // The marks run parallel to elements, so shadowed[i] speaks of elements[i].
            const std::vector<bool> shadowed =
                TarvoHwDb::DescriptionView::shadowedParameters(elements);
            for (std::size_t i = 0; i < elements.size(); ++i)
                if (!shadowed[i])
                    found.emplace_back(TarvoHwDb::attributeOrEmpty(*elements[i], "NAME"),
                                       TarvoHwDb::attributeOrEmpty(*elements[i], "VALUE"));
        }
    }
    // The first value of a name, as parameter() answers it.
    py::dict result;
    // Assigning to a dict keeps the last value given for a key, so the first one wins only because
    // shadowed elements were left out above. Parameters A=1, B=2, A=3 arrive here as A=1, B=2 and
    // give {A: 1, B: 2}.
    for (const auto& p : found)
        result[py::cast(StringBase(p.first))] = py::cast(StringBase(p.second));
    return result;
}

// Does the same full load as load() and then drops the description, so it costs as much as opening
// the file.
py::object isValid(const FsPath& path) {
    TarvoHwDb::LoadReport report;
    {
        py::gil_scoped_release withoutGil;
        // The view is a temporary that ends with this statement, so its report is copied into a
        // variable that outlives it. The description is also freed here, still without the GIL.
        report = TarvoHwDb::DescriptionView::load(path.bytes.c_str(), onEveryProcessor())->report();
    }
    if (report.parseError.outOfMemory) throw std::bad_alloc();
    return loadCode(report.code);
}

// Methods that handle only C++ values carry WithoutGil. The methods parameters and memory_map
// release the GIL themselves, as they build dicts afterwards, while the properties and __repr__
// keep it throughout. A new method has to be placed in one of these groups.
void bindQueries(py::class_<Database>& c) {
    c.def_property_readonly(
         "path", [](const Database& d) { return d.path; },
         "The path the description was loaded from.")
        .def_property_readonly(
            "version", [](const Database& d) { return d.db->GetHwSpecVersion(); },
            "The format version (QLNVERSION), such as \"1.2\".")
        .def_property_readonly("layout", &layout,
                               "\"flat\" for format version 1.1, \"grouped\" for every other.")
        .def_property_readonly("fpga", &fpga,
                               "The FPGA: an Fpga(architecture, device, package, speed_grade) "
                               "named tuple; \"\" for what the description leaves out.")
        .def(
            "processors",
            [](const Database& d, const std::optional<StringBase>& type) {
                // None chooses the overload without a type. An empty string is not None and is
                // passed on as a type to look for.
                return type ? d.db->GetProcessors(*type) : d.db->GetProcessors();
            },
            py::arg("type") = py::none(), WithoutGil(),
            "Instance names of the processors, or of those of module type `type`, in document "
            "order; [] when none.")
        .def(
            "components",
            [](const Database& d, const std::optional<StringBase>& type) {
                return type ? d.db->GetComponents(*type) : d.db->GetComponents();
            },
            py::arg("type") = py::none(), WithoutGil(),
            "Instance names of every module, or of those of module type `type`, in document "
            "order; [] when none.")
        .def("peripherals", byName(&HwDb::GetPeripherals), py::arg("processor"), WithoutGil(),
             "A processor's peripheral instances in byte order, each once; [] when none.")
        .def("coprocessors", byName(&HwDb::GetCoprocessors), py::arg("processor"), WithoutGil(),
             "The same list as peripherals(processor).")
        .def(
            "has_component",
            [](const Database& d, const StringBase& instance) {
                // The comparison gives Python a real bool instead of the library's number.
                return d.db->HasComponent(instance) != 0;
            },
            py::arg("instance"), WithoutGil(), "Whether a module of this instance name exists.")
        .def("component_type", byName(&HwDb::GetComponentType), py::arg("instance"), WithoutGil(),
             "A module's type (MODTYPE); \"\" when none.")
        .def("component_version", byName(&HwDb::GetComponentVersion), py::arg("instance"),
             WithoutGil(), "A module's hardware version (HWVERSION); \"\" when none.")
        .def("component_class", byName(&HwDb::GetComponentClass), py::arg("instance"), WithoutGil(),
             "A module's class (MODCLASS); \"\" when none.")
        .def("processor_type", byName(&HwDb::GetProcessorType), py::arg("instance"), WithoutGil(),
             "A processor's module type; \"\" when none.")
        .def("processor_version", byName(&HwDb::GetProcessorVersion), py::arg("instance"),
             WithoutGil(), "A processor's hardware version; \"\" when none.")
        .def(
            "parameter",
            [](const Database& d, const StringBase& instance, const StringBase& name) {
                // A missing parameter and one whose value is empty both give "" here. The dict
                // from parameters() tells them apart, since a missing name has no key in it.
                return d.db->GetParameterStrValue(instance, name);
            },
            py::arg("instance"), py::arg("name"), WithoutGil(),
            "A parameter's value as text; \"\" when the module or the parameter is missing.")
        .def("parameters", &parameters, py::arg("instance"),
             "Every parameter of a module as {name: value}, in document order (the first value "
             "of a name repeated); {} when the module is missing or has none.")
        .def("address_ranges", &addressRanges, py::arg("instance"), py::kw_only(),
             py::arg_v("type", U32{AddrRange::RANGE_TYPE_ALL}, "RangeType.ALL"),
             py::arg_v("access", U32{AddrRange::ACCESS_TYPE_ALL}, "Access.ALL"),
             py::arg_v("perm", U32{AddrRange::ACCESS_PERM_RW}, "Perm.RW"), WithoutGil(),
             "The ranges of a module's memory map that pass all three filters, in document "
             "order; [] when none.\n\n"
             "type passes ranges that share a bit with it, access likewise (ranges of unknown "
             "access always pass), perm likewise; 0 (the default) passes everything.")
        .def("memory_map", &memoryMap, py::arg("processor"),
             "A processor's memory map as `tarvo-hwdb memmap --json` shows it: {\"processor\", "
             "\"ranges\", \"passed_over\"}, valid ranges by address, then invalid ones. "
             "Conflicts, the two ports of one memory and bridge windows follow the tool's one "
             "rule; an invalid range has base, high and size None and its texts as written. "
             "address_ranges() stays the library's own answer.")
        .def("classify_memory", byName(&HwDb::ClassifyMemory), py::arg("type"), WithoutGil(),
             "\"BRAM\", \"EXT_DRAM\", \"EXT_SRAM_FLASH\" or \"OTHER\" for a memory-controller "
             "module type.")
        .def(
            "debug_components", [](const Database& d) { return d.db->GetDebugComponents(); },
            WithoutGil(), "Instance names of the debug modules; [] when none.")
        .def("debug_connected_processors", byName(&HwDb::GetDebugConnectedProcessors),
             py::arg("instance"), WithoutGil(),
             "The processors that a debug module reaches; [] when none.")
        .def(
            "__repr__",
            [](const Database& d) {
                // The {!r} applies Python's own repr to the path, which quotes and escapes it.
                // This builds Python objects, so the method must hold the GIL.
                return py::str("<tarvo_hwdb.Database {!r} version={!r}>")
                    .format(d.path, d.db->GetHwSpecVersion());
            },
            "<tarvo_hwdb.Database 'path' version='...'>.");
}

}  // namespace

void bindDatabase(py::module_& m) {
    // The module argument names the package because pickle finds a class again by its module and
    // name.
    py::object fpgaTuple =
        py::module_::import("collections")
            .attr("namedtuple")("Fpga",
                                py::make_tuple("architecture", "device", "package", "speed_grade"),
                                py::arg("module") = "tarvo_hwdb");
    fpgaTuple.attr("__doc__") = "The FPGA a description is made for.";
    m.attr("Fpga") = fpgaTuple;
    // Giving up ownership leaves a reference that is never dropped, so no static destructor
    // touches Python after the interpreter has shut down. It has to come last, as fpgaTuple is
    // empty afterwards.
    fpgaClass = fpgaTuple.release();

    // No constructor is bound, so Python code cannot create a Database directly; instances come
    // out of _load.
    py::class_<Database> database(m, "Database",
                                  "A loaded hardware description; made by open(). It never "
                                  "changes: queries may run from any number of threads.");
    inPackage(database);
    // Has to follow inPackage, because pybind11 writes the class name into each method's signature
    // when the method is defined.
    bindQueries(database);

    m.def(
        "_classify_memory",
        [](const StringBase& type) { return TarvoHwDb::classifyMemoryType(type); }, py::arg("type"),
        "The memory class of a module type, without a database.");
    // Neither _load nor is_valid takes the WithoutGil guard: both functions release the GIL around
    // the read and need it again for their results.
    m.def("_load", &load, py::arg("path"),
          "Loads a description: (Database, LoadCode.NONE, None), or (None, the load code, "
          "(line, column, message) when the file does not parse, or None).");
    m.def("is_valid", &isValid, py::arg("path"),
          "The load code of the description at path: LoadCode.NONE (0) when it loads. "
          "Not a truth value.");
}

}  // namespace tarvo_hwdb_python
