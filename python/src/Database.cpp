// Database: a loaded description and every query on it. A database never changes after it is
// loaded, so every query runs with the GIL released and any number of threads may ask at once.
#include <TarvoHwDb/FormatVersion.h>
#include <TarvoHwDb/HwDb.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <new>
#include <optional>
#include <vector>

#include "Bindings.h"
#include "Conversions.h"

namespace py = pybind11;
using TarvoHwDb::AddrRange;
using TarvoHwDb::HwDb;
using TarvoHwDb::StringBase;
using TarvoHwDb::StringList;

namespace tarvo_hwdb_python {

namespace {

struct Database {
    boost::shared_ptr<const HwDb> db;
    FsPath path;
};

py::handle fpgaClass;  // the Fpga named tuple; lives as long as the interpreter

typedef py::call_guard<py::gil_scoped_release> WithoutGil;

// A query of the facade that takes one name, as a method of Database.
template <class Result>
auto byName(Result (HwDb::*query)(const StringBase&) const) {
    return [query](const Database& d, const StringBase& name) { return ((*d.db).*query)(name); };
}

std::vector<AddrRange> addressRanges(const Database& d, const StringBase& instance, U32 type,
                                     U32 access, U32 perm) {
    std::vector<AddrRange> ranges;
    for (const auto& range : d.db->GetAddressRanges(instance, type.value, access.value, perm.value))
        ranges.push_back(*range);
    return ranges;
}

py::object fpga(const Database& d) {
    return fpgaClass(d.db->GetFPGAArchitecture(), d.db->GetFPGADevice(), d.db->GetFPGAPackage(),
                     d.db->GetFPGASpeedGrade());
}

const char* layout(const Database& d) {
    return TarvoHwDb::IsFlatLayoutVersion(d.db->GetHwSpecVersion().c_str()) ? "flat" : "grouped";
}

// The library reports memory running out as code 1 with errno ENOMEM; Python's word for it is
// MemoryError.
py::tuple load(const FsPath& path) {
    unsigned code = HwDb::ERROR_NONE;
    boost::shared_ptr<HwDb> db;
    int error = 0;
    {
        py::gil_scoped_release withoutGil;
        errno = 0;
        db = TarvoHwDb::CreateHwDb(path.bytes, &code);
        error = errno;
    }
    if (!db && error == ENOMEM) throw std::bad_alloc();
    if (!db) return py::make_tuple(py::none(), loadCode(code));
    return py::make_tuple(Database{db, path}, loadCode(code));
}

py::object isValid(const FsPath& path) {
    unsigned code = 0;
    int error = 0;
    {
        py::gil_scoped_release withoutGil;
        errno = 0;
        code = TarvoHwDb::IsValid(path.bytes);
        error = errno;
    }
    if (code == HwDb::ERROR_NOT_WELL_FORMED && error == ENOMEM) throw std::bad_alloc();
    return loadCode(code);
}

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
                return d.db->GetParameterStrValue(instance, name);
            },
            py::arg("instance"), py::arg("name"), WithoutGil(),
            "A parameter's value as text; \"\" when the module or the parameter is missing.")
        .def("address_ranges", &addressRanges, py::arg("instance"), py::kw_only(),
             py::arg_v("type", U32{AddrRange::RANGE_TYPE_ALL}, "RangeType.ALL"),
             py::arg_v("access", U32{AddrRange::ACCESS_TYPE_ALL}, "Access.ALL"),
             py::arg_v("perm", U32{AddrRange::ACCESS_PERM_RW}, "Perm.RW"), WithoutGil(),
             "The ranges of a module's memory map that pass all three filters, in document "
             "order; [] when none.\n\n"
             "type passes ranges that share a bit with it, access likewise (ranges of unknown "
             "access always pass), perm likewise; 0 (the default) passes everything.")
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
                return py::str("<tarvo_hwdb.Database {!r} version={!r}>")
                    .format(d.path, d.db->GetHwSpecVersion());
            },
            "<tarvo_hwdb.Database 'path' version='...'>.");
}

}  // namespace

void bindDatabase(py::module_& m) {
    py::object fpgaTuple =
        py::module_::import("collections")
            .attr("namedtuple")("Fpga",
                                py::make_tuple("architecture", "device", "package", "speed_grade"),
                                py::arg("module") = "tarvo_hwdb");
    fpgaTuple.attr("__doc__") = "The FPGA a description is made for.";
    m.attr("Fpga") = fpgaTuple;
    fpgaClass = fpgaTuple.release();

    py::class_<Database> database(m, "Database",
                                  "A loaded hardware description; made by open(). It never "
                                  "changes: queries may run from any number of threads.");
    inPackage(database);
    bindQueries(database);

    m.def("_load", &load, py::arg("path"),
          "Loads a description: (Database, LoadCode.NONE), or (None, the load code).");
    m.def("is_valid", &isValid, py::arg("path"),
          "The load code of the description at path: LoadCode.NONE (0) when it loads. "
          "Not a truth value.");
}

}  // namespace tarvo_hwdb_python
