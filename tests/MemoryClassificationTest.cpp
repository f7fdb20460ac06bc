/*
 * Checks how a module type name is mapped to a memory class: BRAM, EXT_DRAM, EXT_SRAM_FLASH, or
 * OTHER when nothing fits. A table of names is run through ClassifyMemory on a design without
 * modules. Two further tests show that the loaded design does not affect the answer, and that the
 * type read from a real design can be passed straight on.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::test;

namespace {

TEST(MemoryClassification, Classes) {
    // No modules are needed: the argument is a type name, not an instance to look up.
    const auto db = loadText(description("1.2", ""));
    ASSERT_TRUE(db);
    struct Case {
        // A StringBase and not a char pointer, so that rows can give a length and carry bytes
        // after a NUL. In the 18-byte row the "ddr" lies behind the NUL and must not turn the
        // result into EXT_DRAM.
        StringBase modType;
        const char* memoryClass;
    } const cases[] = {
        {"kiln_bram_if_cntlr", "BRAM"},
        {"lanex_bram_if_cntlr", "BRAM"},
        {"trunka_bram_if_cntlr", "BRAM"},
        {"trunkb_bram_if_cntlr", "BRAM"},
        {"quay_bram_if_cntlr", "BRAM"},
        {"tesk_bram_if_cntlr", "BRAM"},
        {"wharf_bram_if_cntlr", "BRAM"},
        {"wharf2_bram_ctrl", "BRAM"},
        {"lanex_sdram", "EXT_DRAM"},
        {"trunka_sdram", "EXT_DRAM"},
        {"trunkb_sdram", "EXT_DRAM"},
        {"quay_sdram", "EXT_DRAM"},
        {"wharf_sdram", "EXT_DRAM"},
        {"vorn_sdram", "EXT_DRAM"},
        {"multiport_mem_ctrl", "EXT_DRAM"},
        {"docket_dram_ctrl", "EXT_DRAM"},
        {"spool_dram_ctrl", "EXT_DRAM"},
        {"lanex_rldram", "EXT_DRAM"},
        {"lanex_emc", "EXT_SRAM_FLASH"},
        {"trunka_emc", "EXT_SRAM_FLASH"},
        {"trunkb_emc", "EXT_SRAM_FLASH"},
        {"quay_emc", "EXT_SRAM_FLASH"},
        {"wharf_emc", "EXT_SRAM_FLASH"},
        // Any name containing "ddr", in any letter case, is external DRAM.
        {"ddr", "EXT_DRAM"},
        {"wharf_ddr4", "EXT_DRAM"},
        {"DDR3_ctrl", "EXT_DRAM"},
        {"lanex_emc_dDr", "EXT_DRAM"},
        {"mddrx", "EXT_DRAM"},
        {"dd_r", "OTHER"},
        // Table names compare exactly, over the whole name.
        {"LANEX_EMC", "OTHER"},
        {"Lanex_Sdram", "OTHER"},
        {"Wharf2_Bram_Ctrl", "OTHER"},
        {"lanex_emc ", "OTHER"},
        {" lanex_emc", "OTHER"},
        {"lanex_em", "OTHER"},
        {"lanex_emcx", "OTHER"},
        // A text argument ends at its first NUL, whatever its length says.
        {StringBase("lanex_emc\0x", 11), "EXT_SRAM_FLASH"},
        {StringBase("wharf_uartlite\0ddr", 18), "OTHER"},
        {StringBase("\0ddr", 4), "OTHER"},
        {"wharf_uartlite", "OTHER"},
        {"BRAM", "OTHER"},
        {"", "OTHER"},
    };
    // The name is printed in quotes because some rows differ from a table name by just a leading
    // or trailing space.
    for (const Case& c : cases)
        EXPECT_EQ(text(db->ClassifyMemory(c.modType)), c.memoryClass)
            << '"' << text(c.modType) << '"';
}

TEST(MemoryClassification, DependsOnTheNameAlone) {
    const auto grouped = loadText(description("1.2", ""));
    // Differs from the other design in layout and in holding a module of one of the types asked
    // about; neither may change a class.
    const auto flat = loadText(description("1.1", R"(<MODULE INSTANCE="m" MODTYPE="lanex_emc"/>)"));
    ASSERT_TRUE(grouped && flat);
    // One name from each class, including one that fits nowhere.
    for (const char* name : {"lanex_emc", "wharf_ddr", "kiln_bram_if_cntlr", "x"})
        EXPECT_EQ(text(grouped->ClassifyMemory(name)), text(flat->ClassifyMemory(name))) << name;
}

TEST(MemoryClassification, ExampleDesignControllers) {
    const auto db = CreateHwDb(TARVOHWDB_EXAMPLES "/dual_core.xml");
    ASSERT_TRUE(db);
    struct Case {
        const char* instance;
        const char* memoryClass;
    } const cases[] = {
        {"dlmb_cntlr", "BRAM"}, {"ddr3_ctrl", "EXT_DRAM"}, {"flash_emc", "EXT_SRAM_FLASH"},
        {"uart0", "OTHER"},     {"nosuch", "OTHER"},
    };
    // Goes from instance to type to class. An unknown instance has the empty type, which
    // classifies as OTHER, so callers need no check between the two steps.
    for (const Case& c : cases)
        EXPECT_EQ(text(db->ClassifyMemory(db->GetComponentType(c.instance))), c.memoryClass)
            << c.instance;
}

}  // namespace
