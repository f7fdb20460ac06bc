/*
 * Renders pieces 0 to count - 1 on helper threads and on the caller, while the caller alone passes
 * finished text to the sink. One mutex guards the counters and the slots' done flags; a piece's
 * text is touched outside it, first by the thread that took the piece, then by the caller once
 * done is set. Pieces are taken strictly in order through m_next, so those before a failed one are
 * already taken and will finish, and the wait for them ends.
 */
#include "output/PiecesInOrder.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "commands/ParallelWork.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

class PiecesInOrder {
public:
    PiecesInOrder(std::size_t count, unsigned threads, std::size_t window,
                  const std::function<void(std::size_t, std::string&)>& render)
        : m_count(count),
          m_window(std::max<std::size_t>(1, std::min(window, count))),
          m_render(render),
          m_slots(m_window) {
        // The caller renders too and counts as one of the threads: with threads 4 and window 3,
        // min(3, 2) gives two helpers, and a window of 1 gives none.
        const std::size_t helpers =
            threads > 1 ? std::min<std::size_t>(threads - 1, m_window - 1) : 0;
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
    // Also runs when the sink or a piece throws: helpers finish the piece they are on and are
    // joined before the slots they write to go away.
    ~PiecesInOrder() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        for (std::thread& t : m_threads) t.join();
    }

    void deliverAll(TextSink& sink) {
        for (std::size_t i = 0; i < m_count; ++i) {
            Slot& slot = m_slots[i % m_window];
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // The caller renders what it may instead of sleeping, so the work ends even with
                // no helper; it waits only while its piece is on another thread.
                while (!slot.done) {
                    if (mayTakeNext())
                        runPiece(m_next++, lock);
                    else
                        m_changed.wait(lock);
                }
                if (slot.failure) {
                    m_stopped = true;
                    std::rethrow_exception(slot.failure);
                }
            }
            // Done outside the lock so that helpers go on meanwhile; nobody can take this slot
            // again until m_delivered grows.
            sink.put(slot.text);
            std::lock_guard<std::mutex> lock(m_mutex);
            slot.text.clear();  // its room is kept for the piece that comes to this slot next
            slot.done = false;
            ++m_delivered;
            m_changed.notify_all();
        }
        sink.spill();
    }

private:
    struct Slot {
        std::string text;
        bool done = false;
        std::exception_ptr failure;
    };

    // With 2 delivered and a window of 4, pieces up to 5 may be taken; piece 6 would land in slot
    // 2, which still belongs to piece 2.
    bool mayTakeNext() const {
        return !m_stopped && m_next < m_count && m_next < m_delivered + m_window;
    }

    void workOnThread() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_stopped || m_next >= m_count) return;
            if (mayTakeNext())
                runPiece(m_next++, lock);
            else
                m_changed.wait(lock);
        }
    }

    // Renders piece i into its slot; the lock is released meanwhile.
    void runPiece(std::size_t i, std::unique_lock<std::mutex>& lock) {
        Slot& slot = m_slots[i % m_window];
        lock.unlock();
        std::exception_ptr failure;
        try {
            m_render(i, slot.text);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        slot.failure = failure;
        slot.done = true;
        if (failure) m_stopped = true;  // the pieces before it were taken already and run on
        m_changed.notify_all();
    }

    const std::size_t m_count;
    const std::size_t m_window;
    const std::function<void(std::size_t, std::string&)>& m_render;
    std::vector<Slot> m_slots;    // piece i in slot i % window
    std::size_t m_next = 0;       // the first piece nobody has taken
    std::size_t m_delivered = 0;  // pieces handed to the sink
    bool m_stopped = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::thread> m_threads;
};

}  // namespace

void renderPiecesInOrder(std::size_t count, unsigned threads, std::size_t window,
                         const std::function<void(std::size_t, std::string&)>& render,
                         TextSink& sink) {
    // Nothing to render, but text already in the sink is still handed on.
    if (count == 0) return sink.spill();
    PiecesInOrder pieces(count, threads, window, render);
    pieces.deliverAll(sink);
}

unsigned pieceThreads() {
    return std::min(4u, allowedThreads());
}

}  // namespace Tool
}  // namespace TarvoHwDb
