// Tools, Find Duplicates and the "Duplicates" dialog, driven through the real
// main window by keyboard.
#include "DuplicatesDlg.h"
#include "FormFixture.h"
#include "HelpService.h"
#include "StringTable.h"

#include <QMenuBar>

class TestDuplicatesDialog : public FormFixture {
    Q_OBJECT

    void Twice() {
        m_doc->m_groupList = {"Work", "Chess"};
        CPerson* ann = Add("Ann Smith", "Rome", {"Work"});
        ann->m_strNotes = "met 2020\r\nlikes tea";
        Add("Bob Jones", "Oslo");
        CPerson* smith = Add("Smith, Ann", "Roma", {"Chess"});
        smith->m_strAddress = "1 Via Roma";
        smith->m_strNotes = "likes tea\r\ncall after 6";
        Add("Cy Young", "Lyon");
        Add("bob  jones", "");
    }
    // Opens the dialog from the menu and lets act drive it.
    void FindDuplicates(std::function<void(CDuplicatesDlg&)> act) {
        bool ran = false;
        CDialog::SetModalDriver([act, &ran](CDialog& dialog) {
            dialog.windowHandle()->requestActivate();
            ran = QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; });
            act(static_cast<CDuplicatesDlg&>(dialog));
            if (dialog.isVisible())
                dialog.EndDialog(IDCANCEL);
        });
        m_frame->Action(ID_TOOLS_FINDDUPLICATES)->trigger();
        CDialog::SetModalDriver({});
        QVERIFY(ran);
    }
    static QComboBox* Field(CDuplicatesDlg& dialog, int index) {
        return qobject_cast<QComboBox*>(dialog.GetDlgItem(IDC_DUP_FIELD_FIRST + index));
    }
    static QStringList Items(QComboBox* combo) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

