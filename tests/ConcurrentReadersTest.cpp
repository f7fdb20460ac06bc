// Many threads reading one database, and many loading at once, must give exactly what one
// thread gives. scripts/tsan runs these under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::test;

namespace {

const int THREADS = 8;

// A description with some of everything the queries read, repeated over many modules.
std::string busyDescription() {
    std::string modules;
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(i);
        modules += "<MODULE INSTANCE=\"cpu" + n + "\" MODTYPE=\"" +
                   (i % 2 ? "kelvane" : "corx_a9") + "\" IPTYPE=\"PROCESSOR\" HWVERSION=\"1." + n +
                   "\" MODCLASS=\"PROCESSOR\">"
                   "<PARAMETERS><PARAMETER NAME=\"C_ID\" VALUE=\"" +
                   n +
                   "\"/></PARAMETERS>"
                   "<BUSINTERFACES><BUSINTERFACE NAME=\"DEBUG\" TYPE=\"TARGET\" BUSNAME=\"dbg" +
                   n +
                   "\"/><BUSINTERFACE NAME=\"JTAGTSR\" TYPE=\"TARGET\" BUSNAME=\"jtag\"/>"
                   "</BUSINTERFACES>"
                   "<MEMORYMAP><MEMRANGE INSTANCE=\"ram" +
                   n +
                   "\" BASENAME=\"C_BASEADDR\" "
                   "BASEVALUE=\"0x" +
                   n + "0000\" HIGHVALUE=\"0x" + n +
                   "FFFF\" MEMTYPE=\"MEMORY\" "
                   "IS_INSTRUCTION=\"TRUE\" IS_DATA=\"TRUE\" ACCESS=\"READ_WRITE\"/></MEMORYMAP>"
                   "<PERIPHERALS><PERIPHERAL INSTANCE=\"ram" +
                   n +
                   "\"/><PERIPHERAL INSTANCE=\"dbg\"/>"
                   "</PERIPHERALS></MODULE>\n";
        modules += "<MODULE INSTANCE=\"ram" + n + "\" MODTYPE=\"" +
                   (i % 3 ? "lanex_bram_if_cntlr" : "docket_dram_ctrl") +
                   "\" IPTYPE=\"PERIPHERAL\"/>\n";
    }
    modules +=
        "<MODULE INSTANCE=\"dbg\" MODTYPE=\"kvdm\"><PARAMETERS>"
        "<PARAMETER NAME=\"C_KV_DBG_PORTS\" VALUE=\"4\"/></PARAMETERS><BUSINTERFACES>"
        "<BUSINTERFACE NAME=\"KVDEBUG_0\" TYPE=\"INITIATOR\" BUSNAME=\"dbg1\"/>"
        "<BUSINTERFACE NAME=\"KVDEBUG_1\" TYPE=\"INITIATOR\" BUSNAME=\"dbg3\"/>"
        "</BUSINTERFACES></MODULE>\n"
        "<MODULE INSTANCE=\"jtag\" MODTYPE=\"jtagtsr_cntlr\" HWVERSION=\"2.00.a\">"
        "<PARAMETERS><PARAMETER NAME=\"C_NUM_TSR_USED\" VALUE=\"1\"/></PARAMETERS>"
        "<BUSINTERFACES><BUSINTERFACE NAME=\"JTAGTSR0\" TYPE=\"INITIATOR\" BUSNAME=\"jtag\"/>"
        "</BUSINTERFACES></MODULE>\n";
    return description("1.2", modules);
}

void append(std::vector<std::string>& out, const StringBase& s) {
    out.emplace_back(s.c_str(), s.length());
}
void append(std::vector<std::string>& out, const StringList& list) {
    out.push_back("[" + std::to_string(list.size()));
    for (const StringBase& s : list) append(out, s);
}

