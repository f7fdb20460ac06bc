// The parts of the _tarvo_hwdb extension module, each defined in its own file.
#ifndef TARVOHWDB_PYTHON_BINDINGS_H
#define TARVOHWDB_PYTHON_BINDINGS_H

#include <pybind11/pybind11.h>

namespace tarvo_hwdb_python {

// Classes print and pickle under the package's name, not the compiled module's. Call before
// defining methods, whose signatures name the class.
inline void inPackage(pybind11::handle cls) {
    cls.attr("__module__") = "tarvo_hwdb";
}

// Flags.cpp: the enum classes RangeType, Access and Perm (IntFlag) and LoadCode (IntEnum),
// made from the library's constants.
void bindFlags(pybind11::module_& m);
pybind11::object rangeType(unsigned value);
pybind11::object accessType(unsigned value);
pybind11::object accessPerm(unsigned value);
pybind11::object loadCode(unsigned value);

// ValueTypes.cpp: AddrPair, AddrRange and BusIf.
void bindValueTypes(pybind11::module_& m);

// Database.cpp: Database, the loader and is_valid.
void bindDatabase(pybind11::module_& m);

}  // namespace tarvo_hwdb_python

#endif
