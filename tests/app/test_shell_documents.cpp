// The document commands through the real main window: New, Open, Save, Save
// As, the save prompt before a modified document is replaced or the program
// ends, failures reported, the recent-file list and dropped files.
#include "AboutDlg.h"
#include "Dialog.h"
#include "DocumentLock.h"
#include "MainFrame.h"
#include "QorView.h"
#include "RecentFileList.h"
#include "Resource.h"
#include "ShellTestEnv.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

class DocumentsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellTestEnv> m_env;
    // Declared after m_env so that it is destroyed first, while the folders and the scripted
    // prompts still exist.
    std::unique_ptr<CQorApp> m_app;

    CSingleDocTemplate& Template() const { return *m_app->GetDocTemplate(); }
    CQorDoc& Doc() const { return *Template().GetDocument(); }
    CMainFrame& Frame() const { return *m_app->GetMainWnd(); }
    QAction* Action(unsigned id) const { return Frame().Action(id); }
    QString Title() const { return Frame().windowTitle(); }
    QString DocPath() const { return ToQStringPath(Doc().GetPathName()); }

    // A failing QVERIFY in a helper returns from the helper alone: the test is marked as failed,
    // but its caller goes on with the next line.
    void Start() {
        m_app = std::make_unique<CQorApp>();
        QVERIFY(m_app->InitInstance({}));
    }
    // The old program is destroyed before the new one is built, so two never exist at once. The
    // environment stays, which is how settings carry over from one run to the next.
    void Restart() {
        m_app.reset();
        Start();
    }
    // A document opened from a file and then edited.
    void EditedDocument(const CString& path) {
        // Dee goes straight into the list, past the view, and the modified flag is set by hand.
        // The view therefore holds no unstored typing, and commands that replace the document ask
        // just the save question.
        QVERIFY(Template().OpenDocumentFile(path));
        auto* person = new CPerson;
        person->m_strName = "Dee";
        Doc().m_personList.AddTail(person);
        Doc().SetModifiedFlag();
    }
    // The menu's recent files, the greyed placeholder aside.
    QStringList RecentMenu() const {
        QStringList texts;
        // Relies on the four command ids being consecutive.
        for (unsigned id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE4; ++id)
            if (Action(id)->isVisible() && Action(id)->isEnabled())
                texts << Action(id)->text();
        return texts;
    }
    // Builds the expected menu text: the number as the mnemonic, then the path abbreviated to 30
    // characters. Ampersands are doubled after abbreviating, so the doubling does not count
    // towards the 30.
    static QString MenuEntry(int n, const CString& path) {
        return QStringLiteral("&%1 %2").arg(n).arg(
            CRecentFileList::AbbreviateName(ToQStringPath(path), 30).replace("&", "&&"));
    }
    // Reads the list by its keys from the settings file in the test's own configuration folder.
    // Keys that are absent are skipped, so a shorter list gives fewer entries.
    QStringList RecentIni() const {
        QSettings settings(m_env->Path("config/Zandrel.ini"), QSettings::IniFormat);
        settings.beginGroup("Recent File List");
        QStringList files;
        for (const char* key : {"File1", "File2", "File3", "File4"})
            if (settings.contains(key))
                files << settings.value(key).toString();
        return files;
    }
    // A file that cannot be opened gives a marker instead of an empty array, so it is not mistaken
    // for an empty file in a comparison.
    static QByteArray ReadBytes(const CString& path) {
        QFile file(ToQStringPath(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Plays a drag as Qt delivers it: the enter event first, and the drop only if the enter was
    // accepted. It aims at the Name field, so a file must be taken even over a child control of
    // the view. False means the drag was turned away on entering.
    bool Drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QWidget* target = Frame().GetActiveView()->GetDlgItem(IDC_NAME);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return true;
    }
    // A drop from a source that offers a move as well as a copy, and proposes
    // the move: the action taken.
    Qt::DropAction DropOfferedAsMove(const QUrl& url) {
        QMimeData data;
        data.setUrls({url});
        QWidget* target = Frame().GetActiveView()->GetDlgItem(IDC_NAME);
        const QPoint at = target->rect().center();
        const Qt::DropActions offered = Qt::MoveAction | Qt::CopyAction;
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        // The event starts out proposing the move; the target has to change the action to a copy
        // itself. If it has not done so on entering, that action is returned and no drop is sent.
        enter.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted() || enter.dropAction() != Qt::CopyAction)
            return enter.dropAction();
        QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(target, &drop);
        // A drop that was not accepted counts as no action, whatever action the event still
        // carries.
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

    CQorView& View() const { return *Template().GetView(); }
    // Types into the Notes of the shown person, which stores nothing yet.
    void TypeNotes(const QString& text) {
        // Real key events are sent to the focused control, so the text arrives the way a user's
        // typing does. The check on m_bChanged makes sure the view noticed, since the tests that
        // call this depend on there being unstored edits.
        QWidget* notes = View().GetDlgItem(IDC_NOTES);
        notes->setFocus();
        QTest::keyClicks(notes, text);
        QVERIFY(View().m_bChanged);
    }
    QString Notes() const {
        return qobject_cast<QPlainTextEdit*>(View().GetDlgItem(IDC_NOTES))->toPlainText();
    }
    // Opens the file in a document of its own, so the program's document is left alone. The two
    // markers tell a file that does not open from one without a person of that name; an empty
    // result means the person is there without notes.
    static CString NotesInFile(const CString& path, const char* name) {
        CQorDoc doc;
        if (!doc.OpenDocumentFile(path))
            return "<cannot open>";
        for (const CPerson* person : doc.m_personList)
            if (person->m_strName == name)
                return person->m_strNotes;
        return "<none>";
    }
    // Carries out one of the ways to leave the current document. "recent file" picks the second
    // entry, so the caller must have opened the other file just before the current one. A path
    // handed over is opened from the event loop, hence the short wait.
    void RunCommand(const QString& command, const CString& other) {
        if (command == "New")
            Action(ID_FILE_NEW)->trigger();
        if (command == "recent file")
            Action(ID_FILE_MRU_FILE2)->trigger();
        if (command == "drop")
            QVERIFY(Drop({QUrl::fromLocalFile(ToQStringPath(other))}));
        if (command == "handed over") {
            Template().OnShellOpen(other);
            QTest::qWait(50);
        }
        if (command == "Exit")
            Action(ID_APP_EXIT)->trigger();
    }

private slots:
    // Several tests close the main window. Qt would by default quit the application with its last
    // window, though later tests still need it.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void unstoredEditsAreOfferedBeforeTheDocumentGoes_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        const std::vector<std::pair<const char*, int>> answers = {
            {"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}};
        // Five commands with three answers each make fifteen rows.
        for (const char* command : {"New", "recent file", "drop", "handed over", "Exit"})
            for (const auto& [name, answer] : answers)
                QTest::addRow("%s, %s", command, name) << command << answer;
    }
    void unstoredEditsAreOfferedBeforeTheDocumentGoes() {
        QFETCH(QString, command);
        QFETCH(int, answer);
        const CString a = m_env->File("a.pnx"), b = m_env->File("b.pnx");
        // Opened in this order, b is the second recent file, which is the entry RunCommand
        // triggers.
        QVERIFY(Template().OpenDocumentFile(b));
        QVERIFY(Template().OpenDocumentFile(a));
        TypeNotes("typed");
        // Answers are queued in the order the questions come. After No or Cancel the second one is
        // left unused, as no save question follows.
        m_env->Prompts().setNextAnswer(answer);
        m_env->Prompts().setNextAnswer(IDYES); // the save question, after a Yes

        RunCommand(command, b);

        // Yes stores the typed text in the person, which modifies the document, so the save
        // question comes next. No drops the text and leaves the document unmodified, so nothing
        // more is asked.
        QStringList asked{"You have not updated your changes.  Would you like to do so now?"};
        if (answer == IDYES)
            asked << "Save changes to a.pnx?";
        QCOMPARE(m_env->PromptTexts(), asked);
        QCOMPARE(NotesInFile(a, "Ann"), CString(answer == IDYES ? "typed" : ""));
        // Cancel must leave things as they were: same document, the text still in the control and
        // still marked as not stored.
        if (answer == IDCANCEL) {
            QCOMPARE(DocPath(), ToQStringPath(a));
            QCOMPARE(Notes(), QString("typed"));
            QVERIFY(View().m_bChanged);
            QVERIFY(Frame().isVisible());
        } else if (command == "Exit") {
            QVERIFY(!Frame().isVisible());
        } else {
            // New leaves a document without a path; the other commands end in b.
            QCOMPARE(DocPath(), command == "New" ? QString() : ToQStringPath(b));
        }
    }

    // With an empty document there is no person to update, so Yes to the first question has to
    // make a new one from what was typed. The second Yes saves it, and New then goes ahead.
    void unstoredEditsOfNoListedPersonAreAdded() {
        const CString empty = m_env->File("empty.pnx");
        ShellTestEnv::WriteDocument(empty, {});
        QVERIFY(Template().OpenDocumentFile(empty));
        QWidget* name = View().GetDlgItem(IDC_NAME);
        name->setFocus();
        QTest::keyClicks(name, "Zed");
        m_env->Prompts().setNextAnswer(IDYES);
        m_env->Prompts().setNextAnswer(IDYES);
        Action(ID_FILE_NEW)->trigger();
        QCOMPARE(m_env->PromptTexts(),
                 QStringList({"You have not updated your changes.  Would you like to do so now?",
                              "Save changes to empty.pnx?"}));
        QCOMPARE(ShellTestEnv::NamesInFile(empty), QStringList{"Zed"});
        QCOMPARE(DocPath(), QString());
    }

    void aHandedOverPathWaitsForTheModalDialog_data() {
        QTest::addColumn<bool>("search");
        QTest::newRow("About box") << false;
        QTest::newRow("Search Results, closed with OK") << true;
    }
    void aHandedOverPathWaitsForTheModalDialog() {
        QFETCH(bool, search);
        const CString a = m_env->File("a.pnx"), b = m_env->File("b.pnx");
        QVERIFY(Template().OpenDocumentFile(a));
        QString pathUnderTheDialog;
        // The driver runs while the dialog is open. It only notes the path and leaves the
        // comparing for later, because a failed check in here would return from the lambda before
        // OK is clicked.
        CDialog::SetModalDriver([&](CDialog& dialog) {
            Template().OnShellOpen(b);
            // Gives the program time to open b too early, if it were going to.
            QTest::qWait(300);
            pathUnderTheDialog = DocPath();
            QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
        });
        if (search)
            View().OnSearch();
        else
            Action(ID_APP_ABOUT)->trigger();
        // The driver refers to local variables of this test, so it is removed before they go out
        // of scope.
        CDialog::SetModalDriver({});
        QCOMPARE(pathUnderTheDialog, ToQStringPath(a));
        // The waiting path is opened from the event loop some time after the dialog has closed, so
        // the check is repeated until it holds or times out.
        QTRY_COMPARE(DocPath(), ToQStringPath(b));
        QCOMPARE(ShellTestEnv::Names(Doc()), QStringList{"Cy"});
    }

    void handedOverPathsOpenOneAtATime() {
        // Answers every question with No, and while the first is open two
        // more paths are handed over.
        class NestingPrompts : public CPromptService {
        public:
            explicit NestingPrompts(std::function<void()> during) : m_during(std::move(during)) {}
            int MessageBox(const CString& text, int) override {
                m_texts.push_back(text);
                ++m_depth;
                m_maxDepth = std::max(m_maxDepth, m_depth);
                if (m_during) {
                    // The callback is taken out and cleared before it is called, so a question
                    // asked inside it would not run it again. If the program opened b or c during
                    // the wait, and that asked a question, the depth would reach 2.
                    auto during = std::move(m_during);
                    m_during = nullptr;
                    during();
                    QTest::qWait(300);
                }
                --m_depth;
                return IDNO;
            }
            int m_depth = 0, m_maxDepth = 0;
            std::vector<CString> m_texts;
            std::function<void()> m_during;
        };
        const CString a = m_env->File("a.pnx"), b = m_env->File("b.pnx");
        const CString c = m_env->File("c.pnx");
        ShellTestEnv::WriteDocument(c, {"Dot"});
        EditedDocument(a);
        // The service takes ownership of the object; the raw pointer is kept to read its counters
        // later.
        auto* prompts = new NestingPrompts([&] {
            Template().OnShellOpen(b);
            Template().OnShellOpen(c);
        });
        // Install hands back the prompts that were in place, which are kept to be put back below.
        auto scripted = CPromptService::Install(std::unique_ptr<CPromptService>(prompts));
        // The document is modified, so opening a again raises the question, and b and c arrive
        // while it is unanswered. They must open afterwards in the order they were handed over,
        // which leaves c as the last.
        Template().OnShellOpen(a);
        QTRY_COMPARE(DocPath(), ToQStringPath(c));
        // Copied out first, because putting the scripted prompts back destroys the object that
        // prompts points to.
        const int maxDepth = prompts->m_maxDepth;
        const auto texts = prompts->m_texts;
        CPromptService::Install(std::move(scripted));
        QCOMPARE(maxDepth, 1);
        // One question in total: after the No, a is read again unmodified, so moving on to b and
        // then c has nothing to ask about.
        QCOMPARE(texts, std::vector<CString>{"Save changes to a.pnx?"});
    }

    void handedOverPathsThatFailAreReportedTogether_data() {
        QTest::addColumn<int>("bogus");
        QTest::addColumn<bool>("oneGood");
        QTest::newRow("one") << 1 << false;
        // More than the ten reasons a message lists, so the rest must be summed up.
        QTest::newRow("thirty") << 30 << false;
        QTest::newRow("two and a good one") << 2 << true;
    }
    void handedOverPathsThatFailAreReportedTogether() {
        QFETCH(int, bogus);
        QFETCH(bool, oneGood);
        const CString b = m_env->File("b.pnx");
        QStringList reasons;
        for (int i = 0; i < bogus; ++i) {
            const CString path = m_env->File("missing-" + QString::number(i) + ".pnx");
            // The expected reason comes from a separate document that tries the same path, so the
            // wording is not repeated here.
            reasons << ShellTestEnv::OpenError(path);
            Template().OnShellOpen(path);
            // The good path is handed over right after the first bad one, so with two bad ones it
            // stands between failures. It must open all the same.
            if (oneGood && i == 0)
                Template().OnShellOpen(b);
        }
        // Waits for the first message, then a while longer so that a second one would have time to
        // appear before they are counted.
        QTRY_VERIFY(!m_env->PromptTexts().isEmpty());
        QTest::qWait(600);
        const QStringList texts = m_env->PromptTexts();
        QCOMPARE(texts.size(), 1);
        if (bogus == 1) {
            QCOMPARE(texts.front(), reasons.front());
        } else {
            // Thirty failures give the first ten reasons and "and 20 more."; two give both reasons
            // and no such line. A single failure is shown as its bare reason, without a count.
            QStringList lines = reasons.mid(0, 10);
            if (bogus > 10)
                lines << QString("and %1 more.").arg(bogus - 10);
            QCOMPARE(texts.front(),
                     QString("%1 files handed over could not be opened:\n\n").arg(bogus) +
                         lines.join('\n'));
        }
        QCOMPARE(DocPath(), oneGood ? ToQStringPath(b) : QString());
    }

    void aReadOnlyFileIsNeverReplaced() {
        const CString a = m_env->File("a.pnx");
        QVERIFY(Template().OpenDocumentFile(a));
        auto* person = new CPerson;
        person->m_strName = "Dee";
        Doc().m_personList.AddTail(person);
        Doc().SetModifiedFlag();
        // Takes away write permission on the file but not on its folder. Replacing the file by
        // renaming another over it would still be possible there, so the refusal has to come from
        // looking at the file itself.
        QFile::setPermissions(ToQStringPath(a),
                              QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QFile file(ToQStringPath(a));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        Action(ID_FILE_SAVE)->trigger();

        QCOMPARE(m_env->PromptTexts().size(), 1);
        QVERIFY(m_env->PromptTexts().front().contains("Permission denied"));
        QVERIFY(Doc().IsModified());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // The file must still be read-only as well: a save may not lift the protection to get its
        // way.
        QCOMPARE(QFileInfo(ToQStringPath(a)).permissions() & QFile::WriteOwner,
                 QFile::Permissions{});
        QFile::setPermissions(ToQStringPath(a), QFile::ReadOwner | QFile::WriteOwner);
    }
    // The environment comes first because it sets the folders the program finds through
    // environment variables. The two documents are written before the program starts.
    void init() {
        m_env = std::make_unique<ShellTestEnv>();
        ShellTestEnv::WriteDocument(m_env->File("a.pnx"), {"Ann", "Bob"});
        ShellTestEnv::WriteDocument(m_env->File("b.pnx"), {"Cy"});
        Start();
    }
    // The program goes first, since it may still use the folders and the scripted services while
    // shutting down.
    void cleanup() {
        m_app.reset();
        m_env.reset();
    }

    void savePromptBeforeTheDocumentIsReplaced_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        const std::vector<std::pair<const char*, int>> answers = {
            {"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}};
        for (const char* command : {"New", "Open", "recent file", "drop", "Exit"}) {
            // No question is expected for an unmodified document, so the answer in these rows is
            // just a filler. With the three answers below, each command gets four rows, twenty in
            // all.
            QTest::addRow("%s, unmodified", command) << command << false << 0;
            for (const auto& [name, answer] : answers)
                QTest::addRow("%s, modified, %s", command, name) << command << true << answer;
        }
    }
    void savePromptBeforeTheDocumentIsReplaced() {
        QFETCH(QString, command);
        QFETCH(bool, modified);
        QFETCH(int, answer);
        const CString a = m_env->File("a.pnx"), b = m_env->File("b.pnx");
        // b goes first so that it is the second recent file once a is open.
        QVERIFY(Template().OpenDocumentFile(b));
        if (modified)
            EditedDocument(a);
        else
            QVERIFY(Template().OpenDocumentFile(a));
        // Taken after the edit, so in the modified rows it includes Dee and shows that Cancel kept
        // her.
        const QStringList names = ShellTestEnv::Names(Doc());
        m_env->Prompts().setNextAnswer(answer);

        if (command == "New")
            Action(ID_FILE_NEW)->trigger();
        if (command == "Open") {
            m_env->Dialogs().setNextFileName(b);
            Action(ID_FILE_OPEN)->trigger();
        }
        if (command == "recent file")
            Action(ID_FILE_MRU_FILE2)->trigger();
        if (command == "drop")
            QVERIFY(Drop({QUrl::fromLocalFile(ToQStringPath(b))}));
        if (command == "Exit")
            Action(ID_APP_EXIT)->trigger();

        // One question when modified and none otherwise, whichever command was given.
        QCOMPARE(m_env->PromptTexts(),
                 modified ? QStringList{"Save changes to a.pnx?"} : QStringList{});
        if (answer == IDCANCEL) {
            QCOMPARE(DocPath(), ToQStringPath(a));
            QCOMPARE(ShellTestEnv::Names(Doc()), names);
            QVERIFY(Doc().IsModified());
            QCOMPARE(Title(), QString("a.pnx - Zandrel"));
            QVERIFY(Frame().isVisible());
            // b keeps its second place: an opening that was cancelled must not move it to the
            // front.
            QCOMPARE(RecentMenu(), QStringList({MenuEntry(1, a), MenuEntry(2, b)}));
        } else if (command == "Exit") {
            QVERIFY(!Frame().isVisible());
        } else if (command == "New") {
            QVERIFY(Doc().m_personList.IsEmpty());
            QCOMPARE(Title(), QString("Untitled - Zandrel"));
        } else {
            QCOMPARE(DocPath(), ToQStringPath(b));
            QCOMPARE(ShellTestEnv::Names(Doc()), QStringList{"Cy"});
            QCOMPARE(Title(), QString("b.pnx - Zandrel"));
        }
        if (answer != IDCANCEL && command != "Exit")
            QVERIFY(!Doc().IsModified());
        // Dee reaches the file only by Yes. After No or Cancel, as without an edit, the file holds
        // the two persons it started with.
        QCOMPARE(ShellTestEnv::NamesInFile(a), answer == IDYES ? QStringList({"Ann", "Bob", "Dee"})
                                                               : QStringList({"Ann", "Bob"}));
    }

    void yesOnAnUntitledDocumentAsksForAName_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a name") << "Kept";
        QTest::newRow("the dialog cancelled") << "";
    }
    void yesOnAnUntitledDocumentAsksForAName() {
        QFETCH(QString, typed);
        auto* person = new CPerson;
        person->m_strName = "Eve";
        Doc().m_personList.AddTail(person);
        Doc().SetModifiedFlag();
        m_env->Prompts().setNextAnswer(IDYES);
        // An empty name stands for a cancelled file dialog.
        m_env->Dialogs().setNextFileName(typed.isEmpty() ? CString() : m_env->File(typed));
        Action(ID_FILE_NEW)->trigger();
        QCOMPARE(m_env->PromptTexts(), QStringList{"Save changes to Untitled?"});
        QCOMPARE(m_env->Dialogs().RunCount(), 1);
        // Cancelling the file dialog cancels New as well, so Eve stays in a document still marked
        // as modified. With the name "Kept", she is written to Kept.PNX and New then empties the
        // document.
        if (typed.isEmpty()) {
            QCOMPARE(ShellTestEnv::Names(Doc()), QStringList{"Eve"});
            QVERIFY(Doc().IsModified());
        } else {
            QCOMPARE(ShellTestEnv::NamesInFile(m_env->File(typed + ".PNX")), QStringList{"Eve"});
            QVERIFY(Doc().m_personList.IsEmpty());
            QCOMPARE(Title(), QString("Untitled - Zandrel"));
        }
    }

    void aFailedSaveIsReportedAndCancelsTheReplacement() {
        QDir().mkpath(m_env->Path("files/gone"));
        const CString path = m_env->File("gone/c.pnx");
        ShellTestEnv::WriteDocument(path, {"Cy"});
        EditedDocument(path);
        // The folder disappears after the document was opened, so the path is known but can no
        // longer be written.
        QVERIFY(QDir(m_env->Path("files/gone")).removeRecursively());
        m_env->Prompts().setNextAnswer(IDYES);
        Action(ID_FILE_NEW)->trigger();
        const QStringList texts = m_env->PromptTexts();
        // The save question and then the failure. Yes was the answer, but as nothing could be
        // saved, New must not throw the document away.
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0], QString("Save changes to c.pnx?"));
        QVERIFY2(texts[1].startsWith("Cannot save \"" + ToQStringPath(path) + "\""),
                 qPrintable(texts[1]));
        QCOMPARE(ShellTestEnv::Names(Doc()), QStringList({"Cy", "Dee"}));
        QVERIFY(Doc().IsModified());
        QCOMPARE(Title(), QString("c.pnx - Zandrel"));
    }

    void aFailedOpenIsReportedAndKeepsTheDocument_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("no such file") << "none.pnx";
        QTest::newRow("a file cut short") << "short.pnx";
    }
    void aFailedOpenIsReportedAndKeepsTheDocument() {
        QFETCH(QString, file);
        // Written in both rows, though only one opens it; none.pnx is never created, which makes
        // the other row.
        QFile cut(m_env->Path("files/short.pnx"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(QByteArray::fromHex("00000100034161"));
        cut.close();
        const CString a = m_env->File("a.pnx"), path = m_env->File(file);
        QVERIFY(Template().OpenDocumentFile(a));
        m_env->Dialogs().setNextFileName(path);
        Action(ID_FILE_OPEN)->trigger();
        QCOMPARE(m_env->PromptTexts(), QStringList{ShellTestEnv::OpenError(path)});
        QCOMPARE(DocPath(), ToQStringPath(a));
        QCOMPARE(ShellTestEnv::Names(Doc()), QStringList({"Ann", "Bob"}));
        QCOMPARE(Title(), QString("a.pnx - Zandrel"));
        // A file that did not open must not enter the recent files.
        QCOMPARE(RecentMenu(), QStringList{MenuEntry(1, a)});
    }

    void openOffersAddressFiles() {
        // No file name was scripted, so the dialog returns as if cancelled, yet the request it
        // received can still be examined.
        Action(ID_FILE_OPEN)->trigger();
        const CFileDialogRequest& request = m_env->Dialogs().LastRequest();
        QVERIFY(request.bOpen);
        QCOMPARE(QString::fromStdString(request.strFilterName), QString("Address Files (*.pnx)"));
        QCOMPARE(QString::fromStdString(request.strFilterPattern), QString("*.pnx"));
        // Cancelled: nothing changes.
        QCOMPARE(Title(), QString("Untitled - Zandrel"));
        QVERIFY(m_env->Prompts().Texts().empty());
    }

    void saveAsAddsTheExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "Friends"
                                      << "Friends.PNX";
        QTest::newRow(".pnx kept") << "Friends.pnx"
                                   << "Friends.pnx";
        QTest::newRow("another extension kept") << "Friends.txt"
                                                << "Friends.txt";
        // The dot belongs to the folder, not to the file name, so the extension must still be
        // added.
        QTest::newRow("a dot in a folder only") << "v1.2/Friends"
                                                << "v1.2/Friends.PNX";
    }
    void saveAsAddsTheExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        // Save As is not expected to create folders, so the one used by the last row is made
        // beforehand.
        QDir().mkpath(m_env->Path("files/v1.2"));
        EditedDocument(m_env->File("b.pnx"));
        m_env->Dialogs().setNextFileName(m_env->File(typed));
        Action(ID_FILE_SAVE_AS)->trigger();
        const CFileDialogRequest& request = m_env->Dialogs().LastRequest();
        QVERIFY(!request.bOpen);
        QCOMPARE(QString::fromStdString(request.strFilterName), QString("Address Files (*.pnx)"));
        QCOMPARE(QString::fromStdString(request.strDefaultExt), QString(".PNX"));
        const CString path = m_env->File(saved);
        // The new file has the edited list, and the document now belongs to that file. The check
        // on b.pnx at the end shows that the old file was not written along with it.
        QCOMPARE(ShellTestEnv::NamesInFile(path), QStringList({"Cy", "Dee"}));
        QCOMPARE(DocPath(), ToQStringPath(path));
        QVERIFY(!Doc().IsModified());
        QCOMPARE(Title(), QFileInfo(saved).fileName() + " - Zandrel");
        QCOMPARE(RecentMenu().front(), MenuEntry(1, path));
        QCOMPARE(ShellTestEnv::NamesInFile(m_env->File("b.pnx")), QStringList{"Cy"});
    }

    void saveWritesTheDocumentsOwnFile() {
        const CString b = m_env->File("b.pnx");
        EditedDocument(b);
        // Goes through the keyboard shortcut rather than the action, so the key binding is tested
        // too.
        QTest::keyClick(&Frame(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_env->Dialogs().RunCount(), 0);
        QCOMPARE(ShellTestEnv::NamesInFile(b), QStringList({"Cy", "Dee"}));
        QVERIFY(!Doc().IsModified());
        QVERIFY(m_env->Prompts().Texts().empty());
        // A document without a file asks for a name.
        Action(ID_FILE_NEW)->trigger();
        Action(ID_FILE_SAVE)->trigger();
        // The count is still one because the first save, which had a file to write to, showed no
        // dialog.
        QCOMPARE(m_env->Dialogs().RunCount(), 1);
        QVERIFY(!m_env->Dialogs().LastRequest().bOpen);
    }

    void aFileChangedOnDiskIsReplacedOnlyWhenConfirmed_data() {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<int>("answer");
        QTest::newRow("replaced, overwrite it") << false << int(IDYES);
        QTest::newRow("replaced, keep it") << false << int(IDNO);
        QTest::newRow("rewritten in place, keep it") << true << int(IDNO);
    }
    void aFileChangedOnDiskIsReplacedOnlyWhenConfirmed() {
        QFETCH(bool, inPlace);
        QFETCH(int, answer);
        const CString b = m_env->File("b.pnx");
        EditedDocument(b);
        // Another program saves the file meanwhile.
        if (inPlace) {
            QFile file(ToQStringPath(b));
            // Appending keeps the same file and only makes it longer, so a check on the file's
            // identity alone would not notice the change.
            QVERIFY(file.open(QIODevice::Append));
            file.write("more");
        } else {
            ShellTestEnv::WriteDocument(b, {"Other"});
        }
        // Read after the other program's change: these are the bytes that must survive when the
        // answer is No.
        const QByteArray theirs = ReadBytes(b);
        m_env->Prompts().setNextAnswer(answer);
        Action(ID_FILE_SAVE)->trigger();
        QCOMPARE(m_env->PromptTexts(),
                 QStringList{ToQStringPath(b) +
                             " has been changed by another program since it was opened or "
                             "saved.\n\nDo you want to overwrite it?"});
        if (answer == IDNO) {
            QCOMPARE(ReadBytes(b), theirs);
            QVERIFY(Doc().IsModified());
            return;
        }
        QCOMPARE(ShellTestEnv::NamesInFile(b), QStringList({"Cy", "Dee"}));
        QVERIFY(!Doc().IsModified());
        // Its own save is not a change by another program.
        m_env->Prompts().Clear();
        // The save just made has to become the new state to compare with, or this second save
        // would raise the question again.
        Doc().SetModifiedFlag();
        Action(ID_FILE_SAVE)->trigger();
        QVERIFY(m_env->Prompts().Texts().empty());
        QVERIFY(!Doc().IsModified());
    }

    void aSaveWhileAnotherProgramHoldsTheFileFails() {
        const CString b = m_env->File("b.pnx");
        EditedDocument(b);
        const QByteArray before = ReadBytes(b);
        // Named so that it lasts through the save below; a temporary would be gone at the end of
        // its own statement.
        const CDocumentLock held(b);
        Action(ID_FILE_SAVE)->trigger();
        QCOMPARE(m_env->PromptTexts(), QStringList{"Cannot save \"" + ToQStringPath(b) +
                                                   "\": it is being changed by another program."});
        QVERIFY(Doc().IsModified());
        QCOMPARE(ReadBytes(b), before);
    }

    void closingDuringAnImportAsksToStopItFirst_data() {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::newRow("unmodified, stop it") << false << int(IDYES);
        QTest::newRow("modified, stop it") << true << int(IDYES);
        QTest::newRow("unmodified, let it run") << false << int(IDNO);
        QTest::newRow("modified, let it run") << true << int(IDNO);
    }
    // The close request arrives in the middle of the import. Yes must stop the import, leave the
    // document without any of the new persons and close the window; No must let the import finish
    // with the window open.
    void closingDuringAnImportAsksToStopItFirst() {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        const CString a = m_env->File("a.pnx");
        QVERIFY(Template().OpenDocumentFile(a));
        Doc().SetModifiedFlag(modified);
        // Large enough for the import to be still running when the close request comes in.
        constexpr int kCards = 60000;
        QFile cards(m_env->Path("files/many.vcf"));
        QVERIFY(cards.open(QIODevice::WriteOnly));
        for (int i = 0; i < kCards; ++i)
            cards.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + QByteArray::number(i) +
                        "\r\nEND:VCARD\r\n");
        cards.close();
        // Shown on purpose, so that the checks on visibility below can tell a closed window from
        // one that was never open.
        Frame().show();
        m_env->Dialogs().setNextFileName(m_env->File("many.vcf"));
        // Answers the question about stopping. If the import is let run, the next queued answer
        // goes to the message that reports its result instead of a save question.
        m_env->Prompts().setNextAnswer(answer);
        // "Save changes?": No, which closes without saving.
        m_env->Prompts().setNextAnswer(IDNO);
        // The window's close button, pressed while the import runs.
        QTimer::singleShot(0, &Frame(), [this] { Frame().close(); });
        Action(ID_FILE_IMPORT)->trigger();

        const QString stop =
            "The import is still running.\n\nDo you want to stop it and close the window?";
        const QStringList texts = m_env->PromptTexts();
        QVERIFY2(!texts.isEmpty(), "no question");
        QCOMPARE(texts.front(), stop);
        if (answer == IDNO) {
            // The import goes on, whole, and the window stays.
            QCOMPARE(texts.size(), 2);
            QVERIFY2(texts[1].contains("60,000 persons"), qPrintable(texts[1]));
            // The two persons of a.pnx and the 60,000 imported: 60,002.
            QCOMPARE(Doc().m_personList.GetCount(), 2 + kCards);
            QVERIFY(Doc().IsModified());
            // A close that was merely put off would take effect during this wait.
            QTest::qWait(50);
            QVERIFY(Frame().isVisible());
            return;
        }
        // Stopped: nothing was added, and only then the document's question.
        QCOMPARE(Doc().m_personList.GetCount(), 2);
        // The window closes from the event loop after the import has returned, so the check is
        // repeated for a while.
        QTRY_VERIFY(!Frame().isVisible());
        QCOMPARE(m_env->PromptTexts(),
                 modified ? QStringList({stop, "Save changes to a.pnx?"}) : QStringList{stop});
        // The answer to the save question was No, so the file keeps its two persons in both rows.
        QCOMPARE(ShellTestEnv::NamesInFile(a), QStringList({"Ann", "Bob"}));
    }

    void closingDuringAnExportAsksToStopItFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("stop it") << int(IDYES);
        QTest::newRow("let it run") << int(IDNO);
    }
    void closingDuringAnExportAsksToStopItFirst() {
        QFETCH(int, answer);
        QVERIFY(Template().OpenDocumentFile(m_env->File("a.pnx")));
        Frame().show();
        const CString out = m_env->File("out.vcf");
        m_env->Dialogs().setNextFileName(out);
        // One answer is enough, as the document is unmodified and closing asks nothing about
        // saving.
        m_env->Prompts().setNextAnswer(answer);
        QTimer::singleShot(0, &Frame(), [this] { Frame().close(); });
        Action(ID_FILE_EXPORT)->trigger();
        QCOMPARE(m_env->PromptTexts(),
                 QStringList{"The export is still running.\n\nDo you want to stop it and close "
                             "the window?"});
        if (answer == IDNO) {
            // Let run, the export must have written its file by the time the command returns.
            QVERIFY(ReadBytes(out).startsWith("BEGIN:VCARD"));
            QTest::qWait(50);
            QVERIFY(Frame().isVisible());
            return;
        }
        QTRY_VERIFY(!Frame().isVisible());
        QVERIFY(!QFile::exists(ToQStringPath(out)));
        // Hidden files are counted too: just a.pnx and b.pnx may remain, so a temporary file left
        // behind by the stopped export would show.
        QCOMPARE(QDir(m_env->Path("files")).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void anImportShortOfMemoryKeepsTheDocument() {
        // Little room: with more, Qt's own painting threads wait forever
        // for a thread that could not start.
        constexpr int headroomMb = 24;
        const CString a = m_env->File("a.pnx");
        QVERIFY(Template().OpenDocumentFile(a));
        QFile cards(m_env->Path("files/big.vcf"));
        QVERIFY(cards.open(QIODevice::WriteOnly));
        // Far more than the room left: reading the file alone cannot fit.
        const QByteArray note(1200, 'n');
        // The notes alone come to 65,000 times 1,200 bytes, 78 million, against some 25 million
        // bytes of room.
        for (int i = 0; i < 65000; ++i)
            cards.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + QByteArray::number(i) +
                        "\r\nNOTE:" + note + "\r\nEND:VCARD\r\n");
        cards.close();
        m_env->Dialogs().setNextFileName(m_env->File("big.vcf"));
        // The address space this process has now, and a little more.
        QFile statm("/proc/self/statm");
        QVERIFY(statm.open(QIODevice::ReadOnly));
        // The first number in statm is the size of the process's address space in pages, so it is
        // multiplied by the page size to get the bytes that RLIMIT_AS counts.
        const rlim_t used = statm.readAll().split(' ').front().toULongLong() *
                            static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_AS, &old), 0);
        // Only the soft limit is lowered. The hard limit stays, which lets the process raise the
        // soft one again afterwards.
        rlimit capped = old;
        capped.rlim_cur = used + static_cast<rlim_t>(headroomMb) * 1024 * 1024;
        QCOMPARE(setrlimit(RLIMIT_AS, &capped), 0);
        Action(ID_FILE_IMPORT)->trigger();
        // Put back before anything else is checked. A check that failed earlier would leave the
        // test with the limit in force, and the following tests would run short of memory.
        QCOMPARE(setrlimit(RLIMIT_AS, &old), 0);
        QCOMPARE(m_env->PromptTexts(), QStringList{"Not enough memory to import \"" +
                                                   ToQStringPath(m_env->File("big.vcf")) +
                                                   "\".\n\nThe document is unchanged."});
        QCOMPARE(ShellTestEnv::Names(Doc()), QStringList({"Ann", "Bob"}));
        QVERIFY(Doc().IsModified() == false);
    }

    void recentFilesAreFourMostRecentFirstAndSurviveARestart() {
        // With no recent files the first entry is a disabled placeholder, which RecentMenu leaves
        // out, and so the list counts as empty.
        QCOMPARE(Action(ID_FILE_MRU_FILE1)->text(), QString("Recent File"));
        QVERIFY(!Action(ID_FILE_MRU_FILE1)->isEnabled());
        QVERIFY(RecentMenu().isEmpty());
        std::vector<CString> files;
        for (int i = 1; i <= 5; ++i) {
            files.push_back(m_env->File(QStringLiteral("f%1.pnx").arg(i)));
            ShellTestEnv::WriteDocument(files.back(), {"Ann"});
            QVERIFY(Template().OpenDocumentFile(files.back()));
        }
        // After f1 to f5 the list is f5, f4, f3, f2, f1 having dropped off the end. Opening f3
        // again moves it to the front without a second entry: f3, f5, f4, f2.
        QVERIFY(Template().OpenDocumentFile(files[2]));
        const QStringList expected = {MenuEntry(1, files[2]), MenuEntry(2, files[4]),
                                      MenuEntry(3, files[3]), MenuEntry(4, files[1])};
        QCOMPARE(RecentMenu(), expected);
        QCOMPARE(RecentIni(), QStringList({ToQStringPath(files[2]), ToQStringPath(files[4]),
                                           ToQStringPath(files[3]), ToQStringPath(files[1])}));
        Restart();
        QCOMPARE(RecentMenu(), expected);
        QCOMPARE(Action(ID_FILE_MRU_FILE1)->statusTip(), QString("Open this document"));
        // The third entry is f4. Choosing it from the list read back after the restart opens it
        // and moves it to the front.
        Action(ID_FILE_MRU_FILE3)->trigger();
        QCOMPARE(DocPath(), ToQStringPath(files[3]));
        QCOMPARE(RecentMenu().front(), MenuEntry(1, files[3]));
    }

    void aRecentFileThatNoLongerOpensIsReportedAndRemoved() {
        const CString a = m_env->File("a.pnx"), b = m_env->File("b.pnx");
        QVERIFY(Template().OpenDocumentFile(a));
        QVERIFY(Template().OpenDocumentFile(b));
        // a.pnx still exists at this point, so the message is taken from a file that does not and
        // the name in it is exchanged.
        const QString error =
            ShellTestEnv::OpenError(m_env->File("none.pnx")).replace("none.pnx", "a.pnx");
        QVERIFY(QFile::remove(ToQStringPath(a)));
        Action(ID_FILE_MRU_FILE2)->trigger();
        QCOMPARE(m_env->PromptTexts(), QStringList{error});
        QCOMPARE(DocPath(), ToQStringPath(b));
        QCOMPARE(RecentMenu(), QStringList{MenuEntry(1, b)});
        // With one file left, the second entry must disappear rather than stay behind empty or
        // disabled.
        QVERIFY(!Action(ID_FILE_MRU_FILE2)->isVisible());
        // After a restart the list comes from the settings, so this shows that the removal was
        // stored as well.
        Restart();
        QCOMPARE(RecentMenu(), QStringList{MenuEntry(1, b)});
    }

    void recentFileNames_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short, whole") << "/home/ann/a.pnx"
                                      << "/home/ann/a.pnx";
        // This path is exactly 30 characters long, so it just fits the limit.
        QTest::newRow("thirty, whole") << "/home/ann/contacts/friends.pnx"
                                       << "/home/ann/contacts/friends.pnx";
        // Keeping "contacts" as well would make 35 characters; without it the result has 26. The
        // first folder and as many of the last ones as fit remain.
        QTest::newRow("inner folders go") << "/home/ann/projects/contacts/2024/clients.pnx"
                                          << "/home/.../2024/clients.pnx";
        // The name alone has 37 characters, over the limit, but it is shown whole rather than cut.
        QTest::newRow("a long name alone") << "/home/ann/a-very-long-file-name-for-clients.pnx"
                                           << "a-very-long-file-name-for-clients.pnx";
    }
    void recentFileNames() {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QCOMPARE(CRecentFileList::AbbreviateName(path, 30), shown);
    }

    void anAmpersandInARecentFileShowsAsItself() {
        const CString path = m_env->File("R&D.pnx");
        ShellTestEnv::WriteDocument(path, {"Ann"});
        QVERIFY(Template().OpenDocumentFile(path));
        // A single ampersand in a menu text marks the next letter as the mnemonic and is not
        // shown, so it has to be doubled.
        QVERIFY(Action(ID_FILE_MRU_FILE1)->text().endsWith("/R&&D.pnx"));
    }

    void aDroppedFileOpensAsIfChosen_data() {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("opened");
        QTest::newRow("one file") << QStringList{"@b.pnx"} << true << "b.pnx";
        QTest::newRow("the first of two") << QStringList{"@b.pnx", "@a.pnx"} << true << "b.pnx";
        QTest::newRow("not a local file")
            << QStringList{"https://example.org/b.pnx"} << false << "";
        // Accepted as a drag, since it is a local file by its address. That it is missing comes
        // out only on opening, and is then reported.
        QTest::newRow("a missing file is reported") << QStringList{"@none.pnx"} << true << "";
    }
    void aDroppedFileOpensAsIfChosen() {
        QFETCH(QStringList, dropped);
        QFETCH(bool, accepted);
        QFETCH(QString, opened);
        QList<QUrl> urls;
        // A leading "@" stands for the test's folder of files; other names are taken as full
        // addresses.
        for (QString name : dropped)
            urls << (name.startsWith('@') ? QUrl::fromLocalFile(m_env->Path("files/" + name.mid(1)))
                                          : QUrl(name));
        QCOMPARE(Drop(urls), accepted);
        // When nothing opens, the document is still the untitled one the program started with, so
        // its path is empty.
        QCOMPARE(DocPath(), opened.isEmpty() ? QString() : m_env->Path("files/" + opened));
        const bool missing = dropped.front() == "@none.pnx";
        QCOMPARE(m_env->PromptTexts(),
                 missing ? QStringList{ShellTestEnv::OpenError(m_env->File("none.pnx"))}
                         : QStringList{});
    }

    // Opening never waits for a FIFO's writer nor reads an endless device.
    void whatIsNotAFileIsRefusedAtOnce_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("a FIFO") << "@/files/pipe.pnx";
        QTest::newRow("an endless device") << "/dev/zero";
    }
    void whatIsNotAFileIsRefusedAtOnce() {
        QFETCH(QString, path);
        path.replace("@", m_env->Root());
        // The FIFO is made in both rows and has no writer, so a plain blocking open for reading
        // would wait on it.
        QCOMPARE(mkfifo(QFile::encodeName(m_env->Path("files/pipe.pnx")).constData(), 0644), 0);
        const CString kept = m_env->File("kept.pnx");
        ShellTestEnv::WriteDocument(kept, {"Ann"});
        // A document is open beforehand to show that the refusal leaves it in place.
        QVERIFY(Template().OpenDocumentFile(kept));
        m_env->Prompts().Clear();
        m_env->Dialogs().setNextFileName(FromQStringPath(path));
        QElapsedTimer timer;
        timer.start();
        Frame().OnCommand(ID_FILE_OPEN);
        QVERIFY(timer.elapsed() < 1000);
        QCOMPARE(m_env->PromptTexts(),
                 QStringList("Cannot open \"" + path + "\": Not a regular file."));
        QCOMPARE(DocPath(), ToQStringPath(kept));
        QCOMPARE(ShellTestEnv::Names(Doc()), QStringList{"Ann"});
    }

    // Under a file size limit, with SIGXFSZ as a shell leaves it, Save fails
    // with a message instead of ending the program.
    void aFileSizeLimitFailsTheSaveWithAMessage() {
        // The program's start-up is what ignores the signal.
        std::signal(SIGXFSZ, SIG_DFL);
        // Start-up has to run again after the signal was reset; otherwise exceeding the limit
        // would end the whole test program.
        Restart();
        const CString path = m_env->File("big.pnx");
        ShellTestEnv::WriteDocument(path, {"Ann"});
        // The file as it was before the edit. It must come through the failed save byte for byte.
        const QByteArray old = ReadBytes(path);
        EditedDocument(path);
        (*Doc().m_personList.begin())->m_strNotes.assign(100000, 'n');
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        // The limit is 16,384 bytes, while the notes alone hold 100,000 characters. As above, just
        // the soft limit changes, so it can be raised again.
        limit.rlim_cur = 16 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        m_env->Prompts().Clear();
        QTest::keyClick(&Frame(), Qt::Key_S, Qt::ControlModifier);
        // Restored before the checks, so that a failing one does not leave later tests unable to
        // write larger files.
        setrlimit(RLIMIT_FSIZE, &saved);
        QCOMPARE(m_env->PromptTexts(),
                 QStringList("Cannot save \"" + ToQStringPath(path) + "\": File too large."));
        QVERIFY(Doc().IsModified());
        QCOMPARE(ReadBytes(path), old);
        // Hidden files are listed too, so a partly written temporary file left by the failed save
        // would be found.
        QCOMPARE(QDir(m_env->Path("files")).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"a.pnx", "b.pnx", "big.pnx"}));
    }

    // A file name that holds markup shows as the characters it has.
    void aMessageShowsMarkupAsPlainText() {
        // The slashes inside the markup act as folder separators, and those folders do not exist,
        // so the opening is bound to fail and its message quotes the markup.
        const QString path =
            m_env->Path("files/<h1>Big</h1><a href=\"x\">link</a><img src=\"/i.png\">.pnx");
        // Starts with the opposite of what is expected, so the comparison fails if no message box
        // was ever seen.
        Qt::TextFormat format = Qt::RichText;
        QString text;
        // Queued beforehand, because the message box blocks inside OpenDocumentFile. The timer
        // fires in the box's own event loop, reads it and closes it, which lets the opening
        // return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            format = box->textFormat();
            text = box->text();
            box->accept();
        });
        bool opened = true;
        {
            // Real message boxes take the place of the scripted prompts for this block, since the
            // text format can be seen only on an actual box.
            const CScopedService<CPromptService, CMessageBoxPrompts> boxes;
            opened = Template().OpenDocumentFile(FromQStringPath(path));
        }
        QVERIFY(!opened);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(text, "Cannot open \"" + path + "\": No such file or directory.");
    }

    void aDroppedFileIsTakenAsACopyNeverAMove() {
        const CString b = m_env->File("b.pnx");
        // A source whose offer is taken as a move may delete its original afterwards, which would
        // cost the user the file just opened. Hence the answer must be a copy even though a move
        // was proposed.
        QCOMPARE(DropOfferedAsMove(QUrl::fromLocalFile(ToQStringPath(b))), Qt::CopyAction);
        QCOMPARE(DocPath(), ToQStringPath(b));
        QVERIFY(QFileInfo::exists(ToQStringPath(b)));
    }
};

// Supplies main with an application object and runs the slots above. The moc output is included
// below because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(DocumentsTest)
#include "test_shell_documents.moc"
