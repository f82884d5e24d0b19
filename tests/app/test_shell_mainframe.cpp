// The main window: menu 128, the accelerators, the toolbar, the status bar,
// the View toggles, the commands that later parts plug in, and the window
// fitted to the form.
#include "ContextHelpMode.h"
#include "Dialog.h"
#include "HelpService.h"
#include "HelpTopics.h"
#include "Images.h"
#include "MainFrame.h"
#include "QorView.h"
#include "Resource.h"
#include "ShellTestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>
#include <set>

namespace {

// One row of the expected menu. For a separator the null text settles the check before id and
// enabled are read, so their values there have no effect.
struct MenuItem {
    const char* text; // nullptr: a separator
    unsigned id;
    bool enabled;
};

// The expected menus, left to right, with their items from top to bottom. The texts are compared
// whole, so the mnemonic ampersand, the tab and the key name after it all count. A menu change
// needs the same change here, at the same position.
const std::vector<std::pair<QString, std::vector<MenuItem>>> kMainMenu = {
    {"&File",
     {{"&New\tCtrl+N", ID_FILE_NEW, true},
      {"&Open...\tCtrl+O", ID_FILE_OPEN, true},
      {"&Save\tCtrl+S", ID_FILE_SAVE, true},
      {"Save &As...", ID_FILE_SAVE_AS, true},
      {"&Import...", ID_FILE_IMPORT, true},
      {"&Export...", ID_FILE_EXPORT, true},
      {nullptr, 0, false},
      {"&Print...\tCtrl+P", ID_FILE_PRINT, true},
      {"Print Pre&view", ID_FILE_PRINT_PREVIEW, true},
      {"P&rint Setup...", ID_FILE_PRINT_SETUP, true},
      {"Print a &Formatted Report...", ID_FILE_FORMATTEDREPORT, true},
      {"Print &List...", ID_FILE_PRINTLIST, true},
      {"Print La&bels...", ID_FILE_PRINTLABELS, true},
      {nullptr, 0, false},
      {"Recent File", ID_FILE_MRU_FILE1, false},
      {nullptr, 0, false},
      {"E&xit", ID_APP_EXIT, true}}},
    {"&View", {{"&Toolbar", ID_VIEW_TOOLBAR, true}, {"&Status Bar", ID_VIEW_STATUS_BAR, true}}},
    {"&Tools",
     {{"Find &Duplicates...", ID_TOOLS_FINDDUPLICATES, true},
      {nullptr, 0, false},
      {"&Synchronize\tF5", ID_TOOLS_SYNCHRONIZE, true},
      {"Sync Se&ttings...", ID_TOOLS_SYNCSETTINGS, true}}},
    {"&Help",
     {{"&Index", ID_HELP_INDEX, true},
      {"&Using Help", ID_HELP_USING, true},
      {nullptr, 0, false},
      {"&About Zandrel", ID_APP_ABOUT, true}}},
};

} // namespace

// Each test function, and each data row of one, runs between its own init() and cleanup(). A
// command registered on the frame or a bar hidden in one run therefore does not reach the next.
// The _data() functions supply the rows that QFETCH reads in the test of the same name.
class MainFrameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellTestEnv> m_env;
    // Declared after m_env so that implicit destruction also takes the application object down
    // first, the same order as in cleanup().
    std::unique_ptr<CQorApp> m_app;
    // Not owned here: it is fetched from m_app in init() and must not be used once cleanup() has
    // reset m_app.
    CMainFrame* m_frame = nullptr;

    // Gives the frame's own QAction for a command id. The tests trigger it, and also compare its
    // address with the actions found in menus and toolbar.
    QAction* Action(unsigned id) const { return m_frame->Action(id); }
    // Finds the field through the active view at each call, so it needs a frame with a view. The
    // cast gives null if the control is not a QLineEdit.
    QLineEdit* NameField() const {
        return qobject_cast<QLineEdit*>(m_frame->GetActiveView()->GetDlgItem(IDC_NAME));
    }

