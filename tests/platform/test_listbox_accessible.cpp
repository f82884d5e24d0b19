// The list box as a screen reader sees it, through Qt's accessibility API.
#include "ListBoxWidget.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <vector>

namespace {

// The list's own events: focus, selection and rows, as "Kind row".
std::vector<QString> g_events;
// The only object whose events are recorded. Make() sets it once the list has the focus, and
// cleanup() clears it before the list is destroyed.
QObject* g_list = nullptr;

// Keeps an event as its kind and child(), which is the row, or -1 when the event is about the list
// itself: "Focus 2" against "Focus -1". A kind that is not in the table is dropped, so a test
// cannot notice it until it is added there.
void RecordEvent(QAccessibleEvent* event) {
    if (event->object() != g_list)
        return;
    static const std::pair<QAccessible::Event, const char*> kinds[] = {
        {QAccessible::Focus, "Focus"},
        {QAccessible::Selection, "Selection"},
        {QAccessible::SelectionAdd, "SelectionAdd"},
        {QAccessible::SelectionRemove, "SelectionRemove"},
        {QAccessible::SelectionWithin, "SelectionWithin"},
        {QAccessible::TableModelChanged, "ModelChange"},
    };
    for (const auto& [type, name] : kinds)
        if (event->type() == type)
            g_events.push_back(QStringLiteral("%1 %2").arg(name).arg(event->child()));
}

// Goes through childCount() and child() and not through the model, so a comparison checks what a
// screen reader would find.
QStringList Texts(QAccessibleInterface* list) {
    QStringList texts;
    for (int i = 0; i < list->childCount(); ++i)
        texts << list->child(i)->text(QAccessible::Name);
    return texts;
}

} // namespace

// Lets the test tables carry the kind in a QVariant. The macro has to stand at global scope,
// outside the unnamed namespace, and before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(CListBoxWidget::SelectionKind)

class TestListBoxAccessible : public QObject {
    Q_OBJECT

    std::unique_ptr<CListBoxWidget> m_list;

    // Gives the interface of a shown, active and focused list with an empty event record, or null
    // if the window does not become active, so callers check the result before using it. The texts
    // are added to a sorted list: the default ones end up as Al 0, Bo 1, Cy 2, and the row numbers
    // in the tests count on that. A second call destroys the list of the first, and interfaces
    // taken from that one must not be used any more.
    QAccessibleInterface* Make(CListBoxWidget::SelectionKind kind,
                               const QStringList& texts = {"Cy", "Al", "Bo"}) {
        m_list = std::make_unique<CListBoxWidget>(kind, true);
        m_list->resize(120, 200);
        for (const QString& text : texts)
            m_list->Model().AddString(text.toStdString());
        m_list->show();
        m_list->activateWindow();
        if (!QTest::qWaitForWindowActive(m_list.get()))
            return nullptr;
        m_list->setFocus();
        g_list = m_list.get();
        QCoreApplication::processEvents();
        // Events from filling and focusing the list may have been queued until processEvents()
        // above. Clearing only after it keeps them out of what the test records.
        g_events.clear();
        return QAccessible::queryAccessibleInterface(m_list.get());
    }

private slots:
    void initTestCase() {
        // As a screen reader does: events flow only while accessibility is on.
        QPlatformAccessibility* platform =
            QGuiApplicationPrivate::platformIntegration()->accessibility();
        // Without accessibility support in the platform plugin there is nothing to switch on. A
        // failure in initTestCase() keeps the other tests from running.
        QVERIFY(platform);
        platform->setActive(true);
        QAccessible::installUpdateHandler(RecordEvent);
    }
    void cleanup() {
        // Cleared first, so that events sent while the widget is being destroyed no longer match.
        g_list = nullptr;
        m_list.reset();
    }

