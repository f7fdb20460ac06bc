#include "gen/DeviceTreeWriter.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "commands/Command.h"
#include "gen/ExportNames.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

const char* const GENERIC_VENDOR = "tarvo-hwdb,";

bool isLabelStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// An instance name as a label: every byte but letters, digits and "_" turned into "_", and a
// "_" before a leading digit.
std::string labelText(const std::string& text) {
    std::string out;
    for (char c : text) out += isLabelStart(c) || (c >= '0' && c <= '9') ? c : '_';
    if (out.empty() || !isLabelStart(out[0])) out.insert(out.begin(), '_');
    return out;
}

// A text in lower-case letters, digits and single "-" (for every run of other bytes), none at
// either end: "wharf_timer" -> "wharf-timer", "a */ b" -> "a-b".
std::string nameText(const std::string& text) {
    std::string out;
    bool gap = false;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            if (gap && !out.empty()) out += '-';
            out += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

// A generic node name from a module type: nameText of it, beginning with a letter, at most
// 31 characters; "device" when nothing of it is left.
std::string genericNodeName(const std::string& type) {
    std::string name = nameText(type);
    std::size_t first = 0;
    while (first < name.size() && !(name[first] >= 'a' && name[first] <= 'z')) ++first;
    name = name.substr(first, 31);
    while (!name.empty() && name.back() == '-') name.pop_back();
    return isNodeName(name) ? name : "device";
}

std::string unitAddress(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", value);
    return buffer;
}

std::string cellHex(std::uint64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
    return buffer;
}

// A text as a device-tree string: quote and backslash escaped, so no text can end the string
// or the property early, and every byte outside printable ASCII (which the tree's strings are
// made of) turned into "_".
std::string dtsString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') out += '\\';
        out += u < 0x20 || u > 0x7E ? '_' : c;
    }
    return out + "\"";
}

std::string stringList(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + dtsString(t);
    return out;
}

// "kestrel7 kc7x325t-ffg900-2": the FPGA part as the root's model.
std::string fpgaModel(const ExportModel& model) {
    std::string part = model.device;
    if (!model.package.empty()) part += (part.empty() ? "" : "-") + model.package;
    if (!model.speedGrade.empty())
        part += (part.empty() || model.speedGrade[0] == '-' ? "" : "-") + model.speedGrade;
    if (model.architecture.empty()) return part.empty() ? "FPGA" : part;
    return part.empty() ? model.architecture : model.architecture + " " + part;
}

class TreeBuilder {
public:
    TreeBuilder(const ExportModel& model, std::size_t processor, const TypeMap& types)
        : m_model(model), m_p(model.processors[processor]), m_types(types) {
        m_plan.model = &model;
        m_plan.processor = processor;
    }

    DeviceTreePlan build() {
        const std::string& cpu = m_p.row.instance;
        m_plan.cpuLabel = claimLabel(labelText(cpu), "processor " + commentText(cpu));
        m_labelled.insert(cpu);
        m_plan.cpuModule = moduleIndex(cpu);
        m_plan.cpuEntry = m_types.find(m_p.row.type, m_p.row.version);
        if (!m_plan.cpuEntry) {
            m_plan.cpuGenericCompatible = genericCompatible(m_p.row.type);
            noteUnmapped(m_p.row.type, cpu, m_plan.cpuGenericCompatible, false);
        }
        // "<processor>-bus", within the 31 characters of a node name.
        std::string bus = genericNodeName(cpu).substr(0, 27);
        while (!bus.empty() && bus.back() == '-') bus.pop_back();
        // (The core schemas want two characters at least before "-bus".)
        m_plan.busName = bus.size() < 2 || bus == "device" ? "bus" : bus + "-bus";
        m_plan.busLabel = claimLabel(labelText(cpu) + "_bus", "the bus of " + commentText(cpu));

        const std::vector<MapRange>& ranges = m_p.map.ranges;
        m_nodeOf.assign(ranges.size(), NONE);
        for (std::size_t i = 0; i < ranges.size(); ++i) check(ranges[i]);
        // Bridges first: the nodes behind one go into it.
        for (std::size_t i = 0; i < ranges.size(); ++i)
            if (ranges[i].rangeType == AddrRange::RANGE_TYPE_BRIDGE) addBridge(i);
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            if (ranges[i].rangeType == AddrRange::RANGE_TYPE_BRIDGE) continue;
            if (ranges[i].rangeType == AddrRange::RANGE_TYPE_MEMORY)
                addMemory(i);
            else
                addDevice(i);
        }
        for (std::size_t n = 0; n < m_plan.nodes.size(); ++n) place(n);
        nameNodes();
        return std::move(m_plan);
    }

