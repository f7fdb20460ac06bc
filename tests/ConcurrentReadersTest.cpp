// Many threads reading one database, and many loading at once, must give exactly what one
// thread gives. scripts/tsan runs these under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "EveryAnswer.h"
#include "TestSupport.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::test;

namespace {

// Also the number each thread waits for before it starts work, so it must equal the number of
// threads created; with fewer, the waiting loop would not end.
const int THREADS = 8;

// A description with some of everything the queries read, repeated over many modules.
std::string busyDescription() {
    std::string modules;
    // Odd numbers make "kelvane" processors and even ones "corx_a9". Each processor has its own
    // bus dbgN, while all sixty share the bus "jtag" and the peripheral "dbg".
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(i);
        // The decimal digits of i are placed in front of hexadecimal ones, so i = 12 gives
        // 0x120000 to 0x12FFFF. Different numbers give different leading digits, so the ranges do
        // not overlap.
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
        // The peripheral has the same instance name as the processor's memory range and its
        // PERIPHERAL entry, which ties the three together. Every third one is a
        // "docket_dram_ctrl", the rest "lanex_bram_if_cntlr".
        modules += "<MODULE INSTANCE=\"ram" + n + "\" MODTYPE=\"" +
                   (i % 3 ? "lanex_bram_if_cntlr" : "docket_dram_ctrl") +
                   "\" IPTYPE=\"PERIPHERAL\"/>\n";
    }
    // The buses dbg1 and dbg3 belong to cpu1 and cpu3, both odd and therefore "kelvane", the type
    // a "kvdm" module can reach. The JTAG controller uses the bus that all the processors share.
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
    // The modules above wrap their children in PARAMETERS, BUSINTERFACES and so on, which is the
    // grouped layout, so the version has to be "1.2".
    return description("1.2", modules);
}

// Runs work on THREADS threads at once; each repeats it until it has run at least minRounds
// times and for at least the given time. Returns how many rounds disagreed with expected.
template <class Work>
int mismatchesOnThreads(const std::vector<std::string>& expected, int minRounds,
                        std::chrono::milliseconds duration, Work work) {
    // The threads count failures here and the caller makes one check on the total, so no test
    // assertion runs on a worker thread. The counters are atomic because all threads write them.
    std::atomic<int> mismatches(0);
    std::atomic<int> ready(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&] {
            // Each thread reports itself and then yields until all have done so. Without this the
            // first threads could finish rounds before the last is created, and fewer calls would
            // overlap.
            ++ready;
            while (ready < THREADS) std::this_thread::yield();  // start together
            // Taken after the wait, so the time spent starting threads does not shorten the run.
            const auto end = std::chrono::steady_clock::now() + duration;
            // The two conditions are joined by "or", so a round starts while either minimum is
            // unmet. Slow builds still get minRounds rounds, and fast ones fill the whole
            // duration.
            for (int round = 0; round < minRounds || std::chrono::steady_clock::now() < end;
                 ++round)
                if (work() != expected) ++mismatches;
        });
    // The threads hold references to the counters, expected and work, so they must all end before
    // this function returns. Joining also makes the final count complete.
    for (std::thread& t : threads) t.join();
    return mismatches;
}

}  // namespace

// The expected answers are gathered on one thread before the others start. All threads then query
// the same loaded database, through copies made anew in each round, so copying and destroying
// handles also happens at the same time.
TEST(ConcurrentReaders, EveryQueryOnOneDatabaseAnswersAsOnOneThread) {
    TempFile file(busyDescription());
    const boost::shared_ptr<HwDb> db = CreateHwDb(file.path().c_str());
    ASSERT_TRUE(db);
    const std::vector<std::string> expected = everyAnswer(*db, {"C_ID"});
    // Ensures there is a substantial list to compare; two empty lists would agree and prove
    // nothing.
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_EQ(mismatchesOnThreads(expected, 3, std::chrono::seconds(2),
                                  [&] {
                                      const HwDb copy(*db);  // copies share the implementation
                                      return everyAnswer(copy, {"C_ID"});
                                  }),
              0);
}

TEST(ConcurrentReaders, LoadsOnManyThreadsAnswerAsOnOne) {
    // The path is opened again in every round, so the file object must live until the threads have
    // been joined, which mismatchesOnThreads does before it returns.
    TempFile file(busyDescription());
    const boost::shared_ptr<HwDb> db = CreateHwDb(file.path().c_str());
    ASSERT_TRUE(db);
    // Serves as the reference for databases loaded separately, so two loads of the same file must
    // also give answers in the same order.
    const std::vector<std::string> expected = everyAnswer(*db, {"C_ID"});
    EXPECT_EQ(mismatchesOnThreads(expected, 2, std::chrono::milliseconds(500),
                                  [&] {
                                      const boost::shared_ptr<HwDb> own =
                                          CreateHwDb(file.path().c_str());
                                      // A failed load returns an empty list, which differs from
                                      // the expected answers and is counted as a mismatch, so a
                                      // null pointer is not dereferenced on a worker thread.
                                      return own ? everyAnswer(*own, {"C_ID"})
                                                 : std::vector<std::string>();
                                  }),
              0);
}