    void theRowsAreChildrenWithTheirTextInListOrder() {
        QAccessibleInterface* list = Make(CListBoxWidget::Single);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), 3);
        QCOMPARE(Texts(list), QStringList({"Al", "Bo", "Cy"}));
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* row = list->child(i);
            QCOMPARE(row->role(), QAccessible::ListItem);
            QCOMPARE(row->parent(), list);
            QCOMPARE(list->indexOfChild(row), i);
            // Asking twice for a row has to give the very same interface object. Other checks
            // compare pointers from cellAt(), childAt() and focusChild() with child() and rely on
            // this.
            QCOMPARE(list->child(i), row);
            QVERIFY(row->state().selectable);
        }
        // An index just past either end gives null and no interface.
        QVERIFY(!list->child(3));
        QVERIFY(!list->child(-1));

        // The row under a point, in screen coordinates.
        const QRect second = list->child(1)->rect();
        // Only the heights are compared, because the accessible rectangle is placed on the screen
        // and not within the widget.
        QCOMPARE(second.height(), m_list->RowRect(1).height());
        QCOMPARE(list->childAt(second.center().x(), second.center().y()), list->child(1));
    }

    void aListIsNamedByTheLabelAboveItOrItsGroupBox() {
        QWidget form;
        // The boxes, labels and lists are all direct children of the form, so no list has a group
        // box as its parent. Only the geometry can tell which box a list lies in or which label
        // stands above it.
        auto* people = new QGroupBox("&People, Places and Things", &form);
        people->setGeometry(0, 0, 200, 150);
        auto* personal = new QGroupBox("Personal Information", &form);
        personal->setGeometry(0, 160, 400, 300);
        auto* label = new QLabel("Groups belonged to", &form);
        label->setGeometry(200, 180, 150, 15);
        auto* far = new QLabel("Far above", &form);
        far->setGeometry(10, 165, 150, 15);
        auto* inBox = new CListBoxWidget(CListBoxWidget::Single, true, &form);
        inBox->setGeometry(10, 20, 150, 120);
        // The label ends at y 195, three pixels above this list and with the same left edge. The
        // list also lies inside the "Personal Information" box, so the case shows that a near
        // label goes before the box.
        auto* underLabel = new CListBoxWidget(CListBoxWidget::Multiple, true, &form);
        underLabel->setGeometry(200, 198, 150, 120);
        // "Far above" has the same left edge but ends at y 180, 220 pixels over this list. That is
        // too far for a label, so the name comes from the box around it, which reaches from y 160
        // to 460.
        auto* belowFar = new CListBoxWidget(CListBoxWidget::Multiple, true, &form);
        belowFar->setGeometry(10, 400, 150, 50);
        // Lies in the "People" box as inBox does, so a name set on the widget itself has to win
        // over the box.
        auto* named = new CListBoxWidget(CListBoxWidget::Single, true, &form);
        named->setGeometry(10, 20, 100, 50);
        named->setAccessibleName("Own name");
        const auto name = [](QWidget* list) {
            return QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name);
        };
        // The ampersand marks the keyboard shortcut in the box title and must not be read out.
        QCOMPARE(name(inBox), QString("People, Places and Things"));
        QCOMPARE(name(underLabel), QString("Groups belonged to"));
        QCOMPARE(name(belowFar), QString("Personal Information"));
        QCOMPARE(name(named), QString("Own name"));
    }

    void selectedAndFocusedStatesFollowTheModel() {
        QAccessibleInterface* list = Make(CListBoxWidget::Extended);
        QVERIFY(list);
        QVERIFY(list->state().extSelectable);
        m_list->Model().SetSel(0, true);
        m_list->Model().SetSel(2, true);
        m_list->Model().SetCaretIndex(2);
        QVERIFY(list->child(0)->state().selected);
        QVERIFY(!list->child(1)->state().selected);
        QVERIFY(list->child(2)->state().selected);
        // The caret's row is the one that holds the focus for a screen reader, here row 2.
        QCOMPARE(list->focusChild(), list->child(2));
        QVERIFY(list->child(2)->state().focused);
        QVERIFY(!list->child(0)->state().focused);

        m_list->clearFocus();
        // The caret stays on row 2 in the model, but without keyboard focus in the list no row may
        // claim to have it.
        QVERIFY(!list->focusChild());
        QVERIFY(!list->child(2)->state().focused);

        // Coming back to the list announces the caret's row after the list,
        // so the row keeps the focus.
        QCoreApplication::processEvents();
        // Empties the record of the selection changes and the lost focus, so that only the return
        // to the list is compared below.
        g_events.clear();
        m_list->setFocus();
        QTRY_COMPARE(g_events, (std::vector<QString>{"Focus -1", "Focus 2"}));
    }

    void rowsFollowInsertionAndRemoval() {
        QAccessibleInterface* list = Make(CListBoxWidget::Single);
        QVERIFY(list);
        // Taken while the row exists and kept beyond its removal, as a screen reader may do.
        QAccessibleInterface* last = list->child(2);
        m_list->Model().AddString("Ab");
        QCOMPARE(Texts(list), QStringList({"Ab", "Al", "Bo", "Cy"}));
        QTRY_COMPARE(g_events, std::vector<QString>{"ModelChange -1"});
        // The higher index goes first, so the lower one still means the same entry. From Ab, Al,
        // Bo, Cy this removes Cy and then Bo and leaves two rows, so neither Cy nor a row 2 exists
        // for the old interface.
        m_list->Model().DeleteString(3);
        m_list->Model().DeleteString(2);
        QCOMPARE(list->childCount(), 2);
        // The old interface must still answer calls: it reports itself invalid and gives an empty
        // name.
        QVERIFY(!last->isValid());
        QVERIFY(last->text(QAccessible::Name).isEmpty());
        QVERIFY(last->state().invalid);
    }

    // Each case starts with three rows, nothing selected and the caret on row 0. That is why Down
    // ends on row 1, End on row 2, and Space acts on row 0. The order of the events counts as
    // well: a selection is announced before the focus that moves with it.
    void userActionsAreAnnounced_data() {
        QTest::addColumn<CListBoxWidget::SelectionKind>("kind");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("single: Down selects the next row")
            << CListBoxWidget::Single << QList<int>{Qt::Key_Down} << Qt::KeyboardModifiers()
            << QStringList{"Selection 1", "Focus 1"};
        QTest::newRow("single: End selects the last")
            << CListBoxWidget::Single << QList<int>{Qt::Key_End} << Qt::KeyboardModifiers()
            << QStringList{"Selection 2", "Focus 2"};
        QTest::newRow("multiple: Down moves the caret alone")
            << CListBoxWidget::Multiple << QList<int>{Qt::Key_Down} << Qt::KeyboardModifiers()
            << QStringList{"Focus 1"};
        QTest::newRow("multiple: Space selects the caret's row")
            << CListBoxWidget::Multiple << QList<int>{Qt::Key_Space} << Qt::KeyboardModifiers()
            << QStringList{"SelectionAdd 0"};
        // The caret's row is the anchor of the first Shift range.
        QTest::newRow("extended: Shift+Down selects from the caret to the next row")
            << CListBoxWidget::Extended << QList<int>{Qt::Key_Down}
            << Qt::KeyboardModifiers(Qt::ShiftModifier)
            << QStringList{"SelectionAdd 0", "SelectionAdd 1", "Focus 1"};
    }
    void userActionsAreAnnounced() {
        QFETCH(CListBoxWidget::SelectionKind, kind);
        QFETCH(QList<int>, keys);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QStringList, events);
        QVERIFY(Make(kind));
        for (int key : keys) {
            QTest::keyClick(m_list.get(), Qt::Key(key), modifiers);
            QCoreApplication::processEvents();
        }
        // Compared at once and without a retry, so a key's events must be out after a single round
        // of the event loop.
        QCOMPARE(QStringList(g_events.begin(), g_events.end()), events);
    }

    void programChangesAreAnnounced() {
        QAccessibleInterface* list = Make(CListBoxWidget::Multiple);
        QVERIFY(list);
        m_list->Model().SetSel(1, true);
        m_list->Model().SetSel(2, true);
        // A few changes are announced one by one, in the order they were made.
        QTRY_COMPARE(g_events, (std::vector<QString>{"SelectionAdd 1", "SelectionAdd 2"}));
        g_events.clear();
        m_list->Model().SetSel(1, false);
        QTRY_COMPARE(g_events, std::vector<QString>{"SelectionRemove 1"});

        // Many changes at once are one event.
        QAccessibleInterface* big = Make(CListBoxWidget::Extended, QStringList(40, "x"));
        // Forty equal texts stay forty rows. Index -1 selects them all, and in place of forty
        // SelectionAdd events there is one SelectionWithin for the list itself, hence its row -1.
        QVERIFY(big);
        QCOMPARE(big->childCount(), 40);
        m_list->Model().SetSel(-1, true);
        QTRY_COMPARE(g_events, std::vector<QString>{"SelectionWithin -1"});
    }

    // The caret numbers refer to the sorted list: Al 0, Bea 1, Ben 2, Bo 3, Ca l 4, Cy 5. Typing
    // starts on Al. For "ben" the "b" goes to Bea, "be" stays there and "ben" moves on to Ben. For
    // "bb" the second "b" steps from Bea to Ben. In "ca l" the blank has to count as part of the
    // prefix and not as the Space key.
    void typedLettersMoveToTheEntryTheyBegin_data() {
        QTest::addColumn<CListBoxWidget::SelectionKind>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("caret");
        QTest::newRow("single: a letter") << CListBoxWidget::Single << "b" << 1;
        QTest::newRow("single: a prefix") << CListBoxWidget::Single << "ben" << 2;
        QTest::newRow("single: upper case") << CListBoxWidget::Single << "BO" << 3;
        QTest::newRow("single: a letter again steps on") << CListBoxWidget::Single << "bb" << 2;
        QTest::newRow("single: a blank in the prefix") << CListBoxWidget::Single << "ca l" << 4;
        QTest::newRow("single: nothing begins so") << CListBoxWidget::Single << "x" << 0;
        QTest::newRow("multiple: the caret alone") << CListBoxWidget::Multiple << "cy" << 5;
        QTest::newRow("extended: the caret alone") << CListBoxWidget::Extended << "bea" << 1;
    }
    void typedLettersMoveToTheEntryTheyBegin() {
        QFETCH(CListBoxWidget::SelectionKind, kind);
        QFETCH(QString, typed);
        QFETCH(int, caret);
        QVERIFY(Make(kind, {"Cy", "Al", "Bo", "Bea", "Ben", "Ca l"}));
        // Puts both selection and caret on row 0 for every kind, before the spy exists, so this
        // change is not counted.
        m_list->Model().SetCurSel(0);
        QSignalSpy changes(m_list.get(), &CListBoxWidget::selChange);
        QTest::keyClicks(m_list.get(), typed);
        QCOMPARE(m_list->Model().GetCaretIndex(), caret);
        // In a single list the selection goes with the caret. The other kinds keep row 0 selected
        // while the caret moves alone.
        const std::vector<int> selected =
            kind == CListBoxWidget::Single ? std::vector<int>{caret} : std::vector<int>{0};
        QCOMPARE(m_list->Model().GetSelItems(), selected);
        // One notification, once the typing has paused; none without a move.
        QCOMPARE(changes.count(), 0);
        // A caret still on row 0 means nothing matched. "ben" moves twice, to Bea and to Ben, and
        // is still reported once.
        const int reported = caret == 0 ? 0 : 1;
        QTest::qWait(600);
        QCOMPARE(changes.count(), reported);
    }

    void aPauseStartsANewPrefixAndOtherKeysReportAtOnce() {
        QVERIFY(Make(CListBoxWidget::Single, {"Al", "Bea", "Ben", "Bo"}));
        m_list->Model().SetCurSel(0);
        QSignalSpy changes(m_list.get(), &CListBoxWidget::selChange);
        QTest::keyClicks(m_list.get(), "be");
        QCOMPARE(m_list->Model().GetCurSel(), 1);
        // Long enough for two things: the move to Bea is reported, and the prefix "be" is
        // forgotten.
        QTest::qWait(1100);
        QCOMPARE(changes.count(), 1);
        // "bea" would stay on Bea; after the pause "a" begins anew.
        QTest::keyClicks(m_list.get(), "a");
        QCOMPARE(m_list->Model().GetCurSel(), 0);
        // A key that is no letter reports the pending move first, then its own.
        QTest::keyClick(m_list.get(), Qt::Key_Down);
        // One report came after the first pause. Down adds two more: the move to Al that was still
        // pending, and its own move to Bea. The wait below shows that the pending one is not sent
        // again later.
        QCOMPARE(changes.count(), 3);
        QCOMPARE(m_list->Model().GetCurSel(), 1);
        QTest::qWait(600);
        QCOMPARE(changes.count(), 3);
    }

    void controlMovesTheCaretAloneInAnExtendedList() {
        QVERIFY(Make(CListBoxWidget::Extended, {"Al", "Bo", "Cy", "Di"}));
        // Home selects Al and sets the caret there, the state the Control keys start from.
        QTest::keyClick(m_list.get(), Qt::Key_Home);
        QTest::keyClick(m_list.get(), Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(m_list.get(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(m_list->Model().GetCaretIndex(), 2);
        QCOMPARE(m_list->Model().GetSelItems(), std::vector<int>{0});
        // Control and Space toggle the caret's row and leave the rest alone: Cy is added here,
        // while Di below is added and then taken out again.
        QTest::keyClick(m_list.get(), Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(m_list->Model().GetSelItems(), (std::vector<int>{0, 2}));
        QTest::keyClick(m_list.get(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(m_list.get(), Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(m_list->Model().GetSelItems(), (std::vector<int>{0, 2, 3}));
        QTest::keyClick(m_list.get(), Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(m_list->Model().GetSelItems(), (std::vector<int>{0, 2}));
        // Without Control the keys select again.
        QTest::keyClick(m_list.get(), Qt::Key_Up);
        // The caret was on Di, row 3, so Up goes to Cy and selects it alone, dropping Al.
        QCOMPARE(m_list->Model().GetSelItems(), std::vector<int>{2});
    }

    // Row 0 is selected before the tool selects row 2. A single list gives up row 0 for it, the
    // other kinds keep both.
    void aToolCountsSelectsAndPressesRows_data() {
        QTest::addColumn<CListBoxWidget::SelectionKind>("kind");
        QTest::addColumn<QList<int>>("afterSelecting");
        QTest::newRow("single") << CListBoxWidget::Single << QList<int>{2};
        QTest::newRow("multiple") << CListBoxWidget::Multiple << QList<int>{0, 2};
        QTest::newRow("extended") << CListBoxWidget::Extended << QList<int>{0, 2};
    }
    void aToolCountsSelectsAndPressesRows() {
        QFETCH(CListBoxWidget::SelectionKind, kind);
        QFETCH(QList<int>, afterSelecting);
        QAccessibleInterface* list = Make(kind);
        QVERIFY(list);
        // The list also answers as a table with one column, which is how tools count and select
        // rows.
        QAccessibleTableInterface* table = list->tableInterface();
        QVERIFY(table);
        m_list->Model().SetCurSel(0);
        QCOMPARE(table->selectedRowCount(), 1);
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->cellAt(1, 0), list->child(1));
        QVERIFY(list->child(1)->tableCellInterface());
        QCOMPARE(list->child(1)->tableCellInterface()->rowIndex(), 1);

        // Created after SetCurSel(), so that it counts only what the tool does: one change each
        // for selecting, unselecting and pressing.
        QSignalSpy changes(m_list.get(), &CListBoxWidget::selChange);
        QVERIFY(table->selectRow(2));
        QCOMPARE(table->selectedRows(), afterSelecting);
        QVERIFY(table->isRowSelected(2));
        QCOMPARE(changes.count(), 1);
        QVERIFY(table->unselectRow(2));
        QVERIFY(!table->isRowSelected(2));
        QCOMPARE(changes.count(), 2);

        // Press is a click: the row alone, and the caret.
        QAccessibleActionInterface* action = list->child(1)->actionInterface();
        QVERIFY(action);
        QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
        action->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_list->Model().GetCaretIndex(), 1);
        // A press in a multiple list adds row 1 to row 0, which is still selected from the start.
        // In the other kinds it leaves row 1 alone.
        if (kind == CListBoxWidget::Multiple)
            QCOMPARE(table->selectedRows(), (QList<int>{0, 1}));
        else
            QCOMPARE(table->selectedRows(), QList<int>{1});
        QCOMPARE(changes.count(), 3);
        m_list->setEnabled(false);
        // A disabled list refuses the tool as it would the user: selecting fails and no action is
        // offered.
        QVERIFY(!table->selectRow(0));
        QVERIFY(action->actionNames().isEmpty());
    }
};

QTEST_MAIN(TestListBoxAccessible)
#include "test_listbox_accessible.moc"
