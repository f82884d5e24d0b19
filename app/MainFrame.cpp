/*
 * Builds the main window from menu, accelerator, toolbar and string resources and routes commands
 * by number. A menu item, toolbar button or accelerator triggers the QAction of its id, which
 * calls OnCommand; that looks up the handler and runs it or, while quiet work is going on, may
 * hand it to that work for later. m_actions and m_commandHandlers share the ids, and an action
 * must exist before its handler is registered, or it stays greyed. An application-wide event
 * filter takes accelerator keys, file drops and lock-key changes.
 */
#include "MainFrame.h"

#include "AboutDlg.h"
#include "ContextHelpMode.h"
#include "ExchangeProgress.h"
#include "HelpService.h"
#include "Images.h"
#include "LockKeyState.h"
#include "MenuItemAccessible.h"
#include "Menus.h"
#include "Printing.h"
#include "PromptService.h"
#include "QorDoc.h"
#include "QorView.h"
#include "QuietWork.h"
#include "RecentFileList.h"
#include "Resource.h"
#include "SingleDocTemplate.h"
#include "SplashWnd.h"
#include "StringTable.h"
#include "Text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

#include <array>

namespace {

// The buttons stand in the order of their pictures in the toolbar bitmap; a separator has no
// picture.
constexpr std::array kToolbarButtons{ID_FILE_NEW,  ID_FILE_OPEN,  ID_FILE_SAVE,
                                     ID_SEPARATOR, ID_FILE_PRINT, ID_APP_ABOUT};
// UpdateIndicators pairs these by position with the key states, so the order must stay Caps, Num,
// Scroll.
constexpr std::array kIndicators{ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 15;
constexpr std::size_t kRecentFiles = 4;
constexpr int kRecentFileDisplayLength = 30;

// The text before and after the "\n" of a command's prompt string.
QString PromptPart(unsigned id, int part) {
    // For a prompt "Opens a file\nOpen", part 0 is "Opens a file" and part 1 is "Open"; a missing
    // string or part gives an empty text.
    const char* prompt = res::LoadString(id);
    return prompt ? ToQString(prompt).section('\n', part, part) : QString();
}

// A dropped file is only read: the drop is a copy, or a link, never a move,
// so the source never deletes it.
bool AcceptAsCopy(QDropEvent* event) {
    // Copy is tried before link. When the source offers neither, the event stays untouched and the
    // caller passes it on.
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event->possibleActions() & action) {
            event->setDropAction(action);
            event->accept();
            return true;
        }
    }
    return false;
}

QString MenuText(const char* text) {
    return text ? ToQString(text) : QString();
}

} // namespace

