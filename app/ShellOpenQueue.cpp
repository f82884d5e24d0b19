/*
 * Holds paths in order of arrival and passes them one at a time to a callback, from the event loop
 * and not from inside Enqueue. OpenNext is reached through zero timers and the retry timer, and
 * takes a path off the queue only when it is about to open it.
 */
#include "ShellOpenQueue.h"

#include "QuietWork.h"
#include "Resource.h"
#include "StringTable.h"
#include "Text.h"

#include <QApplication>
#include <QFileInfo>

namespace {
constexpr int kRetryMilliseconds = 100;
}

CShellOpenQueue::CShellOpenQueue(Opener open, QObject* parent)
    : QObject(parent), m_open(std::move(open)) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMilliseconds);
    connect(&m_retry, &QTimer::timeout, this, &CShellOpenQueue::OpenNext);
}

void CShellOpenQueue::Enqueue(const CString& path) {
    m_paths.push_back(path);
    QTimer::singleShot(0, this, &CShellOpenQueue::OpenNext);
}

void CShellOpenQueue::OpenNext() {
    // An open under way asks its questions in their own loops; the next
    // path waits for it.
    if (m_bOpening || m_paths.empty())
        return;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
        CQuietWork::Running()) {
        // A quiet sync stops for it.
        if (CQuietWork* quiet = CQuietWork::Current())
            quiet->GiveWay(ToQString(res::LoadString(IDS_SYNC_OPEN_FILE))
                               .arg(QFileInfo(ToQStringPath(m_paths.front())).fileName()));
        // Starting a timer that already runs just moves its one timeout, so several waiting calls
        // share a single retry.
        m_retry.start();
        return;
    }
    const CString path = m_paths.front();
    m_paths.pop_front();
    m_bOpening = true;
    m_open(path);
    m_bOpening = false;
    // Calls that came while m_bOpening was set returned without effect, so the paths left need a
    // new one.
    if (!m_paths.empty())
        QTimer::singleShot(0, this, &CShellOpenQueue::OpenNext);
}
