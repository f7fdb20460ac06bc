// JSON documents of the query commands. Keys are stable: scripts may rely on them.
#ifndef TARVOHWDB_TOOLS_JSONOUTPUT_H
#define TARVOHWDB_TOOLS_JSONOUTPUT_H

#include <nlohmann/json.hpp>
#include <ostream>

#include "design/AddressLookup.h"
#include "design/DesignModel.h"
#include "design/ParameterListing.h"

namespace TarvoHwDb {
namespace Tool {

nlohmann::json toJson(const DesignInfo& info);
nlohmann::json toJson(const std::vector<ModuleRow>& rows);
nlohmann::json toJson(const std::vector<ProcessorRow>& rows);
nlohmann::json toJson(const MemoryMap& map);
nlohmann::json toJson(const std::vector<DebugRow>& rows);
nlohmann::json toJson(const DesignReport& report);
nlohmann::json toJson(const AddressReport& report);
// Named lookups give null for a parameter that the module does not carry.
nlohmann::json parametersToJson(const std::string& instance, const ParameterList& params,
                                const std::vector<bool>& present);

// Indented on a terminal, one line otherwise; always valid UTF-8.
void writeJson(std::ostream& out, const nlohmann::json& document, bool pretty);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
