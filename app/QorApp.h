#pragma once
// The application: start-up in the framework's order, the settings file with
// the recent-file list, the document template, the file-type registration,
// shell open in the running program, and the first document.
#include "Strings.h"

#include <QString>

#include <memory>
#include <vector>

class CMainFrame;
class CRecentFileList;
class CShellOpenQueue;
class CShellOpenServer;
class CSingleDocTemplate;

class CQorApp {
public:
    CQorApp();
    ~CQorApp();
    CQorApp(const CQorApp&) = delete;
    CQorApp& operator=(const CQorApp&) = delete;

    // arguments: the program's arguments after its name, unchanged. False
    // when the program is to end at once because a running instance took
    // the path.
    bool InitInstance(const std::vector<CString>& arguments);

    // The program: start-up, then the event loop; its exit code.
    static int Main(int argc, char* argv[]);
    // Whether a windowing system can be reached, from the environment.
    static bool HasDisplay();
    static constexpr const char* kNoDisplayMessage =
        "zandrel: no display found (DISPLAY and WAYLAND_DISPLAY are not set); start it "
        "from a desktop session, or with QT_QPA_PLATFORM=offscreen to run without one";

    CSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate.get(); }
    CMainFrame* GetMainWnd() const;

    // False when the command line holds a switch that keeps the splash screen away.
    bool m_bShowSplash = true;

private:
    void LoadStdProfileSettings(std::size_t nMaxMRU);
    void EnableShellOpen();

    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    std::unique_ptr<CSingleDocTemplate> m_pDocTemplate;
    std::unique_ptr<CShellOpenServer> m_pShellOpenServer;
    std::unique_ptr<CShellOpenQueue> m_pShellOpenQueue;
};
