/*
 * Turns a JSON type map into checked in-memory entries and answers lookups by module type and
 * version. Text from a path, standard input or the built-in document goes through TypeMap::parse,
 * where a MapReader walks the JSON and throws a ToolError at the first thing it refuses. Reading
 * fills a map local to parse, so a failed read leaves no half-filled TypeMap behind. The name
 * predicates at the end are the rules the reader applies to node names, compatible strings and
 * property names. Maps are then combined with merge and queried with find.
 */
#include "gen/TypeMap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "commands/Command.h"
#include "gen/ExportNames.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

using Json = nlohmann::json;

// Plain ASCII ranges rather than the <cctype> functions, so the answer does not depend on the
// locale and a negative char is no problem.
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return isLower(c) || (c >= 'A' && c <= 'Z');
}
// Checks text from index from to its end; an empty remainder passes. Callers with a stricter rule
// for the first character test that themselves and start at 1.
bool allOf(const std::string& text, std::size_t from, bool (*ok)(char)) {
    for (std::size_t i = from; i < text.size(); ++i)
        if (!ok(text[i])) return false;
    return true;
}

// The properties gen writes itself from the model; a map never sets them.
const char* const RESERVED[] = {"compatible",  "reg",           "ranges",  "status",
                                "device_type", "linux,phandle", "phandle", "name"};

// Holds source only by reference, so the string must outlive the reader; parse uses the reader
// within a single expression.
class MapReader {
public:
    explicit MapReader(const std::string& source) : m_source(source) {}

    void read(const std::string& text, std::map<std::string, TypeMapType>& types) {
        Json document;
        try {
            document = Json::parse(text);
        } catch (const Json::parse_error& e) {
            // "[json.exception.parse_error.101] parse error at line 1, column 2: ...": the
            // reader's own tag is no help to a user.
            std::string what = e.what();
            const std::size_t tag = what.find("] ");
            if (what.compare(0, 1, "[") == 0 && tag != std::string::npos) what.erase(0, tag + 2);
            fail("", "not JSON: " + oneLine(what));
        }
        // "$schema" is accepted but its value is not looked at; "description" is only checked for
        // being a string.
        requireObject(document, "", {"schema_version", "types", "$schema", "description"});
        if (!document.contains("schema_version"))
            fail("", "no schema_version (this tool reads " +
                         std::to_string(TYPE_MAP_SCHEMA_VERSION) + ")");
        const Json& version = document["schema_version"];
        // The integer test must come first, because get would throw the JSON library's own
        // exception on a string. 1.0 is refused too, since it parses as a floating-point number.
        if (!version.is_number_integer() || version.get<long long>() != TYPE_MAP_SCHEMA_VERSION)
            fail("/schema_version", "is " + oneLine(version.dump()) + "; this tool reads " +
                                        std::to_string(TYPE_MAP_SCHEMA_VERSION));
        if (document.contains("description") && !document["description"].is_string())
            fail("/description", "must be a string");
        if (!document.contains("types")) fail("", "no types");
        const Json& all = document["types"];
        if (!all.is_object()) fail("/types", "must be an object of module types");
        for (auto it = all.begin(); it != all.end(); ++it) {
            const std::string where = "/types/" + pointerText(it.key());
            if (it.key().empty()) fail(where, "a module type must not be empty");
            TypeMapType type;
            requireObject(*it, where, {"compatible", "node_name", "properties", "versions"});
            // Only the type itself must give compatible; a version may leave it out because it
            // inherits the type's list. Together with strings refusing an empty list, this keeps
            // compatible non-empty in every entry.
            if (!it->contains("compatible")) fail(where, "has no compatible");
            // Has to be read before the versions, which each start from a copy of this finished
            // entry.
            type.entry = entry(*it, where, nullptr);
            if (it->contains("versions")) {
                const Json& versions = (*it)["versions"];
                if (!versions.is_object())
                    fail(where + "/versions", "must be an object of hardware versions");
                for (auto v = versions.begin(); v != versions.end(); ++v) {
                    const std::string at = where + "/versions/" + pointerText(v.key());
                    // "versions" is not among the keys allowed here, so versions cannot nest.
                    requireObject(*v, at, {"compatible", "node_name", "properties"});
                    type.versions[v.key()] = entry(*v, at, &type.entry);
                }
            }
            types[it.key()] = std::move(type);
        }
    }

private:
    // Builds "SOURCE: /types/x: why", or "SOURCE: why" when where is empty, which stands for the
    // whole document. It never returns, so the code after a check can rely on what was checked.
    [[noreturn]] void fail(const std::string& where, const std::string& why) const {
        throw ToolError(EXIT_FAILED, m_source + ": " + (where.empty() ? "" : where + ": ") + why);
    }

