#pragma once
// Paths handed over by later starts of the program. Each waits until no modal
// window is open and no quiet sync runs (which stops for it), so no document
// is replaced under a dialog or a sync, and they are opened one at a time, so
// their questions never stack.
#include "Strings.h"

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

class CShellOpenQueue : public QObject {
    Q_OBJECT
public:
    using Opener = std::function<void(const CString& path)>;
    explicit CShellOpenQueue(Opener open, QObject* parent = nullptr);

    void Enqueue(const CString& path);
    std::size_t GetCount() const { return m_paths.size(); }

private:
    void OpenNext();

    Opener m_open;
    std::deque<CString> m_paths;
    // Looks again while a modal window is open.
    QTimer m_retry;
    bool m_bOpening = false;
};
