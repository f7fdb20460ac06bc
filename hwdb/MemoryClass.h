// The memory class of a module type, without a description. Not installed.
#ifndef TARVOHWDB_HWDB_MEMORYCLASS_H
#define TARVOHWDB_HWDB_MEMORYCLASS_H

#include <TarvoHwDb/StringBase.h>

namespace TarvoHwDb {

// The memory class of a memory-controller module type (MemoryClassification.cpp): "BRAM",
// "EXT_DRAM", "EXT_SRAM_FLASH" or "OTHER". It depends on nothing of a description, so the
// library's own tools may ask it without one.
StringBase classifyMemoryType(const StringBase& modType);

}  // namespace TarvoHwDb

#endif
