#include "SyncCommand.h"

#include "MainFrame.h"
#include "PromptService.h"
#include "QorDoc.h"
#include "QorView.h"
#include "Resource.h"
#include "SingleDocTemplate.h"
#include "StringTable.h"
#include "SyncPasswordDlg.h"
#include "SyncSession.h"
#include "Text.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

constexpr int kShowProgressAfterMs = 500;

QString Text(int id) {
    return ToQString(res::LoadString(id));
}

void Tell(const QString& text) {
    AfxMessageBox(FromQString(text));
}

// Runs work on a thread of its own; the window takes no input meanwhile, and
// from half a second on a modal progress window says what goes on.
void RunOffTheWindow(QWidget* window, const QString& label, const std::function<void()>& work) {
    std::unique_ptr<QThread> worker(QThread::create(work));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer showProgress;
    showProgress.setSingleShot(true);
    QObject::connect(&showProgress, &QTimer::timeout, &loop, &QEventLoop::quit);
    worker->start();
    showProgress.start(kShowProgressAfterMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!worker->isFinished()) {
        QProgressDialog progress(label, QObject::tr("Cancel"), 0, 0, window);
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.setMinimumDuration(0);
        QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&progress] {
            progress.setLabelText(Text(IDS_SYNC_STOPPING));
            progress.setCancelButton(nullptr);
            progress.show();
        });
        progress.show();
        if (!worker->isFinished())
            loop.exec();
    }
    worker->wait();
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

void CSyncCommand::OnSynchronize() {
    CQorView* view = m_template.GetView();
    CQorDoc* doc = m_template.GetDocument();
    if (!view->SaveModifiedEdits())
        return;
    if ((doc->IsModified() || doc->GetPathName().empty()) && !m_template.OnFileSave())
        return;
    CDocumentCards& cards = view->Cards();
    const auto binding = cards.Store() ? cards.Store()->ReadBinding() : std::nullopt;
    if (!binding || binding->url.empty()) {
        Tell(Text(IDS_SYNC_NEEDS_BOOK));
        return;
    }
    CSyncSession::Options options;
    options.url = QUrl(QString::fromStdString(binding->url));
    options.credentials.user = QString::fromStdString(binding->user);
    options.onConflict = CSyncPlan::Choice::Both;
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
