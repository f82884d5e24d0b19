// Syncs of the window's own accord, through the real main window against
// Radicale on loopback: the schedule Sync Settings keeps with the document,
// the timer's sync (its slot driven directly), which waits while anything
// is unsaved or typed, keeps the user's place and says what it did in the
// status bar only, and the sync as the document is opened.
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
#include <QStatusBar>

namespace {
QByteArray Card(const char* uid, const char* first) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + QByteArray(uid) + "\r\nFN:" + first +
           " Lee\r\nN:Lee;" + first + ";;;\r\nEND:VCARD\r\n";
}
QString Prefix(int id) {
    return ToQString(res::LoadString(id)).section('%', 0, 0);
}
} // namespace

class SyncTimedWindowTest : public FormFixture {
    Q_OBJECT

    std::unique_ptr<CSecretService> m_bus;
    std::unique_ptr<CDavServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    CScriptedFileDialogs* m_files = nullptr;
    int m_passwordsAsked = 0;
    CSyncSchedule m_scheduleShown;

    QString DocPath() const { return m_dir->filePath("doc.pnx"); }
    static void SetEdit(CDialog& dialog, int id, const QString& text) {
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(id))->setText(text);
    }
    static QCheckBox* Box(CDialog& dialog, int id) {
        return qobject_cast<QCheckBox*>(dialog.GetDlgItem(id));
    }
    // Sync Settings answered with the book and the schedule (minutes as
    // typed; empty: "Sync every" off); the password question answered.
    void Answer(bool onOpen, const QString& minutes) {
        CDialog::SetModalDriver([=, this](CDialog& dialog) {
            if (qobject_cast<CSyncSettingsDlg*>(&dialog)) {
                m_scheduleShown = {
                    Box(dialog, IDC_SYNC_ON_OPEN)->isChecked(),
                    Box(dialog, IDC_SYNC_EVERY)->isChecked()
                        ? qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_SYNC_MINUTES))
                              ->text()
                              .toInt()
                        : 0};
                SetEdit(dialog, IDC_SYNC_SERVER, m_server->Book().toString());
                SetEdit(dialog, IDC_SYNC_USER, CDavServer::kUser);
                SetEdit(dialog, IDC_SYNC_PASSWORD, CDavServer::kPassword);
                QTest::mouseClick(dialog.GetDlgItem(IDC_SYNC_FIND), Qt::LeftButton);
                Box(dialog, IDC_SYNC_ON_OPEN)->setChecked(onOpen);
                Box(dialog, IDC_SYNC_EVERY)->setChecked(!minutes.isEmpty());
                if (!minutes.isEmpty())
                    SetEdit(dialog, IDC_SYNC_MINUTES, minutes);
            } else if (qobject_cast<CSyncPasswordDlg*>(&dialog)) {
                ++m_passwordsAsked;
                SetEdit(dialog, IDC_SYNCPASSWORD, CDavServer::kPassword);
            }
            if (dialog.isVisible())
                QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
            if (dialog.isVisible())
                dialog.EndDialog(IDCANCEL);
        });
    }
    void Settings(bool onOpen, const QString& minutes) {
        Answer(onOpen, minutes);
        m_frame->Action(ID_TOOLS_SYNCSETTINGS)->trigger();
    }
    // Bound and synchronized once, by hand, with the schedule given.
    void BoundWith(bool onOpen, const QString& minutes) {
        Settings(onOpen, minutes);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QVERIFY2(People().contains("Ann Lee"), qPrintable(People().join('|')));
    }
    void PutThere(const char* uid, const char* first) {
        CDavClient client;
        client.SetCredentials({CDavServer::kUser, CDavServer::kPassword});
        CCardDavBook book(client, m_server->Book());
        QVERIFY(book.Put(book.HrefFor(uid), Card(uid, first), {}).Ok());
    }
    void NextSession() {
        TearDownForm();
        SetUpForm();
        Show();
        Answer(false, {});
    }
    QString Status() const { return m_frame->statusBar()->currentMessage(); }
    QString Shown() const {
        const int row = m_view->m_lbPeople.GetCurSel();
        return row < 0 ? QString() : ToQString(m_view->m_lbPeople.GetText(row));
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
        PutThere("ann", "Ann");
        SetUpForm();
        m_files = new CScriptedFileDialogs;
        CFileDialogService::Install(std::unique_ptr<CFileDialogService>(m_files));
        m_dir = std::make_unique<QTemporaryDir>();
        m_passwordsAsked = 0;
        m_scheduleShown = {};
        Show();
        Add("Zed Here");
        Add("Amy Here");
        QVERIFY(m_doc->OnSaveDocument(FromQStringPath(DocPath())));
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(DocPath())));
    }
    void cleanup() {
        CDialog::SetModalDriver({});
        CFileDialogService::Install(std::make_unique<CQtFileDialogs>());
        TearDownForm();
        m_dir.reset();
        m_server.reset();
    }

    void theScheduleIsKeptWithTheDocumentAndNotWithACopy() {
        Settings(false, "0");
        QCOMPARE(LastPrompt(), Prefix(IDS_SYNC_MINUTES_RANGE));
        QCOMPARE(m_frame->Sync().SyncEveryMinutes(), 0);

        BoundWith(true, "5");
        QCOMPARE(m_frame->Sync().SyncEveryMinutes(), 5);
        CCardStore store;
        QVERIFY(store.Open(CCardStore::PathFor(FromQStringPath(DocPath()))));
        QVERIFY(store.ReadSchedule() == (CSyncSchedule{true, 5}));
        Settings(true, "5");
        QVERIFY(m_scheduleShown == (CSyncSchedule{true, 5}));

        m_files->setNextFileName(FromQStringPath(m_dir->filePath("copy.pnx")));
        m_files->setNextFilter(0);
        QVERIFY(m_template->OnFileSaveAs());
        QCOMPARE(m_frame->Sync().SyncEveryMinutes(), 0);
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(DocPath())));
        QCOMPARE(m_frame->Sync().SyncEveryMinutes(), 5);
    }

    void aTimedSyncBringsChangesInQuietlyAndKeepsThePlace() {
        BoundWith(false, "10");
        ClickPerson(static_cast<int>(People().indexOf("Zed Here")));
        auto* name = Item<QLineEdit>(IDC_NAME);
        name->setFocus();
        name->setCursorPosition(2);
        QCOMPARE(m_frame->focusWidget(), name);
        PutThere("bob", "Bob");
        const std::size_t said = m_prompts->Texts().size();

        m_frame->Sync().OnSyncTimer();
        QVERIFY2(People().contains("Bob Lee"), qPrintable(People().join('|')));
        QCOMPARE(Shown(), QString("Zed Here"));
        QCOMPARE(Text(IDC_NAME), QString("Zed Here"));
        QCOMPARE(m_frame->focusWidget(), name);
        QCOMPARE(name->cursorPosition(), 2);
        QCOMPARE(m_prompts->Texts().size(), said);
        QVERIFY2(Status().contains("added here"), qPrintable(Status()));
        QVERIFY(!m_doc->IsModified());
    }

    void aTimedSyncKeepsTheGroupsChosen() {
        BoundWith(false, "10");
        m_doc->m_groupList.push_back("Work");
        m_view->OnUpdate();
        ClickPerson(static_cast<int>(People().indexOf("Zed Here")));
        ClickRow(m_view->m_lbMemberOf, m_view->m_lbMemberOf.FindStringExact(-1, "Work"));
        ClickButton(m_view->m_btnUpdate);
        QVERIFY(m_template->OnFileSave());
        ClickGroup("Work");
        QCOMPARE(People(), QStringList{"Zed Here"});
        PutThere("bob", "Bob");

        m_frame->Sync().OnSyncTimer();
        QCOMPARE(m_doc->m_personList.GetCount(), 4);
        QCOMPARE(People(), QStringList{"Zed Here"});
        QCOMPARE(Shown(), QString("Zed Here"));
        const auto chosen = m_view->m_lbGroups.GetSelItems();
        QCOMPARE(chosen.size(), std::size_t(1));
        QCOMPARE(ToQString(m_view->m_lbGroups.GetText(chosen.front())), QString("Work"));
    }

    // Text typed but not stored, or a document with unsaved changes: the
    // timed sync waits, and goes on once they are stored and saved.
    void aTimedSyncWaitsWhileAnythingIsUnsaved_data() {
        QTest::addColumn<bool>("storeIt");
        QTest::newRow("text typed in the form") << false;
        QTest::newRow("the document modified") << true;
    }
    void aTimedSyncWaitsWhileAnythingIsUnsaved() {
        QFETCH(bool, storeIt);
        BoundWith(false, "10");
        ClickPerson(static_cast<int>(People().indexOf("Zed Here")));
        PutThere("bob", "Bob");
        TypeInto(IDC_NOTES, "typed here");
        if (storeIt)
            ClickButton(m_view->m_btnUpdate);
        const std::size_t said = m_prompts->Texts().size();

        m_frame->Sync().OnSyncTimer();
        QVERIFY(!People().contains("Bob Lee"));
        QCOMPARE(Text(IDC_NOTES), QString("typed here"));
        QCOMPARE(m_prompts->Texts().size(), said);

        if (!storeIt)
            ClickButton(m_view->m_btnUpdate);
        QVERIFY(m_template->OnFileSave());
        m_frame->Sync().OnSyncTimer();
        QVERIFY2(People().contains("Bob Lee"), qPrintable(People().join('|')));
        QCOMPARE(Shown(), QString("Zed Here"));
        QCOMPARE(Text(IDC_NOTES), QString("typed here"));
    }

    void aTimedSyncNeverAsksForThePassword() {
        BoundWith(false, "10");
        NextSession();
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(DocPath())));
        QCOMPARE(m_frame->Sync().SyncEveryMinutes(), 10);
        PutThere("bob", "Bob");
        m_frame->Sync().OnSyncTimer();
        QCOMPARE(m_passwordsAsked, 0);
        QVERIFY(m_prompts->Texts().empty());
        QVERIFY(!People().contains("Bob Lee"));
        QVERIFY2(Status().startsWith(Prefix(IDS_SYNC_WAITS)), qPrintable(Status()));
    }

    void aTimedSyncThatFailsSaysSoInTheStatusBarOnly() {
        BoundWith(false, "10");
        const std::size_t said = m_prompts->Texts().size();
        m_server->Stop();
        m_frame->Sync().OnSyncTimer();
        QCOMPARE(m_prompts->Texts().size(), said);
        QVERIFY2(Status().startsWith(Prefix(IDS_SYNC_FAILED)), qPrintable(Status()));
        QCOMPARE(People().size(), 3);
    }

    // The server emptied by another client: the timed sync deletes nobody
    // here and asks nothing; the status bar sends the user to Synchronize,
    // which asks, with the password still known.
    void aTimedSyncLeavesAMassDeletionToSynchronize() {
        BoundWith(false, "10");
        {
            CDavClient client;
            client.SetCredentials({CDavServer::kUser, CDavServer::kPassword});
            CCardDavBook book(client, m_server->Book());
            CCardDavBook::Changes changes;
            CDavReply failure;
            QVERIFY(book.ListChanges({}, changes, failure));
            QCOMPARE(changes.changed.size(), 3);
            for (const auto& ref : changes.changed)
                QVERIFY(book.Remove(ref.href, ref.etag).Ok());
        }
        const std::size_t said = m_prompts->Texts().size();
        m_frame->Sync().OnSyncTimer();
        QCOMPARE(m_prompts->Texts().size(), said);
        QCOMPARE(People().size(), 3);
        QVERIFY(!m_doc->IsModified());
        QCOMPARE(Status(), ToQString(res::LoadString(IDS_SYNC_WAITS))
                               .arg(ToQString(res::LoadString(IDS_SYNC_WAITS_MASS_DELETE))
                                        .arg("3 persons", "0 cards")));

        m_prompts->setNextAnswer(IDYES);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(m_passwordsAsked, 0);
        QCOMPARE(m_prompts->Texts().size(), said + 2); // the question, the summary
        QVERIFY(People().isEmpty());
    }

    void syncWhenOpenedBringsChangesInAsTheDocumentOpens() {
        BoundWith(true, {});
        QCOMPARE(m_frame->Sync().SyncEveryMinutes(), 0);
        NextSession();
        PutThere("bob", "Bob");
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(DocPath())));
        QVERIFY(!People().contains("Bob Lee"));
        QTRY_VERIFY2(People().contains("Bob Lee"), qPrintable(People().join('|')));
        QCOMPARE(m_passwordsAsked, 1);
        QVERIFY(m_prompts->Texts().empty());
    }

private:
    QString LastPrompt() const {
        return m_prompts->Texts().empty() ? QString() : ToQString(m_prompts->Texts().back());
    }
};

QTEST_MAIN(SyncTimedWindowTest)
#include "test_sync_timed_window.moc"
