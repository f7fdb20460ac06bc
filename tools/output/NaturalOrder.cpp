/*
 * Decides order by walking both strings in step. naturalLess compares single bytes until both
 * sides stand at a digit, then hands the two runs to compareNumbers, which moves both indices past
 * them. The first difference ends the walk, and leading zeros are only remembered for the end.
 */
#include "output/NaturalOrder.h"

#include <algorithm>

namespace TarvoHwDb {
namespace Tool {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Compares the digit runs starting at a[i] and b[j] and moves past them: <0, 0 or >0.
int compareNumbers(const std::string& a, std::size_t& i, const std::string& b, std::size_t& j,
                   int& zerosTieBreak) {
    std::size_t za = i, zb = j;
    while (za < a.size() && a[za] == '0') ++za;
    while (zb < b.size() && b[zb] == '0') ++zb;
    std::size_t ea = za, eb = zb;
    while (ea < a.size() && isDigit(a[ea])) ++ea;
    while (eb < b.size() && isDigit(b[eb])) ++eb;
    int result = 0;
    // Without leading zeros the longer run is the larger number, so nothing is converted and no
    // length overflows: "10" beats "9" by two digits to one.
    if (ea - za != eb - zb)
        result = ea - za < eb - zb ? -1 : 1;
    else
        result = a.compare(za, ea - za, b, zb, eb - zb);
    // The first run that differs in zeros decides: "a1b01" sorts before "a01b1".
    if (result == 0 && zerosTieBreak == 0 && za - i != zb - j)
        zerosTieBreak = za - i < zb - j ? -1 : 1;
    i = ea;
    j = eb;
    return result;
}

}  // namespace

bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    int zerosTieBreak = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            int c = compareNumbers(a, i, b, j, zerosTieBreak);
            if (c != 0) return c < 0;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return j < b.size();
    if (zerosTieBreak != 0) return zerosTieBreak < 0;
    return a < b;
}

std::vector<std::string> naturallySorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

}  // namespace Tool
}  // namespace TarvoHwDb