    static std::string oneLine(const std::string& text) { return commentText(text); }
    // A key as a JSON pointer names it, made printable.
    static std::string pointerText(const std::string& key) {
        std::string out;
        // Works character by character so that the "~" of an inserted "~1" is not escaped again:
        // "a/b~c" becomes "a~1b~0c".
        for (char c : key) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
        return commentText(out);
    }

    // Refuses keys outside the list, so a misspelt optional key is reported instead of silently
    // having no effect.
    void requireObject(const Json& value, const std::string& where,
                       std::initializer_list<const char*> keys) const {
        if (!value.is_object()) fail(where, "must be an object");
        for (auto it = value.begin(); it != value.end(); ++it) {
            bool known = false;
            for (const char* k : keys) known = known || it.key() == k;
            if (!known) fail(where, "unknown key \"" + oneLine(it.key()) + "\"");
        }
    }

    // The entry at where; a version's fields replace those of base, which it starts from.
    TypeMapEntry entry(const Json& value, const std::string& where,
                       const TypeMapEntry* base) const {
        TypeMapEntry out = base ? *base : TypeMapEntry();
        if (value.contains("compatible")) {
            out.compatible = strings(value["compatible"], where + "/compatible");
            for (std::size_t i = 0; i < out.compatible.size(); ++i)
                if (!isCompatibleString(out.compatible[i]))
                    fail(where + "/compatible/" + std::to_string(i),
                         "\"" + oneLine(out.compatible[i]) +
                             "\" is no compatible string (a letter, then letters, digits and "
                             "\",+-._/\")");
        }
        if (value.contains("node_name")) {
            const Json& name = value["node_name"];
            if (!name.is_string() || !isNodeName(name.get<std::string>()))
                fail(where + "/node_name",
                     oneLine(name.dump()) +
                         " is no node name (a lower-case letter, then up to 30 of lower-case "
                         "letters, digits and \",._+-\")");
            out.nodeName = name.get<std::string>();
        }
        if (value.contains("properties")) {
            const Json& properties = value["properties"];
            if (!properties.is_object()) fail(where + "/properties", "must be an object");
            // A version's properties replace the type's as a whole rather than being merged by
            // name; an empty object therefore leaves the version with none.
            out.properties.clear();
            // The JSON object iterates in key order, which is what leaves the properties sorted by
            // name.
            for (auto it = properties.begin(); it != properties.end(); ++it)
                out.properties.push_back(
                    property(it.key(), *it, where + "/properties/" + pointerText(it.key())));
        }
        return out;
    }

    std::vector<std::string> strings(const Json& value, const std::string& where) const {
        if (!value.is_array() || value.empty())
            fail(where, "must be a list of one or more strings");
        std::vector<std::string> out;
        for (const Json& item : value) {
            if (!item.is_string()) fail(where, "must be a list of one or more strings");
            out.push_back(item.get<std::string>());
        }
        return out;
    }

    // Picks the kind from the shape of the JSON value. For a list the first element decides: ["a",
    // 1] is taken as strings and refused there, [1, "a"] is taken as cells and refused there. What
    // matches no shape, such as false, null or an empty list, reaches the fail at the end.
    TypeMapProperty property(const std::string& name, const Json& value,
                             const std::string& where) const {
        if (!isMapPropertyName(name))
            fail(where, "\"" + oneLine(name) +
                            "\" cannot be a property the map adds (lower-case letters, digits "
                            "and \",._+#?-\", at most 31; gen writes compatible, reg, ranges, "
                            "status and device_type itself)");
        TypeMapProperty out;
        out.name = name;
        // kind is already FLAG by default, so only the name needs setting.
        if (value.is_boolean() && value.get<bool>()) return out;  // a flag
        if (value.is_object()) {
            requireObject(value, where, {"parameter"});
            // Looking up an absent key in a const JSON object is not allowed, hence the contains
            // test; a missing key becomes null and fails the string test below.
            const Json& parameter = value.contains("parameter") ? value["parameter"] : Json();
            if (!parameter.is_string() || parameter.get<std::string>().empty())
                fail(where, "{\"parameter\": NAME} needs the name of a module parameter");
            out.kind = TypeMapProperty::PARAMETER;
            out.parameter = parameter.get<std::string>();
            return out;
        }
        if (value.is_string() || (value.is_array() && !value.empty() && value[0].is_string())) {
            out.kind = TypeMapProperty::STRINGS;
            out.strings = value.is_string() ? std::vector<std::string>(1, value.get<std::string>())
                                            : strings(value, where);
            for (const std::string& s : out.strings)
                for (char c : s)
                    if (c < 0x20 || c > 0x7E)
                        fail(where, "strings of a property must be printable ASCII");
            return out;
        }
        if (isCell(value) || (value.is_array() && !value.empty())) {
            out.kind = TypeMapProperty::CELLS;
            // A single integer is wrapped in a one-element list so that both forms share the loop:
            // 5 and [5] give the same cells.
            const Json list = value.is_array() ? value : Json::array({value});
            for (const Json& cell : list) {
                if (!isCell(cell)) fail(where, "cells must be integers from 0 to 4294967295");
                out.cells.push_back(cell.get<std::uint32_t>());
            }
            return out;
        }
        fail(where,
             "must be true (a flag), a string, a list of strings, an integer, a list of "
             "integers or {\"parameter\": NAME}");
    }

