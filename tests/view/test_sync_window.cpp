// Sync Settings and Synchronize through the real main window, against
// Radicale started on loopback: the address book found and bound, a card
// brought down into the list, the summary shown, the password asked once; a
// conflict answered through its dialog; Cancel in the progress window; a pair
// kept both ways listed by Find Duplicates until it is set apart or merged.
// No keyring runs on this test's bus: passwords live for the session only.
#include "CardStore.h"
#include "DuplicatesDlg.h"
#include "FaultProxy.h"
#include "FileDialogService.h"
#include "SecretService.h"
#include "SyncConflictDlg.h"
#include "SyncNewBookDlg.h"
#include "SyncPasswordDlg.h"
#include "SyncSettingsDlg.h"
#include "SyncWindowFixture.h"

#include <QAccessible>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>

namespace {
const QByteArray kAnn = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                        "TEL;TYPE=CELL:555-0100\r\nEND:VCARD\r\n";

QByteArray Card(const char* uid, const char* name, const char* phone) {
    return QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:") + uid + "\r\nFN:" + name +
           "\r\nTEL:" + phone + "\r\nEND:VCARD\r\n";
}

// "Name=phone" of each person or card, sorted.
QString Listed(QStringList entries) {
    entries.sort();
    return entries.join('|');
}
} // namespace

class SyncWindowTest : public SyncWindowFixture {
    Q_OBJECT

    std::unique_ptr<CSecretService> m_bus;
    CScriptedFileDialogs* m_files = nullptr;
    QStringList m_booksShown;

    // Answers Sync Settings with server, user and password, and the password
    // question with the right password.
    void AnswerDialogs(const QString& server, const QString& password, bool remember) {
        CDialog::SetModalDriver([=, this](CDialog& dialog) {
            if (qobject_cast<CSyncSettingsDlg*>(&dialog)) {
                SetEdit(dialog, IDC_SYNC_SERVER, server);
                SetEdit(dialog, IDC_SYNC_USER, CDavServer::kUser);
                SetEdit(dialog, IDC_SYNC_PASSWORD, password);
                Box(dialog, IDC_SYNC_REMEMBER)->setChecked(remember);
                Click(dialog, IDC_SYNC_FIND);
                m_booksShown = Entries(static_cast<CSyncSettingsDlg&>(dialog).m_lbBooks);
            } else if (qobject_cast<CSyncPasswordDlg*>(&dialog)) {
                ++m_passwordsAsked;
                SetEdit(dialog, IDC_SYNCPASSWORD, CDavServer::kPassword);
            }
            Close(dialog);
        });
    }
    QString There() {
        const CCardDavBook::Changes changes = ListedThere();
        QStringList hrefs;
        for (const auto& ref : changes.changed)
            hrefs << ref.href;
        QList<CCardDavBook::Card> cards;
        AsAnotherClient([&](CCardDavBook& book) {
            CDavReply failure;
            book.Fetch(hrefs, cards, failure);
        });
        static const QRegularExpression fn(QStringLiteral("^FN:(.*?)\\r?$"),
                                           QRegularExpression::MultilineOption);
        static const QRegularExpression tel(QStringLiteral("^TEL[^:]*:(.*?)\\r?$"),
                                            QRegularExpression::MultilineOption);
        QStringList entries;
        for (const auto& card : cards) {
            const QString text = QString::fromUtf8(card.vcard);
            entries << fn.match(text).captured(1) + '=' + tel.match(text).captured(1);
        }
        return Listed(entries);
    }
    QString Here() {
        QStringList entries;
        for (const CPerson* person : m_doc->m_personList)
            entries << QString::fromStdString(person->m_strName) + '=' +
                           QString::fromStdString(person->m_strPhone).trimmed();
        return Listed(entries);
    }
    // Gives a person's phone a new number through the form.
    void EditPhoneHere(const QString& name, const QString& phone) {
        ClickPerson(static_cast<int>(People().indexOf(name)));
        ClearInto(IDC_PHONE);
        TypeInto(IDC_PHONE, phone);
        ClickButton(m_view->m_btnUpdate);
        QCOMPARE(Text(IDC_PHONE), phone);
    }
    void AddHere(const QString& name) {
        ClickButton(m_view->m_btnClearFields);
        TypeInto(IDC_NAME, name);
        ClickButton(m_view->m_btnAdd);
    }
    void DeleteHere(const QString& name) {
        ClickPerson(static_cast<int>(People().indexOf(name)));
        m_prompts->setNextAnswer(IDYES);
        ClickButton(m_view->m_btnDelete);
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
    void cleanup() { TearDownSyncWindow(); }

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
                Box(dialog, IDC_SYNC_REMEMBER)->setChecked(true);
                Click(dialog, IDC_SYNC_NEWBOOK);
                shown = Entries(static_cast<CSyncSettingsDlg&>(dialog).m_lbBooks);
            } else if (qobject_cast<CSyncNewBookDlg*>(&dialog)) {
                Click(dialog, IDOK); // no name yet: asked for one
                SetEdit(dialog, IDC_SYNC_NEWBOOKNAME, "Family & Friends");
            }
            Close(dialog);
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

