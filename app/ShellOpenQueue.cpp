#include "ShellOpenQueue.h"

#include <QApplication>

namespace {
constexpr int kRetryMs = 100;
}

CShellOpenQueue::CShellOpenQueue(Opener open, QObject* parent)
    : QObject(parent), m_open(std::move(open)) {
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &CShellOpenQueue::OpenNext);
}

void CShellOpenQueue::Add(const CString& path) {
    m_paths.push_back(path);
    OpenNext();
}

void CShellOpenQueue::OpenNext() {
    if (m_paths.empty()) {
        m_retry.stop();
        return;
    }
    // An open asks its own questions; the next path waits for their answers.
    if (m_bOpening || QApplication::activeModalWidget()) {
        m_retry.start();
        return;
    }
    m_retry.stop();
    const CString path = m_paths.front();
    m_paths.pop_front();
    m_bOpening = true;
    m_open(path);
    m_bOpening = false;
    if (!m_paths.empty())
        m_retry.start();
}
