// A small host: prints what the library says about a description.
//   hwdb-example examples/designs/dual_core.xml
#include <TarvoHwDb/HwDb.h>
#include <TarvoHwDb/LoadCodes.h>

#include <cstdio>

using namespace TarvoHwDb;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DESCRIPTION.xml\n", argv[0]);
        return 2;
    }
    unsigned code = 0;
    // The code is used only when the returned pointer is null: then its name and number go to
    // stderr and the program exits with 1.
    boost::shared_ptr<HwDb> db = CreateHwDb(argv[1], &code);
    if (!db) {
        std::fprintf(stderr, "%s: does not load: %s (%u)\n", argv[1], LoadCodeName(code), code);
        return 1;
    }
    std::printf("format version  %s\n", db->GetHwSpecVersion().c_str());
    // Texts returned by value live until the printf call ends, so their c_str() pointers are good
    // for its whole duration.
    std::printf("FPGA            %s %s %s %s\n", db->GetFPGAArchitecture().c_str(),
                db->GetFPGADevice().c_str(), db->GetFPGAPackage().c_str(),
                db->GetFPGASpeedGrade().c_str());
    // Peripherals and ranges are asked for per processor, so one that two processors reach is
    // printed under both.
    for (const StringBase& cpu : db->GetProcessors()) {
        std::printf("processor       %s (%s %s)\n", cpu.c_str(), db->GetProcessorType(cpu).c_str(),
                    db->GetProcessorVersion(cpu).c_str());
        for (const StringBase& p : db->GetPeripherals(cpu))
            std::printf("  peripheral    %-16s %s\n", p.c_str(), db->GetComponentType(p).c_str());
        for (const boost::shared_ptr<AddrRange>& r : db->GetAddressRanges(cpu, 0, 0, 0))
            std::printf("  range         0x%08X-0x%08X %s.%s\n", r->GetBaseAddr(), r->GetHighAddr(),
                        r->GetPeriph().c_str(), r->GetRangeId().c_str());
    }
    for (const StringBase& dbg : db->GetDebugComponents()) {
        std::printf("debug module    %s reaches", dbg.c_str());
        // The names continue the line begun above, and the newline follows the loop, so a module
        // that reaches no processor still gets a complete line.
        for (const StringBase& cpu : db->GetDebugConnectedProcessors(dbg))
            std::printf(" %s", cpu.c_str());
        std::printf("\n");
    }
    return 0;
}
