// What the design model reads from the loaded tree itself, found by the library's own paths: the
// one place it does. The library's records give an address range's numbers only as its
// conversion reads them (0 for a text that is not a number, 0xFFFFFFFF for one beyond 32 bits)
// and leave out the ranges it passes over, and a module without a name cannot be asked about by
// its name; the tool's picture needs the texts as written.
#ifndef TARVOHWDB_TOOLS_DESIGN_DESCRIPTIONELEMENTS_H
#define TARVOHWDB_TOOLS_DESIGN_DESCRIPTIONELEMENTS_H

#include <string>
#include <vector>

#include "design/LoadDiagnostics.h"

namespace TarvoHwDb {
namespace Tool {

struct RangeElement {
    // The attributes as written; null when the element lacks them.
    const char* instance;
    const char* baseName;
    const char* baseValue;
    const char* highValue;
    // It has a list of slave interfaces (SLAVES, or SLVINTERFACES in the flat layout): the
    // library passes over it, as the ranges of a bus below the module.
    bool passedOver;
};

// Every MEMRANGE under the MEMORYMAP of each module named instance, in document order: the
// elements, and the order, in which the library's GetAddressRanges reads them, found by the same
// path template (the name a value, never path syntax). Empty when no module has that name. The
// texts live as long as loaded.db.
std::vector<RangeElement> rangeElements(const LoadResult& loaded, const std::string& instance);

// A MODULE's own attributes as written ("" when absent): the seam's record of a module.
typedef DescriptionModule ModuleElement;

// The modules GetComponents lists (of module type *type when given, a name the tool queries), in
// its order.
std::vector<ModuleElement> moduleElements(const LoadResult& loaded, const std::string* type);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
