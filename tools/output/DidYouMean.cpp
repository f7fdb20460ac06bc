/*
 * Finds likely intended names for a mistyped word and words lists of names for messages.
 * didYouMean measures each plausible name with editDistance, keeps those tied for the smallest
 * distance and quotes up to three. Names pass through cell before they are printed.
 */
#include "output/DidYouMean.h"

#include <algorithm>

#include "output/TextOutput.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Optimal string alignment distance, on three rows.
std::size_t editDistance(const std::string& a, const std::string& b) {
    const std::size_t n = b.size();
    // Rows i-2, i-1 and i of the distance table; a swap of neighbours needs the oldest one.
    std::vector<std::size_t> before(n + 1), previous(n + 1), current(n + 1);
    for (std::size_t j = 0; j <= n; ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= n; ++j) {
            const bool same = folded(a[i - 1]) == folded(b[j - 1]);
            current[j] =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            // For "ab" and "ba", before[0] + 1 gives 1, where two substitutions would cost 2.
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) &&
                folded(a[i - 2]) == folded(b[j - 1]))
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // Rotates the rows without copying. current now holds stale numbers, which the next pass
        // overwrites, and the finished row is in previous.
        before.swap(previous);
        previous.swap(current);
    }
    return previous[n];
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& names) {
    if (word.size() < 3 || word.size() > 256) return "";  // two letters are too few to guess from
    // Words of 3 to 5 characters allow one edit, 6 to 8 allow two.
    const std::size_t limit = std::max<std::size_t>(1, word.size() / 3);
    std::size_t best = limit + 1;
    std::vector<std::string> closest;
    for (const std::string& name : names) {
        // The distance is at least the difference in length, so much longer names are skipped
        // before the costly table.
        if (name.size() > word.size() + limit + 1 || name == word) continue;
        const std::size_t d = editDistance(word, name);
        if (d > limit || d > best) continue;
        // A closer name drops the earlier ones; an equal distance joins them.
        if (d < best) closest.clear();
        best = d;
        if (std::find(closest.begin(), closest.end(), name) == closest.end())
            closest.push_back(name);
    }
    if (closest.empty()) return "";
    std::string out = "; did you mean ";
    for (std::size_t i = 0; i < closest.size() && i < 3; ++i)
        out += (i == 0                                              ? ""
                : i + 1 == std::min<std::size_t>(closest.size(), 3) ? " or "
                                                                    : ", ") +
               ("'" + cell(closest[i]) + "'");
    return out + "?";
}

std::string nameList(const std::vector<std::string>& names, std::size_t limit) {
    std::string out;
    const std::size_t shown = std::min(names.size(), limit);
    for (std::size_t i = 0; i < shown; ++i) {
        // " and " is used only when the list is complete. With 12 names and a limit of 10, commas
        // run to the tenth and " and 2 more" ends it.
        if (i > 0) out += i + 1 == shown && shown == names.size() ? " and " : ", ";
        out += "'" + cell(names[i]) + "'";
    }
    if (shown < names.size()) out += " and " + std::to_string(names.size() - shown) + " more";
    return out;
}

}  // namespace Tool
}  // namespace TarvoHwDb
