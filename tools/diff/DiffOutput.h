// The two ways diff shows changes: lines in the spirit of `diff -u` (+ added, - removed,
// ~ changed) with a summary line, and one JSON document. Both write each change as it comes.
#ifndef TARVOHWDB_TOOLS_DIFFOUTPUT_H
#define TARVOHWDB_TOOLS_DIFFOUTPUT_H

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "diff/DesignDiff.h"
#include "output/TextOutput.h"

namespace TarvoHwDb {
namespace Tool {

// The version of the diff JSON document; tools/schemas/diff.schema.json describes it.
const int DIFF_SCHEMA_VERSION = 1;

// "--- OLD" and "+++ NEW" before the first change, one line per change, then finish() writes
// the summary line ("no changes" when there are none).
class DiffTextWriter : public ChangeSink {
public:
    DiffTextWriter(std::ostream& out, const Style& style, std::string oldFile, std::string newFile);
    void add(const Change& change) override;
    void finish(const DiffCounts& counts);

private:
    std::ostream& m_out;
    Style m_style;
    std::string m_oldFile, m_newFile;
    bool m_started = false;
};

// {"changes": [...], "new", "old", "only", "schema_version", "summary"}: keys in that (sorted)
// order, each change an object with kind, change, instance, field, old, new, likely_rename.
class DiffJsonWriter : public ChangeSink {
public:
    DiffJsonWriter(std::ostream& out, bool pretty, std::string oldFile, std::string newFile,
                   const DiffOptions& options);
    void add(const Change& change) override;
    void finish(const DiffCounts& counts);

private:
    void writeMember(const char* key, const nlohmann::json& value, bool last);

    std::ostream& m_out;
    bool m_pretty;
    std::string m_oldFile, m_newFile;
    nlohmann::json m_only;
    bool m_first = true;
};

// One change as the JSON document holds it.
nlohmann::json changeToJson(const Change& change);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
