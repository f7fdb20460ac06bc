// gen's device tree: one processor's view of the design as device-tree source that dtc reads
// with every check on, and the same peripherals as an overlay for a board's tree. Memories are
// memory@ nodes at the root; every other range is a node under a simple-bus of the processor
// (or under the node of the bridge it sits behind), its reg the model's base and size, its
// compatible from the type map.
#ifndef TARVOHWDB_TOOLS_GEN_DEVICETREEWRITER_H
#define TARVOHWDB_TOOLS_GEN_DEVICETREEWRITER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gen/ExportModel.h"
#include "gen/TypeMap.h"

namespace TarvoHwDb {
namespace Tool {

struct DeviceTreeNode {
    enum Kind : std::uint8_t { MEMORY, DEVICE, BRIDGE };
    Kind kind = DEVICE;
    std::string name;                 // "serial@40600000"
    std::vector<std::string> labels;  // each unique in the tree
    std::size_t module = 0;           // index into ExportModel::modules of its owner
    // MEMORY, DEVICE: (base, size) of each range, by base; BRIDGE: its window.
    std::vector<std::pair<std::uint32_t, std::uint64_t> > reg;
    const TypeMapEntry* entry = nullptr;  // DEVICE, BRIDGE: nullptr when the map lacks the type
    std::string genericCompatible;        // DEVICE: what an unmapped type gets
    std::vector<std::size_t> children;    // BRIDGE: nodes behind it, by address
};

// A module type the map lacks, and the instances whose nodes it disabled.
struct UnmappedType {
    std::string type;
    std::vector<std::string> instances;
    std::string compatible;  // the generic one its nodes got
    bool disabled = false;   // a device's node (not only the processor's) has the type
};

struct DeviceTreePlan {
    const ExportModel* model = nullptr;
    std::size_t processor = 0;  // index into ExportModel::processors
    std::string cpuLabel, busName, busLabel;
    std::size_t cpuModule = std::size_t(-1);  // index into ExportModel::modules, if any
    const TypeMapEntry* cpuEntry = nullptr;
    std::string cpuGenericCompatible;
    std::vector<DeviceTreeNode> nodes;
    std::vector<std::size_t> memories;   // memory nodes, by base
    std::vector<std::size_t> onBus;      // nodes on the processor's bus, by address
    unsigned sizeCells = 1;              // 2 when a size needs 33 bits (the whole 4 GiB)
    std::vector<UnmappedType> unmapped;  // by type
};

// The compatible a module type no type map has gets: "tarvo-hwdb,acme-seven-segment" for
// "acme_seven_segment" (lower case, every run of other characters one "-").
std::string genericCompatible(const std::string& type);

// Whether text can be a label of a device tree: a letter or "_", then letters, digits, "_".
bool isDeviceTreeLabel(const std::string& text);

// The plan of the tree of model's processor (index processor), its compatibles from types.
// Throws ToolError(1) when two nodes would get one label (or one unit address in one parent:
// an instruction-only and a data-only register range of two modules at one address), or when
// a range is invalid, ends below its base or names no module. The plan refers to model and
// types.
DeviceTreePlan planDeviceTree(const ExportModel& model, std::size_t processor,
                              const TypeMap& types);
// The device-tree source of a plan; it only formats.
std::string renderDeviceTree(const DeviceTreePlan& plan);
// The processor's bus nodes (not the memories) as an overlay (/plugin/;) that adds them under
// the node labelled target, which must be a label (isDeviceTreeLabel).
std::string renderDeviceTreeOverlay(const DeviceTreePlan& plan, const std::string& target);
// "gen: note: ..." lines, one per type the map lacks; "" when it lacks none.
std::string unmappedTypeNotes(const DeviceTreePlan& plan);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
