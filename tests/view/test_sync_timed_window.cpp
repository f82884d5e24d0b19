// Syncs of the window's own accord, through the real main window against
// Radicale on loopback: the schedule Sync Settings keeps with the document,
// the timer's sync (its slot driven directly), which waits while anything
// is unsaved or typed, keeps the user's place and says what it did in the
// status bar only, and the sync as the document is opened.
#include "CardStore.h"
#include "FaultProxy.h"
#include "FileDialogService.h"
#include "SecretService.h"
#include "SyncPasswordDlg.h"
#include "SyncSettingsDlg.h"
#include "SyncWindowFixture.h"

#include <QElapsedTimer>
#include <QMimeData>
#include <QSignalSpy>

namespace {
QByteArray Card(const char* uid, const char* first) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + QByteArray(uid) + "\r\nFN:" + first +
           " Lee\r\nN:Lee;" + first + ";;;\r\nEND:VCARD\r\n";
}
QString Prefix(int id) {
    return ToQString(res::LoadString(id)).section('%', 0, 0);
}
} // namespace

class SyncTimedWindowTest : public SyncWindowFixture {
    Q_OBJECT

    std::unique_ptr<CSecretService> m_bus;
    CScriptedFileDialogs* m_files = nullptr;
    CSyncSchedule m_scheduleShown;
    QUrl m_book; // the address book as bound, when not the server's own address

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
                SetEdit(dialog, IDC_SYNC_SERVER,
                        (m_book.isEmpty() ? m_server->Book() : m_book).toString());
                SetEdit(dialog, IDC_SYNC_USER, CDavServer::kUser);
                SetEdit(dialog, IDC_SYNC_PASSWORD, CDavServer::kPassword);
                Click(dialog, IDC_SYNC_FIND);
                Box(dialog, IDC_SYNC_ON_OPEN)->setChecked(onOpen);
                Box(dialog, IDC_SYNC_EVERY)->setChecked(!minutes.isEmpty());
                if (!minutes.isEmpty())
                    SetEdit(dialog, IDC_SYNC_MINUTES, minutes);
            } else if (qobject_cast<CSyncPasswordDlg*>(&dialog)) {
                ++m_passwordsAsked;
                SetEdit(dialog, IDC_SYNCPASSWORD, CDavServer::kPassword);
            }
            Close(dialog);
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
    void NextSession() {
        TearDownForm();
        SetUpForm();
        Show();
        Answer(false, {});
    }
    // Bound through the fault proxy, with a sync every 10 minutes; Bob new
    // on the server, Amy's new notes saved here but not yet up.
    void BoundThroughProxy(CFaultProxy& proxy) {
        QVERIFY(proxy.Start(m_server->Root().port()));
        m_book = proxy.Through(m_server->Book());
        BoundWith(false, "10");
        ClickPerson(static_cast<int>(People().indexOf("Amy Here")));
        TypeInto(IDC_NOTES, "met in May");
        ClickButton(m_view->m_btnUpdate);
        QVERIFY(m_template->OnFileSave());
        PutThere("bob", Card("bob", "Bob"));
        ClickPerson(static_cast<int>(People().indexOf("Zed Here")));
    }
    // A timed sync while the proxy holds the request named (for
    // kHeldSeconds); give() runs once it is held. The time from give() to
    // the end of the sync, or -1 when give() never ran.
    static constexpr int kHeldSeconds = 4;
    qint64 SlowTimedSync(CFaultProxy& proxy, const char* held, const std::function<void()>& give) {
        const QString arrived = m_dir->filePath("arrived");
        QFile::remove(arrived);
        const QByteArray rule = QByteArray("[{") + held +
                                ", \"delay\": " + QByteArray::number(kHeldSeconds) +
                                ", \"mark_file\": \"" + arrived.toUtf8() + "\"}]";
        if (!proxy.SetRules(rule))
            return -1;
        bool given = false;
        QElapsedTimer since;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (given || !QFile::exists(arrived))
                return;
            given = true;
            since.start();
            give();
            m_statusDuring = Status();
        });
        m_statusDuring.clear();
        poll.start(20);
        m_frame->Sync().OnSyncTimer();
        poll.stop();
        const qint64 took = given ? since.elapsed() : -1;
        // The request cut off reaches the server after its delay, or not at all.
        QTest::qWait(kHeldSeconds * 1000 + 500);
        return proxy.SetRules("[]") ? took : -1;
    }
    // The sync stopped well before the server answered; or it waited for it.
    static bool GaveWayAtOnce(qint64 took) { return took >= 0 && took < (kHeldSeconds - 1) * 1000; }
    static bool WentOn(qint64 took) { return took >= (kHeldSeconds - 1) * 1000; }
    QString m_statusDuring;
    // The names of the persons here and of the cards there, sorted.
    QString NamesHere() const {
        QStringList names;
        for (const CPerson* person : m_doc->m_personList)
            names << QString::fromStdString(person->m_strName);
        names.sort();
        return names.join('|');
    }
    QString NamesThere() const {
        QStringList hrefs;
        for (const auto& ref : ListedThere().changed)
            hrefs << ref.href;
        QStringList names;
        AsAnotherClient([&](CCardDavBook& book) {
            QList<CCardDavBook::Card> cards;
            CDavReply failure;
            QVERIFY(book.Fetch(hrefs, cards, failure));
            static const QRegularExpression fn(QStringLiteral("^FN:(.*?)\\r?$"),
                                               QRegularExpression::MultilineOption);
            for (const auto& card : cards)
                names << fn.match(QString::fromUtf8(card.vcard)).captured(1);
        });
        names.sort();
        return names.join('|');
    }
    // Saved and synchronized again: both sides hold the same persons, and
    // the card store knows it: the sync after finds nothing to do.
    void Converges(const QString& names) {
        if (m_doc->IsModified())
            QVERIFY(m_template->OnFileSave());
        m_frame->Sync().OnSyncTimer();
        QCOMPARE(NamesHere(), names);
        QCOMPARE(NamesThere(), names);
        QVERIFY(!m_doc->IsModified());
        m_frame->Sync().OnSyncTimer();
        QVERIFY2(Status().startsWith("Nothing to synchronize"), qPrintable(Status()));
    }
    static QString GaveWay(const QString& command) {
        return String(IDS_SYNC_GAVE_WAY).arg(command);
    }
    QString Shown() const {
        const int row = m_view->m_lbPeople.GetCurSel();
        return row < 0 ? QString() : ToQString(m_view->m_lbPeople.GetText(row));
    }

