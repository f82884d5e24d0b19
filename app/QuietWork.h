#pragma once
// Runs work on a thread of its own while the window stays in the user's
// hands: keys and clicks reach the text fields as usual, and nothing the user
// gives is lost. A command (a button, a list, a key a field does not take,
// or a menu command or a close handed to Defer) is held and carried
// out once the work is done, in the order given; one that acts on the
// document as shown makes the work give way first, so that it stops where it
// safely can. From HoldTyping on, while the work changes the document, keys
// and clicks into the fields are held too. Release gives everything held to
// its receiver in order, once the work's result is shown.
#include "Strings.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QEvent;
class QShortcut;
class QWidget;

class CQuietWork : public QObject {
public:
    explicit CQuietWork(QWidget* window);
    ~CQuietWork() override;

    void Run(const std::function<void()>& work);
    // Whether a quiet work runs: whatever would change the document waits.
    static bool Running() { return s_current != nullptr; }
    // The quiet work running, or nullptr.
    static CQuietWork* Current() { return s_current; }

    // Called, on the window's thread, when the work is first asked to give way.
    void OnGiveWay(std::function<void()> giveWay) { m_giveWay = std::move(giveWay); }
    // Asks the work to stop where it safely can, for the command named.
    void GiveWay(const QString& command);
    bool GaveWay() const { return !m_gaveWayTo.isEmpty(); }
    QString GaveWayTo() const { return m_gaveWayTo; }
    // A command given while the work runs: it runs at Release, in order with
    // the keys and clicks held; the status bar says so.
    void Defer(const QString& command, bool givesWay, std::function<void()> run);

    // On the window's thread, while Run runs.
    void HoldTyping() { m_holding = true; }
    // Once the work is done and its result shown; the commands held may
    // ask their questions from here.
    void Release();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
        std::function<void()> command;
        // The list row a click was on, found again by its text.
        std::optional<CString> row;
    };
    bool TakesTyping(QObject* watched) const;
    // Holds an event for Release; a command makes the work give way.
    bool Hold(QObject* watched, QEvent* event, bool command);
    QString NameOf(QObject* watched) const;
    // The button a mnemonic presses, or nullptr.
    const QAbstractButton* ButtonOf(const QShortcut* mnemonic) const;
    static void Replay(Held& held);
    void Say(const QString& text) const;

    static inline CQuietWork* s_current = nullptr;
    QWidget* m_window;
    bool m_holding = false;
    // A mouse press was held: the rest of that click goes with it.
    bool m_clickHeld = false;
    std::function<void()> m_giveWay;
    QString m_gaveWayTo;
    std::vector<Held> m_held;
};