private slots:
    void init() { SetUpForm(); }
    void cleanup() {
        CDialog::SetModalDriver({});
        TearDownForm();
    }

    void tools_menu_sits_between_view_and_help() {
        QStringList titles;
        for (QAction* action : m_frame->menuBar()->actions())
            titles << action->text();
        QCOMPARE(titles, (QStringList{"&File", "&View", "&Tools", "&Help"}));
        QAction* find = m_frame->Action(ID_TOOLS_FINDDUPLICATES);
        QCOMPARE(find->text(), QString("Find &Duplicates..."));
        QVERIFY(find->isEnabled());
    }

    void no_duplicates_says_so() {
        Add("Ann Smith", "Rome");
        Add("Bob Jones", "Rome");
        Show();
        bool opened = false;
        CDialog::SetModalDriver([&opened](CDialog& dialog) {
            opened = true;
            dialog.EndDialog(IDCANCEL);
        });
        m_frame->Action(ID_TOOLS_FINDDUPLICATES)->trigger();
        QVERIFY(!opened);
        QCOMPARE(m_prompts->Texts(), std::vector<CString>{res::kNoDuplicatesFound});
    }

    void shows_clusters_largest_first_with_default_values() {
        Twice();
        Add("Ann Smith", "");
        Show();
        FindDuplicates([](CDuplicatesDlg& dialog) {
            QCOMPARE(Entries(dialog.m_lbClusters),
                     (QStringList{"3 (name): Ann Smith; Smith, Ann; Ann Smith",
                                  "2 (name): Bob Jones; bob  jones"}));
            QCOMPARE(dialog.m_lbClusters.GetCurSel(), 0);
            QCOMPARE(Entries(dialog.m_lbPersons), (QStringList{"Ann Smith  |  Rome  |    |  Work",
                                                               "Smith, Ann  |  Roma  |    |  Chess",
                                                               "Ann Smith  |    |    |  "}));
            QCOMPARE(Field(dialog, 0)->currentText(), QString("Smith, Ann"));
            QCOMPARE(Items(Field(dialog, 2)), (QStringList{"Rome", "Roma", "(empty)"}));
            QCOMPARE(Field(dialog, 2)->currentText(), QString("Rome"));
            QCOMPARE(Field(dialog, 7)->currentText(),
                     QString("met 2020 / likes tea / call after 6"));
            QCOMPARE(Items(Field(dialog, 7)),
                     (QStringList{"met 2020 / likes tea / call after 6", "met 2020 / likes tea",
                                  "likes tea / call after 6", "(empty)"}));
            QCOMPARE(qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_DUP_GROUPS))->text(),
                     QString("Work, Chess"));
            // Choosing the second cluster shows its persons.
            QTest::keyClick(dialog.m_lbClusters.Widget(), Qt::Key_Down);
            QCOMPARE(dialog.m_lbPersons.GetCount(), 2);
            QCOMPARE(Field(dialog, 2)->currentText(), QString("Oslo"));
        });
        QCOMPARE(m_doc->m_personList.GetCount(), std::size_t{6});
        QVERIFY(!m_doc->IsModified());
    }

    void merge_by_keyboard_keeps_chosen_values_and_refreshes_the_form() {
        Twice();
        Show();
        FindDuplicates([this](CDuplicatesDlg& dialog) {
            // Alt+I goes to City; the arrow picks "Roma"; Enter merges.
            QTest::keyClick(&dialog, Qt::Key_I, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), Field(dialog, 2));
            QTest::keyClick(Field(dialog, 2), Qt::Key_Down);
            QCOMPARE(Field(dialog, 2)->currentText(), QString("Roma"));
            QTest::keyClick(Field(dialog, 2), Qt::Key_Return);
            QCOMPARE(dialog.m_lbClusters.GetCount(), 1);
            QCOMPARE(People(), (QStringList{"bob  jones", "Bob Jones", "Cy Young", "Smith, Ann"}));
            QCOMPARE(Text(IDC_NAME), QString("Smith, Ann"));
            // Alt+M merges the next one; then nothing is left but Close.
            QTest::keyClick(&dialog, Qt::Key_M, Qt::AltModifier);
            QCOMPARE(dialog.m_lbClusters.GetCount(), 0);
            QVERIFY(!dialog.m_btnMerge.IsWindowEnabled());
            QCOMPARE(QApplication::focusWidget(), dialog.GetDlgItem(IDCANCEL));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!dialog.isVisible());
        });
        QVERIFY(m_doc->IsModified());
        std::vector<CPerson*> persons(m_doc->m_personList.begin(), m_doc->m_personList.end());
        QCOMPARE(persons.size(), std::size_t{3});
        CPerson* merged = persons[0];
        QCOMPARE(merged->m_strName, CString("Smith, Ann"));
        QCOMPARE(merged->m_strCity, CString("Roma"));
        QCOMPARE(merged->m_strAddress, CString("1 Via Roma"));
        QCOMPARE(merged->m_strNotes, CString("met 2020\r\nlikes tea\r\ncall after 6"));
        QCOMPARE(merged->m_groups, (CStringList{"Work", "Chess"}));
        QCOMPARE(persons[1]->m_strName, CString("Bob Jones")); // blanks make no name longer
        QCOMPARE(persons[1]->m_strCity, CString("Oslo"));
        QCOMPARE(persons[2]->m_strName, CString("Cy Young"));
        QCOMPARE(People(), (QStringList{"Bob Jones", "Cy Young", "Smith, Ann"}));
    }

    void not_the_same_hides_until_opened_again() {
        Twice();
        Show();
        FindDuplicates([](CDuplicatesDlg& dialog) {
            QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
            QCOMPARE(Entries(dialog.m_lbClusters), QStringList{"2 (name): Bob Jones; bob  jones"});
            QTest::keyClick(dialog.m_lbClusters.Widget(), Qt::Key_Escape);
        });
        QVERIFY(!m_doc->IsModified());
        QCOMPARE(m_doc->m_personList.GetCount(), std::size_t{5});
        FindDuplicates([](CDuplicatesDlg& dialog) { QCOMPARE(dialog.m_lbClusters.GetCount(), 2); });
    }

    void tab_order_and_help() {
        Twice();
        Show();
        CScopedService<CHelpService, CRecordingHelp> help;
        CRecordingHelp* recorder = help.get();
        FindDuplicates([recorder](CDuplicatesDlg& dialog) {
            QCOMPARE(QApplication::focusWidget(), dialog.m_lbClusters.Widget());
            std::vector<QWidget*> expected{dialog.m_lbPersons.Widget()};
            for (int i = 0; i < 8; ++i)
                expected.push_back(Field(dialog, i));
            for (int id :
                 {IDC_DUP_MERGE, IDC_DUP_NOTSAME, IDCANCEL, IDC_DUP_HELP, IDC_DUP_CLUSTERS})
                expected.push_back(dialog.GetDlgItem(id));
            for (QWidget* next : expected) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), next);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
            QTest::keyClick(&dialog, Qt::Key_H, Qt::AltModifier);
            QCOMPARE(recorder->Requests().size(), std::size_t{2});
            for (const auto& request : recorder->Requests())
                QCOMPARE(request.context, HID_DUPLICATES);
        });
    }
};

QTEST_MAIN(TestDuplicatesDialog)
#include "test_duplicatesdialog.moc"
