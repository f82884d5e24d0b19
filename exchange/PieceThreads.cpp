/*
 * Starts a thread for each piece and keeps the calling thread waiting, waking at intervals to
 * report the sum of the pieces' counters. Cancelling only sets a flag, which the work sees when it
 * next notes its progress. Errors are kept by piece and looked at after all threads are joined,
 * which also keeps the shared state alive for as long as a thread uses it.
 */
#include "PieceThreads.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace piecethreads {
namespace {

constexpr std::chrono::milliseconds kProgressInterval{20};

// What the pieces' threads share with the calling thread.
class CShared {
public:
    // The counters start at zero, and m_running at the full count before any thread exists, so
    // that a quick first piece cannot look like the last.
    explicit CShared(std::size_t count)
        : m_done(std::make_unique<std::atomic<qsizetype>[]>(count)), m_errors(count),
          m_running(count) {}

    CPieceProgress ProgressOf(std::size_t piece) { return {m_done[piece], m_cancelled}; }
    void Cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    // No lock is needed: a piece writes its own slot alone, and the slots are read after the
    // joins.
    void Fail(std::size_t piece, std::exception_ptr error) {
        m_errors[piece] = std::move(error);
        Cancel();
    }
    // Rethrows the first piece's exception, if any threw.
    void ThrowAnyError() const {
        for (const std::exception_ptr& error : m_errors)
            if (error)
                std::rethrow_exception(error);
    }

    void Ended() {
        {
            // Counted down under the lock, or the waiting thread could test m_running, miss the
            // notification and then sleep on.
            const std::lock_guard lock(m_mutex);
            --m_running;
        }
        m_ended.notify_one();
    }
    // Waits at most for the interval; true once every piece has ended.
    bool WaitForAll(std::chrono::milliseconds interval) {
        std::unique_lock lock(m_mutex);
        return m_ended.wait_for(lock, interval, [this] { return m_running == 0; });
    }
    void WaitForAll() {
        std::unique_lock lock(m_mutex);
        m_ended.wait(lock, [this] { return m_running == 0; });
    }

    qsizetype Done(std::size_t count) const {
        // The counters are read one after another while they move, so the sum is an estimate, good
        // enough for a display.
        qsizetype done = 0;
        for (std::size_t piece = 0; piece < count; ++piece)
            done += m_done[piece].load(std::memory_order_relaxed);
        return done;
    }

private:
    std::unique_ptr<std::atomic<qsizetype>[]> m_done;
    std::atomic<bool> m_cancelled{false};
    std::vector<std::exception_ptr> m_errors;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::size_t m_running;
};

} // namespace

bool Run(std::size_t count, qsizetype total, const Work& work, const Progress& progress) {
    if (progress && !progress(0, total))
        return false;
    CShared shared(count);
    std::vector<std::thread> threads;
    threads.reserve(count);
    auto joinAll = [&threads] {
        for (std::thread& thread : threads)
            thread.join();
    };
    try {
        for (std::size_t piece = 0; piece < count; ++piece)
            threads.emplace_back([&shared, &work, piece] {
                // An exception leaving a thread's function would end the program. Caught here, it
                // also lets Ended run, without which the calling thread would wait forever.
                try {
                    CPieceProgress pieceProgress = shared.ProgressOf(piece);
                    work(piece, pieceProgress);
                } catch (...) {
                    shared.Fail(piece, std::current_exception());
                }
                shared.Ended();
            });
    } catch (...) {
        // A thread that could not start: the ones that did are stopped first.
        shared.Cancel();
        // Joined rather than waited for with WaitForAll: m_running still counts the threads that
        // never started and would not reach 0.
        joinAll();
        throw;
    }
    if (progress) {
        while (!shared.WaitForAll(kProgressInterval))
            if (!shared.Cancelled() && !progress(shared.Done(count), total))
                shared.Cancel();
    } else {
        shared.WaitForAll();
    }
    joinAll();
    // Comes before the return because Fail cancels too: a failure would otherwise pass for a
    // cancellation.
    shared.ThrowAnyError();
    return !shared.Cancelled();
}

} // namespace piecethreads