CMainFrame::CMainFrame(CSingleDocTemplate& docTemplate)
    : m_docTemplate(docTemplate), m_sync(docTemplate) {
    OnCreate();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::OnCreate() {
    setWindowIcon(QIcon(res::kIconImage));
    setContextMenuPolicy(Qt::NoContextMenu);
    // The order of these steps matters. The menu creates the actions that the accelerators reuse
    // and the toolbar looks up without a null test, and RegisterCommand can enable an action only
    // once it exists.
    LoadMenu();
    LoadAccelTable();
    CreateToolBar();
    CreateStatusBar();
    RegisterCommand(ID_APP_EXIT, [this] { close(); });
    // Triggering a checkable action flips its check mark first, so the handler reads the state
    // just chosen and applies it.
    RegisterCommand(ID_VIEW_TOOLBAR,
                    [this] { m_toolBar->setVisible(Action(ID_VIEW_TOOLBAR)->isChecked()); });
    RegisterCommand(ID_VIEW_STATUS_BAR,
                    [this] { m_statusBar->setVisible(Action(ID_VIEW_STATUS_BAR)->isChecked()); });
    RegisterHelpCommands();
    RegisterCommand(ID_APP_ABOUT, [this] { CAboutDlg::OnShowAbout(this); });
    // Installed after the status bar is built, since the filter calls UpdateIndicators, which
    // needs the panes.
    qApp->installEventFilter(this);
    CSplashWnd::ShowSplash(this);
}

void CMainFrame::RegisterHelpCommands() {
    for (unsigned id : {ID_HELP_INDEX, ID_DEFAULT_HELP, ID_HELP})
        RegisterCommand(id, [] { AfxWinHelp(0, HELP_INDEX); });
    RegisterCommand(ID_HELP_USING, [] { AfxWinHelp(0, HELP_HELPONHELP); });
    RegisterCommand(ID_CONTEXT_HELP, [this] { CContextHelpMode::Enter(this); });
    // "Select an object on which to get Help" while the mode lasts.
    connect(&CContextHelpMode::Instance(), &CContextHelpMode::statusTextChanged, this,
            [this](const QString& text) {
                if (text.isEmpty())
                    m_statusBar->clearMessage();
                else
                    m_statusBar->showMessage(text);
            });
}

// Makes the action for a command id and records it in m_actions. The frame owns it; a second call
// with the same id would replace the entry, so LoadAccelTable checks first.
QAction* CMainFrame::CreateAction(unsigned id, const QString& text) {
    auto* action = new QAction(text, this);
    action->setStatusTip(PromptPart(id, 0));
    const QString tip = PromptPart(id, 1);
    if (!tip.isEmpty())
        action->setToolTip(tip);
    action->setIconVisibleInMenu(false);
    // Greyed until RegisterCommand finds a handler for it.
    action->setEnabled(false);
    action->setProperty("helpId", HID_BASE_COMMAND + id);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_actions[id] = action;
    return action;
}

void CMainFrame::LoadMenu() {
    CMenuItemAccessible::InstallFactory();
    for (const res::MenuItemTemplate& popup : res::LoadMenu(IDR_MAINFRAME)) {
        QMenu* menu = menuBar()->addMenu(MenuText(popup.text));
        for (const res::MenuItemTemplate& item : popup.items) {
            if (item.id == ID_SEPARATOR) {
                menu->addSeparator();
                continue;
            }
            menu->addAction(CreateAction(item.id, MenuText(item.text)));
            // The first recent-file item brings three hidden companions right behind it, giving
            // four adjacent slots that UpdateRecentFileMenu fills and shows. The item's own text
            // is kept for when the list is empty.
            if (item.id == ID_FILE_MRU_FILE1) {
                m_strRecentFilePlaceholder = MenuText(item.text);
                for (unsigned next = ID_FILE_MRU_FILE2; next <= ID_FILE_MRU_FILE4; ++next) {
                    QAction* entry = CreateAction(next, QString());
                    entry->setVisible(false);
                    menu->addAction(entry);
                }
            }
        }
    }
    // Both bars start out visible, so their items start checked. setChecked does not emit
    // triggered, so no command runs here.
    Action(ID_VIEW_TOOLBAR)->setCheckable(true);
    Action(ID_VIEW_TOOLBAR)->setChecked(true);
    Action(ID_VIEW_STATUS_BAR)->setCheckable(true);
    Action(ID_VIEW_STATUS_BAR)->setChecked(true);
}

void CMainFrame::LoadAccelTable() {
    for (const res::AcceleratorTemplate& accel : res::LoadAccelTable(IDR_MAINFRAME)) {
        // Keeps the first key combination of the sequence as one integer, key and modifiers
        // together; FindAccelerator builds the same integer from a key event.
        m_accelerators[QKeySequence(QString::fromLatin1(accel.keys))[0].toCombined()] =
            accel.command;
        // An accelerator without a menu item gets a textless action, so that eventFilter finds one
        // to trigger for each entry of the table.
        if (!Action(accel.command))
            CreateAction(accel.command, QString());
    }
}

void CMainFrame::CreateToolBar() {
    m_toolBar = addToolBar(QString());
    m_toolBar->setObjectName("toolBar");
    m_toolBar->setIconSize(QSize(kButtonWidth, kButtonHeight));
    QPixmap bitmap(res::kToolbarBitmap);
    // Pixels in this grey become transparent, letting the toolbar's own background show.
    bitmap.setMask(bitmap.createMaskFromColor(QColor(0xC0, 0xC0, 0xC0)));
    int image = 0;
    for (const int id : kToolbarButtons) {
        if (id == ID_SEPARATOR) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = Action(id);
        // The picture index counts buttons, not separators: ID_FILE_PRINT is the fifth entry but
        // the fourth button, so its picture starts at 3 * 16 = 48.
        action->setIcon(QIcon(bitmap.copy(image++ * kButtonWidth, 0, kButtonWidth, kButtonHeight)));
        m_toolBar->addAction(action);
        // Its name, as the menu item's, is the text before the shortcut.
        if (QWidget* button = m_toolBar->widgetForAction(action))
            button->setAccessibleName(CMenuItemAccessible::NameOf(action->text()));
    }
    // Keeps the check mark right when the toolbar is shown or hidden by other means than the
    // command. setChecked does not emit triggered, so this does not loop back into the handler.
    connect(m_toolBar, &QToolBar::visibilityChanged, Action(ID_VIEW_TOOLBAR), &QAction::setChecked);
}

void CMainFrame::CreateStatusBar() {
    m_statusBar = statusBar();
    const QString idle = ToQString(res::LoadString(AFX_IDS_IDLEMESSAGE));
    // The message pane falls back to the idle text whenever a prompt ends.
    connect(m_statusBar, &QStatusBar::messageChanged, this, [this, idle](const QString& text) {
        if (text.isEmpty())
            m_statusBar->showMessage(idle);
    });
    m_statusBar->showMessage(idle);
    for (const int id : kIndicators) {
        const QString text = ToQString(res::LoadString(id));
        auto* pane = new QLabel(text, m_statusBar);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        // The width is fixed from the full text, so the pane does not shrink when UpdateIndicators
        // empties it.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 8);
        m_statusBar->addPermanentWidget(pane);
        m_indicators[id] = pane;
    }
    UpdateIndicators();
}

// Reads the keys anew and repaints the panes. CreateStatusBar must have made the panes, since they
// are used without a null test.
void CMainFrame::UpdateIndicators() {
    const CLockKeyState state = CLockKeyState::Read();
    const std::array keys{state.m_bCapsLock, state.m_bNumLock, state.m_bScrollLock};
    for (std::size_t i = 0; i < kIndicators.size(); ++i) {
        QLabel* pane = m_indicators[kIndicators[i]];
        // A key whose state is unknown shows its text greyed.
        pane->setEnabled(keys[i].has_value());
        // On shows the text, off shows nothing; an unknown state counts as on here, so the greyed
        // text stays readable.
        pane->setText(keys[i].value_or(true) ? ToQString(res::LoadString(kIndicators[i]))
                                             : QString());
    }
}

QLabel* CMainFrame::Indicator(unsigned id) const {
    const auto it = m_indicators.find(id);
    return it == m_indicators.end() ? nullptr : it->second;
}

QAction* CMainFrame::Action(unsigned id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

// A second registration for an id replaces the first handler. The action is enabled here, but a
// handler may also be registered for an id that has no action.
void CMainFrame::RegisterCommand(unsigned id, std::function<void()> handler) {
    m_commandHandlers[id] = std::move(handler);
    if (QAction* action = Action(id))
        action->setEnabled(true);
}

// The single way from an action to its handler. Without quiet work, or for a command that may run
// beside it, the handler runs at once; otherwise the work receives the command's name, whether it
// should give way, and a callback.
void CMainFrame::OnCommand(unsigned id) {
    const auto it = m_commandHandlers.find(id);
    if (it == m_commandHandlers.end())
        return;
    CQuietWork* quiet = CQuietWork::Current();
    if (!quiet || RunsBesideQuietWork(id)) {
        it->second();
        return;
    }
    // The callback comes through OnCommand again rather than calling the handler, so it uses the
    // handler registered by then and checks afresh for quiet work.
    quiet->Defer(CommandName(id), GivesWayToCommand(id), [this, id] { OnCommand(id); });
}

QString CMainFrame::CommandName(unsigned id) const {
    // An item named "Open..." yields "Open"; an id without an action yields an empty name.
    QString name = CMenuItemAccessible::NameOf(Action(id) ? Action(id)->text() : QString());
    if (name.endsWith("..."))
        name.chop(3);
    return name;
}

bool CMainFrame::RunsBesideQuietWork(unsigned id) {
    // They touch neither the document nor the form. Synchronize decides itself.
    switch (id) {
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR:
    case ID_HELP_INDEX:
    case ID_HELP_USING:
    case ID_DEFAULT_HELP:
    case ID_HELP:
    case ID_TOOLS_SYNCHRONIZE:
        return true;
    default:
        return false;
    }
}

bool CMainFrame::GivesWayToCommand(unsigned id) {
    // These act on the document as shown, replace it or close the window:
    // the sync stops first. The rest only read or write out the document,
    // or ask about the sync: they wait for its result.
    switch (id) {
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_FILE_MRU_FILE1:
    case ID_FILE_MRU_FILE2:
    case ID_FILE_MRU_FILE3:
    case ID_FILE_MRU_FILE4:
    case ID_FILE_IMPORT:
    case ID_TOOLS_FINDDUPLICATES:
    case ID_APP_EXIT:
        return true;
    default:
        return false;
    }
}

// Makes the view the client area and registers the commands that depend on it, which stay greyed
// until then. The handlers hold the bare pointer, and the frame deletes a central widget it
// replaces, so a new view must come through here to overwrite them.
void CMainFrame::SetView(CQorView* pView) {
    setCentralWidget(pView);
    // The commands the view carries out.
    RegisterCommand(ID_FILE_IMPORT, [pView] { pView->OnFileImport(); });
    RegisterCommand(ID_FILE_EXPORT, [pView] { pView->OnFileExport(); });
    RegisterCommand(ID_FILE_FORMATTEDREPORT, [pView] { pView->OnFormattedReport(); });
    RegisterCommand(ID_FILE_PRINTLIST, [pView] { pView->OnPrintList(); });
    RegisterCommand(ID_FILE_PRINTLABELS, [pView] { pView->OnPrintLabels(); });
    RegisterCommand(ID_FILE_PRINT, [pView] { pView->OnFilePrint(); });
    RegisterCommand(ID_FILE_PRINT_PREVIEW, [pView] { pView->OnFilePrintPreview(); });
    RegisterCommand(ID_FILE_PRINT_SETUP, [] { RunPrintSetup(); });
    RegisterCommand(ID_TOOLS_FINDDUPLICATES, [pView] { pView->OnFindDuplicates(); });
    RegisterCommand(ID_TOOLS_SYNCHRONIZE, [this] { m_sync.OnSynchronize(); });
    RegisterCommand(ID_TOOLS_SYNCSETTINGS, [this] { m_sync.OnSyncSettings(); });
}

CQorView* CMainFrame::GetActiveView() const {
    // Null before a view is set, or when the central widget is of another class; callers must test
    // for it.
    return qobject_cast<CQorView*>(centralWidget());
}

void CMainFrame::OnUpdateFrameTitle() {
    setWindowTitle(ToQStringPath(m_docTemplate.GetDisplayTitle()) + " - " +
                   QString::fromStdString(CQorDoc::GetDocString(CQorDoc::windowTitle)));
}

// Brings the four slots in line with the list: a slot with a file is shown and enabled, a slot
// beyond the end is hidden.
void CMainFrame::UpdateRecentFileMenu(const CRecentFileList& recentFiles) {
    for (std::size_t i = 0; i < kRecentFiles; ++i) {
        QAction* action = Action(static_cast<unsigned>(ID_FILE_MRU_FILE1 + i));
        if (i < recentFiles.GetSize()) {
            const QString name = CRecentFileList::AbbreviateName(ToQStringPath(recentFiles[i]),
                                                                 kRecentFileDisplayLength);
            // The digit becomes the mnemonic and ampersands in the name are doubled to show as
            // such: "R&D.x" in the first slot reads "&1 R&&D.x". The name goes in last, so a "%1"
            // inside it is not taken for a place marker.
            action->setText(
                QStringLiteral("&%1 %2").arg(i + 1).arg(QString(name).replace("&", "&&")));
            action->setEnabled(true);
            action->setVisible(true);
        } else if (i == 0) {
            // With an empty list the first slot stays as a greyed placeholder.
            action->setText(m_strRecentFilePlaceholder);
            action->setEnabled(false);
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

void CMainFrame::ResizeParentToFit() {
    const CQorView* view = GetActiveView();
    // A maximised or full-screen window keeps its size, which the screen dictates.
    if (!view || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    // Lay the window out at its present size, then grow or shrink it by what
    // the client area lacks or has too much.
    layout()->invalidate();
    layout()->activate();
    // With a client area 600 wide and a form 640 wide the window grows by 40; the menu, toolbar
    // and frame around it keep their share.
    resize(size() + view->FormSize() - centralWidget()->size());
}

void CMainFrame::ActivateFrame() {
    // Clears only the minimised flag, so a window that was maximised comes back maximised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void CMainFrame::DragAcceptFiles(bool bAccept) {
    m_bAcceptFiles = bAccept;
    setAcceptDrops(bAccept);
}

// Closing goes through up to three stages: quiet work, work with a progress display, then the
// document's own save question. The first two refuse the event and arrange for close() to be
// called again, which starts over from the top.
void CMainFrame::closeEvent(QCloseEvent* event) {
    // A quiet sync stops first; the window closes once it has.
    if (CQuietWork* quiet = CQuietWork::Current()) {
        event->ignore();
        // The callback may run after the frame is gone, so it holds a guarded pointer that turns
        // null with it.
        quiet->Defer(CommandName(ID_APP_EXIT), true, [frame = QPointer<CMainFrame>(this)] {
            if (frame)
                frame->close();
        });
        return;
    }
    // Work running under the window stops first; the document's questions
    // come once it has.
    if (CExchangeProgress* work = CExchangeProgress::Running()) {
        event->ignore();
        CString question = res::LoadString(IDS_STOP_WORK_TO_CLOSE);
        question.replace(question.find("%1"), 2, FromQString(work->WorkName()));
        // The work can end while the question is on screen, so it is looked up again before the
        // old pointer is used.
        if (AfxMessageBox(question, MB_YESNO) == IDYES && CExchangeProgress::Running() == work)
            work->StopThen([frame = QPointer<CMainFrame>(this)] {
                if (frame)
                    frame->close();
            });
        return;
    }
    if (m_docTemplate.SaveModified())
        event->accept();
    else
        event->ignore();
}

// The keypad flag is dropped, so a keypad key matches the same entry as its twin on the main
// keyboard. No match gives 0, which callers read as "no command".
unsigned CMainFrame::FindAccelerator(const QKeyEvent* event) const {
    const QKeyCombination keys(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key()));
    const auto it = m_accelerators.find(keys.toCombined());
    return it == m_accelerators.end() ? 0 : it->second;
}

// Looks at the first URL alone; an empty result means there is no local file to open.
QString CMainFrame::LocalFileDropped(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().isEmpty() || !data->urls().front().isLocalFile())
        return {};
    return data->urls().front().toLocalFile();
}

// Brings the window up first, so that what opening the file may ask appears over it. While quiet
// work runs, the whole call is deferred and later repeated with the copied path.
void CMainFrame::OnDropFiles(const QString& path) {
    ActivateFrame();
    if (CQuietWork* quiet = CQuietWork::Current()) {
        quiet->Defer(CommandName(ID_FILE_OPEN), true, [this, path] { OnDropFiles(path); });
        return;
    }
    m_docTemplate.OpenDocumentFile(FromQStringPath(path));
}

// Sees every event of the program before its receiver, as the framework's
// pre-translation does: accelerators are taken before a field sees the key,
// and a file dropped anywhere on the window opens.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Key events also pass through the native window object behind a widget; skipping objects that
    // are not widgets keeps a key from being handled twice.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    // Comes before the window test below, so a lock key pressed in another window of the program
    // also updates the panes. The event itself goes on to its receiver.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
            UpdateIndicators();
    }
    // Dialogs and other top-level windows keep their own keys and drops.
    if (widget->window() != this)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted, the key arrives as a key press, below.
        if (FindAccelerator(static_cast<QKeyEvent*>(event)) != 0) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The release is swallowed along with the press, so the field with the focus sees neither
        // half. This holds for a greyed command too.
        if (const unsigned command = FindAccelerator(static_cast<QKeyEvent*>(event))) {
            if (event->type() == QEvent::KeyPress)
                Action(command)->trigger();
            return true;
        }
        break;
    // The lock keys may have changed while another program had the keyboard.
    case QEvent::WindowActivate:
        if (widget == this)
            UpdateIndicators();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (m_bAcceptFiles) {
            // An enter event is a kind of move event, so one cast serves both.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!LocalFileDropped(drag->mimeData()).isEmpty() && AcceptAsCopy(drag))
                return true;
        }
        break;
    case QEvent::Drop:
        if (m_bAcceptFiles) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = LocalFileDropped(drop->mimeData());
            // Returning true keeps the drop from the widget under the pointer, which might
            // otherwise insert the path as text.
            if (!path.isEmpty() && AcceptAsCopy(drop)) {
                OnDropFiles(path);
                return true;
            }
        }
        break;
    default:
        break;
    }
    return false;
}