private:
    static constexpr std::size_t NONE = std::size_t(-1);

    [[noreturn]] void fail(const std::string& what) const {
        throw ToolError(EXIT_FAILED, m_model.inputName + ": " + what + " in the device tree of " +
                                         commentText(m_p.row.instance));
    }

    static std::string span(const MapRange& r) {
        return rangeLabel(r) + " (" + hex32(r.base) + "-" + hex32(r.high) + ")";
    }

    void check(const MapRange& r) {
        if (!r.valid) fail("range " + rangeLabel(r) + " is invalid: " + commentText(r.problem));
        if (r.module.empty() || moduleIndex(r.module) == NONE)
            fail("range " + span(r) + " names no module of the design");
        if (r.size > 0xFFFFFFFFu) m_plan.sizeCells = 2;
    }

    std::size_t moduleIndex(const std::string& instance) const {
        auto it = std::lower_bound(
            m_model.modules.begin(), m_model.modules.end(), instance,
            [](const ExportModule& m, const std::string& name) { return m.instance < name; });
        if (it == m_model.modules.end() || it->instance != instance || !it->exists) return NONE;
        return static_cast<std::size_t>(it - m_model.modules.begin());
    }

    std::string claimLabel(const std::string& label, const std::string& what) {
        auto held = m_labels.emplace(label, what);
        if (!held.second)
            fail("label " + label + " stands for both " + held.first->second + " and " + what);
        return label;
    }

    void noteUnmapped(const std::string& type, const std::string& instance,
                      const std::string& compatible, bool disabled) {
        auto at = m_unmappedAt.emplace(type, m_plan.unmapped.size());
        if (at.second) m_plan.unmapped.push_back(UnmappedType{type, {}, compatible, false});
        UnmappedType& u = m_plan.unmapped[at.first->second];
        if (m_noted.insert(std::make_pair(type, instance)).second) u.instances.push_back(instance);
        u.disabled = u.disabled || disabled;
    }

    std::size_t newNode(DeviceTreeNode::Kind kind, std::size_t range) {
        const MapRange& r = m_p.map.ranges[range];
        DeviceTreeNode node;
        node.kind = kind;
        node.module = moduleIndex(r.module);
        node.reg.emplace_back(r.base, r.size);
        m_plan.nodes.push_back(std::move(node));
        m_nodeOf[range] = m_plan.nodes.size() - 1;
        m_rangeOf.push_back(range);
        return m_plan.nodes.size() - 1;
    }

    // The node's entry from the map; an unmapped device gets a generic compatible.
    void mapType(DeviceTreeNode& node) {
        const ExportModule& m = m_model.modules[node.module];
        node.entry = m_types.find(m.type, m.version);
        if (node.entry || node.kind != DeviceTreeNode::DEVICE) return;
        node.genericCompatible = genericCompatible(m.type);
        noteUnmapped(m.type, m.instance, node.genericCompatible, true);
    }

    void addBridge(std::size_t i) {
        DeviceTreeNode& node = m_plan.nodes[newNode(DeviceTreeNode::BRIDGE, i)];
        mapType(node);
        if (node.entry)
            for (const TypeMapProperty& p : node.entry->properties)
                if (p.name == "#address-cells" || p.name == "#size-cells")
                    fail("the type map gives bridge type " +
                         commentText(m_model.modules[node.module].type) + " " + p.name +
                         ", which gen writes for a bridge itself");
    }

    // A memory: its own node, or one more label of the node of the other port of one memory
    // (or of the same range listed again).
    void addMemory(std::size_t i) {
        const MapRange& r = m_p.map.ranges[i];
        auto held = m_memoryAt.emplace(std::make_pair(r.base, r.high), m_plan.nodes.size());
        if (held.second) m_plan.memories.push_back(newNode(DeviceTreeNode::MEMORY, i));
        m_nodeOf[i] = held.first->second;
        addModuleOf(held.first->second, r);
    }

    void addModuleOf(std::size_t n, const MapRange& r) {
        std::vector<std::string>& owners = m_memoryOwners[n];
        if (std::find(owners.begin(), owners.end(), r.module) == owners.end())
            owners.push_back(r.module);
    }

    // Another range: one more reg of the module's node in the same parent, or a node of its own.
    void addDevice(std::size_t i) {
        const MapRange& r = m_p.map.ranges[i];
        auto held = m_deviceOf.emplace(std::make_pair(r.module, r.behind), m_plan.nodes.size());
        if (held.second) {
            mapType(m_plan.nodes[newNode(DeviceTreeNode::DEVICE, i)]);
            return;
        }
        m_nodeOf[i] = held.first->second;
        m_plan.nodes[held.first->second].reg.emplace_back(r.base, r.size);  // sorted, once each,
                                                                            // by place()
    }

    // Into the bridge it sits behind, or onto the processor's bus (memories stay at the root).
    void place(std::size_t n) {
        DeviceTreeNode& node = m_plan.nodes[n];
        std::sort(node.reg.begin(), node.reg.end());
        node.reg.erase(std::unique(node.reg.begin(), node.reg.end()), node.reg.end());
        if (node.kind == DeviceTreeNode::MEMORY) return;
        const std::size_t behind = m_p.map.ranges[m_rangeOf[n]].behind;
        const std::size_t parent = behind == MapRange::NONE ? NONE : m_nodeOf[behind];
        if (parent == NONE || parent == n)
            m_plan.onBus.push_back(n);
        else
            m_plan.nodes[parent].children.push_back(n);
    }

    // Names and labels, parent by parent; a module's nodes after its first carry the key of
    // their first range in the label.
    void nameNodes() {
        nameGroup(m_plan.memories, "the root");
        nameGroup(m_plan.onBus, "the bus of " + commentText(m_p.row.instance));
        for (std::size_t n = 0; n < m_plan.nodes.size(); ++n)
            if (m_plan.nodes[n].kind == DeviceTreeNode::BRIDGE)
                nameGroup(
                    m_plan.nodes[n].children,
                    "bridge " + commentText(m_model.modules[m_plan.nodes[n].module].instance));
    }

    void nameGroup(std::vector<std::size_t>& group, const std::string& where) {
        std::sort(group.begin(), group.end(), [&](std::size_t a, std::size_t b) {
            return m_plan.nodes[a].reg[0] < m_plan.nodes[b].reg[0];
        });
        // dtc wants one node at a unit address of a parent, whatever their names.
        std::map<std::uint32_t, std::size_t> units;
        for (std::size_t n : group) {
            DeviceTreeNode& node = m_plan.nodes[n];
            const ExportModule& m = m_model.modules[node.module];
            std::string base = node.kind == DeviceTreeNode::MEMORY   ? "memory"
                               : node.kind == DeviceTreeNode::BRIDGE ? "bus"
                               : node.entry && !node.entry->nodeName.empty()
                                   ? node.entry->nodeName
                                   : genericNodeName(m.type);
            node.name = base + "@" + unitAddress(node.reg[0].first);
            auto held = units.emplace(node.reg[0].first, n);
            if (!held.second)
                fail("unit address " + unitAddress(node.reg[0].first) + " under " + where +
                     " stands for both " + span(m_p.map.ranges[m_rangeOf[held.first->second]]) +
                     " and " + span(m_p.map.ranges[m_rangeOf[n]]));
            labelNode(n);
        }
    }

    // A module's first node carries its label; any other (the processor's own range beside its
    // cpu node, a memory controller's registers beside its memory) that label with the key of
    // its first range, or its unit address when the range id has none.
    void labelNode(std::size_t n) {
        DeviceTreeNode& node = m_plan.nodes[n];
        const MapRange& first = m_p.map.ranges[m_rangeOf[n]];
        if (node.kind == DeviceTreeNode::MEMORY) {
            for (const std::string& owner : m_memoryOwners[n])
                node.labels.push_back(
                    claimLabel(moduleLabel(owner, first), "memory of " + commentText(owner)));
            return;
        }
        node.labels.push_back(claimLabel(moduleLabel(first.module, first), "range " + span(first)));
    }

    std::string moduleLabel(const std::string& module, const MapRange& first) {
        std::string label = labelText(module);
        if (m_labelled.insert(module).second) return label;
        std::string key = rangeKey(first.rangeId);
        std::transform(key.begin(), key.end(), key.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        return label + "_" + (key.empty() ? unitAddress(first.base) : key);
    }

    const ExportModel& m_model;
    const ExportProcessor& m_p;
    const TypeMap& m_types;
    DeviceTreePlan m_plan;
    std::vector<std::size_t> m_nodeOf;   // of each range, its node
    std::vector<std::size_t> m_rangeOf;  // of each node, its first range
    std::map<std::size_t, std::vector<std::string> > m_memoryOwners;
    // The memory node of each (base, high address); the device node of each (module, the
    // bridge range it sits behind).
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> m_memoryAt;
    std::map<std::pair<std::string, std::size_t>, std::size_t> m_deviceOf;
    std::map<std::string, std::string> m_labels;             // label: what it stands for
    std::set<std::string> m_labelled;                        // modules with a labelled node
    std::map<std::string, std::size_t> m_unmappedAt;         // of each type, in unmapped
    std::set<std::pair<std::string, std::string> > m_noted;  // (type, instance) noted
};

