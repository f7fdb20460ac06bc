// "did you mean": the names closest to a mistyped word, for the one-line errors of the tool.
#ifndef TARVOHWDB_TOOLS_OUTPUT_DIDYOUMEAN_H
#define TARVOHWDB_TOOLS_OUTPUT_DIDYOUMEAN_H

#include <string>
#include <vector>

namespace TarvoHwDb {
namespace Tool {

// The edit distance of a and b: insertions, deletions, substitutions and swaps of two
// neighbouring characters, ASCII letter case not counting.
std::size_t editDistance(const std::string& a, const std::string& b);

// "; did you mean 'memmap'?" (or "'a' or 'b'" for a tie) for the names closest to word, when
// one is near enough to be a typo of it (a word of three characters or more; at most a third of
// its length away, one edit at least); "" when none is.
std::string didYouMean(const std::string& word, const std::vector<std::string>& names);

// "a, b and c", each name in single quotes; at most limit names, then "and N more".
std::string nameList(const std::vector<std::string>& names, std::size_t limit = 10);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
