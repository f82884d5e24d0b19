#pragma once
// Work on the pieces of one file, each piece on a thread of its own, while the
// calling thread, the one a progress dialog is shown from, reports progress.
#include <QtGlobal>

#include <atomic>
#include <functional>

namespace piecethreads {

// A piece's worker's account of its progress.
class CPieceProgress {
public:
    CPieceProgress(std::atomic<qsizetype>& done, const std::atomic<bool>& cancelled)
        : m_done(done), m_cancelled(cancelled) {}

    // Notes the bytes of the piece read so far; false once the work is cancelled.
    bool Read(qsizetype bytes) {
        m_done.store(bytes, std::memory_order_relaxed);
        return !m_cancelled.load(std::memory_order_relaxed);
    }

private:
    std::atomic<qsizetype>& m_done;
    const std::atomic<bool>& m_cancelled;
};

using Work = std::function<void(std::size_t piece, CPieceProgress& progress)>;
// Asked now and then with the bytes read of their total; false cancels.
using Progress = std::function<bool(qsizetype done, qsizetype total)>;

// Runs work on each of count pieces, each on a thread of its own, and returns
// once all have ended: true unless progress cancelled them. Meanwhile the
// calling thread hands progress, when there is one, the bytes the pieces have
// read of total every few hundredths of a second. An exception a piece's work
// throws cancels the others and is thrown again here once all have ended.
bool Run(std::size_t count, qsizetype total, const Work& work, const Progress& progress);

} // namespace piecethreads