class TreeWriter {
public:
    explicit TreeWriter(const DeviceTreePlan& plan) : m_plan(plan), m_model(*plan.model) {}

    std::string header(bool overlay) const {
        return "/* Generated by tarvo-hwdb gen from " + commentText(m_model.source) +
               ". Do not edit. */\n/dts-v1/;\n" + (overlay ? "/plugin/;\n" : "");
    }

    std::string tree() {
        const ExportProcessor& p = m_model.processors[m_plan.processor];
        m_out = header(false);
        m_out += "\n/* The view of processor " + commentText(p.row.instance) + ": " +
                 commentText(p.row.type) + " " + commentText(p.row.version) + " */\n/ {\n";
        line(1, "#address-cells = <1>;");
        line(1, "#size-cells = <" + std::to_string(m_plan.sizeCells) + ">;");
        line(1, "compatible = " + dtsString(GENERIC_VENDOR + fpgaCompatible()) + ";");
        line(1, "model = " + dtsString(fpgaModel(m_model)) + ";");
        m_out += "\n";
        line(1, "cpus {");
        line(2, "#address-cells = <1>;");
        line(2, "#size-cells = <0>;");
        m_out += "\n";
        line(2, m_plan.cpuLabel + ": cpu@0 {");
        line(3, "compatible = " +
                    (m_plan.cpuEntry ? stringList(m_plan.cpuEntry->compatible)
                                     : dtsString(m_plan.cpuGenericCompatible)) +
                    ";");
        line(3, "device_type = \"cpu\";");
        line(3, "reg = <0>;");
        if (m_plan.cpuEntry)
            properties(3, *m_plan.cpuEntry,
                       m_plan.cpuModule < m_model.modules.size()
                           ? &m_model.modules[m_plan.cpuModule]
                           : nullptr);
        line(2, "};");
        line(1, "};");
        for (std::size_t n : m_plan.memories) {
            m_out += "\n";
            node(1, n);
        }
        m_out += "\n";
        line(1, m_plan.busLabel + ": " + m_plan.busName + " {");
        line(2, "compatible = \"simple-bus\";");
        busCells(2);
        line(2, "ranges;");
        for (std::size_t n : m_plan.onBus) {
            m_out += "\n";
            node(2, n);
        }
        line(1, "};");
        m_out += "};\n";
        return std::move(m_out);
    }

