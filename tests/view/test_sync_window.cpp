// Sync Settings and Synchronize through the real main window, against
// Radicale started on loopback: the address book found and bound, a card
// brought down into the list, the summary shown, the password asked once.
// No keyring runs on this test's bus: passwords live for the session only.
#include "CardDavBook.h"
#include "CardStore.h"
#include "DavServer.h"
#include "FileDialogService.h"
#include "FormFixture.h"
#include "SecretService.h"
#include "StringTable.h"
#include "SyncPasswordDlg.h"
#include "SyncSettingsDlg.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QSignalSpy>
#include <QStatusBar>

namespace {
const QByteArray kAnn = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                        "TEL;TYPE=CELL:555-0100\r\nEND:VCARD\r\n";
} // namespace

class SyncWindowTest : public FormFixture {
    Q_OBJECT

    std::unique_ptr<CSecretService> m_bus;
    std::unique_ptr<CDavServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    CScriptedFileDialogs* m_files = nullptr;
    int m_passwordsAsked = 0;
    QStringList m_booksShown;

    QString DocPath() const { return m_dir->filePath("doc.pnx"); }
    static void SetEdit(CDialog& dialog, int id, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
        QVERIFY(edit);
        edit->setText(text);
    }
    static void Click(CDialog& dialog, int id) {
        QTest::mouseClick(dialog.GetDlgItem(id), Qt::LeftButton);
    }
    // Answers Sync Settings with server, user and password, and the password
    // question with the right password.
    void AnswerDialogs(const QString& server, const QString& password, bool remember) {
        CDialog::SetModalDriver([=, this](CDialog& dialog) {
            if (qobject_cast<CSyncSettingsDlg*>(&dialog)) {
                SetEdit(dialog, IDC_SYNC_SERVER, server);
                SetEdit(dialog, IDC_SYNC_USER, CDavServer::kUser);
                SetEdit(dialog, IDC_SYNC_PASSWORD, password);
                qobject_cast<QCheckBox*>(dialog.GetDlgItem(IDC_SYNC_REMEMBER))
                    ->setChecked(remember);
                Click(dialog, IDC_SYNC_FIND);
                m_booksShown = Entries(static_cast<CSyncSettingsDlg&>(dialog).m_lbBooks);
            } else if (qobject_cast<CSyncPasswordDlg*>(&dialog)) {
                ++m_passwordsAsked;
                SetEdit(dialog, IDC_SYNCPASSWORD, CDavServer::kPassword);
            }
            if (dialog.isVisible())
                Click(dialog, IDOK);
            if (dialog.isVisible())
                dialog.EndDialog(IDCANCEL);
        });
    }
    void PutThere(const QString& uid, const QByteArray& card) {
        CDavClient client;
        client.SetCredentials({CDavServer::kUser, CDavServer::kPassword});
        CCardDavBook book(client, m_server->Book());
        QVERIFY(book.Put(book.HrefFor(uid), card, {}).Ok());
    }
    QString LastMessage() const {
        return m_prompts->Texts().empty() ? QString() : ToQString(m_prompts->Texts().back());
    }

    // Every byte of the files the test's settings and document folders hold.
    QByteArray FilesWritten() const {
        QByteArray bytes;
        for (const QString& folder : {m_dir->path(), m_settingsDir->path()}) {
            QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                if (file.open(QIODevice::ReadOnly))
                    bytes += file.readAll();
            }
        }
        return bytes;
    }

