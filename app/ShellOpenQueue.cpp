#include "ShellOpenQueue.h"

#include "QuietWork.h"

#include <QApplication>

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
        m_retry.start();
        return;
    }
    const CString path = m_paths.front();
    m_paths.pop_front();
    m_bOpening = true;
    m_open(path);
    m_bOpening = false;
    if (!m_paths.empty())
        QTimer::singleShot(0, this, &CShellOpenQueue::OpenNext);
}