private slots:
    void initTestCase() {
        // Exit closes the window; the test goes on.
        qApp->setQuitOnLastWindowClosed(false);
        m_bus = std::make_unique<CSecretService>(false);
        QVERIFY(m_bus->Start());
        m_bus->UseInThisProcess();
    }
    void cleanupTestCase() { m_bus.reset(); }
    void init() {
        m_server = std::make_unique<CDavServer>(CDavServer::Kind::Radicale);
        QVERIFY(m_server->Start());
        PutThere("ann", Card("ann", "Ann"));
        SetUpForm();
        m_files = new CScriptedFileDialogs;
        CFileDialogService::Install(std::unique_ptr<CFileDialogService>(m_files));
        m_dir = std::make_unique<QTemporaryDir>();
        m_passwordsAsked = 0;
        m_scheduleShown = {};
        m_book.clear();
        Show();
        Add("Zed Here");
        Add("Amy Here");
        QVERIFY(m_doc->OnSaveDocument(FromQStringPath(DocPath())));
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(DocPath())));
    }
    void cleanup() { TearDownSyncWindow(); }

    void theScheduleIsKeptWithTheDocumentAndNotWithACopy() {
        Settings(false, "0");
        QCOMPARE(LastMessage(), Prefix(IDS_SYNC_MINUTES_RANGE));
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
        PutThere("bob", Card("bob", "Bob"));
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
        PutThere("bob", Card("bob", "Bob"));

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
        PutThere("bob", Card("bob", "Bob"));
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
        PutThere("bob", Card("bob", "Bob"));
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
        QCOMPARE(ListedThere().changed.size(), 3);
        EmptyThere();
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

    // A form button clicked during a slow timed sync: the sync gives way at
    // once, before it changed the document (while the changes are listed)
    // or at its next request (during the upload, Bob brought in), and the
    // click then does what it does: Zed deleted, after the question. The
    // next sync converges.
    void aClickOnAFormButtonMakesTheSyncGiveWay_data() {
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<bool>("mnemonic");
        QTest::addColumn<bool>("bobHere");
        const QByteArray listing = R"("method": "REPORT", "nth": 1)";
        QTest::newRow("while the changes are listed") << listing << false << false;
        QTest::newRow("during the upload")
            << QByteArray(R"("method": "PUT", "nth": 1)") << false << true;
        QTest::newRow("by its mnemonic") << listing << true << false;
    }
    void aClickOnAFormButtonMakesTheSyncGiveWay() {
        QFETCH(QByteArray, held);
        QFETCH(bool, mnemonic);
        QFETCH(bool, bobHere);
        CFaultProxy proxy(FAULT_PROXY, m_dir->filePath("rules.json"));
        BoundThroughProxy(proxy);
        if (mnemonic) { // a window shortcut: the window is to be active
            m_frame->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_frame));
        }
        QSignalSpy status(m_frame->statusBar(), &QStatusBar::messageChanged);
        const std::size_t said = m_prompts->Texts().size();
        m_prompts->setNextAnswer(IDYES);
        const qint64 took = SlowTimedSync(proxy, held, [&] {
            if (mnemonic)
                QTest::keyClick(Item(IDC_NAME), Qt::Key_D, Qt::AltModifier);
            else
                ClickButton(m_view->m_btnDelete);
        });
        QVERIFY2(GaveWayAtOnce(took), qPrintable(QString::number(took)));
        QCOMPARE(m_statusDuring, String(IDS_SYNC_GIVING_WAY).arg("Delete"));
        QCOMPARE(m_prompts->Texts().size(), said + 1); // the question
        QVERIFY(!People().contains("Zed Here"));
        QCOMPARE(People().contains("Bob Lee"), bobHere);
        QStringList shown;
        for (const QList<QVariant>& message : status)
            shown << message.at(0).toString();
        QVERIFY2(!shown.filter(GaveWay("Delete")).isEmpty(), qPrintable(shown.join('\n')));
        Converges("Amy Here|Ann Lee|Bob Lee");
    }

    // Typed into Name and Update clicked during the sync: both are carried
    // out, in that order, whether the sync had not changed the document yet
    // or was changing it (the keys then wait with the click).
    void typingAndUpdateDuringTheSyncAreStoredInOrder_data() {
        QTest::addColumn<QByteArray>("held");
        QTest::newRow("while the changes are listed")
            << QByteArray(R"("method": "REPORT", "nth": 1)");
        QTest::newRow("during the upload") << QByteArray(R"("method": "PUT", "nth": 1)");
    }
    void typingAndUpdateDuringTheSyncAreStoredInOrder() {
        QFETCH(QByteArray, held);
        CFaultProxy proxy(FAULT_PROXY, m_dir->filePath("rules.json"));
        BoundThroughProxy(proxy);
        auto* name = Item<QLineEdit>(IDC_NAME);
        const qint64 took = SlowTimedSync(proxy, held, [&] {
            name->setFocus();
            name->end(false);
            QTest::keyClicks(name, " Jr");
            ClickButton(m_view->m_btnUpdate);
        });
        QVERIFY(GaveWayAtOnce(took));
        QVERIFY2(People().contains("Zed Here Jr"), qPrintable(People().join('|')));
        QCOMPARE(Text(IDC_NAME), QString("Zed Here Jr"));
        QVERIFY(!m_view->HasUnstoredEdits());
        Converges("Amy Here|Ann Lee|Bob Lee|Zed Here Jr");
    }

    // A person clicked in the list while the sync brings Bob in above him:
    // the click shows the person clicked, not the row's new one.
    void aClickInTheListDuringTheSyncShowsThePersonClicked() {
        CFaultProxy proxy(FAULT_PROXY, m_dir->filePath("rules.json"));
        BoundThroughProxy(proxy);
        ClickPerson(static_cast<int>(People().indexOf("Amy Here")));
        const qint64 took = SlowTimedSync(proxy, R"("method": "PUT", "nth": 1)", [this] {
            ClickPerson(static_cast<int>(People().indexOf("Zed Here")));
        });
        QVERIFY(GaveWayAtOnce(took));
        QCOMPARE(People(), QStringList({"Amy Here", "Ann Lee", "Bob Lee", "Zed Here"}));
        QCOMPARE(Shown(), QString("Zed Here"));
        QCOMPARE(Text(IDC_NAME), QString("Zed Here"));
    }

    // Save As from the menu during the sync only writes the document out:
    // it waits for the sync, which goes on, and writes its result; the
    // copy is not bound.
    void saveAsDuringTheSyncWaitsAndWritesItsResult() {
        CFaultProxy proxy(FAULT_PROXY, m_dir->filePath("rules.json"));
        BoundThroughProxy(proxy);
        const QString copy = m_dir->filePath("copy.pnx");
        m_files->setNextFileName(FromQStringPath(copy));
        m_files->setNextFilter(0);
        const qint64 took = SlowTimedSync(proxy, R"("method": "REPORT", "nth": 1)",
                                          [this] { m_frame->Action(ID_FILE_SAVE_AS)->trigger(); });
        QVERIFY2(WentOn(took), qPrintable(QString::number(took)));
        QCOMPARE(m_statusDuring, String(IDS_SYNC_COMMAND_WAITS).arg("Save As"));
        QCOMPARE(ToQStringPath(m_doc->GetPathName()), copy);
        QFile written(copy);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("Bob Lee"));
        QCOMPARE(m_frame->Sync().SyncEveryMinutes(), 0);
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(DocPath())));
        Converges("Amy Here|Ann Lee|Bob Lee|Zed Here");
    }

    // Synchronize (F5) during a timed sync takes that sync as its own: the
    // sync goes on, and its summary shows as Synchronize's would. Where it
    // could not change the document (text typed meanwhile), Synchronize then
    // runs as usual, asking about the text first.
    void synchronizeDuringATimedSyncIsThatSync_data() {
        QTest::addColumn<bool>("typed");
        QTest::newRow("nothing typed") << false;
        QTest::newRow("text typed meanwhile") << true;
    }
    void synchronizeDuringATimedSyncIsThatSync() {
        QFETCH(bool, typed);
        CFaultProxy proxy(FAULT_PROXY, m_dir->filePath("rules.json"));
        BoundThroughProxy(proxy);
        auto* name = Item<QLineEdit>(IDC_NAME);
        const std::size_t said = m_prompts->Texts().size();
        m_prompts->setNextAnswer(IDYES);
        const qint64 took = SlowTimedSync(proxy, R"("method": "REPORT", "nth": 1)", [&] {
            name->setFocus();
            name->end(false);
            if (typed)
                QTest::keyClicks(name, " Jr");
            QTest::keyClick(name, Qt::Key_F5);
        });
        QVERIFY2(WentOn(took), qPrintable(QString::number(took)));
        QCOMPARE(m_statusDuring, String(IDS_SYNC_COMMAND_WAITS).arg("Synchronize"));
        QCOMPARE(m_prompts->Texts().size(), said + (typed ? 2 : 1));
        if (typed)
            QCOMPARE(ToQString(m_prompts->Texts().at(said)), String(IDS_UNSAVED_CHANGES));
        QVERIFY2(LastMessage().contains("1 person added here"), qPrintable(LastMessage()));
        QVERIFY(!m_doc->IsModified());
        const QString names =
            typed ? "Amy Here|Ann Lee|Bob Lee|Zed Here Jr" : "Amy Here|Ann Lee|Bob Lee|Zed Here";
        QCOMPARE(NamesHere(), names);
        QCOMPARE(NamesThere(), names);
    }

    // Exit, or the window closed, during the sync: the sync gives way at
    // once and the window closes, asking first about text typed meanwhile;
    // Cancel keeps it, and the next sync converges.
    void exitDuringATimedSyncLosesNothing_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<bool>("typed");
        QTest::newRow("Exit") << true << false;
        QTest::newRow("the window closed") << false << false;
        QTest::newRow("Exit with text typed, then Cancel") << true << true;
    }
    void exitDuringATimedSyncLosesNothing() {
        QFETCH(bool, fromMenu);
        QFETCH(bool, typed);
        CFaultProxy proxy(FAULT_PROXY, m_dir->filePath("rules.json"));
        BoundThroughProxy(proxy);
        auto* name = Item<QLineEdit>(IDC_NAME);
        const std::size_t said = m_prompts->Texts().size();
        m_prompts->setNextAnswer(IDCANCEL);
        const qint64 took = SlowTimedSync(proxy, R"("method": "REPORT", "nth": 1)", [&] {
            if (typed) {
                name->setFocus();
                name->end(false);
                QTest::keyClicks(name, " Jr");
            }
            if (fromMenu)
                m_frame->Action(ID_APP_EXIT)->trigger();
            else
                m_frame->close();
        });
        QVERIFY(GaveWayAtOnce(took));
        QCOMPARE(m_statusDuring, String(IDS_SYNC_GIVING_WAY).arg("Exit"));
        QCOMPARE(m_frame->isVisible(), typed);
        QCOMPARE(m_prompts->Texts().size(), said + (typed ? 1 : 0));
        if (typed) {
            QCOMPARE(LastMessage(), String(IDS_UNSAVED_CHANGES));
            QCOMPARE(Text(IDC_NAME), QString("Zed Here Jr"));
            ClickButton(m_view->m_btnUpdate);
        }
        Show();
        Converges(typed ? "Amy Here|Ann Lee|Bob Lee|Zed Here Jr"
                        : "Amy Here|Ann Lee|Bob Lee|Zed Here");
    }

    // A file dropped on the window during the sync opens once it gave way.
    void aFileDroppedDuringATimedSyncOpens() {
        CFaultProxy proxy(FAULT_PROXY, m_dir->filePath("rules.json"));
        BoundThroughProxy(proxy);
        const QString other = m_dir->filePath("other.pnx");
        QVERIFY(QFile::copy(DocPath(), other));
        m_frame->DragAcceptFiles();
        const qint64 took = SlowTimedSync(proxy, R"("method": "REPORT", "nth": 1)", [&] {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(other)});
            QWidget* target = Item(IDC_NAME);
            const QPoint at = target->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
        });
        QVERIFY(GaveWayAtOnce(took));
        QCOMPARE(m_statusDuring, String(IDS_SYNC_GIVING_WAY).arg("Open"));
        QCOMPARE(ToQStringPath(m_doc->GetPathName()), other);
    }

    void syncWhenOpenedBringsChangesInAsTheDocumentOpens() {
        BoundWith(true, {});
        QCOMPARE(m_frame->Sync().SyncEveryMinutes(), 0);
        NextSession();
        PutThere("bob", Card("bob", "Bob"));
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(DocPath())));
        QVERIFY(!People().contains("Bob Lee"));
        QTRY_VERIFY2(People().contains("Bob Lee"), qPrintable(People().join('|')));
        QCOMPARE(m_passwordsAsked, 1);
        QVERIFY(m_prompts->Texts().empty());
    }
};

QTEST_MAIN(SyncTimedWindowTest)
#include "test_sync_timed_window.moc"
