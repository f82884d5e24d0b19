#pragma once
// Tools, Synchronize: the document and the address book it is bound to are
// brought up to date with each other. The network work runs on a thread of
// its own while a modal progress window keeps the document from the user.
// Where Sync Settings asks for it, the window also syncs of its own accord,
// quietly: as the document is opened and every so many minutes, without a
// progress window, the fields taking typing meanwhile; a command given then
// waits for it, or makes it give way (see CQuietWork).
#include "CardStore.h"
#include "SyncPasswords.h"
#include "SyncSession.h"

#include <QString>
#include <QTimer>
#include <QUrl>

#include <map>
#include <optional>
#include <string>

class CQuietWork;
class CSingleDocTemplate;

class CSyncCommand {
public:
    explicit CSyncCommand(CSingleDocTemplate& docTemplate);

    void OnSynchronize();
    void OnSyncSettings();

    // After a document was opened or made new, or saved under another name.
    void OnDocumentOpened();
    void OnDocumentRenamed() { Reschedule(); }
    // Each time the sync timer goes off: a quiet sync, unless the document
    // is modified, text typed in the form is not yet stored, or a window
    // or another sync is open.
    void OnSyncTimer();
    // The minutes between timed syncs of the open document, 0 for none.
    int SyncEveryMinutes() const;

private:
    struct Binding {
        QUrl url;
        QString user;
        QString certificate; // trusted for the server though it does not verify
        CSyncSchedule schedule;
    };
    // Save As first for a document without a file name; false when cancelled.
    bool HasFileName();
    std::optional<Binding> BindingOf();
    // Asks for the address book; empty when the user cancels.
    std::optional<Binding> AskBinding();

    // The schedule of the open document's binding.
    CSyncSchedule ScheduleOf();
    void Reschedule();
    // The schedule of a binding made before the document had a card store,
    // into the store the first sync made.
    void KeepPendingSchedule();
    // A sync nobody asked for now: never a question but the password where
    // mayAsk; the outcome in the status bar, a message box only when the
    // document or its cards could not be saved. Commands given meanwhile
    // run once it is over.
    void SyncOfItsOwnAccord(bool mayAsk);
    void SyncQuietly(bool mayAsk, CQuietWork& beside);
    // Runs the sync and reports it; quietly beside the user's work where
    // beside is given.
    void Run(CSyncSession::Options options, CQuietWork* beside);
    // Synchronize, asked for while a quiet sync ran: its summary, as
    // Synchronize shows it, or a sync of its own where it did not go through.
    void AfterQuietSync();

    CSingleDocTemplate& m_template;
    CSyncPasswords m_passwords;
    QTimer m_timer;
    bool m_running = false;
    // What Synchronize would have said of the last quiet sync that went through.
    std::optional<QString> m_quietReport;
    // Address books chosen for documents without a card store yet, by path:
    // the first sync makes the store and keeps the binding in it.
    std::map<std::string, Binding> m_chosen;
};
