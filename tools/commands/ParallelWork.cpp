/*
 * Hands out item numbers from one counter under one mutex, to helper threads and to the caller,
 * and runs each item with the mutex released. Done flags and stored exceptions carry the outcome
 * back to the waiting caller. A failure stops the helpers from taking more items, and the
 * destructor joins them before the shared state goes.
 */
#include "commands/ParallelWork.h"

#include <sched.h>

#include <algorithm>
#include <new>
#include <system_error>

namespace TarvoHwDb {
namespace Tool {

ParallelWork::ParallelWork(std::size_t count, unsigned threads,
                           std::function<void(std::size_t)> work)
    : m_count(count), m_work(std::move(work)), m_done(count, 0), m_failures(count) {
    // At most one helper per item: 4 threads and 2 items give min(3, 2) = 2. The test also keeps
    // threads = 0 from wrapping round.
    const std::size_t helpers = threads > 1 ? std::min<std::size_t>(threads - 1, count) : 0;
    m_threads.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) {
        try {
            m_threads.emplace_back([this] { workOnThread(); });
        } catch (const std::system_error&) {
            break;  // no more threads now: those started and the caller do the rest
        } catch (const std::bad_alloc&) {
            break;
        }
    }
}

ParallelWork::~ParallelWork() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    for (std::thread& t : m_threads) t.join();
}

// Entered and left with the lock held. The m_next++ in the call has claimed the item, so no other
// thread can take it meanwhile.
void ParallelWork::runItem(std::size_t i, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    std::exception_ptr failure;
    try {
        m_work(i);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    m_failures[i] = failure;
    m_done[i] = 1;
    if (failure) m_stopped = true;  // every item before i was taken already and runs on
    if (m_waiting) m_itemDone.notify_all();
}

void ParallelWork::workOnThread() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopped && m_next < m_count) runItem(m_next++, lock);
}

void ParallelWork::waitFor(std::size_t i) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_done[i]) {
        if (m_next < m_count && (!m_stopped || m_next <= i)) {
            // The caller works too; what it asked for is done even after a failure stopped
            // the threads.
            runItem(m_next++, lock);
        } else {
            // Reached only when another thread has already taken item i, so its notification is
            // still to come.
            m_waiting = true;
            m_itemDone.wait(lock);
            m_waiting = false;
        }
    }
    if (m_failures[i]) std::rethrow_exception(m_failures[i]);
}

void ParallelWork::finish() {
    for (std::size_t i = 0; i < m_count; ++i) waitFor(i);
}

unsigned allowedThreads() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    // This may be 0 when the number is not known.
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? count : 1;
}

void forEachInParallel(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t)>& work) {
    if (count == 0) return;
    ParallelWork run(count, threads, work);
    run.finish();
}

}  // namespace Tool
}  // namespace TarvoHwDb
