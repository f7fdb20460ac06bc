// The debug topology's vocabulary: the debug modules' types and versions, their count
// parameters and numbered port names, the processors' sides they meet, and the name that says
// "not connected". The library's debug queries and the tool's checks of them read these alone.
#ifndef TARVOHWDB_HWDB_DEBUGVOCABULARY_H
#define TARVOHWDB_HWDB_DEBUGVOCABULARY_H

#include <cstring>

namespace TarvoHwDb {
namespace Debug {

// The soft processor's type; every other processor type is a hard processor.
inline constexpr const char* SOFT_PROCESSOR_TYPE = "kelvane";

// Debug module types, in the order GetDebugComponentTypes lists them.
inline constexpr const char* LANEX_KVDM_TYPE = "lanex_kvdm";  // ports are signals "Dbg_Clk_<n>"
inline constexpr const char* KVDM_TYPE = "kvdm";              // ports are buses "KVDEBUG_<n>"
inline constexpr const char* JTAG_TYPE = "jtagtsr_cntlr";     // buses "JTAGTSR<n>", or a chain

// JTAG controllers at or above this version (byte order: "10.00.a" is older) reach their
// processors through bus interfaces; older ones head a chain of port signals.
inline constexpr const char* JTAG_BUS_INTERFACE_VERSION = "2.00.a";

// Count parameters: how many numbered ports a module has.
inline constexpr const char* SOFT_DEBUG_PORT_COUNT = "C_KV_DBG_PORTS";  // kvdm, lanex_kvdm
inline constexpr const char* JTAG_PORT_COUNT = "C_NUM_TSR_USED";        // jtagtsr_cntlr

// Numbered ports: prefix and the port number as "%d" writes it.
inline constexpr const char* KVDM_PORT_PREFIX = "KVDEBUG_";        // initiator bus interfaces
inline constexpr const char* LANEX_KVDM_PORT_PREFIX = "Dbg_Clk_";  // port signals
inline constexpr const char* JTAG_PORT_PREFIX = "JTAGTSR";         // initiator bus interfaces

// The processor's side of a connection.
inline constexpr const char* SOFT_DEBUG_BUS_INTERFACE = "DEBUG";  // target, for kvdm
inline constexpr const char* SOFT_DEBUG_CLOCK_PORT = "DBG_CLK";   // for lanex_kvdm
inline constexpr const char* JTAG_BUS_INTERFACE = "JTAGTSR";    // target, for controllers >= 2.00.a
inline constexpr const char* CHAIN_INPUT_PORT = "JTGCORXTDI";   // a chain link's input signal
inline constexpr const char* CHAIN_OUTPUT_PORT = "CORXJTGTDO";  // a chain link's output signal

// The older controller's own ends of its chain.
inline constexpr const char* CHAIN_START_PORT = "JTGCORXTDI_1";
inline constexpr const char* CHAIN_END_PORT = "CORXJTGTDO_Last";

// The bus or signal name that says "not connected" on purpose.
inline constexpr const char* NO_CONNECTION = "__NOC__";

// Whether a bus or signal name can connect two sides: neither empty (nor null) nor "__NOC__".
inline bool connects(const char* name) {
    return name && *name && std::strcmp(name, NO_CONNECTION) != 0;
}

// Whether a JTAG controller of this version reaches its processors through bus interfaces.
inline bool jtagUsesBusInterfaces(const char* version) {
    return std::strcmp(version, JTAG_BUS_INTERFACE_VERSION) >= 0;
}

// The port number in name after prefix when it is written as "%d" writes a number (decimal,
// no leading zero) and lies in 0..count-1; -1 otherwise (and for a null name).
inline int portNumber(const char* name, const char* prefix, int count) {
    if (!name) return -1;
    const std::size_t prefixLength = std::strlen(prefix);
    if (std::strncmp(name, prefix, prefixLength) != 0) return -1;
    const char* digits = name + prefixLength;
    if (*digits < '0' || *digits > '9') return -1;
    if (digits[0] == '0' && digits[1] != '\0') return -1;
    long long value = 0;
    for (const char* d = digits; *d; ++d) {
        if (*d < '0' || *d > '9') return -1;
        value = value * 10 + (*d - '0');
        if (value >= count) return -1;
    }
    return static_cast<int>(value);
}

}  // namespace Debug
}  // namespace TarvoHwDb

#endif
