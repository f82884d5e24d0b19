/*
 * Starts the program and holds its long-lived objects. Main checks for a display, creates the Qt
 * application and calls InitInstance, which hands the path to a running instance or sets up the
 * resources, recent files and document template and opens the first document. The event loop then
 * runs until exit, while the shell-open server passes later paths to the template.
 */
#include "QorApp.h"

#include "CommandLineInfo.h"
#include "HelpTopics.h"
#include "HelpWindow.h"
#include "HelpWindowService.h"
#include "Images.h"
#include "MainFrame.h"
#include "RecentFileList.h"
#include "Resource.h"
#include "SafeFile.h"
#include "SettingsFile.h"
#include "ShellOpenServer.h"
#include "ShellRegistration.h"
#include "SingleDocTemplate.h"
#include "SplashWnd.h"
#include "StringTable.h"
#include "Text.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdio>

namespace {
// Matches the four recent-file slots in the main window's menu.
constexpr std::size_t kMaxRecentFiles = 4;
}

CQorApp::CQorApp() = default;

CQorApp::~CQorApp() = default;

CMainFrame* CQorApp::GetMainWnd() const {
    return m_pDocTemplate ? m_pDocTemplate->GetFrame() : nullptr;
}

// One non-empty variable is enough; whether the display answers is not tested.
bool CQorApp::HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int CQorApp::Main(int argc, char* argv[]) {
    const std::vector<CString> arguments(argv + 1, argv + argc);
    // Must come before QApplication, which aborts the process when it finds no display.
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s\n", kNoDisplayMessage);
        return 1;
    }
    // The whole command line is the document's path: Qt gets none of it.
    int qtArgc = 1;
    // QApplication keeps a reference to qtArgc, so that variable must outlive it.
    QApplication application(qtArgc, argv);
    // Declared after the Qt application, so its windows are destroyed while Qt still exists.
    CQorApp app;
    if (!app.InitInstance(arguments))
        return 0;
    const int exitCode = QApplication::exec();
    app.GetDocTemplate()->KeepDocumentUntilExit();
    return exitCode;
}

bool CQorApp::InitInstance(const std::vector<CString>& arguments) {
    IgnoreFileSizeSignal();
    const CCommandLineInfo cmdInfo(arguments);
    m_bShowSplash = cmdInfo.m_bShowSplash;
    // Must be set before the frame is created, since the frame's constructor asks for the splash
    // screen.
    CSplashWnd::EnableSplash(m_bShowSplash);
    // Relative to this start's folder, also when a running instance opens it.
    const CString path = cmdInfo.m_strFileName.empty()
                             ? CString()
                             : CSingleDocTemplate::FullPath(cmdInfo.m_strFileName);
    // Another instance is the server, or is becoming it: it opens the path.
    m_pShellOpenServer = std::make_unique<CShellOpenServer>();
    // The program ends here only when another instance listens, there is a path and the hand-over
    // succeeds. Without a path, or when the hand-over fails, it goes on with a window of its own.
    if (!m_pShellOpenServer->Listen() && !path.empty() && CShellOpenServer::HandOver(path))
        return false;

    QApplication::setApplicationName(QString::fromLatin1(res::LoadString(AFX_IDS_APP_TITLE)));
    res::InitHelpPages();
    CHelpWindow::SetHelp(res::Help());
    CHelpService::Install(std::make_unique<CHelpWindowService>());
    res::InitImages();
    QApplication::setWindowIcon(QIcon(res::kIconImage));

    // The template is built on the recent-file list, so the list comes first; the members are
    // declared in the same order, so it is also destroyed last.
    LoadStdProfileSettings(kMaxRecentFiles);
    m_pDocTemplate = std::make_unique<CSingleDocTemplate>(*m_pRecentFileList);
    EnableShellOpen();
    // An installed program finds its package's files; one run from the build
    // folder registers itself for the user.
    const QString program = QCoreApplication::applicationFilePath();
    const QString dataFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a data folder nothing is registered.
    if (!dataFolder.isEmpty() &&
        !CShellRegistration::IsRegisteredByInstall(
            QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation), program))
        CShellRegistration::RegisterShellFileTypes(dataFolder, program);

    // A start-up file that fails to open was reported; a new document follows.
    if (path.empty() || !m_pDocTemplate->OpenDocumentFile(path))
        m_pDocTemplate->OnFileNew();

    // Needs the frame, so it follows the opening of the first document.
    GetMainWnd()->DragAcceptFiles();
    GetMainWnd()->show();
    return true;
}

void CQorApp::LoadStdProfileSettings(std::size_t nMaxMRU) {
    m_pRecentFileList = std::make_unique<CRecentFileList>(SettingsFilePath(), nMaxMRU);
    m_pRecentFileList->ReadList();
}

void CQorApp::EnableShellOpen() {
    // The handler uses the template without a test. The template is created before this connection
    // and, by member order, outlives the server that sends the signal.
    QObject::connect(m_pShellOpenServer.get(), &CShellOpenServer::openRequested,
                     m_pShellOpenServer.get(),
                     [this](const CString& path) { m_pDocTemplate->OnShellOpen(path); });
}
