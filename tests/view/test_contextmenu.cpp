// The context menu: items follow their buttons, the mouse and keyboard routes.
#include "FormFixture.h"

#include <QMenu>

// Opens the real context menu and works it from a timer while it is up. Each test passes Open the
// way to raise the menu, by direct call, key or mouse event, and gets back which items were
// enabled or disabled and where the menu stood.
class ContextMenuTest : public FormFixture {
    Q_OBJECT

    struct Seen {
        QStringList enabled;
        QStringList disabled;
        // In screen coordinates, as the menu is a window of its own; compare it with points that
        // went through mapToGlobal.
        QPoint pos;
    };
    // Opens the menu with open(), records it, then chooses an item or closes.
    Seen Open(std::function<void()> open, const QString& choose = QString()) {
        Seen seen;
        // Queued before open(), so it fires from the event loop while the menu is showing. The
        // captures are references to locals, so it has to run before this function returns.
        QTimer::singleShot(0, this, [&] {
            auto* menu = m_view->window()->findChild<QMenu*>("contextMenu");
            QVERIFY(menu);
            seen.pos = menu->pos();
            QAction* pick = nullptr;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                (a->isEnabled() ? seen.enabled : seen.disabled) << a->text();
                // With the default empty choice no item text matches, pick stays null and the menu
                // is closed.
                if (a->text() == choose)
                    pick = a;
            }
            // A disabled choice is treated like none. Either branch must take the menu down, or
            // the test would hang on it.
            if (pick && pick->isEnabled()) {
                menu->setActiveAction(pick);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        open();
        m_frame->activateWindow();
        // QVERIFY returns without a value, which a function returning Seen can't do, so it sits in
        // a lambda of its own.
        [&] { QVERIFY(QTest::qWaitForWindowActive(m_frame)); }();
        return seen;
    }

private slots:
    void init() { SetUpForm(); }
    void cleanup() { TearDownForm(); }

    void items_follow_their_buttons() {
        Add("Ann");
        Show();
        const QStringList always = {"Create a Group", "Clear the Fields", "Search the Database"};
        Seen seen = Open([this] { m_view->OnContextMenu(QPoint(10, 10)); });
        QCOMPARE(seen.enabled, QStringList({"Update this Person"}) + always);
        QCOMPARE(seen.disabled,
                 QStringList({"Add this Person", "Delete this Person", "Delete this Group"}));
        // Moves the focus away first: if the name field already had it, setting it again would
        // raise no focus event and its handler would not run.
        Item(IDC_ADDRESS)->setFocus();
        Item(IDC_NAME)->setFocus(); // its set-focus handler enables Add and Delete
        seen = Open([this] { m_view->OnContextMenu(QPoint(10, 10)); });
        QVERIFY(seen.enabled.contains("Add this Person"));
        QVERIFY(seen.enabled.contains("Delete this Person"));
        m_view->OnClearFields();
        seen = Open([this] { m_view->OnContextMenu(QPoint(10, 10)); });
        // With the fields cleared, Update, Add and both Delete items are off and the three that
        // don't depend on a person remain.
        QCOMPARE(seen.enabled, always);
    }

    void a_chosen_item_runs_its_command() {
        Add("Ann");
        Show();
        Open([this] { m_view->OnContextMenu(QPoint(10, 10)); }, "Clear the Fields");
        QCOMPARE(Text(IDC_NAME), QString());
        QVERIFY(!m_view->m_btnUpdate.IsWindowEnabled());
    }

    void a_command_whose_button_was_disabled_meanwhile_does_not_run() {
        Add("Ann");
        Show();
        m_view->m_btnUpdate.EnableWindow(false);
        // Calls the handler directly, as if the button had been disabled between opening the menu
        // and choosing. The second call, with the button enabled, modifies the document and so
        // proves that the first was held back by the button.
        m_view->OnContextCommand(ID_CONTEXT_UPDATEPERSON);
        QVERIFY(!m_doc->IsModified());
        m_view->m_btnUpdate.EnableWindow(true);
        m_view->OnContextCommand(ID_CONTEXT_UPDATEPERSON);
        QVERIFY(m_doc->IsModified());
    }

    void shift_f10_opens_at_the_forms_corner_and_the_key_goes_no_further() {
        Add("Ann");
        Show();
        auto* name = Item<QLineEdit>(IDC_NAME);
        name->setFocus();
        // A cursor in the middle of "Ann" reveals a key that leaks into the field: it would change
        // the text or move the cursor.
        name->setCursorPosition(1);
        const Seen seen = Open([&] { QTest::keyClick(name, Qt::Key_F10, Qt::ShiftModifier); });
        QVERIFY(!seen.enabled.isEmpty());
        const QPoint corner = m_view->viewport()->mapToGlobal(QPoint(5, 5));
        // Allows the window system to shift the menu a little: 20 right and 19 down sums to 39 and
        // passes, 20 and 20 does not.
        QVERIFY2((seen.pos - corner).manhattanLength() < 40,
                 qPrintable(QString("menu at %1,%2").arg(seen.pos.x()).arg(seen.pos.y())));
        QCOMPARE(name->text(), QString("Ann"));
        QCOMPARE(name->cursorPosition(), 1);
    }

    void a_right_click_on_a_list_opens_the_menu_there() {
        Add("Ann");
        Show();
        auto* list = m_view->m_lbPeople.List();
        const QPoint at(10, 5);
        // Sent to the list's viewport, the widget under the mouse, with the same point given in
        // both local and screen coordinates.
        const Seen seen = Open([&] {
            QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                    list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &event);
        });
        QVERIFY(!seen.enabled.isEmpty());
    }
};

QTEST_MAIN(ContextMenuTest)
#include "test_contextmenu.moc"
