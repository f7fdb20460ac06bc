// The naming rules of gen's C header and linker regions: how instance names, range ids and
// parameter names become symbols, and how a description's text is made safe in a comment.
#ifndef TARVOHWDB_TOOLS_EXPORTNAMES_H
#define TARVOHWDB_TOOLS_EXPORTNAMES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "design/DesignModel.h"

namespace TarvoHwDb {
namespace Tool {

// Letters upper case, digits kept, every other byte (each byte of a multi-byte character too)
// turned into "_": "uart-0" and "uart_0" both give "UART_0".
std::string symbolText(const std::string& text);
// symbolText(text) appended to out.
void appendSymbolText(std::string& out, std::string_view text);
// Whether name can be a C macro, an assembler symbol and a GNU ld region name alike: a letter
// A-Z, then letters, digits and "_".
bool isSymbolName(const std::string& name);
// "A_B", or the one that is not empty.
std::string joinSymbol(const std::string& a, const std::string& b);

// A range id without a trailing "BASEADDR" (and the "_" before it): "MEM0_BASEADDR" -> "MEM0",
// "BASEADDR" -> "".
std::string rangeKey(const std::string& rangeId);
// The key of each row of map.ranges in its name: rangeKey of its id when that module has more
// than one range id in the map, "" otherwise.
std::vector<std::string> rangeKeys(const MemoryMap& map);
// The name stem of each row of map.ranges: the instance, or instance_key when that module has
// more than one range id in the map (and the key is not empty).
std::vector<std::string> rangeStems(const MemoryMap& map);
// A parameter name without its leading "C_" (either case): "C_BAUDRATE" -> "BAUDRATE".
std::string_view parameterStem(std::string_view name);

// A description's text inside a one-line /* */ comment: printable ASCII but for "*", "\" and
// "?" (no comment can end, nest or splice early), everything else "_".
std::string commentText(const std::string& text);
// "uart0.BASEADDR" as the text of an error message.
std::string rangeLabel(const MapRange& range);

// Names given out so far, each with the number of what it stands for; a second claim of a
// name is a collision that the writer reports with both sources. The names stay in a text the
// writer keeps (the registry holds only where each one is), found by open addressing.
class NameRegistry {
public:
    static const std::uint32_t FREE = 0xFFFFFFFFu;
    NameRegistry(const std::string& text, std::size_t expected);
    // Claims the name text[offset, offset + length): FREE when it was free (it now belongs to
    // source), else the source that holds it. Earlier names must stay where they were in text.
    std::uint32_t claim(std::size_t offset, std::size_t length, std::uint32_t source);

private:
    struct Slot {
        std::uint32_t source = FREE;  // FREE: the slot is empty
        std::uint32_t hash = 0;
        std::size_t offset = 0;
        std::uint32_t length = 0;
    };
    void grow();

    const std::string& m_text;
    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
