// The order in which the tool lists names for people: runs of digits compare by their number,
// so uart_2 comes before uart_10. JSON keeps the library's order.
#ifndef TARVOHWDB_TOOLS_NATURALORDER_H
#define TARVOHWDB_TOOLS_NATURALORDER_H

#include <string>
#include <vector>

namespace TarvoHwDb {
namespace Tool {

// Whether a sorts before b: digit runs by value (fewer leading zeros first when equal), all
// other bytes as they are; names equal that way fall back to their bytes, so the order is total.
bool naturalLess(const std::string& a, const std::string& b);

std::vector<std::string> naturallySorted(std::vector<std::string> names);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