private slots:
    // Main windows come and go between tests. Without this, closing the last one would ask the
    // QApplication shared by all of them to quit.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    // The environment is made before the application object that starts up in it. A failed QVERIFY
    // returns at once, so m_frame is only fetched after InitInstance has succeeded.
    void init() {
        m_env = std::make_unique<ShellTestEnv>();
        m_app = std::make_unique<CQorApp>();
        QVERIFY(m_app->InitInstance({}));
        m_frame = m_app->GetMainWnd();
        m_frame->activateWindow();
        // Keyboard focus only takes effect in the active window, so the tests that call setFocus()
        // and send keys depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_frame));
    }
    // The reverse of init(): the application object goes while its environment still stands.
    void cleanup() {
        m_app.reset();
        m_env.reset();
    }

    void dialogsBelongToTheMainWindow_data() {
        QTest::addColumn<unsigned>("command");
        QTest::newRow("about") << unsigned(ID_APP_ABOUT);
        QTest::newRow("print list") << unsigned(ID_FILE_PRINTLIST);
        QTest::newRow("print labels") << unsigned(ID_FILE_PRINTLABELS);
    }

    // A window manager that still offers to minimise a dialog minimises and
    // restores it with the window it belongs to: the main window, whichever
    // window was active when the command ran.
    void dialogsBelongToTheMainWindow() {
        QFETCH(unsigned, command);
        // A second window is made active first. A dialog that took the active window as its parent
        // would then get this one and fail the comparisons below.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QWidget* parent = nullptr;
        QWindow* transientParent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        Qt::WindowFlags flags;
        // The driver is handed the dialog while it exists and copies out what is needed. The
        // comparisons wait until the command has returned, because a failing QCOMPARE in here
        // would only leave the lambda, not the test.
        CDialog::SetModalDriver([&](CDialog& dialog) {
            parent = dialog.parentWidget();
            transientParent = dialog.windowHandle()->transientParent();
            modality = dialog.windowModality();
            flags = dialog.windowFlags();
        });
        Action(command)->trigger();
        // Cleared before the first comparison: a failing QCOMPARE returns from the test, and the
        // driver would keep references to locals that are gone.
        CDialog::SetModalDriver(nullptr);
        QCOMPARE(parent, static_cast<QWidget*>(m_frame));
        QCOMPARE(transientParent, m_frame->windowHandle());
        QCOMPARE(modality, Qt::ApplicationModal);
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        // The masked value is nonzero if either flag is set, so both buttons must be absent.
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    }

    void everyMenuCommandHasATopicOfItsOwn() {
        // A set holds a context number once at most, so count() below gives 1 for a topic that
        // exists and 0 for one that does not.
        std::set<unsigned> topics;
        for (const HelpTopic& topic : res::Help().topics)
            topics.insert(topic.context);
        // Hidden items are checked too, unlike in mainMenuHasEveryItemInOrder(), which looks at
        // the visible ones only.
        for (QAction* menu : m_frame->menuBar()->actions())
            for (QAction* item : menu->menu()->actions()) {
                if (item->isSeparator())
                    continue;
                // An item without the property yields 0, which fails the comparison with the base
                // and is reported by its text.
                const unsigned context = item->property("helpId").toUInt();
                QVERIFY2(context > HID_BASE_COMMAND && topics.count(context) == 1,
                         qPrintable(item->text()));
            }
    }

    void aMenuItemClickedInContextHelpOpensItsTopic() {
        // Has to be in place before the commands run, since the requests it records are what the
        // test reads.
        const CScopedService<CHelpService, CRecordingHelp> help;
        // Makes a run of New noticeable: with unsaved changes it would prompt, and the last two
        // checks look for that prompt and for the flag.
        m_frame->GetActiveView()->GetDocument()->SetModifiedFlag(true);
        Action(ID_CONTEXT_HELP)->trigger();
        QVERIFY(CContextHelpMode::IsActive());
        // The menu bar opens its menu.
        QMenuBar* bar = m_frame->menuBar();
        QAction* fileMenu = bar->actions().front();
        // actionGeometry() is in the menu bar's own coordinates, which is also what mouseClick
        // expects.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileMenu).center());
        QMenu* file = fileMenu->menu();
        QTRY_VERIFY(file->isVisible());
        QVERIFY(CContextHelpMode::IsActive());
        QVERIFY(help->Requests().empty());
        // An item opens its command's topic and does not run the command.
        QTest::mouseClick(file, Qt::LeftButton, {},
                          file->actionGeometry(Action(ID_FILE_NEW)).center());
        QCOMPARE(help->Requests().size(), std::size_t(1));
        // A command's topic number is the base plus the command id, the same range that
        // everyMenuCommandHasATopicOfItsOwn() checks against the help topics.
        QCOMPARE(help->Requests()[0].context, HID_BASE_COMMAND + ID_FILE_NEW);
        QCOMPARE(int(help->Requests()[0].command), int(HELP_CONTEXT));
        // One pick ends the mode, whereas opening the menu above did not.
        QVERIFY(!CContextHelpMode::IsActive());
        QTRY_VERIFY(!file->isVisible());
        QVERIFY(m_env->PromptTexts().isEmpty()); // New would have asked about the changes
        QVERIFY(m_frame->GetActiveView()->GetDocument()->IsModified());
    }

    void mainMenuHasEveryItemInOrder() {
        const QList<QAction*> menus = m_frame->menuBar()->actions();
        // The sizes are compared first because the loop indexes both lists with the same number.
        QCOMPARE(menus.size(), qsizetype(kMainMenu.size()));
        for (std::size_t m = 0; m < kMainMenu.size(); ++m) {
            const auto& [title, items] = kMainMenu[m];
            QCOMPARE(menus[m]->text(), title);
            // Only visible actions are collected, so a hidden one neither counts nor shifts the
            // positions of those after it.
            QList<QAction*> shown;
            for (QAction* action : menus[m]->menu()->actions())
                if (action->isVisible())
                    shown << action;
            QCOMPARE(shown.size(), qsizetype(items.size()));
            for (std::size_t i = 0; i < items.size(); ++i) {
                // Names the position in a failure message: the first separator of the first menu
                // is "&File item 6", counting from 0.
                const QString where = title + " item " + QString::number(i);
                if (!items[i].text) {
                    QVERIFY2(shown[i]->isSeparator(), qPrintable(where));
                    continue;
                }
                // Compares addresses: the menu must hold the very action that Action() returns,
                // not a second one with equal text. State changes made through either are then the
                // same.
                QVERIFY2(shown[i] == Action(items[i].id), qPrintable(where));
                QCOMPARE(shown[i]->text(), QString(items[i].text));
                QVERIFY2(shown[i]->isEnabled() == items[i].enabled, qPrintable(where));
            }
        }
        QVERIFY(Action(ID_VIEW_TOOLBAR)->isChecked());
        QVERIFY(Action(ID_VIEW_STATUS_BAR)->isChecked());
    }

    void toolbarShowsNewOpenSaveGapPrintAbout() {
        const QList<QAction*> buttons = m_frame->ToolBar()->actions();
        // Five buttons and the separator at index 3. The fixed count also keeps the index into
        // expected within range.
        QCOMPARE(buttons.size(), 6);
        QVERIFY(buttons[3]->isSeparator());
        const std::vector<std::pair<unsigned, QString>> expected = {{ID_FILE_NEW, "New"},
                                                                    {ID_FILE_OPEN, "Open"},
                                                                    {ID_FILE_SAVE, "Save"},
                                                                    {ID_FILE_PRINT, "Print"},
                                                                    {ID_APP_ABOUT, "About"}};
        QImage bitmap(res::kToolbarBitmap);
        QVERIFY(!bitmap.isNull());
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
        // Counts buttons without the separator. Print is at index 4 in the toolbar but is image 3,
        // so its pixels are columns 48 to 63 of the bitmap.
        int image = 0;
        for (QAction* button : buttons) {
            if (button->isSeparator())
                continue;
            const auto& [id, tip] = expected[image];
            QCOMPARE(button, Action(id));
            QCOMPARE(button->toolTip(), tip);
            // The image of its place in the bitmap, the silver background see-through.
            const QImage icon = button->icon()
                                    .pixmap(QSize(16, 15))
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
            // Checked before the pixels are read, as the loops go up to x 15 and y 14.
            QCOMPARE(icon.size(), QSize(16, 15));
            for (int y = 0; y < 15; ++y)
                for (int x = 0; x < 16; ++x) {
                    const QRgb source = bitmap.pixel(image * 16 + x, y);
                    // The alpha bits are forced on before comparing, since qRgb() gives an opaque
                    // colour; only red, green and blue decide what counts as background. Such a
                    // pixel must have alpha 0 in the icon, and any other must match the bitmap
                    // exactly.
                    if (qRgb(0xC0, 0xC0, 0xC0) == (source | 0xFF000000))
                        QCOMPARE(qAlpha(icon.pixel(x, y)), 0);
                    else
                        QCOMPARE(icon.pixel(x, y), source);
                }
            ++image;
        }
    }

    // An empty tip means the tooltip is not compared for that row. Where one is given it need not
    // match the menu text: the Toolbar command has "Toggle ToolBar".
    void statusBarShowsPrompts_data() {
        QTest::addColumn<unsigned>("id");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("tip");
        QTest::newRow("New") << unsigned(ID_FILE_NEW) << "Create a new document"
                             << "New";
        QTest::newRow("Open") << unsigned(ID_FILE_OPEN) << "Open an existing document"
                              << "Open";
        QTest::newRow("Save") << unsigned(ID_FILE_SAVE) << "Save the active document"
                              << "Save";
        QTest::newRow("Print") << unsigned(ID_FILE_PRINT) << "Print the active document"
                               << "Print";
        QTest::newRow("formatted report")
            << unsigned(ID_FILE_FORMATTEDREPORT)
            << "Prints entries in the listbox to a text file for use in spreadsheets or word "
               "processors"
            << "";
        QTest::newRow("Exit") << unsigned(ID_APP_EXIT)
                              << "Quit the application; prompts to save documents"
                              << "Exit";
        QTest::newRow("Toolbar") << unsigned(ID_VIEW_TOOLBAR) << "Show or hide the toolbar"
                                 << "Toggle ToolBar";
        QTest::newRow("Help Index") << unsigned(ID_HELP_INDEX) << "List Help topics"
                                    << "Help Index";
    }
    void statusBarShowsPrompts() {
        QFETCH(unsigned, id);
        QFETCH(QString, prompt);
        QFETCH(QString, tip);
        const QString idle = "For Help, press F1";
        QCOMPARE(m_frame->statusBar()->currentMessage(), idle);
        QAction* action = Action(id);
        QCOMPARE(action->statusTip(), prompt);
        if (!tip.isEmpty())
            QCOMPARE(action->toolTip(), tip);
        // As a highlighted menu item does.
        action->showStatusText(m_frame);
        QCOMPARE(m_frame->statusBar()->currentMessage(), prompt);
        // What Qt sends when the pointer leaves an item: a status tip without text. The frame must
        // answer with the idle prompt, not a blank line. The braces matter, as round brackets
        // would make this line declare a function.
        QStatusTipEvent leave{QString()};
        QApplication::sendEvent(m_frame, &leave);
        QCOMPARE(m_frame->statusBar()->currentMessage(), idle);
    }

    void toolbarButtonPromptsInTheStatusBar() {
        // Null if the action is not on the toolbar, hence the check before the button is used.
        QWidget* button = m_frame->ToolBar()->widgetForAction(Action(ID_FILE_OPEN));
        QVERIFY(button);
        QCOMPARE(button->statusTip(), QString("Open an existing document"));
        // Without a position the pointer goes to the middle of the button. The prompt follows
        // through the event loop, so the next line retries.
        QTest::mouseMove(button);
        QTRY_COMPARE(m_frame->statusBar()->currentMessage(), QString("Open an existing document"));
    }

    void lockKeyIndicators() {
        const std::vector<std::pair<unsigned, QString>> panes = {
            {ID_INDICATOR_CAPS, "CAP"}, {ID_INDICATOR_NUM, "NUM"}, {ID_INDICATOR_SCRL, "SCRL"}};
        QLabel* previous = nullptr;
        for (const auto& [id, text] : panes) {
            QLabel* pane = m_frame->Indicator(id);
            QVERIFY(pane);
            // Offscreen the keys' state cannot be read: the texts show greyed.
            QCOMPARE(pane->text(), text);
            QVERIFY(!pane->isEnabled());
            QVERIFY(pane->isVisible());
            // The first pane has no neighbour to compare with. After that each must begin to the
            // right of where the last one ended, which fixes the order CAP, NUM, SCRL and rules
            // out overlap.
            if (previous)
                QVERIFY(previous->geometry().right() < pane->geometry().left());
            previous = pane;
        }
    }

    void viewTogglesShowAndHideTheBars_data() {
        QTest::addColumn<unsigned>("id");
        QTest::newRow("Toolbar") << unsigned(ID_VIEW_TOOLBAR);
        QTest::newRow("Status Bar") << unsigned(ID_VIEW_STATUS_BAR);
    }
    void viewTogglesShowAndHideTheBars() {
        QFETCH(unsigned, id);
        // The two bars have different pointer types, and the conditional needs one branch cast to
        // the common base.
        QWidget* bar = id == ID_VIEW_TOOLBAR ? static_cast<QWidget*>(m_frame->ToolBar())
                                             : m_frame->statusBar();
        QAction* toggle = Action(id);
        QVERIFY(bar->isVisible());
        // Triggered twice, so hiding and showing are both seen, and the check mark must follow the
        // bar each time.
        toggle->trigger();
        QVERIFY(!bar->isVisible());
        QVERIFY(!toggle->isChecked());
        toggle->trigger();
        QVERIFY(bar->isVisible());
        QVERIFY(toggle->isChecked());
    }

    // F1 help and the Help Index command are separate ids that must both ask for the index.
    void helpCommandsAskForTheirTopics_data() {
        QTest::addColumn<unsigned>("id");
        QTest::addColumn<int>("command");
        QTest::newRow("Help Index") << unsigned(ID_HELP_INDEX) << int(HELP_INDEX);
        QTest::newRow("Using Help") << unsigned(ID_HELP_USING) << int(HELP_HELPONHELP);
        QTest::newRow("F1 help") << unsigned(ID_HELP) << int(HELP_INDEX);
    }
    void helpCommandsAskForTheirTopics() {
        QFETCH(unsigned, id);
        QFETCH(int, command);
        const CScopedService<CHelpService, CRecordingHelp> help;
        // Triggering a disabled action does nothing, so this separates a disabled command from one
        // that asked for the wrong topic.
        QVERIFY(Action(id)->isEnabled());
        Action(id)->trigger();
        QCOMPARE(help->Requests().size(), std::size_t(1));
        QCOMPARE(int(help->Requests()[0].command), command);
    }

    void contextHelpShowsItsPromptInTheStatusBar() {
        Action(ID_CONTEXT_HELP)->trigger();
        QCOMPARE(m_frame->statusBar()->currentMessage(),
                 QString("Select an object on which to get Help"));
        // Escape leaves the mode without a pick, and the idle prompt must come back with it.
        QTest::keyClick(m_frame, Qt::Key_Escape);
        QCOMPARE(m_frame->statusBar()->currentMessage(), QString("For Help, press F1"));
    }

    void acceleratorsGoToTheirCommandsBeforeAField_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<unsigned>("command");
        QTest::addColumn<QString>("fieldText");
        const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
        // The default text is the field's content before the key. A row that keeps it claims the
        // key did not edit the field, even though everything in it was selected.
        auto row = [](const char* name, int key, int modifiers, int command,
                      const char* text = "Ann") {
            QTest::newRow(name) << key << modifiers << unsigned(command) << QString(text);
        };
        row("Ctrl+N", Qt::Key_N, ctrl, ID_FILE_NEW);
        row("Ctrl+O", Qt::Key_O, ctrl, ID_FILE_OPEN);
        row("Ctrl+S", Qt::Key_S, ctrl, ID_FILE_SAVE);
        row("Ctrl+P", Qt::Key_P, ctrl, ID_FILE_PRINT);
        row("Ctrl+C", Qt::Key_C, ctrl, ID_EDIT_COPY);
        row("Ctrl+Insert", Qt::Key_Insert, ctrl, ID_EDIT_COPY);
        row("Ctrl+X", Qt::Key_X, ctrl, ID_EDIT_CUT);
        row("Shift+Delete", Qt::Key_Delete, shift, ID_EDIT_CUT);
        row("Ctrl+V", Qt::Key_V, ctrl, ID_EDIT_PASTE);
        row("Shift+Insert", Qt::Key_Insert, shift, ID_EDIT_PASTE);
        row("Ctrl+Z", Qt::Key_Z, ctrl, ID_EDIT_UNDO);
        row("Alt+Backspace", Qt::Key_Backspace, alt, ID_EDIT_UNDO);
        row("F1", Qt::Key_F1, 0, ID_HELP);
        row("Shift+F1", Qt::Key_F1, shift, ID_CONTEXT_HELP);
        row("F6", Qt::Key_F6, 0, ID_NEXT_PANE);
        row("Shift+F6", Qt::Key_F6, shift, ID_PREV_PANE);
        row("F5", Qt::Key_F5, 0, ID_TOOLS_SYNCHRONIZE);
        // Command 0 means that no registered command ran. The extra Shift must keep this from
        // counting as Ctrl+X, and the field must stay as it was.
        row("Ctrl+Shift+X is none of them", Qt::Key_X, ctrl | shift, 0);
        // With all the text selected, a typed y replaces "Ann", so the field ends as "y".
        row("a plain key reaches the field", Qt::Key_Y, 0, 0, "y");
    }
    void acceleratorsGoToTheirCommandsBeforeAField() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(unsigned, command);
        QFETCH(QString, fieldText);
        unsigned ran = 0;
        // Each command gets a stub that only notes its id, so no row carries out the real command.
        // The id is captured by value because the loop variable is gone by the time the key is
        // sent.
        for (unsigned id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_PRINT, ID_EDIT_COPY,
                            ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_UNDO, ID_HELP, ID_CONTEXT_HELP,
                            ID_NEXT_PANE, ID_PREV_PANE, ID_TOOLS_SYNCHRONIZE})
            m_frame->RegisterCommand(id, [&ran, id] { ran = id; });
        // Differs from the field's text, so a paste by the field itself would show as "Zed"
        // instead of "Ann".
        QApplication::clipboard()->setText("Zed");
        QLineEdit* field = NameField();
        field->setFocus();
        QTest::keyClicks(field, "An");
        // Typed as a plain key to complete "Ann": N without Ctrl must reach the field although
        // Ctrl+N is an accelerator.
        QTest::keyClick(field, Qt::Key_N);
        // With everything selected, a key that the field handled itself would show: a cut would
        // leave it empty and a paste would leave "Zed".
        field->selectAll();
        QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(ran, command);
        QCOMPARE(field->text(), fieldText);
    }

    void acceleratorsComeBeforeWindowShortcuts() {
        unsigned ran = 0;
        m_frame->RegisterCommand(ID_HELP, [&ran] { ran = ID_HELP; });
        // A competing shortcut on the same key and window. F1 must run the registered command once
        // the key is sent, and the shortcut's counter must stay at 0.
        QShortcut shortcut(QKeySequence("F1"), m_frame);
        int shortcutRuns = 0;
        connect(&shortcut, &QShortcut::activated, [&shortcutRuns] { ++shortcutRuns; });
        NameField()->setFocus();
        QTest::keyClick(NameField(), Qt::Key_F1);
        QCOMPARE(ran, unsigned(ID_HELP));
        QCOMPARE(shortcutRuns, 0);
    }

    // The test registers no handler for the edit commands, yet their keys must not fall through to
    // the line edit, which has its own cut, paste and undo. If Ctrl+X did, the field would be
    // empty and the clipboard would hold "Ann"; the last two lines check both.
    void editKeysWithoutHandlersDoNothing() {
        QApplication::clipboard()->setText("Zed");
        QLineEdit* field = NameField();
        field->setFocus();
        QTest::keyClicks(field, "Ann");
        field->selectAll();
        QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete, Qt::ShiftModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QString("Ann"));
        QCOMPARE(QApplication::clipboard()->text(), QString("Zed"));
    }

    void theWindowFitsTheForm() {
        const QSize form = m_frame->GetActiveView()->FormSize();
        // Layout settles through the event loop, so the sizes are retried instead of compared
        // once.
        QTRY_COMPARE(m_frame->centralWidget()->size(), form);
        // All of the added 150 by 90 must go to the central widget. It also moves the window off
        // the form's size, so that New has something to restore.
        m_frame->resize(m_frame->size() + QSize(150, 90));
        QTRY_COMPARE(m_frame->centralWidget()->size(), form + QSize(150, 90));
        Action(ID_FILE_NEW)->trigger();
        QTRY_COMPARE(m_frame->centralWidget()->size(), form);
    }
};

// Supplies main() with a QApplication and runs the private slots. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MainFrameTest)
#include "test_shell_mainframe.moc"
