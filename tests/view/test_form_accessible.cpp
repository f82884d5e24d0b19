// The form as a screen reader meets it: the caret row as the focus, one
// change per refill of the people list, what Add, Update and Delete say, and
// letters typed in the list.
#include "DuplicatesDlg.h"
#include "FormFixture.h"
#include "ListBoxWidget.h"
#include "StringTable.h"

#include <QAccessible>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// The people list's focus and change events.
QStringList g_events;
// The object whose events RecordEvent keeps. It is null until ShowWithPeople sets it, so events
// from building the form are not recorded.
QObject* g_list = nullptr;

// Installed as the update handler in initTestCase, so Qt hands it the accessibility events and the
// tests can read them back from g_events as text.
void RecordEvent(QAccessibleEvent* event) {
    if (event->object() != g_list)
        return;
    // child() is the row index, so focus on the third row is kept as "Focus 2". Focus on the list
    // itself has no child and is kept as "Focus -1".
    if (event->type() == QAccessible::Focus)
        g_events << QStringLiteral("Focus %1").arg(event->child());
    else if (event->type() == QAccessible::TableModelChanged)
        g_events << QStringLiteral("Reset");
    else if (event->type() == QAccessible::ObjectReorder)
        g_events << QStringLiteral("Reorder");
}

} // namespace

// Runs the real form with accessibility switched on. List behaviour is checked through the events
// in g_events, spoken messages through LastAnnouncement of the page that shows them.
class TestFormAccessible : public FormFixture {
    Q_OBJECT

    CListBoxWidget* People() { return m_view->m_lbPeople.List(); }

    // The form shown with its people list known to accessibility.
    void ShowWithPeople() {
        // The tests rely on these rows: Adams 0, Baker 1, Brown 2, Carter 3. Carter has no group,
        // and both B names are needed for the typing test.
        m_doc->m_groupList = {"Work", "Home"};
        Add("Adams", "Dayton", {"Work"});
        Add("Baker", "Akron", {"Home"});
        Add("Brown", "Lyon", {"Work"});
        Add("Carter", "Lyon", {});
        Show();
        g_list = People();
        QVERIFY(QAccessible::queryAccessibleInterface(People()));
        // Events still queued from showing the form are delivered here and then dropped, so a test
        // starts from an empty record.
        QCoreApplication::processEvents();
        g_events.clear();
    }

private slots:
    void initTestCase() {
        // As a screen reader does: events flow only while accessibility is on.
        QPlatformAccessibility* platform =
            QGuiApplicationPrivate::platformIntegration()->accessibility();
        // Null if the platform plugin offers no accessibility, and the next line would then crash.
        QVERIFY(platform);
        platform->setActive(true);
        QAccessible::installUpdateHandler(RecordEvent);
    }
    void init() { SetUpForm(); }
    void cleanup() {
        // Cleared before the form goes, so that events during the tear-down match no recorded
        // list.
        g_list = nullptr;
        TearDownForm();
    }

    void enteringTheListFocusesTheCaretRowLast() {
        ShowWithPeople();
        ClickPerson(2);
        // The focus has to leave first, because setFocus on a widget that already has it sends no
        // focus event.
        Item(IDC_NAME)->setFocus();
        QCoreApplication::processEvents();
        g_events.clear();
        // Back to the list: the list, then its caret row, which keeps the focus.
        People()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QVERIFY(!g_events.isEmpty());
        // The order matters: a reader follows the latest focus event, so the row must come after
        // the list.
        QCOMPARE(g_events.last(), QString("Focus 2"));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(People());
        QCOMPARE(list->focusChild(), list->child(2));
        QVERIFY(list->child(2)->state().focused);
    }

