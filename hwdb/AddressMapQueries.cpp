// Memory-map ranges of a module.
#include "hwdb/QuillonHwDbImp.h"

namespace TarvoHwDb {

// Not built yet: no ranges.
AddrRangeList QuillonHwDbImp::GetAddressRanges(const StringBase&, const unsigned&, const unsigned&,
                                               const unsigned&) const {
    return AddrRangeList();
}

}  // namespace TarvoHwDb
