// How module types become device-tree nodes: per module type (and, optionally, per hardware
// version) the compatible strings, the generic node name and any extra properties. A default
// map for the types of the bundled examples ships with the tool (docs/gen-type-map.json, its
// JSON Schema docs/gen-type-map.schema.json); a user's map adds entries or replaces them.
#ifndef TARVOHWDB_TOOLS_GEN_TYPEMAP_H
#define TARVOHWDB_TOOLS_GEN_TYPEMAP_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TarvoHwDb {
namespace Tool {

// Raised by one when the map's shape changes.
const int TYPE_MAP_SCHEMA_VERSION = 1;

// An extra property of a node as the map gives it: a string list, a cell list, a flag, or one
// cell holding the number of one of the module's parameters.
struct TypeMapProperty {
    enum Kind : std::uint8_t { STRINGS, CELLS, FLAG, PARAMETER };
    std::string name;
    Kind kind = FLAG;
    std::vector<std::string> strings;  // STRINGS: one or more, printable ASCII
    std::vector<std::uint32_t> cells;  // CELLS: one or more
    std::string parameter;             // PARAMETER: its name, as the description writes it
};

struct TypeMapEntry {
    std::vector<std::string> compatible;      // most specific first; never empty
    std::string nodeName;                     // "serial"; "" when the map gives none
    std::vector<TypeMapProperty> properties;  // by name
};

struct TypeMapType {
    TypeMapEntry entry;
    // By HWVERSION: the type's entry with what the version gives in place of the type's.
    std::map<std::string, TypeMapEntry> versions;
};

class TypeMap {
public:
    // The map that ships with the tool.
    static TypeMap builtIn();
    // Reads a map document; source names it in errors. Throws ToolError(1), "SOURCE: why", for
    // text that is no JSON, a shape the schema does not allow, or a name or string that cannot
    // stand in a device tree as it is.
    static TypeMap parse(const std::string& text, const std::string& source);
    // The map in path ("-": standard input), as parse reads it; ToolError(1) when unreadable.
    static TypeMap read(const std::string& path);

    // Adds other's types, each replacing this map's entry of the same type as a whole.
    void merge(const TypeMap& other);
    // The entry for a module of type and version, the version's fields over the type's;
    // nullptr when the map lacks the type.
    const TypeMapEntry* find(const std::string& type, const std::string& version) const;

private:
    std::map<std::string, TypeMapType> m_types;
};

// The default map document (docs/gen-type-map.json), built into the tool.
extern const char* const DEFAULT_TYPE_MAP_JSON;

// Whether text can be a device-tree node name as the core schemas want it: a lower-case letter,
// then up to 30 of lower-case letters, digits and ",._+-".
bool isNodeName(const std::string& text);
// Whether text can be a compatible string: a letter, then letters, digits and ",+-._/".
bool isCompatibleString(const std::string& text);
// Whether text can be the name of a property the map adds: lower-case letters, digits and
// ",._+#?-", at most 31, and none that gen itself writes ("reg", "compatible", "status",
// "ranges", "device_type", "phandle").
bool isMapPropertyName(const std::string& text);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
