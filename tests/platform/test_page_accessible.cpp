// The controls of every template and the menu items as a screen reader names
// them, through Qt's accessibility API.
#include "Announcement.h"
#include "DialogPage.h"
#include "MenuItemAccessible.h"
#include "Resource.h"
#include "SortedListModel.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// The dialogs that everyControlOfEveryTemplateHasAName loads, one test row each. A template that
// is not listed here is not covered by that test.
constexpr int kTemplates[] = {IDD_ABOUTBOX,  IDD_QOR_FORM,   IDD_ADDGROUP,  IDD_FINDRESULTS,
                              IDD_PRINTINFO, IDD_DUPLICATES, IDD_PRINTLIST, IDD_PRINTLABELS};

// Drops each ampersand that is not followed by another one. In "Fi&nd && replace" the first goes,
// the first of the pair stays and the second goes, which leaves "Find & replace".
QString WithoutMnemonic(const char* caption) {
    return QString::fromLatin1(caption).remove(QRegularExpression("&(?!&)"));
}

// The kinds that hold a value and so need a separate label. List boxes are not among them; the
// test below gives them a case of their own.
bool IsField(res::ControlKind kind) {
    return kind == res::ControlKind::Edit || kind == res::ControlKind::MultiLineEdit ||
           kind == res::ControlKind::ComboBox;
}

} // namespace

