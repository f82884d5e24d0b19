#include "SyncCommand.h"

#include "MainFrame.h"
#include "OffWindowWork.h"
#include "PromptService.h"
#include "QorDoc.h"
#include "QorView.h"
#include "Resource.h"
#include "SingleDocTemplate.h"
#include "StringTable.h"
#include "SyncSession.h"
#include "SyncSettingsDlg.h"
#include "Text.h"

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

} // namespace

CSyncCommand::CSyncCommand(CSingleDocTemplate& docTemplate)
    : m_template(docTemplate), m_passwords(docTemplate) {}

bool CSyncCommand::HasFileName() {
    return !m_template.GetDocument()->GetPathName().empty() || m_template.OnFileSaveAs();
}

std::optional<CSyncCommand::Binding> CSyncCommand::BindingOf() {
    CDocumentCards& cards = m_template.GetView()->Cards();
    if (cards.Store())
        if (const auto bound = cards.Store()->ReadBinding(); bound && !bound->url.empty())
            return Binding{QUrl(QString::fromStdString(bound->url)),
                           QString::fromStdString(bound->user)};
    const auto it = m_chosen.find(m_template.GetDocument()->GetPathName());
    return it == m_chosen.end() ? std::nullopt : std::optional(it->second);
}

std::optional<CSyncCommand::Binding> CSyncCommand::AskBinding() {
    const std::optional<Binding> before = BindingOf();
    CSyncSettingsDlg dialog(before ? before->url.toString() : QString(),
                            before ? before->user : QString(), m_template.GetFrame());
    QString password;
    bool remembered = false;
    if (before && m_passwords.Known(before->url, before->user, password, remembered))
        dialog.SetPassword(password, remembered);
    if (dialog.DoModal() != IDOK)
        return std::nullopt;
    const Binding chosen{dialog.Book(), dialog.User()};
    m_passwords.Set(chosen.url, chosen.user, dialog.Password(), dialog.RememberPassword());
    CDocumentCards& cards = m_template.GetView()->Cards();
    const std::string path = m_template.GetDocument()->GetPathName();
    try {
        if (cards.Store()) {
            cards.Store()->WriteBinding(
                {chosen.url.toString().toStdString(), chosen.user.toStdString(), std::string()});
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
    options.onConflict = CSyncPlan::Choice::Both;
    if (options.url.scheme() == "http" && !CDavClient::IsLoopback(options.url)) {
        if (AfxMessageBox(FromQString(Text(IDS_SYNC_PLAIN_HTTP).arg(options.url.host())),
                          MB_YESNO) != IDYES)
            return;
        options.allowPlainHttp = true;
    }
    if (!m_passwords.Get(options.url, options.credentials.user, options.credentials.password))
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
    RunOffTheWindow(m_template.GetFrame(), Text(IDS_SYNC_PROGRESS).arg(options.url.host()), [&] {
        try {
            outcome = session.Run(options);
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
    });

    view->OnUpdate();
    m_template.GetFrame()->OnUpdateFrameTitle();
    if (!failure.isEmpty()) {
        Tell(Text(IDS_SYNC_FAILED).arg(failure));
        return;
    }
    if (outcome == CSyncSession::Outcome::Refused) {
        // A refused password is asked again next time.
        m_passwords.Refused(options.url, options.credentials.user);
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