// Every query of the facade, for every name the description holds and a few it does not.
std::vector<std::string> everyAnswer(const HwDb& db) {
    std::vector<std::string> out;
    append(out, db.GetHwSpecVersion());
    append(out, db.GetFPGAArchitecture());
    append(out, db.GetFPGADevice());
    append(out, db.GetFPGAPackage());
    append(out, db.GetFPGASpeedGrade());
    append(out, db.GetProcessors());
    append(out, db.GetDebugComponents());
    StringList names = db.GetComponents();
    append(out, names);
    for (const char* extra : {"", "*", "nothing", "kelvane", "lanex_bram_if_cntlr"})
        names.push_back(extra);
    for (const StringBase& name : names) {
        append(out, db.GetProcessors(name));
        append(out, db.GetComponents(name));
        append(out, db.GetPeripherals(name));
        append(out, db.GetCoprocessors(name));
        out.push_back(std::to_string(db.HasComponent(name)));
        append(out, db.GetProcessorType(name));
        append(out, db.GetProcessorVersion(name));
        append(out, db.GetComponentType(name));
        append(out, db.GetComponentVersion(name));
        append(out, db.GetComponentClass(name));
        append(out, db.ClassifyMemory(db.GetComponentType(name)));
        append(out, db.GetParameterStrValue(name, "C_ID"));
        append(out, db.GetDebugConnectedProcessors(name));
        for (unsigned filter : {0u, 1u, 6u})
            for (const auto& r : db.GetAddressRanges(name, filter, filter, 0)) {
                append(out, r->GetPeriph());
                append(out, r->GetRangeId());
                out.push_back(
                    std::to_string(r->GetBaseAddr()) + "-" + std::to_string(r->GetHighAddr()) +
                    "/" + std::to_string(r->GetSize()) + "/" + std::to_string(r->GetRangeType()) +
                    "/" + std::to_string(r->GetAccessType()) + "/" +
                    std::to_string(r->GetAccessPerm()));
            }
    }
    return out;
}

// Runs work on THREADS threads at once; each repeats it until it has run at least minRounds
// times and for at least the given time. Returns how many rounds disagreed with expected.
template <class Work>
int mismatchesOnThreads(const std::vector<std::string>& expected, int minRounds,
                        std::chrono::milliseconds duration, Work work) {
    std::atomic<int> mismatches(0);
    std::atomic<int> ready(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&] {
            ++ready;
            while (ready < THREADS) std::this_thread::yield();  // start together
            const auto end = std::chrono::steady_clock::now() + duration;
            for (int round = 0; round < minRounds || std::chrono::steady_clock::now() < end;
                 ++round)
                if (work() != expected) ++mismatches;
        });
    for (std::thread& t : threads) t.join();
    return mismatches;
}

}  // namespace

TEST(ConcurrentReaders, EveryQueryOnOneDatabaseAnswersAsOnOneThread) {
    TempFile file(busyDescription());
    const boost::shared_ptr<HwDb> db = CreateHwDb(file.path().c_str());
    ASSERT_TRUE(db);
    const std::vector<std::string> expected = everyAnswer(*db);
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_EQ(mismatchesOnThreads(expected, 3, std::chrono::seconds(2),
                                  [&] {
                                      const HwDb copy(*db);  // copies share the implementation
                                      return everyAnswer(copy);
                                  }),
              0);
}

TEST(ConcurrentReaders, LoadsOnManyThreadsAnswerAsOnOne) {
    TempFile file(busyDescription());
    const boost::shared_ptr<HwDb> db = CreateHwDb(file.path().c_str());
    ASSERT_TRUE(db);
    const std::vector<std::string> expected = everyAnswer(*db);
    EXPECT_EQ(mismatchesOnThreads(expected, 2, std::chrono::milliseconds(500),
                                  [&] {
                                      const boost::shared_ptr<HwDb> own =
                                          CreateHwDb(file.path().c_str());
                                      return own ? everyAnswer(*own) : std::vector<std::string>();
                                  }),
              0);
}
