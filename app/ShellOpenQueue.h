#pragma once
// Paths handed over by later starts wait here until no modal window (a
// question, a dialog) is open, and then open one at a time, in order.
#include "Strings.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

class CShellOpenQueue : public QObject {
public:
    using Opener = std::function<void(const CString& path)>;
    explicit CShellOpenQueue(Opener open, QObject* parent = nullptr);

    void Add(const CString& path);
    std::size_t Waiting() const { return m_paths.size(); }

private:
    void OpenNext();

    Opener m_open;
    std::deque<CString> m_paths;
    QTimer m_retry;
    bool m_bOpening = false;
};