class TestPageAccessible : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a control with the exact text of its caption, colon included, since the test
    // compares whole strings.
    void everyFieldIsNamedByItsCaption_data() {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("name");
        const std::pair<int, const char*> form[] = {
            {IDC_NAME, "Name"},       {IDC_ADDRESS, "Address"}, {IDC_CITY, "City"},
            {IDC_STATE, "State"},     {IDC_ZIP, "ZIP"},         {IDC_PHONE, "Phone"},
            {IDC_COUNTRY, "Country"}, {IDC_NOTES, "Notes"}};
        for (const auto& [id, name] : form)
            QTest::addRow("form %s", name) << IDD_QOR_FORM << id << name;
        QTest::newRow("Create a Group") << IDD_ADDGROUP << IDC_GROUPNAME << "New Group Name";
        QTest::newRow("Print Labels sheet") << IDD_PRINTLABELS << IDC_LB_SHEET << "Sheet:";
        QTest::newRow("Print Labels start") << IDD_PRINTLABELS << IDC_LB_START << "Start at label:";
        const std::pair<int, const char*> duplicates[] = {
            {IDC_DUP_NAME, "Name"},
            {IDC_DUP_ADDRESS, "Address"},
            {IDC_DUP_PREVIEW, "The merged person as it will be stored (result):"},
            {IDC_DUP_REGION, "Phone region:"}};
        for (const auto& [id, name] : duplicates)
            QTest::addRow("Duplicates %s", name) << IDD_DUPLICATES << id << name;
    }
    // Follows the link between field and caption both ways: from the field to its one label, then
    // from that label back to the same field.
    void everyFieldIsNamedByItsCaption() {
        QFETCH(int, dialog);
        QFETCH(int, field);
        QFETCH(QString, name);
        // Declared before the page so that it is destroyed after it. In the other order the parent
        // would try to delete a child that lives on the stack.
        QWidget parent;
        CDialogPage page(CDialogPage::LoadTemplate(dialog), &parent);
        QWidget* widget = page.Control(field);
        QVERIFY(widget);
        // A combo box shows a value; its name stays its caption's.
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // The cast relies on the combo box using a CSortedListModel. With "Springfield"
            // selected, a name wrongly taken from the current value would differ from the caption.
            qobject_cast<CSortedListModel*>(combo->model())->AddString("Springfield");
            combo->setCurrentIndex(0);
        }
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        QCOMPARE(iface->text(QAccessible::Name), name);
        const auto labels = iface->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), name);
        const auto labelled = labels.first().first->relations(QAccessible::Labelled);
        QCOMPARE(labelled.size(), 1);
        // Comparing pointers works because Qt keeps one interface for each object.
        QCOMPARE(labelled.first().first, iface);
        if (qobject_cast<QComboBox*>(widget))
            QCOMPARE(iface->text(QAccessible::Value), QString("Springfield"));
    }

    void everyControlOfEveryTemplateHasAName_data() {
        QTest::addColumn<int>("dialog");
        for (int id : kTemplates)
            QTest::addRow("%d", id) << id;
    }
    void everyControlOfEveryTemplateHasAName() {
        QFETCH(int, dialog);
        const res::DialogTemplate& tmpl = CDialogPage::LoadTemplate(dialog);
        QWidget parent;
        CDialogPage page(tmpl, &parent);
        for (const res::ControlTemplate& c : tmpl.controls) {
            // Captions and frames share this id, so Control() could not tell which of them is
            // meant.
            if (c.id == IDC_STATIC)
                continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(page.Control(c.id));
            const QString name = iface->text(QAccessible::Name);
            switch (c.kind) {
            case res::ControlKind::PushButton:
            case res::ControlKind::CheckBox:
            case res::ControlKind::RadioButton:
                // A button is named by its own caption: "&Add" has to be read as "Add".
                QCOMPARE(name, WithoutMnemonic(c.caption));
                break;
            // A list box has no caption text to compare with, so it is enough that some name is
            // there.
            case res::ControlKind::ListBox:
                QVERIFY2(!name.isEmpty(), qPrintable(QString::number(c.id)));
                break;
            // Other kinds, such as labels, may be nameless. The form's total counter is so on
            // purpose, as aCounterLineIsOneNameAndItsChangesAreSaid shows.
            default:
                if (IsField(c.kind)) {
                    QVERIFY2(!name.isEmpty(), qPrintable(QString::number(c.id)));
                    QVERIFY(!iface->relations(QAccessible::Label).isEmpty());
                }
                break;
            }
        }
    }

    void aMenuItemIsNamedWithoutItsShortcut() {
        // Must come before the menu is queried, because Qt keeps the interface it first creates
        // for an object.
        CMenuItemAccessible::InstallFactory();
        QMenu menu;
        // No shortcut is set on the action itself, so the accelerator and the key binding checked
        // below can only come from the text after the tab.
        QAction* item = menu.addAction("&New\tCtrl+N");
        item->setStatusTip("Create a new document");
        menu.addAction("Fi&nd && replace");
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&menu);
        QCOMPARE(iface->childCount(), 2);
        QAccessibleInterface* first = iface->child(0);
        QCOMPARE(first->text(QAccessible::Name), QString("New"));
        QCOMPARE(first->text(QAccessible::Accelerator), QString("Ctrl+N"));
        QCOMPARE(first->text(QAccessible::Description), QString("Create a new document"));
        QCOMPARE(first->role(), QAccessible::MenuItem);
        QCOMPARE(first->parent(), iface);
        QCOMPARE(first->actionInterface()->keyBindingsForAction(
                     QAccessibleActionInterface::pressAction()),
                 QStringList{"Ctrl+N"});
        // The spy counts only signals sent after it is made. The count is read without running the
        // event loop, so doAction() has to trigger the action directly.
        QSignalSpy triggered(item, &QAction::triggered);
        first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(triggered.count(), 1);
        // The interface was fetched while the item was enabled, so its state has to follow the
        // action and not a copy taken earlier.
        item->setEnabled(false);
        QVERIFY(first->state().disabled);
        // An item without a shortcut is Qt's own.
        QCOMPARE(iface->child(1)->text(QAccessible::Name), QString("Find & replace"));
    }

    // The captions "&Delete" and "De&lete" both come out as "Delete", so only the descriptions can
    // tell a listener which button has the focus.
    void theTwoDeleteButtonsAreToldApart() {
        QWidget parent;
        CDialogPage page(CDialogPage::LoadTemplate(IDD_QOR_FORM), &parent);
        QAccessibleInterface* person =
            QAccessible::queryAccessibleInterface(page.Control(IDC_DELETE));
        QAccessibleInterface* group =
            QAccessible::queryAccessibleInterface(page.Control(IDC_DELETEGROUP));
        QCOMPARE(person->text(QAccessible::Name), group->text(QAccessible::Name));
        QVERIFY(!person->text(QAccessible::Description).isEmpty());
        QVERIFY(!group->text(QAccessible::Description).isEmpty());
        QVERIFY(person->text(QAccessible::Description) != group->text(QAccessible::Description));
    }

    void aCounterLineIsOneNameAndItsChangesAreSaid() {
        QWidget parent;
        CDialogPage page(CDialogPage::LoadTemplate(IDD_QOR_FORM), &parent);
        CString shown = "7", total = "9";
        // Captures the two strings by reference, so each call writes their current values to the
        // labels.
        const auto exchange = [&] {
            page.ExchangeData(false, [&](CDataExchange* dx) {
                CExchange x(page, *dx);
                x.Text(IDC_PEOPLESHOWN, shown);
                x.Text(IDC_PEOPLETOTAL, total);
            });
        };
        exchange();
        QAccessibleInterface* count =
            QAccessible::queryAccessibleInterface(page.Control(IDC_PEOPLESHOWN));
        QCOMPARE(count->text(QAccessible::Name), QString("7 of 9 persons"));
        QAccessibleInterface* rest =
            QAccessible::queryAccessibleInterface(page.Control(IDC_PEOPLETOTAL));
        // The first label already speaks for the whole line. If this one were visible or named,
        // the total would be read twice.
        QVERIFY(rest->state().invisible);
        QVERIFY(rest->text(QAccessible::Name).isEmpty());
        // The announcement is made later, from the event loop, so the check has to keep trying.
        QTRY_COMPARE(page.LastAnnouncement(), QString("7 of 9 persons"));

        shown = "3";
        exchange();
        // A second exchange with the same numbers must not make the announcement say them twice.
        exchange();
        QCOMPARE(count->text(QAccessible::Name), QString("3 of 9 persons"));
        QTRY_COMPARE(page.LastAnnouncement(), QString("3 of 9 persons"));
        auto* announcement = page.findChild<CAnnouncement*>();
        QVERIFY(announcement);
        QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(announcement);
        QCOMPARE(notification->role(), QAccessible::Notification);
        QCOMPARE(notification->text(QAccessible::Name), QString("3 of 9 persons"));

        // What is said in one turn is said once, together.
        page.Announce("Adams added.");
        // Both messages fall in one turn of the event loop and are joined by a blank, in the order
        // they came.
        shown = "4";
        exchange();
        QTRY_COMPARE(page.LastAnnouncement(), QString("Adams added. 4 of 9 persons"));
    }
};

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestPageAccessible)
#include "test_page_accessible.moc"
