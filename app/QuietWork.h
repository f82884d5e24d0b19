#pragma once
// Runs work on a thread of its own while the window stays in the user's
// hands for typing: keys and clicks reach the text fields as usual, while
// commands (buttons, lists, menus, shortcuts, Enter, closing the window)
// are dropped until the work is done, so that nothing but the work changes
// the document. From HoldTyping on, keys are kept, and ReleaseTyping gives
// them to their fields in the order typed, once the work's result is shown.
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QWidget;

class CQuietWork : public QObject {
public:
    explicit CQuietWork(QWidget* window);
    ~CQuietWork() override;

    void Run(const std::function<void()>& work);
    // Whether a quiet work runs: whatever would change the document waits.
    static bool Running() { return s_running > 0; }
    // On the window's thread, while Run runs.
    void HoldTyping() { m_holding = true; }
    void ReleaseTyping();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool TakesTyping(QObject* watched) const;

    static inline int s_running = 0;
    QWidget* m_window;
    bool m_holding = false;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};
