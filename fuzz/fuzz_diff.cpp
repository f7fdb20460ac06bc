// Fuzz target: the input bytes as a description, diffed against itself and against a copy with
// one small change (a digit, a letter's case, a byte dropped or a line doubled, chosen by the
// input). A description never differs from itself; diffing the other way round swaps added and
// removed and keeps the rest; both writers render every change and the JSON parses back.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzCheck.h"
#include "MemoryFile.h"
#include "diff/DesignDiff.h"
#include "diff/DiffOutput.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::Tool;

namespace {

std::uint32_t hashOf(const std::string& bytes) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

// The first position at or after start (wrapping) whose byte passes want; npos when none.
template <class Want>
std::size_t findFrom(const std::string& s, std::size_t start, Want want) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::size_t at = (start + i) % s.size();
        if (want(static_cast<unsigned char>(s[at]))) return at;
    }
    return std::string::npos;
}

std::string mutated(std::string s) {
    if (s.empty()) return s;
    const std::uint32_t h = hashOf(s);
    const std::size_t start = h % s.size();
    switch ((h >> 24) % 4) {
        case 0: {
            std::size_t at =
                findFrom(s, start, [](unsigned char c) { return c >= '0' && c <= '9'; });
            if (at != std::string::npos) s[at] = s[at] == '9' ? '0' : char(s[at] + 1);
            break;
        }
        case 1: {
            std::size_t at = findFrom(s, start, [](unsigned char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            });
            if (at != std::string::npos) s[at] = char(s[at] ^ 0x20);
            break;
        }
        case 2: s.erase(start, 1); break;
        default: {
            std::size_t begin = s.rfind('\n', start);
            begin = begin == std::string::npos ? 0 : begin + 1;
            std::size_t end = s.find('\n', start);
            end = end == std::string::npos ? s.size() : end + 1;
            s.insert(end, s.substr(begin, end - begin));
        }
    }
    return s;
}

// Keeps the changes and renders each one as text and as JSON on the way.
class CheckingSink : public ChangeSink {
public:
    void add(const Change& c) override {
        ++count;
        text.add(c);
        nlohmann::json j = nlohmann::json::parse(
            changeToJson(c).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        FUZZ_CHECK(j.at("kind") == diffKindName(c.kind));
    }
    std::size_t count = 0;
    std::ostringstream out;
    DiffTextWriter text{out, Style(), "a", "b"};
};

DiffCounts diffed(const LoadResult& a, const LoadResult& b) {
    CheckingSink sink;
    DiffCounts counts = diffDescriptions(a, b, DiffOptions(), sink);
    FUZZ_CHECK(counts.total() == sink.count);
    sink.text.finish(counts);
    std::ostringstream json;
    DiffJsonWriter writer(json, (counts.total() & 1) != 0, "a", "b", DiffOptions());
    writer.finish(counts);
    FUZZ_CHECK(nlohmann::json::parse(json.str()).at("summary").at("changes") == counts.total());
    return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string original(reinterpret_cast<const char*>(data), size);
    MemoryFile first("fuzz-diff-old");
    first.write(original.data(), original.size());
    LoadResult a = loadDescription(first.path());
    if (!a.db) return 0;
    FUZZ_CHECK(diffed(a, a).total() == 0);

    const std::string changed = mutated(original);
    MemoryFile second("fuzz-diff-new");
    second.write(changed.data(), changed.size());
    LoadResult b = loadDescription(second.path());
    if (!b.db) return 0;
    FUZZ_CHECK(diffed(b, b).total() == 0);
    const DiffCounts forth = diffed(a, b), back = diffed(b, a);
    FUZZ_CHECK(forth.added == back.removed && forth.removed == back.added);
    FUZZ_CHECK(forth.changed == back.changed && forth.renames == back.renames);
    return 0;
}
