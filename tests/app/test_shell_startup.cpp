// Start-up: the command line as one path, the first document, a start where
// no display can be reached, the file-type registration at every start, and
// a later start handing its path to the running program.
#include "CommandLineInfo.h"
#include "MainFrame.h"
#include "PromptService.h"
#include "QuietWork.h"
#include "Service.h"
#include "ShellOpenQueue.h"
#include "ShellOpenServer.h"
#include "ShellRegistration.h"
#include "ShellTestEnv.h"

#include <QApplication>
#include <QDialog>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using Arguments = std::vector<CString>;
// QTest stores data columns by meta type, so the alias must be declared before addColumn and
// QFETCH can use it.
Q_DECLARE_METATYPE(Arguments)

class StartupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellTestEnv> m_env;
    // Everything the program does in a test takes place in the folders of m_env, so this must be
    // gone before m_env is; cleanup() keeps that order.
    std::unique_ptr<CQorApp> m_app;
    std::unique_ptr<QProcess> m_second;

    // Looks the document up anew at each call, without a null check, so it may be used only
    // between a successful Start() and cleanup().
    CQorDoc& Doc() const { return *m_app->GetDocTemplate()->GetDocument(); }
    void Start(const Arguments& arguments) {
        m_app = std::make_unique<CQorApp>();
        // A failing QVERIFY returns from this helper only. The calling test runs on, with m_app
        // already set.
        QVERIFY(m_app->InitInstance(arguments));
    }
    // The program started once more, in the folder of the test's files.
    void StartSecondProgram(const QStringList& arguments) {
        // Returns without waiting for the process. The first program lives in the test's own
        // process, so callers must poll with QTRY macros, which keep its event loop turning while
        // the second one talks to it.
        m_second = std::make_unique<QProcess>();
        m_second->setWorkingDirectory(m_env->Path("files"));
        m_second->start(ZANDREL_PROGRAM, arguments);
    }
    // A file that cannot be opened reads as a null string, not as a failure, which lets
    // QTRY_COMPARE poll for a file that another process has yet to write.
    static QString ReadText(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // A fake update tool that writes the folder it was given beside itself.
    void InstallTool(const QString& name) {
        const QString path = m_env->Path("bin/" + name);
        QFile tool(path);
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\necho \"$@\" > \"$0.ran\"\n");
        // Closed before anything can run it: the text has to reach the disk, and Linux refuses to
        // execute a file that is still open for writing.
        tool.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private slots:
    // Tests close dialogs and destroy main windows while the same QApplication goes on. Without
    // this, the last window to close would ask the application to quit in the middle of the run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    // Runs before every data row, not once for each test function, so no row sees the files or
    // prompts of another.
    void init() { m_env = std::make_unique<ShellTestEnv>(); }
    // Runs after failed rows too. The second process goes first, as destroying a QProcess kills it
    // if it still runs, then the program, and last the folders both of them work in. Tests that
    // started neither leave null pointers, for which reset() does nothing.
    void cleanup() {
        m_second.reset();
        m_app.reset();
        m_env.reset();
    }

    // The rows fix three rules: arguments are joined by single blanks, one pair of quotes around
    // the joined text is dropped, and a switch turns the splash off yet remains in the file name.
    void commandLine_data() {
        QTest::addColumn<Arguments>("arguments");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("showSplash");
        QTest::newRow("nothing: a new document") << Arguments{} << "" << true;
        QTest::newRow("one path") << Arguments{"/a/b.pnx"} << "/a/b.pnx" << true;
        QTest::newRow("blanks join the arguments")
            << Arguments{"/a/My", "Address", "File.pnx"} << "/a/My Address File.pnx" << true;
        // The quotes sit in different arguments, so they can only be recognised after joining:
        // "/a/My and File.pnx" become "/a/My File.pnx", and then the outer pair goes.
        QTest::newRow("quotes around the whole go")
            << Arguments{"\"/a/My", "File.pnx\""} << "/a/My File.pnx" << true;
        QTest::newRow("quotes inside stay") << Arguments{"/a/\"b\".pnx"} << "/a/\"b\".pnx" << true;
        // This one character is both the first and the last of the text. Stripping a pair needs at
        // least two characters, or this would cut past the end.
        QTest::newRow("a lone quote stays") << Arguments{"\""} << "\"" << true;
        QTest::newRow("/nologo stays in the path")
            << Arguments{"/nologo", "x.pnx"} << "/nologo x.pnx" << false;
        QTest::newRow("-NOLOGO in any case") << Arguments{"-NOLOGO"} << "-NOLOGO" << false;
        QTest::newRow("/Embedding") << Arguments{"/Embedding"} << "/Embedding" << false;
        QTest::newRow("-automation") << Arguments{"-automation"} << "-automation" << false;
        // Switches are compared as whole words: a test for the beginning alone would take -nologos
        // for -nologo and hide the splash.
        QTest::newRow("a longer word is no switch") << Arguments{"-nologos"} << "-nologos" << true;
        QTest::newRow("nologo without a sign") << Arguments{"nologo"} << "nologo" << true;
    }
    void commandLine() {
        QFETCH(Arguments, arguments);
        QFETCH(QString, fileName);
        QFETCH(bool, showSplash);
        const CCommandLineInfo info(arguments);
        QCOMPARE(QString::fromStdString(info.m_strFileName), fileName);
        QCOMPARE(info.m_bShowSplash, showSplash);
    }

    // The baseline for the failure tests below: the title, empty list and lack of prompts seen
    // here are what a start must fall back to when its path cannot be opened.
    void startsWithAnUntitledDocument() {
        Start({});
        QCOMPARE(m_app->GetMainWnd()->windowTitle(), QString("Untitled - Zandrel"));
        QVERIFY(m_app->GetMainWnd()->isVisible());
        QVERIFY(Doc().m_personList.IsEmpty());
        QVERIFY(!Doc().IsModified());
        QVERIFY(m_env->Prompts().Texts().empty());
        QVERIFY(m_app->m_bShowSplash);
    }

    // QTest builds the rows before init() has made m_env, so they cannot ask it for paths. They
    // write @ for its root folder, and the test has it filled in once the environment exists.
    void opensTheCommandLinePath_data() {
        QTest::addColumn<Arguments>("arguments");
        QTest::addColumn<QString>("file");
        QTest::newRow("one argument") << Arguments{"@/files/Friends.pnx"} << "Friends.pnx";
        QTest::newRow("two arguments with a blank")
            << Arguments{"@/files/My", "Friends.pnx"} << "My Friends.pnx";
        QTest::newRow("quoted whole")
            << Arguments{"\"@/files/My", "Friends.pnx\""} << "My Friends.pnx";
        // Finds the file only because the test makes the files folder current before it starts the
        // program.
        QTest::newRow("relative to the folder of the start")
            << Arguments{"My", "Friends.pnx"} << "My Friends.pnx";
    }
    void opensTheCommandLinePath() {
        QFETCH(Arguments, arguments);
        QFETCH(QString, file);
        const CString path = m_env->File(file);
        ShellTestEnv::WriteDocument(path, {"Ann", "Bob"});
        // The current folder belongs to the whole process, so it is put back straight after the
        // start. That happens even when Start() fails, since its QVERIFY does not leave this
        // function.
        const QString folder = QDir::currentPath();
        QDir::setCurrent(m_env->Path("files"));
        Start(m_env->Arguments(arguments));
        QDir::setCurrent(folder);
        // The full path is expected in every row, so a relative argument has to be made absolute
        // while the folder of the start is still current.
        QCOMPARE(QString::fromStdString(Doc().GetPathName()), ToQStringPath(path));
        QCOMPARE(ShellTestEnv::Names(Doc()), QStringList({"Ann", "Bob"}));
        QCOMPARE(m_app->GetMainWnd()->windowTitle(), file + " - Zandrel");
        QVERIFY(m_env->Prompts().Texts().empty());
    }

    void aStartUpPathThatFailsIsReported_data() {
        QTest::addColumn<Arguments>("arguments");
        QTest::addColumn<QString>("path");
        QTest::newRow("no such file") << Arguments{"@/files/none.pnx"} << "@/files/none.pnx";
        QTest::newRow("a file cut short") << Arguments{"@/files/short.pnx"} << "@/files/short.pnx";
        // The file short.pnx exists, but the path tried is the joined text, switch included. It
        // begins with a slash, so it counts as absolute and names no file.
        QTest::newRow("a slash switch and a file name")
            << Arguments{"/nologo", "@/files/short.pnx"} << "/nologo @/files/short.pnx";
    }
    void aStartUpPathThatFailsIsReported() {
        QFETCH(Arguments, arguments);
        QFETCH(QString, path);
        QFile shortFile(m_env->Path("files/short.pnx"));
        QVERIFY(shortFile.open(QIODevice::WriteOnly));
        shortFile.write(QByteArray::fromHex("0100045761"));
        shortFile.close();
        // Expands @ in the expected path just as the arguments are expanded. It need not come
        // first: in the switch row it follows "/nologo ".
        path.replace("@", m_env->Root());
        const QString expected =
            ShellTestEnv::OpenError(FromQStringPath(QFileInfo(path).absoluteFilePath()));
        Start(m_env->Arguments(arguments));
        // Comparing the whole list also proves that the failure is reported once and brings no
        // other prompt.
        QCOMPARE(m_env->PromptTexts(), QStringList{expected});
        QVERIFY(expected.startsWith("Cannot open"));
        QCOMPARE(m_app->GetMainWnd()->windowTitle(), QString("Untitled - Zandrel"));
        QVERIFY(Doc().m_personList.IsEmpty());
        // The failed path must not stick to the document, or a later save would write to it.
        QVERIFY(Doc().GetPathName().empty());
    }

    // Needs a process of its own, because the test already holds a QApplication with a working
    // platform.
    void withoutADisplayItSaysSoAndEnds() {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes as well: a test run that sets it, for instance to offscreen, would
        // pass it on, and the child would start without a display.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        program.setProcessEnvironment(environment);
        program.start(ZANDREL_PROGRAM, {"x.pnx"});
        QVERIFY(program.waitForFinished());
        QVERIFY(program.exitCode() != 0);
        // An exact match, so the message must be the sole output: text from Qt's own failure to
        // load a platform would break the comparison.
        QCOMPARE(program.readAllStandardError(), QByteArray(CQorApp::kNoDisplayMessage) + "\n");
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
    }

    void registersTheFileTypeAtEveryStart() {
        // Both tools have to be in place before Start(), which is what runs them.
        InstallTool("update-mime-database");
        InstallTool("update-desktop-database");
        const QString data = m_env->Path("data");
        const QString package = data + "/mime/packages/zandrel-pnx.xml";
        const QString entry = data + "/applications/zandrel.desktop";
        // QFile does not create folders, so the one for the old package file must be made first.
        QDir().mkpath(data + "/mime/packages");
        QFile stale(package);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left by an older start");
        stale.close();

        Start({});
        const QString mime = ReadText(package);
        QVERIFY(mime.contains("<mime-type type=\"application/x-pnx-document\">"));
        QVERIFY(mime.contains("<comment>Address Document</comment>"));
        QVERIFY(mime.contains("<glob pattern=\"*.pnx\"/>"));
        QVERIFY(mime.contains("<glob pattern=\"*.PNX\"/>"));
        QVERIFY(mime.contains("Pnx.Document"));
        // Shows that the old content was replaced and not merely added to.
        QVERIFY(!mime.contains("older start"));

        // Split into lines so that each entry is matched as a whole: a search in the full text
        // would also accept an Exec line with something extra at its end.
        const QStringList lines = ReadText(entry).split('\n');
        QCOMPARE(lines.front(), QString("[Desktop Entry]"));
        for (const QString& line : {QString("Type=Application"), QString("Name=Zandrel"),
                                    "Exec=" + QCoreApplication::applicationFilePath() + " %f",
                                    QString("MimeType=application/x-pnx-document;")})
            QVERIFY2(lines.contains(line), qPrintable(line));

        // The tools run as separate processes and may finish after Start() returns, hence the
        // polling. The newline comes from echo, and the single folder before it shows that the
        // tool got exactly one argument.
        QTRY_COMPARE(ReadText(m_env->Path("bin/update-mime-database.ran")), data + "/mime\n");
        QTRY_COMPARE(ReadText(m_env->Path("bin/update-desktop-database.ran")),
                     data + "/applications\n");
    }

    // A program counts as registered only if both files exist and it lies in the same installation
    // tree as they do; each false row breaks one of these conditions.
    void anInstalledProgramFindsItsPackagesFiles_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("registered");
        const QStringList both{"share/applications/zandrel.desktop",
                               "share/mime/packages/zandrel-pnx.xml"};
        QTest::newRow("installed beside both files") << "usr/bin/zandrel" << both << true;
        QTest::newRow("run from a build folder") << "build/app/zandrel" << both << false;
        QTest::newRow("no desktop entry") << "usr/bin/zandrel" << QStringList{both[1]} << false;
        QTest::newRow("no MIME package") << "usr/bin/zandrel" << QStringList{both[0]} << false;
    }
    void anInstalledProgramFindsItsPackagesFiles() {
        QFETCH(QString, program);
        QFETCH(QStringList, files);
        QFETCH(bool, registered);
        const QString root = m_env->Path("root");
        // Both program files are created in every row. The build folder row therefore fails
        // because of where the program lies, not because it does not exist.
        files << "usr/bin/zandrel"
              << "build/app/zandrel";
        for (const QString& file : files) {
            // Puts share files under usr, next to usr/bin: share/applications/zandrel.desktop
            // becomes root/usr/share/applications/zandrel.desktop. The files stay empty, so their
            // presence alone decides.
            const QString path = root + (file.startsWith("share") ? "/usr/" : "/") + file;
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile created(path);
            QVERIFY(created.open(QIODevice::WriteOnly));
        }
        // The user's own data folder comes first and holds neither file, so the search has to go
        // on to the second folder.
        const QStringList dataFolders{m_env->Path("data"), root + "/usr/share"};
        QCOMPARE(CShellRegistration::IsRegisteredByInstall(dataFolders, root + "/" + program),
                 registered);
    }

    void registrationFailuresAreSilent() {
        // The data folder is a file: nothing can be written below it.
        QFile blocker(m_env->Path("data-file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Set before Start(), since registration happens during the start.
        qputenv("XDG_DATA_HOME", m_env->Path("data-file").toUtf8());
        Start({});
        QVERIFY(m_env->Prompts().Texts().empty());
        QCOMPARE(m_app->GetMainWnd()->windowTitle(), QString("Untitled - Zandrel"));
    }

    // Two escapes follow each other. Inside quotes, a backslash goes before each quote, dollar,
    // backquote and backslash; then, as the value of a desktop entry, every backslash is doubled.
    // The C++ literals double them once more.
    void execLine_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/zandrel"
                               << "/usr/bin/zandrel %f";
        QTest::newRow("a blank is quoted") << "/opt/My Apps/zandrel"
                                           << "\"/opt/My Apps/zandrel\" %f";
        QTest::newRow("quote, dollar and backquote escaped")
            << "/opt/a\"b$c`d/zandrel"
            << "\"/opt/a\\\\\"b\\\\$c\\\\`d/zandrel\" %f";
        // One backslash becomes two by the quoting and four by the escaping of the value; the
        // literal shows eight.
        QTest::newRow("a backslash takes four") << "/opt/a\\b/zandrel"
                                                << "\"/opt/a\\\\\\\\b/zandrel\" %f";
        // A single % would begin a field code such as the %f at the end. Doubling is enough, and
        // the path needs no quotes for it.
        QTest::newRow("a percent sign doubled") << "/opt/100%/zandrel"
                                                << "/opt/100%%/zandrel %f";
    }
    void execLine() {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(CShellRegistration::ExecLine(program), exec);
    }

    void aLaterStartHandsItsPathToTheRunningProgram() {
        // A socket left behind by a program that ended is no obstacle.
        QFile stale(m_env->Path("run") + QStringLiteral("/zandrel-%1").arg(getuid()));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        Start({});
        Doc().m_personList.AddTail(new CPerson);
        // Marks the document as changed, so that opening the handed-over path has to ask about
        // saving first.
        Doc().SetModifiedFlag();
        const CString path = m_env->File("Handed Over.pnx");
        ShellTestEnv::WriteDocument(path, {"Cy"});

        // The arguments are relative to the second program's folder, which is not the folder of
        // the first. The second must join them and make the path absolute before handing it over.
        StartSecondProgram({"Handed", "Over.pnx"});
        QTRY_COMPARE(QString::fromStdString(Doc().GetPathName()), ToQStringPath(path));
        QTRY_COMPARE(m_second->state(), QProcess::NotRunning);
        QCOMPARE(m_second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_second->exitCode(), 0);
        // One save question and nothing else: the path was opened once and without an error.
        QCOMPARE(m_env->PromptTexts(), QStringList{"Save changes to Untitled?"});
        QCOMPARE(ShellTestEnv::Names(Doc()), QStringList{"Cy"});
        QCOMPARE(m_app->GetMainWnd()->windowTitle(), QString("Handed Over.pnx - Zandrel"));
    }

    void aStartWithoutAPathLeavesTheHandOverToTheFirst() {
        Start({});
        CQorApp another;
        // Without a path there is nothing to hand over, so this start succeeds with a window of
        // its own, although the first program already serves the socket.
        QVERIFY(another.InitInstance({}));
        const CString path = m_env->File("c.pnx");
        ShellTestEnv::WriteDocument(path, {"Cy"});
        StartSecondProgram({ToQStringPath(path)});
        QTRY_COMPARE(QString::fromStdString(Doc().GetPathName()), ToQStringPath(path));
        // The path must reach the program that was serving first; the later one neither takes over
        // the socket nor receives a copy.
        QVERIFY(another.GetDocTemplate()->GetDocument()->GetPathName().empty());
        QTRY_COMPARE(m_second->state(), QProcess::NotRunning);
        QCOMPARE(m_second->exitCode(), 0);
    }

    // Where another user could have made the runtime folder, a squatter's
    // socket gets nothing: the start opens its path itself.
    void aSocketFolderNotTheUsersOwnIsNotUsed_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::newRow("open to others") << 0755 << false;
        QTest::newRow("another user's") << 0700 << true;
    }
    void aSocketFolderNotTheUsersOwnIsNotUsed() {
        QFETCH(int, mode);
        QFETCH(bool, otherOwner);
        if (otherOwner && geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        const QString run = m_env->Path("run");
        QLocalServer squatter;
        // Listens under the very name the program would use, user id included, and does so before
        // the folder's mode or owner changes.
        QVERIFY(squatter.listen(run + QStringLiteral("/zandrel-%1").arg(getuid())));
        QVERIFY(chmod(QFile::encodeName(run).constData(), static_cast<mode_t>(mode)) == 0);
        if (otherOwner)
            QVERIFY(chown(QFile::encodeName(run).constData(), 65534, 65534) == 0);
        const CString path = m_env->File("mine.pnx");
        ShellTestEnv::WriteDocument(path, {"Ann"});
        Start({path});
        QCOMPARE(QString::fromStdString(Doc().GetPathName()), ToQStringPath(path));
        // A check that nothing happened needs time in which it could have: the wait turns the
        // event loop, so a late connection would show up.
        QTest::qWait(100);
        QVERIFY(!squatter.hasPendingConnections());
        // Gives the folder back to the test's user before the environment is removed. In the row
        // that changes only the mode, it alters nothing.
        QVERIFY(chown(QFile::encodeName(run).constData(), getuid(), getgid()) == 0);
    }

    // The lock decides: a start that finds it held by a running program does
    // not take the socket's name, even before that program listens.
    void aHeldLockKeepsASecondStartFromServing() {
        const QString name = CShellOpenServer::ServerName();
        QVERIFY(!name.isEmpty());
        // The lock is a file beside the socket, named after it with .lock added; holding it here
        // plays the part of a program that has started but does not listen yet.
        QLockFile held(name + ".lock");
        QVERIFY(held.tryLock());
        CShellOpenServer server;
        QVERIFY(!server.Listen());
        // A refused Listen() must leave no socket behind, as the lock's holder still has to create
        // its own under this name.
        QVERIFY(!QFile::exists(name));
        held.unlock();
        QVERIFY(server.Listen());
        CShellOpenServer second;
        QVERIFY(!second.Listen());
        // The refused second server must not have removed the first one's socket on its way out; a
        // successful connection proves the name still leads to a listener.
        QLocalSocket probe;
        probe.connectToServer(name);
        QVERIFY(probe.waitForConnected(1000));
    }

    // A process of another user that reaches the socket is dropped unheard.
    void aConnectionFromAnotherUserIsDropped() {
        if (geteuid() != 0)
            QSKIP("connecting as another user needs root");
        Start({});
        const QString name = CShellOpenServer::ServerName();
        // Mode 0711 lets other users pass through the folders to the socket without listing them.
        // It is set only after Start(), because a socket folder open to others would not be used
        // at all.
        for (const QString& folder : {m_env->Root(), m_env->Path("run")})
            QVERIFY(chmod(QFile::encodeName(folder).constData(), 0711) == 0);
        QVERIFY(chmod(QFile::encodeName(name).constData(), 0777) == 0);
        const CString path = m_env->File("c.pnx");
        ShellTestEnv::WriteDocument(path, {"Cy"});
        const QByteArray socketPath = QFile::encodeName(name);
        // The child's verdict comes through a pipe: '0' when it was dropped unheard.
        int verdict[2];
        // The child reports one character: 3 if it could not change its user, 4 if it could not
        // connect, 5 if it could not send, 1 if it got an answer, 0 if it got none.
        QVERIFY(pipe(verdict) == 0);
        const pid_t pid = fork();
        if (pid == 0) {
            const auto say = [&](char c) {
                (void)!write(verdict[1], &c, 1);
                // Ends the child at once, without running the destructors and exit handlers it
                // inherited from the test.
                _exit(0);
            };
            // The group has to change first: once the user id is no longer root's, setgid would be
            // refused.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                say('3');
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The structure starts out zeroed and its last byte is left alone, so the path stays
            // terminated even when it is cut.
            std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                say('4');
            // A hand-over is the path's length in four bytes, highest first, then its bytes. A
            // length of 300 is sent as 0, 0, 1, 44.
            const auto n = static_cast<uint32_t>(path.size());
            const char length[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
            if (write(fd, length, 4) != 4 || write(fd, path.data(), path.size()) < 0)
                say('5');
            char answer = 0;
            say(read(fd, &answer, 1) == 1 ? '1' : '0');
        }
        close(verdict[1]);
        // The server under test runs in this same thread. A blocking read would stop its event
        // loop, and the child would wait for a reaction that could not come.
        fcntl(verdict[0], F_SETFL, O_NONBLOCK);
        char answer = 0;
        // QTRY_VERIFY evaluates its expression again after it has succeeded. Testing answer first
        // keeps that second pass from reading an already drained pipe and failing.
        QTRY_VERIFY(answer != 0 || read(verdict[0], &answer, 1) == 1);
        close(verdict[0]);
        waitpid(pid, nullptr, 0);
        QCOMPARE(answer, '0');
        // Leaves time for a path that was wrongly accepted to be opened before the document is
        // checked.
        QTest::qWait(100);
        QVERIFY(Doc().GetPathName().empty());
    }

    // A settings file that is a FIFO would stop the start until a writer came.
    void aSettingsFileThatIsNoFileIsIgnored() {
        const QString ini = m_env->Path("config/Zandrel.ini");
        QCOMPARE(mkfifo(QFile::encodeName(ini).constData(), 0644), 0);
        const CString path = m_env->File("a.pnx");
        ShellTestEnv::WriteDocument(path, {"Ann"});
        Start({path});
        QCOMPARE(ShellTestEnv::Names(Doc()), QStringList{"Ann"});
        QVERIFY(m_app->GetMainWnd()->isVisible());
        struct stat st {};
        // stat() does not open the FIFO, so it cannot block. The start must also have left it in
        // place, not put a regular file there.
        QVERIFY(stat(QFile::encodeName(ini).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    }

    // Handed-over paths wait while a modal window is open, then open one at
    // a time in order, each after the questions of the one before.
    void handedOverPathsWaitForModalWindowsAndGoOneAtATime() {
        QStringList opened;
        int depth = 0;
        int deepest = 0;
        // The handler stays in a nested event loop for 150 ms. If the queue opened b.pnx during
        // the loop of a.pnx, depth would reach 2; run one after another, it goes back to 0 each
        // time and deepest stays 1.
        CShellOpenQueue queue([&](const CString& path) {
            opened << QString::fromStdString(path);
            deepest = std::max(deepest, ++depth);
            QEventLoop question; // what a save question does while it waits
            QTimer::singleShot(150, &question, &QEventLoop::quit);
            question.exec();
            --depth;
        });
        QDialog dialog;
        dialog.setModal(true);
        dialog.show();
        // Enqueuing must wait until Qt reports the dialog as modal, or the first path could be
        // opened before there is anything to wait for.
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
        for (const char* path : {"a.pnx", "b.pnx", "c.pnx"})
            queue.Enqueue(path);
        QTest::qWait(300);
        QCOMPARE(opened, QStringList());
        dialog.close();
        QTRY_COMPARE(opened, QStringList({"a.pnx", "b.pnx", "c.pnx"}));
        // The list is complete as soon as the third handler begins, while it is still in its loop,
        // so the queue's count is polled separately.
        QTRY_COMPARE(queue.GetCount(), std::size_t(0));
        QCOMPARE(deepest, 1);
    }

    // A path handed over while a quiet sync runs waits until it is done,
    // and asks it to give way.
    void handedOverPathsWaitForAQuietSync() {
        QStringList opened;
        CShellOpenQueue queue([&](const CString& path) { opened << QString::fromStdString(path); });
        QWidget window;
        window.show();
        CQuietWork quiet(&window);
        // Atomic because the work reads it on another thread while the request to give way may set
        // it from this one.
        std::atomic<bool> stop = false;
        quiet.OnGiveWay([&stop] { stop = true; });
        quiet.Run([&queue, &stop] {
            // The blocking call returns only after Enqueue() has run on the queue's thread, so the
            // path is surely waiting before the loop below starts. It also relies on Run()
            // handling events here while the work goes on elsewhere; otherwise both would wait for
            // ever.
            QMetaObject::invokeMethod(
                &queue, [&queue] { queue.Enqueue("a.pnx"); }, Qt::BlockingQueuedConnection);
            // At most 300 sleeps of 10 ms. If no request to give way comes, the work still ends,
            // and the check of stop fails instead of the test hanging.
            for (int waited = 0; waited < 3000 && !stop; waited += 10)
                QThread::msleep(10);
        });
        QVERIFY(stop);
        QCOMPARE(quiet.GaveWayTo(), QStringLiteral("opening a.pnx"));
        // Still empty when Run() returns: giving way ends the work early, but the path opens only
        // once the event loop turns again.
        QCOMPARE(opened, QStringList());
        QTRY_COMPARE(opened, QStringList{"a.pnx"});
    }

    // Starts that hand over paths while the save question is open add no
    // questions of their own: their paths open after it, in order.
    void handOversWhileTheSaveQuestionIsOpenWaitForIt() {
        Start({});
        Doc().m_personList.AddTail(new CPerson);
        Doc().SetModifiedFlag();
        QStringList paths;
        for (const char* name : {"a.pnx", "b.pnx", "c.pnx"}) {
            paths << ToQStringPath(m_env->File(name));
            // Each document holds one person named after its file, so the names at the end tell
            // which file was really loaded.
            ShellTestEnv::WriteDocument(m_env->File(name), {name});
        }
        // Puts real message boxes in place of the test's recorded prompts for the rest of this
        // test, because the question has to stay open while other starts arrive.
        const CScopedService<CPromptService, CMessageBoxPrompts> boxes;
        const auto openBoxes = [] {
            int count = 0;
            for (QWidget* widget : QApplication::topLevelWidgets())
                count += qobject_cast<QMessageBox*>(widget) && widget->isVisible();
            return count;
        };
        // Keeps every process alive until the test ends, as destroying a QProcess kills it. The
        // pointers also let the vector grow without moving the processes.
        std::vector<std::unique_ptr<QProcess>> starts;
        const auto handOver = [&](const QString& path) {
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->start(ZANDREL_PROGRAM, {path});
        };
        int most = 0;
        bool answered = false;
        QTimer watch;
        // The save question runs its own event loop inside the opening of a path, so only a timer
        // can act while it is open. Each tick counts the visible boxes first, then decides whether
        // to answer.
        connect(&watch, &QTimer::timeout, [&] {
            most = std::max(most, openBoxes());
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // True only at the first tick that sees a box. Two more starts follow, the size
            // becomes 3, and this branch is not taken again.
            if (starts.size() == 1) {
                handOver(paths[1]);
                handOver(paths[2]);
            }
            // The first is answered once the other starts have handed over
            // and ended; any later one at once.
            for (const auto& start : starts)
                if (!answered && start->state() != QProcess::NotRunning)
                    return;
            answered = true;
            // No discards the added person, so the waiting path can be opened without a file
            // dialog for the untitled document.
            box->button(QMessageBox::No)->click();
        });
        watch.start(50);
        handOver(paths[0]);
        QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
        // The paths open in the order they were queued, so reaching the last one means that those
        // before it are done.
        QTRY_COMPARE(QString::fromStdString(Doc().GetPathName()), paths[2]);
        // Exactly 1 proves two things: the question did appear, and at no tick was a second one
        // open beside it.
        QCOMPARE(most, 1);
        QCOMPARE(ShellTestEnv::Names(Doc()), QStringList{"c.pnx"});
    }
};

// Creates the one QApplication that all the tests share. Whatever a test changes on it or on the
// process, such as the current folder, carries over to the next.
QTEST_MAIN(StartupTest)
#include "test_shell_startup.moc"