    std::string overlay(const std::string& target) {
        const ExportProcessor& p = m_model.processors[m_plan.processor];
        m_out = header(true);
        m_out += "\n/* The peripherals of processor " + commentText(p.row.instance) +
                 " for the bus labelled " + target +
                 ", whose addresses and sizes take the "
                 "cells said here */\n&" +
                 target + " {\n";
        busCells(1);
        for (std::size_t n : m_plan.onBus) {
            m_out += "\n";
            node(1, n);
        }
        m_out += "};\n";
        return std::move(m_out);
    }

private:
    std::string fpgaCompatible() const {
        std::string device = nameText(m_model.device);
        return device.empty() || !(device[0] >= 'a' && device[0] <= 'z') ? "fpga" : device;
    }

    void line(int depth, const std::string& text) {
        m_out.append(static_cast<std::size_t>(depth), '\t');
        m_out += text;
        m_out += '\n';
    }

    void busCells(int depth) {
        line(depth, "#address-cells = <1>;");
        line(depth, "#size-cells = <" + std::to_string(m_plan.sizeCells) + ">;");
    }

    std::string sizeCells(std::uint64_t size) const {
        if (m_plan.sizeCells == 1) return cellHex(size);
        return cellHex(size >> 32) + " " + cellHex(size & 0xFFFFFFFFu);
    }

    std::string regCells(const DeviceTreeNode& node) const {
        std::string out;
        for (const auto& r : node.reg)
            out += (out.empty() ? "<" : ">, <") + cellHex(r.first) + " " + sizeCells(r.second);
        return out + ">";
    }