private slots:
    void initTestCase() {
        m_bus = std::make_unique<CSecretService>(false);
        QVERIFY(m_bus->Start());
        m_bus->UseInThisProcess();
    }
    void cleanupTestCase() { m_bus.reset(); }
    void init() {
        m_server = std::make_unique<CDavServer>(CDavServer::Kind::Radicale);
        QVERIFY(m_server->Start());
        SetUpForm();
        m_files = new CScriptedFileDialogs;
        CFileDialogService::Install(std::unique_ptr<CFileDialogService>(m_files));
        m_dir = std::make_unique<QTemporaryDir>();
        m_passwordsAsked = 0;
        m_booksShown.clear();
        Show();
        m_files->setNextFileName(FromQStringPath(DocPath()));
        m_files->setNextFilter(0);
        QVERIFY(m_template->OnFileSaveAs());
    }
    void cleanup() {
        CDialog::SetModalDriver({});
        CFileDialogService::Install(std::make_unique<CQtFileDialogs>());
        TearDownForm();
        m_dir.reset();
        m_server.reset();
    }

    void synchronizeBringsACardIntoTheListAndAsksThePasswordOnce() {
        PutThere("ann", kAnn);
        AnswerDialogs(m_server->Root().toString(), CDavServer::kPassword, false);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(m_booksShown.size(), 1);
        // Typed in Sync Settings, the password serves the rest of the session.
        QCOMPARE(m_passwordsAsked, 0);
        QVERIFY2(People().join('|').contains("Ann"), qPrintable(People().join('|')));
        const QString summary = LastMessage();
        QVERIFY2(summary.contains("added here"), qPrintable(summary));
        QCOMPARE(m_frame->statusBar()->currentMessage(), summary);

        // Bound now: the next sync asks for nothing and finds nothing new.
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(m_passwordsAsked, 0);
        QVERIFY2(!LastMessage().contains("added"), qPrintable(LastMessage()));
        CCardStore store;
        QVERIFY(store.Open(CCardStore::PathFor(FromQStringPath(DocPath()))));
        const auto binding = store.ReadBinding();
        QVERIFY(binding);
        QCOMPARE(QUrl(QString::fromStdString(binding->url)).path(), m_server->Book().path());
        QCOMPARE(QString::fromStdString(binding->user), QString(CDavServer::kUser));
    }

    void settingsWithAPastedBookChooseItAndARememberedPasswordIsNotAskedAgain() {
        PutThere("ann", kAnn);
        AnswerDialogs(m_server->Book().toString(), CDavServer::kPassword, true);
        m_frame->Action(ID_TOOLS_SYNCSETTINGS)->trigger();
        QCOMPARE(m_booksShown.size(), 1);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(m_passwordsAsked, 0);
        QVERIFY2(People().join('|').contains("Ann"), qPrintable(People().join('|')));
    }

    // Text typed but not added is asked about first: Cancel stops the sync
    // before it asks anything else, Yes adds the person, who then goes up.
    void textTypedButNotAddedIsAskedAboutFirst() {
        AnswerDialogs(m_server->Root().toString(), CDavServer::kPassword, true);
        TypeInto(IDC_NAME, "Zed Typed");
        m_prompts->setNextAnswer(IDCANCEL);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(m_prompts->Texts().size(), std::size_t(1));
        QCOMPARE(LastMessage(), ToQString(res::LoadString(IDS_UNSAVED_CHANGES)));
        QVERIFY(m_booksShown.isEmpty());

        m_prompts->setNextAnswer(IDYES);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(ToQString(m_prompts->Texts().at(1)),
                 ToQString(res::LoadString(IDS_UNSAVED_CHANGES)));
        QVERIFY(People().contains("Zed Typed"));
        QVERIFY2(LastMessage().contains("on the server"), qPrintable(LastMessage()));
        QVERIFY(!m_doc->IsModified());
    }

    // Without a keyring, "Remember the password" keeps it until the program
    // closes: the next session asks once, and it is written nowhere.
    void withoutAKeyringThePasswordIsAskedOnceASessionAndWrittenNowhere() {
        PutThere("ann", kAnn);
        QStringList said; // every message and status line, both sessions
        const auto heard = [&](QSignalSpy& status) {
            for (const QList<QVariant>& message : status)
                said << message.at(0).toString();
            for (const CString& text : m_prompts->Texts())
                said << ToQString(text);
        };
        const QString keyringLine =
            ToQString(res::LoadString(IDS_SYNC_NO_KEYRING)).section('(', 0, 0);
        {
            QSignalSpy status(m_frame->statusBar(), &QStatusBar::messageChanged);
            AnswerDialogs(m_server->Book().toString(), CDavServer::kPassword, true);
            m_frame->Action(ID_TOOLS_SYNCSETTINGS)->trigger();
            m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
            QCOMPARE(m_passwordsAsked, 0);
            QVERIFY2(People().join('|').contains("Ann"), qPrintable(People().join('|')));
            heard(status);
        }
        QCOMPARE(said.filter(keyringLine).size(), 1);

        // The next session.
        TearDownForm();
        SetUpForm();
        Show();
        QSignalSpy status(m_frame->statusBar(), &QStatusBar::messageChanged);
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(DocPath())));
        PutThere("bob", QByteArray(kAnn).replace("ann", "bob").replace("Ann", "Bob"));
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(m_passwordsAsked, 1);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(m_passwordsAsked, 1);
        QVERIFY2(People().join('|').contains("Bob"), qPrintable(People().join('|')));
        heard(status);
        QVERIFY2(said.filter(keyringLine).size() == 2, qPrintable(said.join('\n')));
        QVERIFY(!said.join('\n').contains(CDavServer::kPassword));
        const QByteArray files = FilesWritten();
        QVERIFY(files.contains("BEGIN:VCARD")); // the store is among them
        QVERIFY(!files.contains(CDavServer::kPassword));
    }

    void aWrongPasswordIsReportedAndBindsNothing() {
        AnswerDialogs(m_server->Root().toString(), "not the password", false);
        m_frame->Action(ID_TOOLS_SYNCSETTINGS)->trigger();
        QVERIFY(m_booksShown.isEmpty());
        QVERIFY(!LastMessage().isEmpty());
        QVERIFY(!LastMessage().contains(CDavServer::kPassword));
        // OK without a book chosen keeps the dialog open; the driver cancels it.
        QVERIFY(!QFile::exists(CCardStore::PathFor(DocPath().toStdString()).c_str()));
    }
};

QTEST_MAIN(SyncWindowTest)
#include "test_sync_window.moc"
