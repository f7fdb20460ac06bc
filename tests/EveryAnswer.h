// Every answer of the facade's queries, flattened to texts: for every module name of the
// description and a few names it may not hold. What two runs over one description must agree on,
// and where a text that must never reach a caller would show.
#ifndef TARVOHWDB_TESTS_EVERYANSWER_H
#define TARVOHWDB_TESTS_EVERYANSWER_H

#include <TarvoHwDb/HwDb.h>

#include <string>
#include <vector>

namespace TarvoHwDb {
namespace test {

// The length is passed along so that a text with a zero byte inside is kept whole and not cut
// there.
inline void appendAnswer(std::vector<std::string>& out, const StringBase& s) {
    out.emplace_back(s.c_str(), s.length());
}

// The count goes first to mark where a list begins: "a" and "b" become "[2", "a", "b", and an
// empty list still leaves "[0". Without it, a text that moved from one list to its neighbour would
// go unnoticed.
inline void appendAnswer(std::vector<std::string>& out, const StringList& list) {
    out.push_back("[" + std::to_string(list.size()));
    for (const StringBase& s : list) appendAnswer(out, s);
}

// Answers are told apart by their place in the result alone, so two results compare only if both
// runs were given the same parameters in the same order.
inline std::vector<std::string> everyAnswer(const HwDb& db,
                                            const std::vector<const char*>& parameters) {
    std::vector<std::string> out;
    appendAnswer(out, db.GetHwSpecVersion());
    appendAnswer(out, db.GetFPGAArchitecture());
    appendAnswer(out, db.GetFPGADevice());
    appendAnswer(out, db.GetFPGAPackage());
    appendAnswer(out, db.GetFPGASpeedGrade());
    appendAnswer(out, db.GetProcessors());
    appendAnswer(out, db.GetDebugComponents());
    StringList names = db.GetComponents();
    // Recorded before the extra names are added, so the answer holds just what the facade
    // returned.
    appendAnswer(out, names);
    for (const char* extra : {"", "*", "nothing", "kelvane", "lanex_bram_if_cntlr"})
        names.push_back(extra);
    for (const StringBase& name : names) {
        appendAnswer(out, db.GetProcessors(name));
        appendAnswer(out, db.GetComponents(name));
        appendAnswer(out, db.GetPeripherals(name));
        appendAnswer(out, db.GetCoprocessors(name));
        out.push_back(std::to_string(db.HasComponent(name)));
        appendAnswer(out, db.GetProcessorType(name));
        appendAnswer(out, db.GetProcessorVersion(name));
        appendAnswer(out, db.GetComponentType(name));
        appendAnswer(out, db.GetComponentVersion(name));
        appendAnswer(out, db.GetComponentClass(name));
        // Takes the type answered for the name, not the name itself.
        appendAnswer(out, db.ClassifyMemory(db.GetComponentType(name)));
        for (const char* parameter : parameters)
            appendAnswer(out, db.GetParameterStrValue(name, parameter));
        appendAnswer(out, db.GetDebugConnectedProcessors(name));
        // The same number goes in as both the second and the third argument.
        for (unsigned filter : {0u, 1u, 6u})
            for (const auto& r : db.GetAddressRanges(name, filter, filter, 0)) {
                appendAnswer(out, r->GetPeriph());
                appendAnswer(out, r->GetRangeId());
                // The separators keep neighbouring numbers apart: base 0, high 4095 and size 4096
                // begin the text as "0-4095/4096/".
                out.push_back(
                    std::to_string(r->GetBaseAddr()) + "-" + std::to_string(r->GetHighAddr()) +
                    "/" + std::to_string(r->GetSize()) + "/" + std::to_string(r->GetRangeType()) +
                    "/" + std::to_string(r->GetAccessType()) + "/" +
                    std::to_string(r->GetAccessPerm()));
            }
    }
    return out;
}

}  // namespace test
}  // namespace TarvoHwDb

#endif
