// Work spread over a few threads, where threads are a help and never a condition: a thread that
// cannot be started (the process or address-space limit) is done without, and the calling
// thread takes on whatever no thread took. Items are handed out in index order; each item's
// work must write only what belongs to that item, so an answer never depends on how many
// threads ran or which one ran an item.
#ifndef TARVOHWDB_TOOLS_PARALLELWORK_H
#define TARVOHWDB_TOOLS_PARALLELWORK_H

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace TarvoHwDb {
namespace Tool {

class ParallelWork {
public:
    // Starts work(i) for i in [0, count) on up to threads - 1 threads besides the caller's.
    ParallelWork(std::size_t count, unsigned threads, std::function<void(std::size_t)> work);
    ParallelWork(const ParallelWork&) = delete;
    ParallelWork& operator=(const ParallelWork&) = delete;
    // Hands out no more items and waits for the threads.
    ~ParallelWork();

    // Returns once item i is done, doing items that no thread has taken on the calling thread
    // meanwhile (item i itself, when nobody took it); throws what item i's work threw.
    void waitFor(std::size_t i);
    // waitFor every item in order: the failure thrown, if any, is that of the first item that
    // failed, whatever the threads did.
    void finish();

private:
    void workOnThread();
    // Runs item i; the lock is released meanwhile.
    void runItem(std::size_t i, std::unique_lock<std::mutex>& lock);

    const std::size_t m_count;
    const std::function<void(std::size_t)> m_work;
    std::vector<char> m_done;
    std::vector<std::exception_ptr> m_failures;
    std::size_t m_next = 0;  // the first item nobody has taken
    bool m_stopped = false;
    bool m_waiting = false;  // the caller waits for an item a thread has
    std::mutex m_mutex;
    std::condition_variable m_itemDone;
    std::vector<std::thread> m_threads;
};

// The processors this process may run on (its affinity): how many threads work can use.
unsigned allowedThreads();

// work(i) for every i in [0, count) on up to threads threads (the caller's included); throws
// the failure of the first item that failed, once no thread runs any more.
void forEachInParallel(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t)>& work);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
