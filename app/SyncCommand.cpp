#include "SyncCommand.h"

#include "DocumentText.h"
#include "MainFrame.h"
#include "OffWindowWork.h"
#include "PromptService.h"
#include "QorDoc.h"
#include "QorView.h"
#include "Resource.h"
#include "SingleDocTemplate.h"
#include "StringTable.h"
#include "SyncConflictDlg.h"
#include "SyncPasswordDlg.h"
#include "SyncSession.h"
#include "SyncSettingsDlg.h"
#include "Text.h"

#include <QApplication>
#include <QStatusBar>

#include <memory>
#include <stdexcept>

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
    if (forTheRest)
        return forTheRest;
    std::optional<CSyncPlan::Choice> answer;
    QMetaObject::invokeMethod(
        frame,
        [&] {
            QWidget* over = QApplication::activeModalWidget();
            CSyncConflictDlg dialog(documenttext::ToUnicode(mine.m_strName), fields,
                                    over ? over : frame);
            if (dialog.DoModal() != IDOK)
                return;
            answer = dialog.Choice();
            if (dialog.SameForTheRest())
                forTheRest = answer;
        },
        Qt::BlockingQueuedConnection);
    return answer;
}

} // namespace

CSyncCommand::CSyncCommand(CSingleDocTemplate& docTemplate) : m_template(docTemplate) {}

bool CSyncCommand::Password(const QUrl& url, const QString& user, QString& password) {
    const QString key = user + '\n' + url.toString();
    if (const auto it = m_passwords.find(key); it != m_passwords.end()) {
        password = it->second;
        return true;
    }
    CSyncPasswordDlg dialog(user + QObject::tr(" on ") + url.host(), m_template.GetFrame());
    if (dialog.DoModal() != IDOK)
        return false;
    password = dialog.Password();
    m_passwords[key] = password;
    return true;
}

bool CSyncCommand::HasFileName() {
    return !m_template.GetDocument()->GetPathName().empty() || m_template.OnFileSaveAs();
}

std::optional<CSyncCommand::Binding> CSyncCommand::BindingOf() {
    CDocumentCards& cards = m_template.GetView()->Cards();
    if (cards.Store())
        if (const auto bound = cards.Store()->ReadBinding(); bound && !bound->url.empty())
            return Binding{QUrl(QString::fromStdString(bound->url)),
                           QString::fromStdString(bound->user),
                           QString::fromStdString(bound->certificate)};
    const auto it = m_chosen.find(m_template.GetDocument()->GetPathName());
    return it == m_chosen.end() ? std::nullopt : std::optional(it->second);
}

std::optional<CSyncCommand::Binding> CSyncCommand::AskBinding() {
    const std::optional<Binding> before = BindingOf();
    CSyncSettingsDlg dialog(before ? before->url.toString() : QString(),
                            before ? before->user : QString(), m_template.GetFrame());
    if (dialog.DoModal() != IDOK)
        return std::nullopt;
    const Binding chosen{dialog.Book(), dialog.User(), dialog.TrustedCertificate()};
    const QString key = chosen.user + '\n' + chosen.url.toString();
    if (dialog.RememberPassword())
        m_passwords[key] = dialog.Password();
    else
        m_passwords.erase(key);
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
            m_chosen.erase(path);
        } else {
            m_chosen[path] = chosen;
        }
    } catch (const std::exception& error) {
        Tell(Text(IDS_SYNC_FAILED).arg(QString::fromStdString(error.what())));
        return std::nullopt;
    }
    return chosen;
}

void CSyncCommand::OnSyncSettings() {
    if (HasFileName())
        AskBinding();
}

void CSyncCommand::OnSynchronize() {
    CQorView* view = m_template.GetView();
    CQorDoc* doc = m_template.GetDocument();
    if (!view->SaveModifiedEdits())
        return;
    if ((doc->IsModified() || doc->GetPathName().empty()) && !m_template.OnFileSave())
        return;
    CDocumentCards& cards = view->Cards();
    std::optional<Binding> binding = BindingOf();
    if (!binding)
        binding = AskBinding();
    if (!binding)
        return;
    CSyncSession::Options options;
    options.url = binding->url;
    options.credentials.user = binding->user;
    options.trustedCertificate = binding->certificate;
    std::optional<CSyncPlan::Choice> forTheRest;
    options.askConflict = [frame = m_template.GetFrame(),
                           &forTheRest](const CPerson& mine, const CPerson&,
                                        const std::vector<CThreeWayMerge::Conflict>& fields) {
        return AskConflict(frame, mine, fields, forTheRest);
    };
    if (options.url.scheme() == "http" && !CDavClient::IsLoopback(options.url)) {
        if (AfxMessageBox(FromQString(Text(IDS_SYNC_PLAIN_HTTP).arg(options.url.host())),
                          MB_YESNO) != IDYES)
            return;
        options.allowPlainHttp = true;
    }
    if (!Password(options.url, options.credentials.user, options.credentials.password))
        return;

    const CString path = doc->GetPathName();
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
    const auto run = [&] {
        RunOffTheWindow(
            m_template.GetFrame(), Text(IDS_SYNC_PROGRESS).arg(options.url.host()),
            [&] {
                try {
                    outcome = session.Run(options);
                } catch (const std::exception& error) {
                    failure = QString::fromStdString(error.what());
                }
            },
            [&session] { session.Stop(); });
    };
    run();
    // A certificate that does not verify, trusted by the user: pinned by the sync.
    if (outcome == CSyncSession::Outcome::Refused && failure.isEmpty() &&
        !session.UntrustedCertificate().isEmpty() &&
        CSyncSettingsDlg::AskTrust(options.url, session.UntrustedCertificate())) {
        options.trustedCertificate = session.UntrustedCertificate();
        run();
    }

    view->OnUpdate();
    m_template.GetFrame()->OnUpdateFrameTitle();
    if (!failure.isEmpty()) {
        Tell(Text(IDS_SYNC_FAILED).arg(failure));
        return;
    }
    if (outcome == CSyncSession::Outcome::Cancelled) {
        m_template.GetFrame()->statusBar()->showMessage(session.SummaryText());
        Tell(session.SummaryText());
        return;
    }
    if (outcome == CSyncSession::Outcome::Refused) {
        // A refused password is asked again next time.
        m_passwords.erase(options.credentials.user + '\n' + options.url.toString());
        Tell(Text(IDS_SYNC_FAILED).arg(session.Message()));
        return;
    }
    const QString summary = session.SummaryText();
    m_template.GetFrame()->statusBar()->showMessage(summary);
    if (outcome == CSyncSession::Outcome::PartlyDone)
        Tell(Text(IDS_SYNC_PARTLY_DONE).arg(session.Message(), summary));
    else
        Tell(summary);
}
