// Uses every public header the way a host would, with nothing but the installed package.
#include <TarvoHwDb/AddrPair.h>
#include <TarvoHwDb/AddrRange.h>
#include <TarvoHwDb/BusIf.h>
#include <TarvoHwDb/FormatVersion.h>
#include <TarvoHwDb/HwDb.h>
#include <TarvoHwDb/LoadCodes.h>
#include <TarvoHwDb/Version.h>

#include <cstdio>

using namespace TarvoHwDb;

// Exits with 2 for a wrong argument count, 1 for a failed check and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // 99 is no expected result, so a load that never wrote the code would fail the next check.
    unsigned code = 99;
    boost::shared_ptr<HwDb> db = CreateHwDb(argv[1], &code);
    if (!db || code != HwDb::ERROR_NONE) return 1;
    static_assert(TARVOHWDB_VERSION >= 10000, "the version number");
    const char* name = LoadCodeName(code);
    // "1.10" must not pass for "1.1", as it would if versions were compared as decimal numbers or
    // by prefix.
    if (name[6] != 'N' || !IsFlatLayoutVersion("1.1") || IsFlatLayoutVersion("1.10")) return 1;
    const StringList cpus = db->GetProcessors();
    // The first range ends at 0x20 and the second starts at 0x21, so they touch without
    // overlapping.
    AddrPair a(0x10, 0x20), b(0x21, 0x30), u;
    const bool joined = AddrPair::MakeUnionIfContiguous(a, b, u);
    std::printf("%s %zu %s %s %d\n", db->GetFPGADevice().c_str(), cpus.size(),
                BusIf::GetBusRankPair(BusIf::RANK_TARGET).c_str(),
                IsValid("/nonexistent") == HwDb::ERROR_NOT_WELL_FORMED ? "missing" : "?", joined);
    return 0;
}
