// The memory class of a memory-controller module type.
#include <cstring>

#include "hwdb/QuillonHwDbImp.h"

namespace TarvoHwDb {

namespace {

const char* const CLASS_BRAM = "BRAM";
const char* const CLASS_EXT_DRAM = "EXT_DRAM";
const char* const CLASS_EXT_SRAM_FLASH = "EXT_SRAM_FLASH";
const char* const CLASS_OTHER = "OTHER";

struct MemoryType {
    const char* modType;
    const char* memoryClass;
};

// The module types of the memory-controller cores, grouped by class.
// clang-format off
const MemoryType MEMORY_TYPES[] = {
    {"kiln_bram_if_cntlr",   CLASS_BRAM},
    {"lanex_bram_if_cntlr",  CLASS_BRAM},
    {"trunka_bram_if_cntlr", CLASS_BRAM},
    {"trunkb_bram_if_cntlr", CLASS_BRAM},
    {"quay_bram_if_cntlr",   CLASS_BRAM},
    {"tesk_bram_if_cntlr",   CLASS_BRAM},
    {"wharf_bram_if_cntlr",  CLASS_BRAM},
    {"wharf2_bram_ctrl",     CLASS_BRAM},
    {"lanex_sdram",          CLASS_EXT_DRAM},
    {"trunka_sdram",         CLASS_EXT_DRAM},
    {"trunkb_sdram",         CLASS_EXT_DRAM},
    {"quay_sdram",           CLASS_EXT_DRAM},
    {"wharf_sdram",          CLASS_EXT_DRAM},
    {"vorn_sdram",           CLASS_EXT_DRAM},
    {"multiport_mem_ctrl",   CLASS_EXT_DRAM},
    {"docket_dram_ctrl",     CLASS_EXT_DRAM},
    {"spool_dram_ctrl",      CLASS_EXT_DRAM},
    {"lanex_rldram",         CLASS_EXT_DRAM},
    {"lanex_emc",            CLASS_EXT_SRAM_FLASH},
    {"trunka_emc",           CLASS_EXT_SRAM_FLASH},
    {"trunkb_emc",           CLASS_EXT_SRAM_FLASH},
    {"quay_emc",             CLASS_EXT_SRAM_FLASH},
    {"wharf_emc",            CLASS_EXT_SRAM_FLASH},
};
// clang-format on

// Names compare exactly, over the whole name (up to its first NUL, as every argument is read)
// and letter case counting; classes by their constants above.
bool isListedAs(const char* modType, const char* memoryClass) {
    for (const MemoryType& row : MEMORY_TYPES)
        if (row.memoryClass == memoryClass && std::strcmp(modType, row.modType) == 0) return true;
    return false;
}

}  // namespace

// Block-RAM names come first, so they stay "BRAM" even when they contain "ddr"; any other name
// with "ddr" in it (in any letter case) is external DRAM.
StringBase classifyMemoryType(const StringBase& modType) {
    const char* const type = modType.c_str();
    if (isListedAs(type, CLASS_BRAM)) return CLASS_BRAM;
    if (StringBase(type).GetIndexOfString("ddr", StringBase::COMPARE_IGNORE_CASE) != -1)
        return CLASS_EXT_DRAM;
    if (isListedAs(type, CLASS_EXT_DRAM)) return CLASS_EXT_DRAM;
    if (isListedAs(type, CLASS_EXT_SRAM_FLASH)) return CLASS_EXT_SRAM_FLASH;
    return CLASS_OTHER;
}

StringBase QuillonHwDbImp::ClassifyMemory(const StringBase& modType) const {
    return classifyMemoryType(modType);
}

}  // namespace TarvoHwDb
