// The memory class of a memory-controller module type.
#include "hwdb/QuillonHwDbImp.h"

namespace TarvoHwDb {

// Not built yet: every type is "OTHER".
StringBase QuillonHwDbImp::ClassifyMemory(const StringBase&) const { return "OTHER"; }

}  // namespace TarvoHwDb