    // The parser stores integers without a minus sign as unsigned, so this turns away negative
    // numbers and fractions; 4294967295 passes, 4294967296 does not.
    static bool isCell(const Json& value) {
        return value.is_number_unsigned() && value.get<std::uint64_t>() <= 0xFFFFFFFFu;
    }

    const std::string& m_source;
};

}  // namespace

bool isNodeName(const std::string& text) {
    if (text.empty() || text.size() > 31 || !isLower(text[0])) return false;
    return allOf(text, 1, [](char c) {
        return isLower(c) || isDigit(c) || std::strchr(",._+-", c) != nullptr;
    });
}

bool isCompatibleString(const std::string& text) {
    // At least two characters are needed, so a lone letter is refused; there is no upper limit
    // here.
    if (text.size() < 2 || !isLetter(text[0])) return false;
    return allOf(text, 1, [](char c) {
        return isLetter(c) || isDigit(c) || std::strchr(",+-._/", c) != nullptr;
    });
}

bool isMapPropertyName(const std::string& text) {
    if (text.empty() || text.size() > 31) return false;
    // Compares whole names, so "reg" is refused while "reg-names" passes.
    for (const char* reserved : RESERVED)
        if (text == reserved) return false;
    return allOf(text, 0, [](char c) {
        return isLower(c) || isDigit(c) || std::strchr(",._+#?-", c) != nullptr;
    });
}

// Goes through the same checks as a user's map, so a mistake in the built-in document raises a
// ToolError under this source name.
TypeMap TypeMap::builtIn() {
    return parse(DEFAULT_TYPE_MAP_JSON, "the built-in type map");
}

TypeMap TypeMap::parse(const std::string& text, const std::string& source) {
    TypeMap map;
    MapReader(source).read(text, map.m_types);
    return map;
}

// Reads everything into memory before parsing. An error number is kept in error as soon as it
// occurs, because the later close may overwrite errno.
TypeMap TypeMap::read(const std::string& path) {
    const std::string source = path == "-" ? "<stdin>" : path;
    const int fd = path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    int error = fd < 0 ? errno : 0;
    struct stat info;
    // Opening a directory read-only succeeds, so it is detected here, before the first read. A
    // failing fstat is not an error in itself; the read then decides.
    if (!error && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
    char buffer[65536];
    while (!error) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0)
            break;
        else if (errno != EINTR)
            error = errno;
    }
    // Standard input was not opened here, so it stays open.
    if (path != "-" && fd >= 0) ::close(fd);
    if (error)
        throw ToolError(EXIT_FAILED,
                        source + ": cannot read the type map: " + std::strerror(error));
    return parse(text, source);
}

// Replacing a type drops its old versions as well, even those other does not list. With maps
// merged in turn, the last one wins.
void TypeMap::merge(const TypeMap& other) {
    for (const auto& type : other.m_types) m_types[type.first] = type.second;
}

// Both names must match exactly; a version the type does not list gets the type's own entry. The
// pointer leads into this map, so it must not outlive the map or be relied on across a merge.
const TypeMapEntry* TypeMap::find(const std::string& type, const std::string& version) const {
    auto it = m_types.find(type);
    if (it == m_types.end()) return nullptr;
    auto v = it->second.versions.find(version);
    return v == it->second.versions.end() ? &it->second.entry : &v->second;
}

}  // namespace Tool
}  // namespace TarvoHwDb