    // Ann and Bob get other phones here and on the server; the conflict dialog
    // answers per person ("Ann:mine") or for the rest ("*:both"), or cancels.
    void aConflictIsAnsweredInItsDialog_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("here");
        QTest::addColumn<QString>("there");
        QTest::newRow("mine for one, theirs for the other")
            << QStringList{"Ann Lee:mine", "Bob Stone:theirs"} << 2
            << "Ann Lee=555-1111|Bob Stone=555-9992"
            << "Ann Lee=555-1111|Bob Stone=555-9992";
        QTest::newRow("keep both, the same for the rest")
            << QStringList{"*:both"} << 1
            << "Ann Lee=555-1111|Ann Lee=555-9991|Bob Stone=555-2222|Bob Stone=555-9992"
            << "Ann Lee=555-1111|Ann Lee=555-9991|Bob Stone=555-2222|Bob Stone=555-9992";
        QTest::newRow("theirs, the same for the rest")
            << QStringList{"*:theirs"} << 1 << "Ann Lee=555-9991|Bob Stone=555-9992"
            << "Ann Lee=555-9991|Bob Stone=555-9992";
        QTest::newRow("mine, the same for the rest")
            << QStringList{"*:mine"} << 1 << "Ann Lee=555-1111|Bob Stone=555-2222"
            << "Ann Lee=555-1111|Bob Stone=555-2222";
        QTest::newRow("cancel") << QStringList{"*:cancel"} << 1
                                << "Ann Lee=555-1111|Bob Stone=555-2222"
                                << "Ann Lee=555-9991|Bob Stone=555-9992";
    }
    void aConflictIsAnsweredInItsDialog() {
        QFETCH(QStringList, answers);
        QFETCH(int, asked);
        QFETCH(QString, here);
        QFETCH(QString, there);
        PutThere("ann", Card("ann", "Ann Lee", "555-0100"));
        PutThere("bob", Card("bob", "Bob Stone", "555-0200"));
        AnswerDialogs(m_server->Book().toString(), CDavServer::kPassword, true);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(Here(), QStringLiteral("Ann Lee=555-0100|Bob Stone=555-0200"));
        EditPhoneHere("Ann Lee", "555-1111");
        EditPhoneHere("Bob Stone", "555-2222");
        ReplaceThere("ann", Card("ann", "Ann Lee", "555-9991"));
        ReplaceThere("bob", Card("bob", "Bob Stone", "555-9992"));

        QStringList shown;
        CDialog::SetModalDriver([&](CDialog& dialog) {
            QVERIFY(qobject_cast<CSyncConflictDlg*>(&dialog));
            const QString who =
                qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_SYNCCONFLICT_WHO))->text();
            const QString name = who.left(who.indexOf(" was changed"));
            auto* mine = qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(IDC_SYNCCONFLICT_MINE));
            auto* theirs =
                qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(IDC_SYNCCONFLICT_THEIRS));
            shown << name + ": " + mine->toPlainText() + " / " + theirs->toPlainText();
            QAccessibleInterface* named = QAccessible::queryAccessibleInterface(mine);
            QVERIFY(named && named->text(QAccessible::Name).contains("Here (mine)"));
            named = QAccessible::queryAccessibleInterface(theirs);
            QVERIFY(named && named->text(QAccessible::Name).contains("On the server (theirs)"));
            QString answer;
            for (const QString& given : answers)
                if (given.startsWith(name + ':') || given.startsWith("*:"))
                    answer = given.section(':', 1);
            qobject_cast<QCheckBox*>(dialog.GetDlgItem(IDC_SYNCCONFLICT_REST))
                ->setChecked(answers.first().startsWith("*:"));
            const int button = answer == "mine"     ? IDC_SYNCCONFLICT_TAKEMINE
                               : answer == "theirs" ? IDC_SYNCCONFLICT_TAKETHEIRS
                               : answer == "both"   ? IDC_SYNCCONFLICT_KEEPBOTH
                                                    : IDCANCEL;
            Click(dialog, button);
        });
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(shown.size(), asked);
        for (const QString& one : shown)
            QVERIFY2(
                QRegularExpression("^(Ann Lee: Phone:\\n    555-1111 / Phone:\\n    555-9991|"
                                   "Bob Stone: Phone:\\n    555-2222 / Phone:\\n    555-9992)$")
                    .match(one)
                    .hasMatch(),
                qPrintable(one));
        QCOMPARE(Here(), here);
        QCOMPARE(There(), there);
        QVERIFY(!m_doc->IsModified());
        const bool cancelled = answers.first().endsWith("cancel");
        QCOMPARE(LastMessage().contains("cancelled"), cancelled);
        if (!cancelled) {
            // Settled: the next sync asks nothing and changes nothing.
            shown.clear();
            m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
            QVERIFY(shown.isEmpty());
            QVERIFY2(LastMessage().contains("Nothing to synchronize"), qPrintable(LastMessage()));
            QCOMPARE(Here(), here);
        }
    }

    // Cancel pressed in the progress window while the request the rule names
    // waits at the proxy (delay), or while the sync waits to repeat a request
    // the server asked to repeat later: the sync stops there, says so and
    // keeps what was done; the next sync converges, nothing lost, nothing doubled.
    void cancelStopsTheSyncAndTheNextOneConverges_data() {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QString>("summary");
        const QString nothing = "The sync was cancelled; nothing was changed.";
        QTest::newRow("while the changes are listed")
            << QByteArray(R"("method": "REPORT", "nth": 1, "delay": 2)") << nothing;
        QTest::newRow("while the cards are fetched")
            << QByteArray(R"("method": "REPORT", "nth": 2, "delay": 2)") << nothing;
        QTest::newRow("during the first upload")
            << QByteArray(R"("method": "PUT", "nth": 1, "delay": 2)")
            << "The sync was cancelled after: 1 person added here.";
        QTest::newRow("while waiting to repeat the first upload")
            << QByteArray(R"("method": "PUT", "nth": 1, "status": 503, "retry_after": 30)")
            << "The sync was cancelled after: 1 person added here.";
        QTest::newRow("during the deletion")
            << QByteArray(R"("method": "DELETE", "nth": 1, "delay": 2)")
            << "The sync was cancelled after: 1 person added here; 1 updated on the server, 2 "
               "added.";
        QTest::newRow("during the last upload")
            << QByteArray(R"("method": "PUT", "nth": 3, "delay": 2)")
            << "The sync was cancelled after: 1 person added here; 1 updated on the server, 1 "
               "added.";
    }
    void cancelStopsTheSyncAndTheNextOneConverges() {
        QFETCH(QByteArray, rule);
        QFETCH(QString, summary);
        constexpr int kDelaySeconds = 2; // the longest the rules make a request wait
        CFaultProxy proxy(FAULT_PROXY, m_dir->filePath("rules.json"));
        QVERIFY(proxy.Start(m_server->Root().port()));
        PutThere("ann", Card("ann", "Ann Lee", "555-0100"));
        PutThere("bob", Card("bob", "Bob Stone", "555-0200"));
        AnswerDialogs(proxy.Through(m_server->Book()).toString(), CDavServer::kPassword, true);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(Here(), QStringLiteral("Ann Lee=555-0100|Bob Stone=555-0200"));
        // Here: Ann edited, Bob deleted, Cy and Dee new; there: Eve new.
        EditPhoneHere("Ann Lee", "555-0111");
        DeleteHere("Bob Stone");
        AddHere("Cy Young");
        AddHere("Dee Ray");
        PutThere("eve", Card("eve", "Eve Moss", "555-0500"));
        const QString settled = "Ann Lee=555-0111|Cy Young=|Dee Ray=|Eve Moss=555-0500";

        // Cancel is pressed once the request the rule names has arrived.
        const QString arrived = m_dir->filePath("arrived");
        QVERIFY(proxy.SetRules("[{" + rule + ", \"mark_file\": \"" + arrived.toUtf8() + "\"}]"));
        bool pressed = false;
        QTimer cancel;
        connect(&cancel, &QTimer::timeout, this, [&pressed, &arrived] {
            if (!QFile::exists(arrived))
                return;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(window);
                    progress && progress->isVisible() && !pressed)
                    if (auto* button = progress->findChild<QPushButton*>()) {
                        pressed = true;
                        QTest::mouseClick(button, Qt::LeftButton);
                    }
        });
        cancel.start(50);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        cancel.stop();
        QVERIFY(pressed);
        QCOMPARE(LastMessage(), summary);
        QCOMPARE(m_frame->statusBar()->currentMessage(), summary);
        QVERIFY(!m_doc->IsModified());
        // The request cut off reaches the server after its delay, or not at all.
        QTest::qWait(kDelaySeconds * 1000 + 500);

        QVERIFY(proxy.SetRules("[]"));
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QVERIFY2(!LastMessage().contains("cancelled"), qPrintable(LastMessage()));
        QCOMPARE(Here(), settled);
        QCOMPARE(There(), settled);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QVERIFY2(LastMessage().contains("Nothing to synchronize"), qPrintable(LastMessage()));
        QCOMPARE(Here(), settled);
    }

    // Ann renamed here and on the server: both kept, and nothing but the
    // record makes Find Duplicates list the two, until Not the Same or Merge.
    void aPairKeptBothWaysIsListedUntilSetApartOrMerged_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("not the same") << IDC_DUP_NOTSAME;
        QTest::newRow("merge") << IDC_DUP_MERGE;
    }
    void aPairKeptBothWaysIsListedUntilSetApartOrMerged() {
        QFETCH(int, button);
        PutThere("ann", Card("ann", "Ann Lee", "555-0100"));
        AnswerDialogs(m_server->Book().toString(), CDavServer::kPassword, true);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        ClickPerson(0);
        ClearInto(IDC_NAME);
        TypeInto(IDC_NAME, "Ann Park");
        ClickButton(m_view->m_btnUpdate);
        ReplaceThere("ann", Card("ann", "Annie Leigh", "555-0999"));
        CDialog::SetModalDriver(
            [this](CDialog& dialog) { Click(dialog, IDC_SYNCCONFLICT_KEEPBOTH); });
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(Here(), QStringLiteral("Ann Park=555-0100|Annie Leigh=555-0999"));
        CCardStore store;
        QVERIFY(store.Open(CCardStore::PathFor(FromQStringPath(DocPath()))));
        QCOMPARE(store.ReadKeptBoth().size(), std::size_t{1});

        QStringList reasons;
        CDialog::SetModalDriver([&](CDialog& dialog) {
            auto& duplicates = static_cast<CDuplicatesDlg&>(dialog);
            reasons = Entries(duplicates.m_lbReasons);
            Click(dialog, button);
            // Looked for again (another Phone region): set apart for good.
            QVERIFY(!duplicates.FindClusters());
        });
        m_frame->Action(ID_TOOLS_FINDDUPLICATES)->trigger();
        QCOMPARE(reasons, QStringList({"Annie Leigh and Ann Park: kept both in a sync"}));
        if (button == IDC_DUP_MERGE) {
            QCOMPARE(m_doc->m_personList.GetCount(), std::size_t{1});
            QCOMPARE(store.ReadKeptBoth().size(), std::size_t{1}); // until saved
            QVERIFY(m_template->OnFileSave());
        }
        QVERIFY(store.ReadKeptBoth().empty());
        reasons.clear();
        const std::size_t said = m_prompts->Texts().size();
        m_frame->Action(ID_TOOLS_FINDDUPLICATES)->trigger();
        QVERIFY(reasons.isEmpty());
        QCOMPARE(m_prompts->Texts().size(), said + 1); // no duplicates found
    }

    // The server emptied by another client: Synchronize asks before it
    // deletes everyone here, No the default. No changes nothing and asks
    // again the next time; Yes deletes them here.
    void anEmptiedServerIsAskedAboutBeforeEveryoneIsDeletedHere_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("here");
        QTest::addColumn<QString>("there");
        QTest::newRow("no") << int(IDNO)
                            << "Ann Lee=555-0100|Bob Stone=555-0200|Cy Here=" << QString();
        QTest::newRow("yes") << int(IDYES) << "Cy Here="
                             << "Cy Here=";
    }
    void anEmptiedServerIsAskedAboutBeforeEveryoneIsDeletedHere() {
        QFETCH(int, answer);
        QFETCH(QString, here);
        QFETCH(QString, there);
        PutThere("ann", Card("ann", "Ann Lee", "555-0100"));
        PutThere("bob", Card("bob", "Bob Stone", "555-0200"));
        AnswerDialogs(m_server->Book().toString(), CDavServer::kPassword, true);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(Here(), QStringLiteral("Ann Lee=555-0100|Bob Stone=555-0200"));
        EmptyThere();
        // Added since: two of the three persons here would go.
        AddHere("Cy Here");
        m_prompts->Clear();

        m_prompts->setNextAnswer(answer);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QVERIFY(!m_prompts->Texts().empty());
        const QString question = ToQString(m_prompts->Texts().front());
        QVERIFY2(question.contains("delete 2 persons here and 0 cards on the server"),
                 qPrintable(question));
        QCOMPARE(m_prompts->Buttons().front(), MB_YESNO | MB_DEFBUTTON2);
        if (answer == IDNO) {
            QCOMPARE(Here(), here);
            QCOMPARE(LastMessage(), ToQString(res::LoadString(IDS_SYNC_MASS_DELETE_DECLINED)));
            QCOMPARE(m_frame->statusBar()->currentMessage(), LastMessage());
            QCOMPARE(There(), there);
            // Nothing was taken as synchronized: the next sync asks again.
            m_prompts->Clear();
            m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
            QCOMPARE(m_prompts->Texts().size(), std::size_t(2));
            QCOMPARE(ToQString(m_prompts->Texts().front()), question);
            QCOMPARE(Here(), here);
            // A mass deletion declined keeps the password: nothing asked for it.
            QCOMPARE(m_passwordsAsked, 0);
        } else {
            QCOMPARE(Here(), here);
            QVERIFY2(LastMessage().startsWith("2 persons deleted here"), qPrintable(LastMessage()));
            QVERIFY(!m_doc->IsModified());
            QCOMPARE(There(), there);
        }
    }

    // A timed sync against a slow server shows no progress window and leaves
    // the window to typing: keys typed into Name while the request the rule
    // names waits at the proxy all reach the field. Typed before the sync
    // changes the document, they stop it there, nothing changed; typed
    // after, they wait for its result and then reach the field.
    void aTimedSyncLeavesTheWindowToTyping_data() {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QString>("here");
        QTest::addColumn<QString>("there");
        QTest::addColumn<bool>("synced");
        QTest::newRow("typed while the changes are listed")
            << QByteArray(R"("method": "REPORT", "nth": 1, "delay": 2)") << "Ann Lee=555-0111"
            << "Ann Lee=555-0100|Eve Moss=555-0500" << false;
        QTest::newRow("typed during the upload")
            << QByteArray(R"("method": "PUT", "nth": 1, "delay": 2)")
            << "Ann Lee=555-0111|Eve Moss=555-0500"
            << "Ann Lee=555-0111|Eve Moss=555-0500" << true;
    }
    void aTimedSyncLeavesTheWindowToTyping() {
        QFETCH(QByteArray, rule);
        QFETCH(QString, here);
        QFETCH(QString, there);
        QFETCH(bool, synced);
        CFaultProxy proxy(FAULT_PROXY, m_dir->filePath("rules.json"));
        QVERIFY(proxy.Start(m_server->Root().port()));
        PutThere("ann", Card("ann", "Ann Lee", "555-0100"));
        AnswerDialogs(proxy.Through(m_server->Book()).toString(), CDavServer::kPassword, true);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        // Saved here, not yet up; and Eve new there.
        EditPhoneHere("Ann Lee", "555-0111");
        QVERIFY(m_template->OnFileSave());
        PutThere("eve", Card("eve", "Eve Moss", "555-0500"));
        auto* name = Item<QLineEdit>(IDC_NAME);
        name->setFocus();
        name->setCursorPosition(static_cast<int>(name->text().size()));
        const std::size_t said = m_prompts->Texts().size();

        const QString arrived = m_dir->filePath("arrived");
        QVERIFY(proxy.SetRules("[{" + rule + ", \"mark_file\": \"" + arrived.toUtf8() + "\"}]"));
        bool typed = false;
        bool modal = false;
        QString status;
        QTimer typer;
        connect(&typer, &QTimer::timeout, this, [&] {
            if (typed || !QFile::exists(arrived))
                return;
            typed = true;
            modal = QApplication::activeModalWidget() != nullptr;
            status = m_frame->statusBar()->currentMessage();
            QTest::keyClicks(name, " Jr");
        });
        typer.start(50);
        m_frame->Sync().OnSyncTimer();
        typer.stop();
        QVERIFY(typed);
        QVERIFY(!modal);
        QCOMPARE(status, ToQString(res::LoadString(IDS_SYNC_PROGRESS)).arg("127.0.0.1"));
        QCOMPARE(Text(IDC_NAME), QStringLiteral("Ann Lee Jr"));
        QCOMPARE(m_prompts->Texts().size(), said);
        QCOMPARE(Here(), here);
        QCOMPARE(There(), there);
        QVERIFY(!m_doc->IsModified());
        QVERIFY(m_view->HasUnstoredEdits());
        const QString waits = ToQString(res::LoadString(IDS_SYNC_WAITS))
                                  .arg(ToQString(res::LoadString(IDS_SYNC_WAITS_TYPED)));
        if (synced)
            QVERIFY2(m_frame->statusBar()->currentMessage().contains("1 person added here"),
                     qPrintable(m_frame->statusBar()->currentMessage()));
        else
            QCOMPARE(m_frame->statusBar()->currentMessage(), waits);
        // The cut-off request reaches the server after its delay.
        QTest::qWait(2500);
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
        // The store is among them (its cards packed, its binding as it is).
        QVERIFY(files.contains("SQLite format 3"));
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

    // A sync the server fails for another reason than the password keeps the
    // password for the session; one it refuses the password for asks again.
    void onlyARefusedPasswordIsAskedAgain() {
        CFaultProxy proxy(FAULT_PROXY, m_dir->filePath("rules.json"));
        QVERIFY(proxy.Start(m_server->Root().port()));
        PutThere("ann", kAnn);
        AnswerDialogs(proxy.Through(m_server->Book()).toString(), CDavServer::kPassword, false);
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QVERIFY2(People().join('|').contains("Ann"), qPrintable(LastMessage()));
        const int asked = m_passwordsAsked;
        // Every request that could find or list the book fails.
        const auto failing = [](int status) {
            QJsonArray rules;
            for (const char* method : {"PROPFIND", "REPORT"})
                for (int nth = 1; nth <= 8; ++nth)
                    rules.append(QJsonObject{{"method", method}, {"nth", nth}, {"status", status}});
            return QJsonDocument(rules).toJson();
        };
        QVERIFY(proxy.SetRules(failing(500)));
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QVERIFY2(LastMessage().contains("did not take place"), qPrintable(LastMessage()));
        QVERIFY(proxy.SetRules("[]"));
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(m_passwordsAsked, asked);
        QVERIFY(proxy.SetRules(failing(401)));
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QVERIFY(proxy.SetRules("[]"));
        m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger();
        QCOMPARE(m_passwordsAsked, asked + 1);
    }

    // Find Address Books with no address typed says what is missing.
    void findWithoutAnAddressAsksForOne() {
        AnswerDialogs("", CDavServer::kPassword, false);
        m_frame->Action(ID_TOOLS_SYNCSETTINGS)->trigger();
        QVERIFY(m_booksShown.isEmpty());
        QVERIFY(!m_prompts->Texts().empty());
        QCOMPARE(ToQString(m_prompts->Texts().front()),
                 ToQString(res::LoadString(IDS_SYNC_NO_SERVER)));
    }
};

QTEST_MAIN(SyncWindowTest)
#include "test_sync_window.moc"
