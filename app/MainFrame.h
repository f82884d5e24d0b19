#pragma once
// The main window: menu 128, accelerator table 128, the toolbar, the status
// bar with its lock-key indicators, and the form view as its client area.
// Every command goes through OnCommand by its id to the handler registered
// for it; a command without one does nothing and is greyed.
#include "SyncCommand.h"

#include <QMainWindow>

#include <functional>
#include <map>

class CQorView;
class CRecentFileList;
class CSingleDocTemplate;
class QLabel;
class QMimeData;
class QKeyEvent;
class QToolBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CSingleDocTemplate& docTemplate);
    ~CMainFrame() override;

    void SetView(CQorView* pView);
    CQorView* GetActiveView() const;

    // The action of command id, or nullptr.
    QAction* Action(unsigned id) const;
    void RegisterCommand(unsigned id, std::function<void()> handler);
    void OnCommand(unsigned id);

    // "<document title> - Zandrel".
    void OnUpdateFrameTitle();
    void UpdateRecentFileMenu(const CRecentFileList& recentFiles);
    // Sizes the window so that its client area shows the whole form.
    void ResizeParentToFit();
    // Shows the window in front, restored if it was minimised.
    void ActivateFrame();
    // Lets files dropped on any part of the window open as documents.
    void DragAcceptFiles(bool bAccept = true);

    QToolBar* ToolBar() const { return m_toolBar; }
    CSyncCommand& Sync() { return m_sync; }
    // The CAP, NUM and SCRL panes, by their indicator ids.
    QLabel* Indicator(unsigned id) const;
    void UpdateIndicators();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Builds the frame's parts in the order of its creation; whatever is to
    // show over the finished frame comes at its end.
    void OnCreate();
    void RegisterHelpCommands();
    void LoadMenu();
    void LoadAccelTable();
    void CreateToolBar();
    void CreateStatusBar();
    QAction* CreateAction(unsigned id, const QString& text);

    // What the menu calls command id, for the status bar.
    QString CommandName(unsigned id) const;
    // While a quiet sync runs, commands wait for it, but these run at once,
    // and these make it give way first.
    static bool RunsBesideQuietWork(unsigned id);
    static bool GivesWayToCommand(unsigned id);
    // The command of the accelerator that the key press is, or 0.
    unsigned FindAccelerator(const QKeyEvent* event) const;
    static QString LocalFileDropped(const QMimeData* data);
    void OnDropFiles(const QString& path);

    CSingleDocTemplate& m_docTemplate;
    CSyncCommand m_sync;
    QToolBar* m_toolBar = nullptr;
    QStatusBar* m_statusBar = nullptr;
    std::map<unsigned, QAction*> m_actions;
    std::map<unsigned, std::function<void()>> m_commandHandlers;
    std::map<int, unsigned> m_accelerators; // key combination -> command
    std::map<unsigned, QLabel*> m_indicators;
    QString m_strRecentFilePlaceholder;
    bool m_bAcceptFiles = false;
};
