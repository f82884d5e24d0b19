// Sync Settings and Synchronize through the real main window, against
// Radicale started on loopback: the address book found and bound, a card
// brought down into the list, the summary shown, the password asked once.
#include "CardDavBook.h"
#include "CardStore.h"
#include "DavServer.h"
#include "FileDialogService.h"
#include "FormFixture.h"
#include "StringTable.h"
#include "SyncNewBookDlg.h"
#include "SyncPasswordDlg.h"
#include "SyncSettingsDlg.h"

#include <QCheckBox>
#include <QStatusBar>

namespace {
const QByteArray kAnn = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                        "TEL;TYPE=CELL:555-0100\r\nEND:VCARD\r\n";
} // namespace

class SyncWindowTest : public FormFixture {
    Q_OBJECT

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
        client.SetTrustedCertificate(m_server->CertificateSha256());
        CCardDavBook book(client, m_server->Book());
        QVERIFY(book.Put(book.HrefFor(uid), card, {}).Ok());
    }
    QString LastMessage() const {
        return m_prompts->Texts().empty() ? QString() : ToQString(m_prompts->Texts().back());
    }

private slots:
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
        QCOMPARE(m_passwordsAsked, 1);
        QVERIFY2(People().join('|').contains("Ann"), qPrintable(People().join('|')));
        const QString summary = LastMessage();
        QVERIFY2(summary.contains("added here"), qPrintable(summary));
        QCOMPARE(m_frame->statusBar()->currentMessage(), summary);

        // Bound now: the next sync asks for nothing and finds nothing new.
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(m_passwordsAsked, 1);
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

    // A certificate that does not verify shows its fingerprint; trusted once,
    // it is pinned in the store and not asked about again until it changes.
    void anUnknownCertificateIsTrustedOnceAndPinned() {
        m_server = std::make_unique<CDavServer>(CDavServer::Kind::Radicale, true);
        QVERIFY(m_server->Start());
        PutThere("ann", kAnn);
        const QString sha256 = m_server->CertificateSha256();
        const auto trustAsked = [this] {
            return std::count_if(m_prompts->Texts().begin(), m_prompts->Texts().end(),
                                 [](const CString& text) {
                                     return ToQString(text).contains("SHA-256 fingerprint");
                                 });
        };
        AnswerDialogs(m_server->Root().toString(), CDavServer::kPassword, true);
        m_prompts->setNextAnswer(IDYES);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(trustAsked(), 1);
        const QString question = ToQString(m_prompts->Texts().front());
        QVERIFY2(question.contains(sha256.left(2).toUpper() + ':' + sha256.mid(2, 2).toUpper()),
                 qPrintable(question));
        QVERIFY2(People().join('|').contains("Ann"), qPrintable(LastMessage()));
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(trustAsked(), 1);
        QVERIFY2(LastMessage().contains("Nothing to synchronize"), qPrintable(LastMessage()));

        // Another certificate than the one pinned: asked again, and No changes nothing.
        const std::string storePath = CCardStore::PathFor(FromQStringPath(DocPath()));
        {
            CCardStore store;
            QVERIFY(store.Open(storePath));
            CSyncBinding binding = *store.ReadBinding();
            QCOMPARE(QString::fromStdString(binding.certificate), sha256);
            binding.certificate = std::string(64, '0');
            store.WriteBinding(binding);
        }
        m_prompts->setNextAnswer(IDNO);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(trustAsked(), 2);
        QVERIFY2(LastMessage().contains("cannot be verified"), qPrintable(LastMessage()));
        m_prompts->setNextAnswer(IDYES);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(trustAsked(), 3);
        QVERIFY2(!LastMessage().contains("did not take place"), qPrintable(LastMessage()));
        CCardStore store;
        QVERIFY(store.Open(storePath));
        QCOMPARE(QString::fromStdString(store.ReadBinding()->certificate), sha256);
    }

    // New Address Book makes one with the name typed, chosen at once; the
    // document is bound to it and its persons go up there.
    void aNewAddressBookIsCreatedWithItsNameAndChosen() {
        QStringList shown;
        CDialog::SetModalDriver([&, this](CDialog& dialog) {
            if (qobject_cast<CSyncSettingsDlg*>(&dialog)) {
                SetEdit(dialog, IDC_SYNC_SERVER, m_server->Root().toString());
                SetEdit(dialog, IDC_SYNC_USER, CDavServer::kUser);
                SetEdit(dialog, IDC_SYNC_PASSWORD, CDavServer::kPassword);
                qobject_cast<QCheckBox*>(dialog.GetDlgItem(IDC_SYNC_REMEMBER))->setChecked(true);
                Click(dialog, IDC_SYNC_NEWBOOK);
                shown = Entries(static_cast<CSyncSettingsDlg&>(dialog).m_lbBooks);
            } else if (qobject_cast<CSyncNewBookDlg*>(&dialog)) {
                Click(dialog, IDOK); // no name yet: asked for one
                SetEdit(dialog, IDC_SYNC_NEWBOOKNAME, "Family & Friends");
            }
            if (dialog.isVisible())
                Click(dialog, IDOK);
            if (dialog.isVisible())
                dialog.EndDialog(IDCANCEL);
        });
        m_frame->Action(ID_TOOLS_SYNCSETTINGS)->trigger();
        QCOMPARE(shown, QStringList({"Contacts", "Family & Friends"}));
        QCOMPARE(ToQString(m_prompts->Texts().front()),
                 ToQString(res::LoadString(IDS_SYNC_NAME_BOOK)));

        CDavClient client;
        client.SetCredentials({CDavServer::kUser, CDavServer::kPassword});
        const auto found = CCardDavDiscovery(client).Discover(m_server->Root());
        const auto made = std::find_if(found.books.begin(), found.books.end(), [](const auto& b) {
            return b.displayName == "Family & Friends";
        });
        QVERIFY(made != found.books.end());
        TypeInto(IDC_NAME, "Zed New");
        m_prompts->setNextAnswer(IDYES);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QVERIFY2(LastMessage().contains("on the server"), qPrintable(LastMessage()));
        CCardDavBook book(client, made->url);
        CCardDavBook::Changes changes;
        CDavReply failure;
        QVERIFY(book.ListChanges({}, changes, failure));
        QCOMPARE(changes.changed.size(), 1);
        CCardStore store;
        QVERIFY(store.Open(CCardStore::PathFor(FromQStringPath(DocPath()))));
        QCOMPARE(QUrl(QString::fromStdString(store.ReadBinding()->url)).path(), made->url.path());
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