    void node(int depth, std::size_t n) {
        const DeviceTreeNode& node = m_plan.nodes[n];
        std::string open;
        for (const std::string& l : node.labels) open += l + ": ";
        line(depth, open + node.name + " {");
        const ExportModule& module = m_model.modules[node.module];
        if (node.kind == DeviceTreeNode::MEMORY) {
            line(depth + 1, "device_type = \"memory\";");
            line(depth + 1, "reg = " + regCells(node) + ";");
        } else if (node.kind == DeviceTreeNode::BRIDGE) {
            std::vector<std::string> compatible;
            if (node.entry) compatible = node.entry->compatible;
            if (std::find(compatible.begin(), compatible.end(), "simple-bus") == compatible.end())
                compatible.push_back("simple-bus");
            line(depth + 1, "compatible = " + stringList(compatible) + ";");
            busCells(depth + 1);
            const auto& window = node.reg[0];
            line(depth + 1, "ranges = <" + cellHex(window.first) + " " + cellHex(window.first) +
                                " " + sizeCells(window.second) + ">;");
            if (node.entry) properties(depth + 1, *node.entry, &module);
            for (std::size_t child : node.children) {
                m_out += "\n";
                this->node(depth + 1, child);
            }
        } else {
            line(depth + 1, "compatible = " +
                                (node.entry ? stringList(node.entry->compatible)
                                            : dtsString(node.genericCompatible)) +
                                ";");
            line(depth + 1, "reg = " + regCells(node) + ";");
            if (node.entry)
                properties(depth + 1, *node.entry, &module);
            else
                line(depth + 1, "status = \"disabled\";");
        }
        line(depth, "};");
    }

    void properties(int depth, const TypeMapEntry& entry, const ExportModule* module) {
        for (const TypeMapProperty& p : entry.properties) {
            switch (p.kind) {
                case TypeMapProperty::FLAG: line(depth, p.name + ";"); break;
                case TypeMapProperty::STRINGS:
                    line(depth, p.name + " = " + stringList(p.strings) + ";");
                    break;
                case TypeMapProperty::CELLS: {
                    std::string cells;
                    for (std::uint32_t c : p.cells)
                        cells += (cells.empty() ? "" : " ") + std::to_string(c);
                    line(depth, p.name + " = <" + cells + ">;");
                    break;
                }
                case TypeMapProperty::PARAMETER: parameterProperty(depth, p, module); break;
            }
        }
    }

    // One cell holding a parameter's number; a comment in its place when there is none.
    void parameterProperty(int depth, const TypeMapProperty& p, const ExportModule* module) {
        const ExportParameter* found = nullptr;
        if (module)
            for (const ExportParameter& param : module->parameters)
                if (param.name == p.parameter) {
                    found = &param;
                    break;
                }
        if (found && found->number.valid && !found->number.negative &&
            found->number.magnitude <= 0xFFFFFFFFu) {
            line(depth, p.name + " = <" + std::to_string(found->number.magnitude) + ">;");
            return;
        }
        line(depth, "/* " + p.name + ": " + commentText(p.parameter) +
                        (found ? " is \"" + commentText(std::string(found->value)) +
                                     "\", no number of 32 bits"
                               : " is not a parameter of this module") +
                        "; no property */");
    }

    const DeviceTreePlan& m_plan;
    const ExportModel& m_model;
    std::string m_out;
};

}  // namespace

std::string genericCompatible(const std::string& type) {
    std::string name = nameText(type);
    return GENERIC_VENDOR + (name.empty() ? std::string("unnamed") : name);
}

bool isDeviceTreeLabel(const std::string& text) {
    if (text.empty() || !isLabelStart(text[0])) return false;
    for (char c : text)
        if (!isLabelStart(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

DeviceTreePlan planDeviceTree(const ExportModel& model, std::size_t processor,
                              const TypeMap& types) {
    return TreeBuilder(model, processor, types).build();
}

std::string renderDeviceTree(const DeviceTreePlan& plan) {
    return TreeWriter(plan).tree();
}

std::string renderDeviceTreeOverlay(const DeviceTreePlan& plan, const std::string& target) {
    return TreeWriter(plan).overlay(target);
}

std::string unmappedTypeNotes(const DeviceTreePlan& plan) {
    std::vector<UnmappedType> types = plan.unmapped;
    std::sort(types.begin(), types.end(),
              [](const UnmappedType& a, const UnmappedType& b) { return a.type < b.type; });
    std::string out;
    for (const UnmappedType& t : types) {
        std::string instances;
        for (std::size_t i = 0; i < t.instances.size(); ++i)
            instances += (i ? ", " : "") + commentText(t.instances[i]);
        out += "tarvo-hwdb: note: the type map has no entry for module type " +
               commentText(t.type) + " (" + instances + "): compatible \"" + t.compatible + "\"" +
               (t.disabled ? ", status \"disabled\"" : "") + "\n";
    }
    return out;
}

}  // namespace Tool
}  // namespace TarvoHwDb
