/*
 * Synchronizes the open document's persons with the cards of an address book on a server, on the
 * user's command, after an open or on a timer. The command and the quiet path each gather a
 * binding and a password into session options, then hand them to Run, which works off the window's
 * thread and reports the outcome. Questions that come up during the work are put on the window's
 * thread while the sync's thread waits. m_running is held from the first question to the last
 * message, so two syncs never overlap. A binding chosen before the document has a card store is
 * kept in m_chosen under the document's path.
 */
#include "SyncCommand.h"

#include "DocumentText.h"
#include "ExchangeProgress.h"
#include "MainFrame.h"
#include "MenuItemAccessible.h"
#include "OffWindowWork.h"
#include "PromptService.h"
#include "QorDoc.h"
#include "QorView.h"
#include "QuietWork.h"
#include "Resource.h"
#include "SingleDocTemplate.h"
#include "StringTable.h"
#include "SyncConflictDlg.h"
#include "SyncSession.h"
#include "SyncSettingsDlg.h"
#include "Text.h"

#include <QApplication>
#include <QStatusBar>

#include <memory>
#include <stdexcept>
#include <utility>

namespace {

QString Text(int id) {
    return ToQString(res::LoadString(id));
}

void Tell(const QString& text) {
    AfxMessageBox(FromQString(text));
}

// Asks which version of a person in conflict to keep. Called on the sync's
// thread, which waits while the window asks; no answer cancels the sync.
std::optional<CSyncPlan::Choice> AskConflict(QWidget* frame, const CPerson& mine,
                                             const std::vector<CThreeWayMerge::Conflict>& fields,
                                             std::optional<CSyncPlan::Choice>& forTheRest) {
    // An answer given for the rest stands for each later conflict of the same sync, without a
    // dialog. The window's thread writes it only while this thread is blocked below, so no lock is
    // needed.
    if (forTheRest)
        return forTheRest;
    std::optional<CSyncPlan::Choice> answer;
    // The blocking call makes it possible to use this function's locals by reference in the
    // lambda. It must come from a thread other than the frame's: Qt would deadlock otherwise.
    QMetaObject::invokeMethod(
        frame,
        [&] {
            // A modal window that is already up becomes the dialog's parent; over the frame, the
            // dialog could end up behind it.
            QWidget* over = QApplication::activeModalWidget();
            CSyncConflictDlg dialog(documenttext::ToUnicode(mine.m_strName), fields,
                                    over ? over : frame);
            // Leaving here keeps answer empty, which the caller takes as a cancel, and leaves
            // forTheRest untouched.
            if (dialog.DoModal() != IDOK)
                return;
            answer = dialog.Choice();
            if (dialog.SameForTheRest())
                forTheRest = answer;
        },
        Qt::BlockingQueuedConnection);
    return answer;
}

// Only exactly 1 takes the singular: 1 gives "1 person", 0 gives "0 persons" and 3 gives "3
// persons".
QString Counted(int count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

// Whether a sync deleting this many persons here and cards there, more than
// half of one side, is to go on. Asked like a conflict; the answer is No
// unless the user chooses Yes.
bool AskMassDelete(QWidget* frame, int here, int there) {
    bool yes = false;
    QMetaObject::invokeMethod(
        frame,
        [&] {
            yes = AfxMessageBox(FromQString(Text(IDS_SYNC_MASS_DELETE)
                                                .arg(Counted(here, "person", "persons"),
                                                     Counted(there, "card", "cards"))),
                                MB_YESNO | MB_DEFBUTTON2) == IDYES;
        },
        Qt::BlockingQueuedConnection);
    return yes;
}

// Marks a sync or its questions under way, so that the sync timer, going off
// in a wait on the keyring or the network, starts none of its own.
class CBusy {
public:
    // The flag is set without looking at its old value and is cleared at the end of the scope.
    // Guards therefore must not be nested: test the flag before making one, or the inner guard
    // would clear it for the outer.
    explicit CBusy(bool& busy) : m_busy(busy) { m_busy = true; }
    ~CBusy() { m_busy = false; }
    CBusy(const CBusy&) = delete;
    CBusy& operator=(const CBusy&) = delete;

private:
    bool& m_busy;
};

} // namespace

CSyncCommand::CSyncCommand(CSingleDocTemplate& docTemplate)
    : m_template(docTemplate), m_passwords(docTemplate) {
    // The timer is a member, so the connection ends with this object and the captured pointer
    // cannot outlive it.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { OnSyncTimer(); });
}

// An untitled document is offered for saving first, because bindings in m_chosen are found by
// path. False when that save does not succeed.
bool CSyncCommand::HasFileName() {
    return !m_template.GetDocument()->GetPathName().empty() || m_template.OnFileSaveAs();
}

// A binding in the card store goes before one in m_chosen, and one with an empty address counts as
// none. The schedule of a stored binding is left at its default here; ScheduleOf reads the real
// one.
std::optional<CSyncCommand::Binding> CSyncCommand::BindingOf() {
    CDocumentCards& cards = m_template.GetView()->Cards();
    if (cards.Store())
        if (const auto bound = cards.Store()->ReadBinding(); bound && !bound->url.empty())
            return Binding{QUrl(QString::fromStdString(bound->url)),
                           QString::fromStdString(bound->user),
                           QString::fromStdString(bound->certificate),
                           {}};
    const auto it = m_chosen.find(m_template.GetDocument()->GetPathName());
    return it == m_chosen.end() ? std::nullopt : std::optional(it->second);
}

// Shows the settings, filled in from the present binding if there is one, and keeps what was
// chosen. Empty when the dialog is cancelled or the store cannot be written; the latter is
// reported here.
std::optional<CSyncCommand::Binding> CSyncCommand::AskBinding() {
    const std::optional<Binding> before = BindingOf();
    CSyncSettingsDlg dialog(before ? before->url.toString() : QString(),
                            before ? before->user : QString(), m_template.GetFrame());
    QString password;
    bool remembered = false;
    if (before && m_passwords.Known(before->url, before->user, password, remembered))
        dialog.SetPassword(password, remembered);
    if (before)
        dialog.SetSchedule(ScheduleOf());
    if (dialog.DoModal() != IDOK)
        return std::nullopt;
    const Binding chosen{dialog.Book(), dialog.User(), dialog.TrustedCertificate(),
                         dialog.Schedule()};
    m_passwords.Set(chosen.url, chosen.user, dialog.Password(), dialog.RememberPassword());
    CDocumentCards& cards = m_template.GetView()->Cards();
    const std::string path = m_template.GetDocument()->GetPathName();
    try {
        if (cards.Store()) {
            cards.Store()->WriteBinding({chosen.url.toString().toStdString(),
                                         chosen.user.toStdString(),
                                         {},
                                         {},
                                         {},
                                         chosen.certificate.toStdString()});
            cards.Store()->WriteSchedule(chosen.schedule);
            // With the store written, an entry left in m_chosen would be out of date, and
            // KeepPendingSchedule would write its old schedule over the new one after the next
            // sync.
            m_chosen.erase(path);
        } else {
            m_chosen[path] = chosen;
        }
    } catch (const std::exception& error) {
        Tell(Text(IDS_SYNC_FAILED).arg(QString::fromStdString(error.what())));
        return std::nullopt;
    }
    // The timer follows the new schedule at once, also when the schedule is only in m_chosen.
    Reschedule();
    return chosen;
}

void CSyncCommand::OnSyncSettings() {
    if (m_running)
        return;
    const CBusy busy(m_running);
    if (HasFileName())
        AskBinding();
}

void CSyncCommand::OnSynchronize() {
    // Asked for while a sync of its own accord runs: that one is waited for.
    if (CQuietWork* quiet = CQuietWork::Current(); quiet && m_running) {
        quiet->Defer(CMenuItemAccessible::NameOf(
                         m_template.GetFrame()->Action(ID_TOOLS_SYNCHRONIZE)->text()),
                     false, [this] { AfterQuietSync(); });
        return;
    }
    if (m_running)
        return;
    // Held from here on because the prompts below run their own event loops, in which the sync
    // timer can fire.
    const CBusy busy(m_running);
    CQorView* view = m_template.GetView();
    CQorDoc* doc = m_template.GetDocument();
    // The form's edits go into the document first, since storing them may modify it; only then
    // does the next test tell whether a save is needed. The sync thus starts from a document that
    // is saved and has a path.
    if (!view->SaveModifiedEdits())
        return;
    if ((doc->IsModified() || doc->GetPathName().empty()) && !m_template.OnFileSave())
        return;
    std::optional<Binding> binding = BindingOf();
    if (!binding)
        binding = AskBinding();
    if (!binding)
        return;
    CSyncSession::Options options;
    options.url = binding->url;
    options.credentials.user = binding->user;
    options.trustedCertificate = binding->certificate;
    // Lives for this one sync: Run returns only when the work is over, so the reference in the
    // lambda stays valid, and the next sync asks afresh.
    std::optional<CSyncPlan::Choice> forTheRest;
    options.askConflict = [frame = m_template.GetFrame(),
                           &forTheRest](const CPerson& mine, const CPerson&,
                                        const std::vector<CThreeWayMerge::Conflict>& fields) {
        return AskConflict(frame, mine, fields, forTheRest);
    };
    // Consent to an unencrypted connection holds for this sync only and is not stored. An address
    // on this computer needs none.
    if (options.url.scheme() == "http" && !CDavClient::IsLoopback(options.url)) {
        if (AfxMessageBox(FromQString(Text(IDS_SYNC_PLAIN_HTTP).arg(options.url.host())),
                          MB_YESNO) != IDYES)
            return;
        options.allowPlainHttp = true;
    }
    if (!m_passwords.Get(options.url, options.credentials.user, options.credentials.password))
        return;
    Run(options, nullptr);
}

// Runs when the quiet sync has released the command deferred in OnSynchronize. The report is taken
// out as it is shown, so it cannot be shown twice; in the other cases a full sync with its
// questions follows.
void CSyncCommand::AfterQuietSync() {
    // The sync that ran was the one asked for, unless it did not go through
    // or the document or the form changed since.
    if (m_quietReport && !m_template.GetDocument()->IsModified() &&
        !m_template.GetView()->HasUnstoredEdits()) {
        Tell(*std::exchange(m_quietReport, std::nullopt));
        return;
    }
    OnSynchronize();
}

// Carries out one sync and reports it; beside is null for a sync the user asked for. Options is a
// copy because callbacks that refer to locals of this call are added to it.
void CSyncCommand::Run(CSyncSession::Options options, CQuietWork* beside) {
    const bool quiet = beside != nullptr;
    m_quietReport.reset();
    CQorView* view = m_template.GetView();
    CQorDoc* doc = m_template.GetDocument();
    CDocumentCards& cards = view->Cards();
    const CString path = doc->GetPathName();
    // The session saves the document through this callback, which turns both a failed save and a
    // failed write of the cards into an exception. The hook refers to the local problem, so it is
    // taken off as soon as the save returns.
    CSyncSession session(*doc, cards, [doc, &cards, &path] {
        std::string problem;
        doc->SetWriteBeside([doc, &cards, &problem](const std::string& saved) {
            problem = cards.AfterSave(*doc, saved);
        });
        const bool saved = doc->OnSaveDocument(path);
        doc->SetWriteBeside({});
        if (!saved)
            throw std::runtime_error(doc->LastError());
        if (!problem.empty())
            throw std::runtime_error(problem);
    });
    CSyncSession::Outcome outcome = CSyncSession::Outcome::Refused;
    QString failure;
    // The deletions, when more than half of one side: asked about unless quiet.
    std::optional<std::pair<int, int>> massive;
    options.askMassDelete = [&massive, quiet, frame = m_template.GetFrame()](int here, int there) {
        // Noted before the answer is known, so that a refusal for this reason can be told from
        // others below. A quiet sync declines without asking.
        massive = {here, there};
        return !quiet && AskMassDelete(frame, here, there);
    };
    // A quiet sync leaves the window to the user, and changes the document
    // only if nothing was typed or changed meanwhile and no command came
    // that it gives way to.
    bool typed = false;
    bool yielded = false;
    if (quiet) {
        beside->OnGiveWay([&session] { session.Stop(); });
        options.mayChange = [&] {
            // The test and the hold on typing happen in one call on the window's thread, so no key
            // press can be handled between them. The two flags tell the reports below why the sync
            // stopped.
            QMetaObject::invokeMethod(
                m_template.GetFrame(),
                [&] {
                    typed = doc->IsModified() || view->HasUnstoredEdits();
                    yielded = beside->GaveWay();
                    if (!typed && !yielded)
                        beside->HoldTyping();
                },
                Qt::BlockingQueuedConnection);
            return !typed && !yielded;
        };
    }
    // An exception must not leave the worker: its text is kept in failure, and outcome stays at
    // Refused. Options is used by reference, so a second run sees the certificate added after the
    // first.
    const auto work = [&] {
        try {
            outcome = session.Run(options);
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
    };
    QStatusBar* status = m_template.GetFrame()->statusBar();
    const auto run = [&] {
        if (quiet) {
            status->showMessage(Text(IDS_SYNC_PROGRESS).arg(options.url.host()));
            beside->Run(work);
            status->clearMessage();
            return;
        }
        RunOffTheWindow(m_template.GetFrame(), Text(IDS_SYNC_PROGRESS).arg(options.url.host()),
                        work, [&session] { session.Stop(); });
    };
    // The first attempt can end at an unknown certificate. Only a sync the user asked for may
    // offer to trust it, and it then runs once more with the same session.
    run();
    // A certificate that does not verify, trusted by the user: pinned by the sync.
    if (!quiet && outcome == CSyncSession::Outcome::Refused && failure.isEmpty() &&
        !session.UntrustedCertificate().isEmpty() &&
        CSyncSettingsDlg::AskTrust(options.url, session.UntrustedCertificate())) {
        options.trustedCertificate = session.UntrustedCertificate();
        run();
    }

    const CSyncSession::Summary& done = session.GetSummary();
    // Conflicts count as a change here even when no person was added, updated or deleted.
    const bool changedHere =
        done.addedHere + done.updatedHere + done.deletedHere > 0 || !done.conflicts.empty();
    // After a command the form is refreshed whatever the outcome. A quiet sync refreshes it only
    // after a failure or a change here, and keeps the user's place.
    if (!quiet)
        view->OnUpdate();
    else if (!failure.isEmpty() || (outcome != CSyncSession::Outcome::Refused && changedHere))
        view->OnUpdateKeepingPlace();
    m_template.GetFrame()->OnUpdateFrameTitle();
    // The give-way handler refers to session, a local, and must be gone before this function
    // returns.
    if (quiet)
        beside->OnGiveWay({});
    // Tested before the outcome, which still reads Refused after an exception and would lead to
    // the wrong message.
    if (!failure.isEmpty()) {
        Tell(Text(IDS_SYNC_FAILED).arg(failure));
        return;
    }
    // Covers a session that was stopped as well as one that mayChange turned back for a waiting
    // command. The summary is added only if something was already done on either side.
    if (quiet && (outcome == CSyncSession::Outcome::Cancelled || yielded)) {
        const bool someDone =
            changedHere || done.updatedThere + done.addedThere + done.deletedThere > 0;
        status->showMessage(Text(IDS_SYNC_GAVE_WAY).arg(beside->GaveWayTo()) +
                            (someDone ? ' ' + session.SummaryText() : QString()));
        return;
    }
    if (outcome == CSyncSession::Outcome::Cancelled) {
        status->showMessage(session.SummaryText());
        if (!quiet)
            Tell(session.SummaryText());
        return;
    }
    // Only mayChange sets typed, so this concerns quiet syncs: the user's edits come first, and a
    // later sync tries again.
    if (outcome == CSyncSession::Outcome::Refused && typed) {
        status->showMessage(Text(IDS_SYNC_WAITS).arg(Text(IDS_SYNC_WAITS_TYPED)));
        return;
    }
    if (outcome == CSyncSession::Outcome::Refused && massive) {
        const QString declined =
            quiet ? Text(IDS_SYNC_WAITS)
                        .arg(Text(IDS_SYNC_WAITS_MASS_DELETE)
                                 .arg(Counted(massive->first, "person", "persons"),
                                      Counted(massive->second, "card", "cards")))
                  : Text(IDS_SYNC_MASS_DELETE_DECLINED);
        status->showMessage(declined);
        if (!quiet)
            Tell(declined);
        return;
    }
    // What remains is a refusal the session explains itself, such as a rejected password. A quiet
    // sync puts it in the status bar rather than in a message box.
    if (outcome == CSyncSession::Outcome::Refused) {
        // A refused password is asked again next time; an unreachable server is no reason.
        if (session.CredentialsRefused())
            m_passwords.Refused(options.url, options.credentials.user);
        if (quiet)
            status->showMessage(Text(IDS_SYNC_FAILED).arg(session.Message()));
        else
            Tell(Text(IDS_SYNC_FAILED).arg(session.Message()));
        return;
    }
    KeepPendingSchedule();
    const QString summary = session.SummaryText();
    status->showMessage(summary);
    const QString report = outcome == CSyncSession::Outcome::PartlyDone
                               ? Text(IDS_SYNC_PARTLY_DONE).arg(session.Message(), summary)
                               : summary;
    if (outcome == CSyncSession::Outcome::PartlyDone && quiet)
        status->showMessage(summary + ' ' + session.Message());
    // A quiet sync opens no box for its result; the report waits for AfterQuietSync, in case the
    // user asked for a sync meanwhile. The next Run drops it.
    if (quiet)
        m_quietReport = report;
    else
        Tell(report);
}

// The store's schedule counts once the store has a binding; before that the one in m_chosen does,
// and without either the default.
CSyncSchedule CSyncCommand::ScheduleOf() {
    CDocumentCards& cards = m_template.GetView()->Cards();
    try {
        if (cards.Store() && cards.Store()->ReadBinding())
            return cards.Store()->ReadSchedule();
    } catch (const std::exception&) {
        return {}; // a store that cannot be read syncs only when asked
    }
    const auto it = m_chosen.find(m_template.GetDocument()->GetPathName());
    return it == m_chosen.end() ? CSyncSchedule{} : it->second.schedule;
}

// Starting the timer again begins a full interval from now. An untitled document or a schedule of
// 0 minutes stops it.
void CSyncCommand::Reschedule() {
    const int minutes =
        m_template.GetDocument()->GetPathName().empty() ? 0 : ScheduleOf().everyMinutes;
    if (minutes > 0)
        m_timer.start(std::chrono::minutes(minutes));
    else
        m_timer.stop();
}

int CSyncCommand::SyncEveryMinutes() const {
    // The interval is in milliseconds: a schedule of 15 minutes is held as 900000, and 900000 /
    // 60000 gives 15 again. An inactive timer reads as 0.
    return m_timer.isActive() ? m_timer.interval() / 60000 : 0;
}

// Moves a schedule chosen before the document had a card store into the store, once there is one.
// The entry is erased only after the write, so a failed write leaves it for the next sync that
// goes through.
void CSyncCommand::KeepPendingSchedule() {
    CDocumentCards& cards = m_template.GetView()->Cards();
    const auto it = m_chosen.find(m_template.GetDocument()->GetPathName());
    if (it == m_chosen.end() || !cards.Store())
        return;
    try {
        cards.Store()->WriteSchedule(it->second.schedule);
        m_chosen.erase(it);
    } catch (const std::exception& error) {
        Tell(Text(IDS_SYNC_FAILED).arg(QString::fromStdString(error.what())));
    }
}

void CSyncCommand::OnDocumentOpened() {
    Reschedule();
    if (m_template.GetDocument()->GetPathName().empty() || !ScheduleOf().onOpen)
        return;
    // Once the open is over and the window shows the document.
    const CString path = m_template.GetDocument()->GetPathName();
    // Another document may have taken this one's place by the time the event loop gets here, hence
    // the comparison of paths. With the frame as context, the call is dropped if the frame is
    // destroyed first.
    QTimer::singleShot(0, m_template.GetFrame(), [this, path] {
        if (m_template.GetDocument()->GetPathName() == path)
            SyncOfItsOwnAccord(true);
    });
}

void CSyncCommand::OnSyncTimer() {
    SyncOfItsOwnAccord(false);
}

// SyncQuietly is a function of its own so that its CBusy has ended before Release: a deferred
// Synchronize command must find m_running false, or it would return without doing anything.
void CSyncCommand::SyncOfItsOwnAccord(bool mayAsk) {
    CQuietWork beside(m_template.GetFrame());
    SyncQuietly(mayAsk, beside);
    // The sync is over: what was typed and given meanwhile, in order.
    beside.Release();
}

void CSyncCommand::SyncQuietly(bool mayAsk, CQuietWork& beside) {
    CQorDoc* doc = m_template.GetDocument();
    // A quiet sync never saves or stores edits on the user's behalf, so unsaved work puts it off,
    // as does an open dialog or menu.
    if (m_running || QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
        doc->IsModified() || doc->GetPathName().empty() || m_template.GetView()->HasUnstoredEdits())
        return; // the next time, then
    const CBusy busy(m_running);
    const std::optional<Binding> binding = BindingOf();
    if (!binding)
        return;
    CSyncSession::Options options;
    options.url = binding->url;
    options.credentials.user = binding->user;
    options.trustedCertificate = binding->certificate;
    // With no one to ask, a conflict is settled by this fixed choice instead of the askConflict
    // callback.
    options.onConflict = CSyncPlan::Choice::Both;
    QStatusBar* status = m_template.GetFrame()->statusBar();
    // Unencrypted access needs the user's consent, which only OnSynchronize asks for; here the
    // sync just says that it waits.
    if (options.url.scheme() == "http" && !CDavClient::IsLoopback(options.url)) {
        status->showMessage(Text(IDS_SYNC_WAITS).arg(Text(IDS_SYNC_WAITS_PLAIN_HTTP)));
        return;
    }
    bool remembered = false;
    // After an open the password may be asked for; when the timer fires, only one that is already
    // known is used, so no prompt interrupts the user.
    const bool known = mayAsk ? m_passwords.Get(options.url, options.credentials.user,
                                                options.credentials.password)
                              : m_passwords.Known(options.url, options.credentials.user,
                                                  options.credentials.password, remembered);
    if (!known) {
        status->showMessage(Text(IDS_SYNC_WAITS).arg(Text(IDS_SYNC_WAITS_PASSWORD)));
        return;
    }
    Run(options, &beside);
}