    // Work holds Adams and Brown, so 2 rows. Carter alone has no group, so 1 row.
    void aRefillIsOneChange_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("listed");
        QTest::newRow("a group") << "Work" << 2;
        QTest::newRow("all groups") << "***All Groups***" << 4;
        QTest::newRow("not categorized") << "***Not Categorized***" << 1;
    }
    void aRefillIsOneChange() {
        QFETCH(QString, group);
        QFETCH(int, listed);
        ShowWithPeople();
        // Everyone is already listed after Show. Going through Home first makes the later click a
        // real refill, from one row to four.
        if (group == "***All Groups***")
            ClickGroup("Home");
        QCoreApplication::processEvents();
        g_events.clear();
        ClickGroup(group.toLatin1().constData());
        QCoreApplication::processEvents();
        QCOMPARE(People()->Model().GetCount(), listed);
        // However many rows change, a reader should hear of one reset and of no separate reorder
        // events.
        QCOMPARE(g_events.count("Reset"), 1);
        QCOMPARE(g_events.count("Reorder"), 0);
    }

    void addUpdateAndDeleteSayWhatHappened() {
        ShowWithPeople();
        CDialogPage& page = m_view->Page();
        ClickButton(m_view->m_btnClearFields);
        TypeInto(IDC_NAME, "Dunn");
        ClickButton(m_view->m_btnAdd);
        // The announcement may come after the click has returned, so the check is retried until it
        // arrives or times out.
        QTRY_VERIFY(page.LastAnnouncement().startsWith("Dunn added."));
        // Four people from ShowWithPeople and Dunn make five.
        QVERIFY(page.LastAnnouncement().contains("5 of 5 persons"));
        QCOMPARE(
            QAccessible::queryAccessibleInterface(Item(IDC_PEOPLESHOWN))->text(QAccessible::Name),
            QString("5 of 5 persons"));

        ClickPerson(0);
        TypeInto(IDC_NOTES, "met in May");
        ClickButton(m_view->m_btnUpdate);
        QTRY_COMPARE(page.LastAnnouncement(), QString("Adams updated."));

        // Delete asks first, so the answer has to be waiting before the click.
        m_prompts->setNextAnswer(IDYES);
        ClickButton(m_view->m_btnDelete);
        QTRY_VERIFY(page.LastAnnouncement().startsWith("Adams deleted."));
        QVERIFY(page.LastAnnouncement().contains("4 of 4 persons"));
    }

    void aMergeIsSaid() {
        Add("Ann Smith", "Rome");
        Add("Smith, Ann", "Rome");
        Add("Cy Young", "Lyon");
        Show();
        QString said;
        // The action blocks while its dialog is open, so the driver that works the dialog is
        // installed before the trigger.
        CDialog::SetModalDriver([&said](CDialog& dialog) {
            dialog.windowHandle()->requestActivate();
            if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }))
                return;
            // Alt+M reaches the button as a shortcut, and Qt delivers shortcuts only in the active
            // window, hence the wait above.
            QTest::keyClick(&dialog, Qt::Key_M, Qt::AltModifier);
            if (QTest::qWaitFor([&] { return !dialog.Page().LastAnnouncement().isEmpty(); }))
                said = dialog.Page().LastAnnouncement();
            // The text is copied out before this, as the dialog is gone once the action returns.
            // If no announcement came, said stays empty and the comparison below fails.
            dialog.EndDialog(IDCANCEL);
        });
        m_frame->Action(ID_TOOLS_FINDDUPLICATES)->trigger();
        CDialog::SetModalDriver({});
        QCOMPARE(said, QString("2 persons merged into Smith, Ann."));
        // Three persons less the one merged away leaves two.
        QTRY_VERIFY(m_view->Page().LastAnnouncement().contains("2 of 2 persons"));
    }

    void lettersTypedNeverAnswerTheQuestionAboutChanges() {
        ShowWithPeople();
        ClickPerson(0);
        TypeInto(IDC_NOTES, "x");
        // Drops earlier prompts, so the counts below start from zero.
        m_prompts->Clear();
        m_prompts->setNextAnswer(IDNO);
        People()->setFocus();
        // "b" alone would fit Baker in row 1 as well. The second letter must extend the search,
        // not start a new one, to reach Brown in row 2.
        QTest::keyClicks(People(), "br");
        QCOMPARE(People()->Model().GetCurSel(), 2);
        QVERIFY(m_prompts->Texts().empty());
        // Once the typing pauses, the question is asked once.
        QTRY_COMPARE(m_prompts->Texts().size(), std::size_t(1));
        QCOMPARE(m_prompts->Texts().front(), CString(res::LoadString(IDS_UNSAVED_CHANGES)));
        QCOMPARE(Text(IDC_NAME), QString("Brown"));
        // Waits on after the first question to show that no second one follows.
        QTest::qWait(600);
        QCOMPARE(m_prompts->Texts().size(), std::size_t(1));
    }
};

QTEST_MAIN(TestFormAccessible)
#include "test_form_accessible.moc"
