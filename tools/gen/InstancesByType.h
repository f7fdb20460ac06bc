// The instances of each module type in a processor's memory map, so that firmware can loop over
// them: the header's PREFIX_<TYPE>_COUNT and PREFIX_<TYPE>_INST_<i>_BASE, _HIGH, _SIZE, and the
// JSON export's instances_by_type, in one documented order.
#ifndef TARVOHWDB_TOOLS_INSTANCESBYTYPE_H
#define TARVOHWDB_TOOLS_INSTANCESBYTYPE_H

#include <cstdint>
#include <string>
#include <vector>

namespace TarvoHwDb {
namespace Tool {

struct ExportModel;
struct ExportProcessor;

// One module type of a processor's map and its instances there.
struct TypeInstances {
    std::string type;  // MODTYPE as written
    // For instance i (in natural order of the instance names: uart_2 before uart_10), the index
    // into the processor's map.ranges of its first range (the lowest base).
    std::vector<std::uint32_t> ranges;
};

// The types of p's map (by type name, byte order) with their instances: every module of the
// design that owns a range of the map and has a type. p.modules must be filled in.
std::vector<TypeInstances> instancesByType(const ExportModel& model, const ExportProcessor& p);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
