// What changed in the hardware between two loaded descriptions: the FPGA, the modules, their
// parameters, each processor's peripherals and address ranges, memory classes and debug reach.
// Meaning is compared, not text: element and attribute order, whitespace, the layout and the
// notation of numbers make no difference.
#ifndef TARVOHWDB_TOOLS_DESIGNDIFF_H
#define TARVOHWDB_TOOLS_DESIGNDIFF_H

#include <cstdint>
#include <string>
#include <vector>

#include "design/DesignModel.h"
#include "design/LoadDiagnostics.h"

namespace TarvoHwDb {
namespace Tool {

// The kinds of change, in the order a report lists them; also the words of --only.
enum DiffKind { DIFF_FPGA, DIFF_MODULES, DIFF_PARAMS, DIFF_MEMMAP, DIFF_DEBUG, DIFF_KIND_COUNT };
const char* diffKindName(DiffKind kind);
// The kind that word names ("fpga", "modules", "params", "memmap", "debug"); false if none.
bool diffKindFromName(const std::string& word, DiffKind& kind);

// MOVED: a range's base changed (its size may have changed too); RESIZED: same base, another
// high address; CHANGED: anything else about something both sides hold.
enum ChangeType { CHANGE_ADDED, CHANGE_REMOVED, CHANGE_CHANGED, CHANGE_MOVED, CHANGE_RESIZED };
const char* changeTypeName(ChangeType type);

struct ModuleFacts {
    std::string type, version, moduleClass;
};

// One side of a change. Which shape it has follows from the kind and field (see DesignDiff.cpp).
struct DiffValue {
    enum Shape { NONE, TEXT, MODULE, RANGE, MAP, LIST };
    Shape shape = NONE;
    std::string text;                 // TEXT
    ModuleFacts module;               // MODULE: a module added or removed
    MapRange range;                   // RANGE
    std::size_t peripheralCount = 0;  // MAP: a processor only one side holds
    std::size_t rangeCount = 0;       // MAP
    std::vector<std::string> list;    // LIST: what a debug module only one side holds reaches
};

struct Change {
    DiffKind kind = DIFF_FPGA;
    ChangeType type = CHANGE_CHANGED;
    bool hasInstance = true;  // false for the FPGA and format version
    std::string instance;     // the module, processor or debug module the change is about
    std::string field;        // what of it changed; "" for the thing itself coming or going
    DiffValue oldValue, newValue;
    std::string renamePartner;  // a module removed and one added that look like one renamed
};

// Receives the changes kind by kind, each kind sorted by instance, as they are found: the
// changes of two large, very different descriptions are never all held at once.
class ChangeSink {
public:
    virtual ~ChangeSink() = default;
    virtual void add(const Change& change) = 0;
};

struct DiffOptions {
    bool kinds[DIFF_KIND_COUNT] = {true, true, true, true, true};
};

struct DiffCounts {
    std::size_t added = 0, removed = 0, changed = 0, renames = 0;
    std::size_t total() const { return added + removed + changed; }
};

// Compares two loaded descriptions; both must have loaded (db and view set). Returns what it
// sent to sink, counted.
DiffCounts diffDescriptions(const LoadResult& oldSide, const LoadResult& newSide,
                            const DiffOptions& options, ChangeSink& sink);

// Whether two parameter values mean the same: as numbers when both are written in a notation
// the library reads numbers in (blanks around "0x" hex or decimal digits) and fit in 64 bits,
// otherwise as exact text.
bool sameParameterValue(const char* a, const char* b);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
