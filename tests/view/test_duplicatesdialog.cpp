// Tools, Find Duplicates and the "Duplicates" dialog, driven through the real
// main window by keyboard.
#include "DuplicatesDlg.h"
#include "FormFixture.h"
#include "HelpService.h"
#include "SettingsFile.h"
#include "StringTable.h"

#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>

// Twice fills the document with two pairs of duplicates and one unrelated person. FindDuplicates
// then triggers the menu command and runs the test's steps inside the modal dialog, closing it if
// the steps left it open. The expected texts follow from the data in Twice, so a change there
// means changing the lists, previews and notes below. Settings go to a temporary folder and the
// locale is fixed, which keeps the phone region the same on any machine.
class TestDuplicatesDialog : public FormFixture {
    Q_OBJECT

    void Twice() {
        m_doc->m_groupList = {"Work", "Chess"};
        CPerson* ann = Add("Ann Smith", "Rome", {"Work"});
        // Ann's two entries share the line "likes tea" and the phone 555 0100, so the merge has
        // something to write just once.
        ann->m_strNotes = "met 2020\r\nlikes tea";
        ann->m_strPhone = "555 0100";
        CPerson* bob = Add("Bob Jones", "Oslo");
        bob->m_strZip = "0150";
        CPerson* smith = Add("Smith, Ann", "Rome", {"Chess"});
        smith->m_strAddress = "1 Via Roma";
        smith->m_strNotes = "likes tea\r\ncall after 6";
        smith->m_strPhone = "555 0100\r\n555 0200 (work)";
        Add("Cy Young", "Lyon");
        // One letter apart from Bob Jones with the same ZIP and city: a pair found by similarity,
        // not by an equal name.
        CPerson* jonnes = Add("Bob Jonnes", "Oslo");
        jonnes->m_strZip = "0150";
        jonnes->m_strAddress = "Storgata 1";
    }
    // Opens the dialog from the menu and lets act drive it.
    void FindDuplicates(std::function<void(CDuplicatesDlg&)> act) {
        bool ran = false;
        CDialog::SetModalDriver([act, &ran](CDialog& dialog) {
            dialog.windowHandle()->requestActivate();
            // Stays false if the dialog never opened or never became active. The QVERIFY after the
            // command then fails, so steps that did not run can't pass for success.
            ran = QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; });
            act(static_cast<CDuplicatesDlg&>(dialog));
            // The command returns after the dialog closes, so one left open by a failed or short
            // act must be ended here.
            if (dialog.isVisible())
                dialog.EndDialog(IDCANCEL);
        });
        m_frame->Action(ID_TOOLS_FINDDUPLICATES)->trigger();
        CDialog::SetModalDriver({});
        QVERIFY(ran);
    }
    static QComboBox* Combo(CDuplicatesDlg& dialog, int id) {
        return qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
    }
    static QStringList Items(QComboBox* combo) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // The widget's plain text separates lines with "\n", while the persons store "\r\n"; hence the
    // different strings in previews and field checks.
    static QString Preview(CDuplicatesDlg& dialog) {
        return qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(IDC_DUP_PREVIEW))->toPlainText();
    }

    // Lives as long as the test object, so all tests share the folder and init has to delete the
    // settings file between them.
    QTemporaryDir m_config;

