// The compiled half of the tarvo_hwdb package; tarvo_hwdb/__init__.py re-exports it.
#include <TarvoHwDb/Version.h>

#include "Bindings.h"

PYBIND11_MODULE(_tarvo_hwdb, m) {
    m.doc() = "Compiled bindings of the TarvoHwDb library; use the tarvo_hwdb package.";
    m.attr("__version__") = TARVOHWDB_VERSION_STRING;
    tarvo_hwdb_python::bindFlags(m);
    tarvo_hwdb_python::bindValueTypes(m);
    tarvo_hwdb_python::bindDatabase(m);
}