private slots:
    void init() {
        // Set before SettingsFilePath is called, so the file removed below is the one in the
        // temporary folder and not the user's own.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // Makes US the default phone region, which the region test expects.
        qputenv("LC_ALL", "en_US.UTF-8");
        QFile::remove(SettingsFilePath());
        SetUpForm();
    }
    void cleanup() {
        // Also clears the driver when a test set one directly, or stopped before clearing it.
        CDialog::SetModalDriver({});
        TearDownForm();
        qunsetenv("LC_ALL");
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
        // Namesakes in two cities, a household sharing one phone.
        Add("Ann Smith", "Rome");
        // Same name in another city must not be enough.
        Add("Ann Smith", "Oslo");
        Add("Bob Jones", "Rome")->m_strPhone = "555 0100";
        // Same phone and city under a different first name must not be enough either.
        Add("Eve Jones", "Rome")->m_strPhone = "555 0100";
        Show();
        bool opened = false;
        // The dialog should not appear. If it does, the driver records that and closes it, so the
        // test fails instead of hanging.
        CDialog::SetModalDriver([&opened](CDialog& dialog) {
            opened = true;
            dialog.EndDialog(IDCANCEL);
        });
        m_frame->Action(ID_TOOLS_FINDDUPLICATES)->trigger();
        QVERIFY(!opened);
        QCOMPARE(m_prompts->Texts(), std::vector<CString>{res::kNoDuplicatesFound});
    }

    void shows_the_reasons_and_the_merged_person_as_stored() {
        Twice();
        Show();
        FindDuplicates([](CDuplicatesDlg& dialog) {
            QCOMPARE(Entries(dialog.m_lbClusters),
                     (QStringList{"2: Ann Smith; Smith, Ann", "2: Bob Jones; Bob Jonnes"}));
            // The first cluster is selected on opening, so its persons are listed. A phone field
            // of several lines is shown on one, joined with " / ".
            QCOMPARE(Entries(dialog.m_lbPersons),
                     (QStringList{"Ann Smith  |  Rome  |  555 0100  |  Work",
                                  "Smith, Ann  |  Rome  |  555 0100 / 555 0200 (work)  |  Chess"}));
            QCOMPARE(Entries(dialog.m_lbReasons),
                     QStringList{"Ann Smith and Smith, Ann: same name, same phone, same city"});
            QCOMPARE(Items(Combo(dialog, IDC_DUP_NAME)), (QStringList{"Ann Smith", "Smith, Ann"}));
            QCOMPARE(Combo(dialog, IDC_DUP_NAME)->currentText(), QString("Smith, Ann"));
            // Each choice is a full address made of the parts a person has: Ann's city alone gives
            // "Rome", the other entry gives "1 Via Roma, Rome".
            QCOMPARE(Items(Combo(dialog, IDC_DUP_ADDRESS)),
                     (QStringList{"Rome", "1 Via Roma, Rome"}));
            QCOMPARE(Combo(dialog, IDC_DUP_ADDRESS)->currentText(), QString("1 Via Roma, Rome"));
            // The shared phone and the shared note line appear once. Name and address not chosen
            // are kept as "Also:" lines at the end of the notes, and the groups are united.
            QCOMPARE(Preview(dialog), QString("Name: Smith, Ann\nAddress: 1 Via Roma\nCity: Rome\n"
                                              "Phone: 555 0100\n    555 0200 (work)\n"
                                              "Notes: met 2020\n    likes tea\n    call after 6\n"
                                              "    Also: Name: Ann Smith\n"
                                              "    Also: Address: Rome\n"
                                              "Groups: Work, Chess\n"));
            QVERIFY(
                qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(IDC_DUP_PREVIEW))->isReadOnly());
            // Choosing the other name shows the merged person with it.
            QTest::keyClick(&dialog, Qt::Key_A, Qt::AltModifier);
            // The second name was preselected, so one step up reaches "Ann Smith"; the two names
            // then swap places between the Name and Also lines.
            QTest::keyClick(Combo(dialog, IDC_DUP_NAME), Qt::Key_Up);
            QVERIFY(Preview(dialog).startsWith("Name: Ann Smith\n"));
            QVERIFY(Preview(dialog).contains("Also: Name: Smith, Ann\n"));
            // The second cluster, a typing error apart with the same ZIP.
            QTest::keyClick(dialog.m_lbClusters.Widget(), Qt::Key_Down);
            QCOMPARE(Entries(dialog.m_lbReasons),
                     QStringList{"Bob Jones and Bob Jonnes: similar name, same ZIP, same city"});
        });
        // Looking at clusters and changing choices must leave the document alone: still five
        // persons and not modified.
        QCOMPARE(m_doc->m_personList.GetCount(), std::size_t{5});
        QVERIFY(!m_doc->IsModified());
    }

    void merge_by_keyboard_keeps_every_value_and_refreshes_the_form() {
        Twice();
        Show();
        FindDuplicates([this](CDuplicatesDlg& dialog) {
            // Alt+D goes to Address; the arrow picks "Rome" alone; Enter merges.
            QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), Combo(dialog, IDC_DUP_ADDRESS));
            QTest::keyClick(Combo(dialog, IDC_DUP_ADDRESS), Qt::Key_Up);
            QCOMPARE(Combo(dialog, IDC_DUP_ADDRESS)->currentText(), QString("Rome"));
            // Enter in a combo box merges, as the Merge button would.
            QTest::keyClick(Combo(dialog, IDC_DUP_ADDRESS), Qt::Key_Return);
            QCOMPARE(dialog.m_lbClusters.GetCount(), 1);
            // Read while the dialog is still open: the form behind it refreshes after each merge,
            // here from five persons to four.
            QCOMPARE(People(), (QStringList{"Bob Jones", "Bob Jonnes", "Cy Young", "Smith, Ann"}));
            QCOMPARE(Text(IDC_NAME), QString("Smith, Ann"));
            // Alt+M merges the next one; then nothing is left but Close.
            QTest::keyClick(&dialog, Qt::Key_M, Qt::AltModifier);
            QCOMPARE(dialog.m_lbClusters.GetCount(), 0);
            QVERIFY(!dialog.m_btnMerge.IsWindowEnabled());
            // Merge is disabled now and can't hold the focus; it has to land on Close so the
            // keyboard still works.
            QCOMPARE(QApplication::focusWidget(), dialog.GetDlgItem(IDCANCEL));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!dialog.isVisible());
        });
        QVERIFY(m_doc->IsModified());
        std::vector<CPerson*> persons(m_doc->m_personList.begin(), m_doc->m_personList.end());
        // Five persons less one for each of the two merges leaves three.
        QCOMPARE(persons.size(), std::size_t{3});
        // A merged person stands where the first of its cluster stood: Ann's at 0, Bob's at 1, and
        // Cy Young moves up to 2.
        CPerson* ann = persons[0];
        QCOMPARE(ann->m_strName, CString("Smith, Ann"));
        QCOMPARE(ann->m_strAddress, CString(""));
        QCOMPARE(ann->m_strCity, CString("Rome"));
        QCOMPARE(ann->m_strPhone, CString("555 0100\r\n555 0200 (work)"));
        // "Rome" was chosen, so the street is gone from the address field and survives in the last
        // note line. "likes tea" is there once.
        QCOMPARE(ann->m_strNotes, CString("met 2020\r\nlikes tea\r\ncall after 6\r\n"
                                          "Also: Name: Ann Smith\r\n"
                                          "Also: Address: 1 Via Roma, Rome"));
        QCOMPARE(ann->m_groups, (CStringList{"Work", "Chess"}));
        QCOMPARE(persons[1]->m_strName, CString("Bob Jonnes"));
        QCOMPARE(persons[1]->m_strAddress, CString("Storgata 1"));
        // Bob Jones had no street, so the address set aside is just city and ZIP, "Oslo, 0150".
        QCOMPARE(persons[1]->m_strNotes, CString("Also: Name: Bob Jones\r\n"
                                                 "Also: Address: Oslo, 0150"));
        QCOMPARE(persons[2]->m_strName, CString("Cy Young"));
    }

    void not_this_one_takes_a_person_out_of_the_cluster() {
        // The first and third share an e-mail found in the notes; the second is tied to them by
        // name. All three therefore form one cluster.
        Add("Ann Smith", "Rome")->m_strNotes = "E-mail: ann@example.org";
        Add("Smith, Ann", "Rome");
        Add("Ann Smith", "")->m_strNotes = "E-mail: ann@example.org";
        Show();
        FindDuplicates([this](CDuplicatesDlg& dialog) {
            QCOMPARE(Entries(dialog.m_lbClusters),
                     QStringList{"3: Ann Smith; Smith, Ann; Ann Smith"});
            // One reason for each pair: three persons make 3 pairs.
            QCOMPARE(dialog.m_lbReasons.GetCount(), 3);
            QTest::keyClick(&dialog, Qt::Key_P, Qt::AltModifier);
            // One step down selects "Smith, Ann", the second person, so Alt+T takes out that one.
            QTest::keyClick(dialog.m_lbPersons.Widget(), Qt::Key_Down);
            QTest::keyClick(&dialog, Qt::Key_T, Qt::AltModifier);
            QCOMPARE(Entries(dialog.m_lbClusters), QStringList{"2: Ann Smith; Ann Smith"});
            QCOMPARE(Entries(dialog.m_lbReasons),
                     QStringList{"Ann Smith and Ann Smith: same e-mail, same name"});
            QTest::keyClick(&dialog, Qt::Key_M, Qt::AltModifier);
            QCOMPARE(dialog.m_lbClusters.GetCount(), 0);
        });
        // The merge turned the two that remained into one; the person taken out stays in the
        // document untouched.
        QCOMPARE(People(), (QStringList{"Ann Smith", "Smith, Ann"}));
        // A person taken out of a pair leaves no cluster of one.
        FindDuplicates([](CDuplicatesDlg& dialog) {
            // "Smith, Ann" is paired again with the merged person, since taking someone out lasts
            // just while the dialog is open.
            QCOMPARE(dialog.m_lbClusters.GetCount(), 1);
            QTest::keyClick(&dialog, Qt::Key_T, Qt::AltModifier);
            QCOMPARE(dialog.m_lbClusters.GetCount(), 0);
            QVERIFY(!dialog.m_btnNotThisOne.IsWindowEnabled());
        });
        // Taking a person out of a cluster deletes nobody.
        QCOMPARE(m_doc->m_personList.GetCount(), std::size_t{2});
    }

    void not_the_same_hides_until_opened_again() {
        Twice();
        Show();
        FindDuplicates([](CDuplicatesDlg& dialog) {
            QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
            // The cluster leaves the list at once, and the next one takes its place.
            QCOMPARE(Entries(dialog.m_lbClusters), QStringList{"2: Bob Jones; Bob Jonnes"});
            QTest::keyClick(dialog.m_lbClusters.Widget(), Qt::Key_Escape);
        });
        QVERIFY(!m_doc->IsModified());
        QCOMPARE(m_doc->m_personList.GetCount(), std::size_t{5});
        FindDuplicates([](CDuplicatesDlg& dialog) { QCOMPARE(dialog.m_lbClusters.GetCount(), 2); });
    }

    void phone_region_comes_from_the_locale_until_chosen_and_is_remembered() {
        Twice();
        // A national number and its international form. They are equal when the first is read as a
        // GB number, since 0 then stands for +44, but not when it is read as US.
        Add("Bill Turner")->m_strPhone = "020 7946 0000";
        Add("William Turner")->m_strPhone = "+44 20 7946 0000";
        Show();
        FindDuplicates([this](CDuplicatesDlg& dialog) {
            QCOMPARE(Combo(dialog, IDC_DUP_REGION)->currentText(), QString("US"));
            // Under US the Turners are not found, so just the two pairs from Twice are listed.
            QCOMPARE(dialog.m_lbClusters.GetCount(), 2);
            QTest::keyClick(&dialog, Qt::Key_G, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), Combo(dialog, IDC_DUP_REGION));
            const int gb = Combo(dialog, IDC_DUP_REGION)->findText("GB");
            // Steps up one entry per key, so GB has to be listed above US.
            while (Combo(dialog, IDC_DUP_REGION)->currentIndex() > gb)
                QTest::keyClick(Combo(dialog, IDC_DUP_REGION), Qt::Key_Up);
            QCOMPARE(Combo(dialog, IDC_DUP_REGION)->currentText(), QString("GB"));
            // Changing the region searches again at once, and the Turners join as the third
            // cluster.
            QCOMPARE(Entries(dialog.m_lbClusters),
                     (QStringList{"2: Ann Smith; Smith, Ann", "2: Bob Jones; Bob Jonnes",
                                  "2: Bill Turner; William Turner"}));
        });
        // Reads the file through a separate QSettings, so the value is checked as it was stored
        // and not as the dialog remembers it.
        QSettings settings(SettingsFilePath(), QSettings::IniFormat);
        QVERIFY(SettingsFilePath().startsWith(m_config.path()));
        QCOMPARE(settings.value("Duplicates/PhoneRegion").toString(), QString("GB"));
        FindDuplicates([this](CDuplicatesDlg& dialog) {
            QCOMPARE(Combo(dialog, IDC_DUP_REGION)->currentText(), QString("GB"));
            QCOMPARE(dialog.m_lbClusters.GetCount(), 3);
        });
        // The region is a setting of the program, not of the document.
        QVERIFY(!m_doc->IsModified());
    }

    void tab_order_and_help() {
        Twice();
        Show();
        // Records help requests instead of opening help, and is undone when the test ends.
        CScopedService<CHelpService, CRecordingHelp> help;
        CRecordingHelp* recorder = help.get();
        FindDuplicates([recorder](CDuplicatesDlg& dialog) {
            QCOMPARE(QApplication::focusWidget(), dialog.m_lbClusters.Widget());
            std::vector<QWidget*> expected{dialog.m_lbPersons.Widget(),
                                           dialog.m_lbReasons.Widget()};
            // Tab is pressed once for each expected control, 12 in all. The last is the cluster
            // list where the focus began, so the circle must close.
            for (int id :
                 {IDC_DUP_NAME, IDC_DUP_ADDRESS, IDC_DUP_PREVIEW, IDC_DUP_MERGE, IDC_DUP_NOTSAME,
                  IDC_DUP_NOTTHISONE, IDCANCEL, IDC_DUP_HELP, IDC_DUP_REGION, IDC_DUP_CLUSTERS})
                expected.push_back(dialog.GetDlgItem(id));
            for (QWidget* next : expected) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), next);
            }
            // F1 and the Help button's Alt+H must both ask for the same topic, hence two requests.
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
