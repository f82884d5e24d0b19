// Groups, the group filter and the search, through the real form and dialogs.
#include "AddGroupDlg.h"
#include "FindResultsDlg.h"
#include "FormFixture.h"
#include "HelpService.h"
#include "PrintInfoDlg.h"

#include <QRadioButton>

// Drives the form by clicks and keys and compares the lists, the labels and the document. A modal
// dialog blocks the click that opens it, so its answers are installed beforehand as a modal driver
// and removed afterwards.
class GroupsTest : public FormFixture {
    Q_OBJECT

    // What happens between two filters by the same group.
    enum class Change {
        // Eve is added through the form as a member of Work.
        MemberAdded,
        // Ann is updated with Work switched off.
        MemberLeft,
        // Cid, a member of Work and Club, is deleted.
        MemberDeleted,
        // The name is the same afterwards, but the new group has no members.
        GroupCreatedAgain,
        // The document is changed behind the form's back, and OnUpdate rebuilds the lists.
        DocumentChanged
    };

    // Answers the next "Create a Group" by typing name and pressing OK.
    void CreateGroup(const QString& name) {
        // name is captured by value, so the driver does not depend on the caller's string.
        CDialog::SetModalDriver([name](CDialog& dialog) {
            QTest::keyClicks(dialog.GetDlgItem(IDC_GROUPNAME), name);
            QTest::keyClick(dialog.GetDlgItem(IDC_GROUPNAME), Qt::Key_Return);
        });
        // Returns once the dialog has closed, so the driver can be removed on the next line and
        // will not answer a later dialog.
        ClickButton(m_view->m_btnCreateGroup);
        CDialog::SetModalDriver({});
    }
    // Searches and answers the results dialog with act.
    void Search(std::function<void(CFindResultsDlg&)> act) {
        // The cast is unchecked: act may be used only where the dialog that opens is the results
        // dialog. If nothing matches, a message appears instead and act does not run.
        CDialog::SetModalDriver(
            [act](CDialog& dialog) { act(static_cast<CFindResultsDlg&>(dialog)); });
        ClickButton(m_view->m_btnSearch);
        CDialog::SetModalDriver({});
    }
    // Work holds Ann and Cid, Home holds Bob, Club holds Cid, and Dee has no group. The small d in
    // Cid's city is deliberate: the search tests tell Dayton from dayton by it.
    void Documents() {
        m_doc->m_groupList = {"Work", "Home", "Club"};
        Add("Ann", "Dayton", {"Work"});
        Add("Bob", "Akron", {"Home"});
        Add("Cid", "dayton", {"Work", "Club"});
        Add("Dee", "Lyon", {});
    }

private slots:
    void init() { SetUpForm(); }
    void cleanup() {
        // A failed check can leave a test before it removes its driver, and that driver would then
        // act in the next test.
        CDialog::SetModalDriver({});
        TearDownForm();
    }

    // An empty created means that no group may appear. refused tells whether a message says so:
    // blanks only is dropped without one.
    void creating_groups_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("created");
        QTest::addColumn<bool>("refused");
        QTest::newRow("leading blanks dropped") << "  Friends"
                                                << "Friends" << false;
        // Leading blanks are trimmed but trailing ones are kept, so "Work " differs from the
        // existing "Work".
        QTest::newRow("trailing blank is a second group") << "Work "
                                                          << "Work " << false;
        // Names are compared without regard to case, so this one is taken already.
        QTest::newRow("case only differs") << "work"
                                           << "" << true;
        // The names of the special entries are reserved too, in whatever case they are typed.
        QTest::newRow("special entry in lower case") << "***all groups***"
                                                     << "" << true;
        QTest::newRow("blanks only") << "   "
                                     << "" << false;
    }
    void creating_groups() {
        QFETCH(QString, typed);
        QFETCH(QString, created);
        QFETCH(bool, refused);
        m_doc->m_groupList = {"Work"};
        Show();
        CreateGroup(typed);
        QCOMPARE(m_prompts->Texts().size(), std::size_t(refused ? 1 : 0));
        if (refused)
            QCOMPARE(m_prompts->Texts()[0], CString("Group already exists"));
        // The document starts with Work alone, so the size is 2 after a success and 1 otherwise.
        QCOMPARE(m_doc->m_groupList.size(), std::size_t(created.isEmpty() ? 1 : 2));
        QCOMPARE(m_doc->IsModified(), !created.isEmpty());
        if (!created.isEmpty()) {
            QCOMPARE(ToQString(m_doc->m_groupList.back()), created);
            // The new group must also be offered at once among the memberships of a person.
            QVERIFY(m_view->m_lbMemberOf.FindStringExact(-1, FromQString(created)) != -1);
            QCOMPARE(Label(IDC_GROUPSTOTAL), QString("2"));
        }
    }

    void creating_while_all_groups_is_selected_keeps_the_list() {
        Documents();
        Show();
        CreateGroup("New");
        // New has no members, so running the filter for it would empty the list. Four rows show
        // that creating a group leaves the people list alone.
        QCOMPARE(People().size(), 4);
        QCOMPARE(m_view->m_lbGroups.GetSelCount(), 1);
        QCOMPARE(m_view->m_lbGroups.GetText(m_view->m_lbGroups.GetCaretIndex()), CString("New"));
        // A special entry counts as 0 in this label, so the 1 is New itself. The total is the
        // three groups of the document and New.
        QCOMPARE(Label(IDC_GROUPSSELECTED) + " of " + Label(IDC_GROUPSTOTAL), QString("1 of 4"));
        QVERIFY(m_view->m_btnDeleteGroup.IsWindowEnabled());
    }

    void create_keeps_text_typed_into_notes() {
        Documents();
        Show();
        TypeInto(IDC_NOTES, "typed");
        CreateGroup("New");
        // Creating a group refreshes the group lists but must not load the person's fields again,
        // or unsaved text would be lost.
        QCOMPARE(Text(IDC_NOTES), QString("typed"));
    }

    // A click on a group toggles it and keeps the other groups, while a click on a special entry
    // replaces the whole selection.
    void the_filter_shows_the_union_of_selected_groups() {
        Documents();
        Show();
        ClickGroup("Work");
        QCOMPARE(People(), QStringList({"Ann", "Cid"}));
        ClickGroup("Home");
        QCOMPARE(People(), QStringList({"Ann", "Bob", "Cid"}));
        ClickGroup("Work"); // deselected: only Home's members stay
        QCOMPARE(People(), QStringList({"Bob"}));
        QCOMPARE(Text(IDC_NAME), QString("Bob"));
        ClickGroup("Home"); // the last one deselected
        // With no group selected nobody is listed. The fields are emptied as well, and Delete and
        // Update have no person to act on.
        QCOMPARE(People(), QStringList());
        QCOMPARE(Text(IDC_NAME), QString());
        QVERIFY(!m_view->m_btnDelete.IsWindowEnabled());
        QVERIFY(!m_view->m_btnUpdate.IsWindowEnabled());
        ClickRow(m_view->m_lbGroups, 1); // ***Not Categorized***
        QCOMPARE(People(), QStringList({"Dee"}));
        // The entry is selected in the list box but is not a group, so the label does not count
        // it.
        QCOMPARE(Label(IDC_GROUPSSELECTED), QString("0"));
        ClickRow(m_view->m_lbGroups, 0);
        QCOMPARE(People().size(), 4);
        // All Groups has taken the place of Not Categorized, not joined it.
        QCOMPARE(m_view->m_lbGroups.GetSelCount(), 1);
    }

    // The two persons differ only in case and in membership, so a filter that looked members up by
    // name could pick the wrong one.
    void a_namesake_does_not_hide_a_member() {
        m_doc->m_groupList = {"Work"};
        Add("Sam", "", {});
        CPerson* member = Add("sam", "", {"Work"});
        Show();
        ClickGroup("Work");
        QCOMPARE(People(), QStringList({"sam"}));
        // Compares the person behind the row, not just its text.
        QCOMPARE(m_view->m_lbPeople.GetItemDataPtr(0), static_cast<void*>(member));
    }

    // work is what the second filter by Work must list. It starts as Ann and Cid, and each change
    // adds to it, takes from it or empties it.
    void the_filter_follows_every_change_of_the_members_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<QStringList>("work");
        QTest::newRow("a person added into Work")
            << int(Change::MemberAdded) << QStringList({"Ann", "Cid", "Eve"});
        QTest::newRow("a member updated out of Work")
            << int(Change::MemberLeft) << QStringList({"Cid"});
        QTest::newRow("a member deleted") << int(Change::MemberDeleted) << QStringList({"Ann"});
        QTest::newRow("Work deleted and created again")
            << int(Change::GroupCreatedAgain) << QStringList();
        QTest::newRow("the lists rebuilt from a changed document")
            << int(Change::DocumentChanged) << QStringList({"Ann", "Cid", "Eve"});
    }
    // Filters by Work, changes the members in one way, then filters by Work again. The second
    // result must not repeat an earlier one that the change has made stale.
    void the_filter_follows_every_change_of_the_members() {
        QFETCH(int, change);
        QFETCH(QStringList, work);
        Documents();
        Show();
        ClickGroup("Work");
        QCOMPARE(People(), QStringList({"Ann", "Cid"}));
        // With everyone listed, the row numbers used below are fixed: Ann is 0 and Cid is 2.
        ClickRow(m_view->m_lbGroups, 0); // everyone listed: Ann, Bob, Cid, Dee
        const int workMembership = m_view->m_lbMemberOf.FindStringExact(-1, "Work");
        switch (static_cast<Change>(change)) {
        case Change::MemberAdded:
            // Without this the fields would still hold the person shown, and Eve would start with
            // that person's data.
            ClickButton(m_view->m_btnClearFields);
            TypeInto(IDC_NAME, "Eve");
            ClickRow(m_view->m_lbMemberOf, workMembership);
            ClickButton(m_view->m_btnAdd);
            break;
        case Change::MemberLeft:
            ClickPerson(0);
            // Ann is in Work, so this click switches the membership off. Update then writes it to
            // the document.
            ClickRow(m_view->m_lbMemberOf, workMembership);
            ClickButton(m_view->m_btnUpdate);
            break;
        case Change::MemberDeleted:
            ClickPerson(2);
            m_prompts->setNextAnswer(IDYES);
            ClickButton(m_view->m_btnDelete);
            break;
        case Change::GroupCreatedAgain:
            // Puts the caret on Work, since Delete acts on the caret row.
            ClickGroup("Work");
            m_prompts->setNextAnswer(IDYES);
            ClickButton(m_view->m_btnDeleteGroup);
            CreateGroup("Work");
            // The new Work is selected after its creation. Going back to All Groups makes the
            // click below select it, where it would otherwise deselect it.
            ClickRow(m_view->m_lbGroups, 0);
            break;
        case Change::DocumentChanged:
            // Bypasses the form, so it learns of Eve only through OnUpdate.
            Add("Eve", "", {"Work"});
            m_view->OnUpdate();
            break;
        }
        ClickGroup("Work");
        QCOMPARE(People(), work);
    }

    void the_filter_drops_unsaved_edits_without_asking() {
        Documents();
        Show();
        TypeInto(IDC_PHONE, "123");
        QVERIFY(m_view->m_bChanged);
        ClickGroup("Home");
        // Choosing another group differs from choosing another person here: no question is asked
        // about the changes.
        QVERIFY(m_prompts->Texts().empty());
        QCOMPARE(Text(IDC_NAME), QString("Bob"));
        QCOMPARE(Text(IDC_PHONE), QString());
        // The phone number was dropped, not saved: the document is untouched.
        QVERIFY(!m_doc->IsModified());
    }

    void arrow_keys_move_the_caret_and_run_the_filter() {
        Documents();
        Show();
        ClickGroup("Club"); // list order: All, Not Categorized, Club, Home, Work
        QCOMPARE(People(), QStringList({"Cid"}));
        // The arrow moves only the caret. Club stays selected, so the filter and the list stay as
        // they were.
        QTest::keyClick(m_view->m_lbGroups.List(), Qt::Key_Down); // onto Home, not selected
        QCOMPARE(m_view->m_lbGroups.GetText(m_view->m_lbGroups.GetCaretIndex()), CString("Home"));
        QCOMPARE(m_view->m_lbGroups.GetSelCount(), 1);
        QCOMPARE(People(), QStringList({"Cid"}));
        QTest::keyClick(m_view->m_lbGroups.List(), Qt::Key_Up);
        // From Home the first Up reaches Club, the second Not Categorized. A special entry is
        // selected as soon as the caret reaches it, and Club loses its selection.
        QTest::keyClick(m_view->m_lbGroups.List(), Qt::Key_Up); // onto Not Categorized
        QCOMPARE(m_view->m_lbGroups.GetSelCount(), 1);
        QVERIFY(m_view->m_lbGroups.GetSel(1));
        QCOMPARE(People(), QStringList({"Dee"}));
        QVERIFY(!m_view->m_btnDeleteGroup.IsWindowEnabled());
    }

    // The selection and the caret are set apart on purpose: Work is selected while the caret is on
    // Club, and Club must be the one deleted.
    void delete_removes_the_caret_group() {
        Documents();
        Show();
        ClickGroup("Work");
        ClickGroup("Club");
        ClickGroup("Club"); // deselected, still the caret
        m_prompts->setNextAnswer(IDYES);
        ClickButton(m_view->m_btnDeleteGroup);
        QCOMPARE(m_prompts->Texts().back(), CString("Are you sure you want to delete this group?"));
        QCOMPARE(m_doc->m_groupList, CStringList({"Work", "Home"}));
        // The document keeps the order of the Add calls, so the third person is Cid.
        CPerson* cid = *std::next(m_doc->m_personList.begin(), 2);
        // Deleting a group also takes it from its members. Cid keeps Work, the other membership.
        QCOMPARE(cid->m_groups, CStringList({"Work"}));
        QVERIFY(m_view->m_lbMemberOf.FindStringExact(-1, "Club") == -1);
        QCOMPARE(Label(IDC_GROUPSTOTAL), QString("2"));
        QVERIFY(m_doc->IsModified());
    }

    void delete_never_removes_a_special_entry() {
        Documents();
        Show();
        m_prompts->setNextAnswer(IDYES);
        // Called directly, as the button is disabled while the caret is on a special entry. Even
        // with Yes waiting as the answer, nothing may go.
        m_view->OnDeleteGroup();
        // Two special entries and three groups.
        QCOMPARE(m_view->m_lbGroups.GetCount(), 5);
        QCOMPARE(m_doc->m_groupList.size(), std::size_t(3));
        QVERIFY(!m_doc->IsModified());
    }

    // Text is matched as a case-sensitive part of the field: "ayt" fits Dayton and dayton, "Day"
    // only the first. Several groups are alternatives, but group and text must both fit: Akron is
    // Bob's city and he is not in Work, so nobody is found.
    void search_criteria_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("empty matches everybody")
            << ""
            << "" << QStringList() << QStringList{"Ann", "Bob", "Cid", "Dee"};
        QTest::newRow("case-sensitive fragment")
            << "city"
            << "ayt" << QStringList() << QStringList{"Ann", "Cid"};
        QTest::newRow("capitals differ") << "city"
                                         << "Day" << QStringList() << QStringList{"Ann"};
        QTest::newRow("country ignored")
            << "country"
            << "Japan" << QStringList() << QStringList{"Ann", "Bob", "Cid", "Dee"};
        QTest::newRow("either of two groups")
            << ""
            << "" << QStringList{"Home", "Club"} << QStringList{"Bob", "Cid"};
        QTest::newRow("group and text") << "city"
                                        << "Akron" << QStringList{"Work"} << QStringList();
    }
    void search_criteria() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, found);
        Documents();
        Show();
        // The fields of the form are the search criteria, so the person shown after Show must be
        // cleared out first.
        m_view->OnClearFields();
        if (field == "city")
            TypeInto(IDC_CITY, value);
        else if (field == "country")
            TypeInto(IDC_COUNTRY, value);
        for (const QString& g : groups)
            ClickRow(m_view->m_lbMemberOf,
                     m_view->m_lbMemberOf.FindStringExact(-1, FromQString(g)));
        QStringList results;
        Search([&](CFindResultsDlg& dialog) {
            results = Entries(dialog.m_lbResults);
            // The first result is selected when the dialog opens. Other tests build on this.
            QVERIFY(dialog.m_lbResults.GetSel(0));
            dialog.EndDialog(IDCANCEL);
        });
        // With no match no results dialog is driven, so results stays empty and the comparison
        // below still holds.
        if (found.isEmpty()) {
            QCOMPARE(m_prompts->Texts().back(), CString("No entries matched your search criteria"));
        }
        QCOMPARE(results, found);
    }

    void ok_with_replace_leaves_exactly_the_chosen() {
        Documents();
        Show();
        ClickGroup("Home"); // the list shows Bob only
        m_view->OnClearFields();
        Search([this](CFindResultsDlg& dialog) {
            ClickRow(dialog.m_lbResults, 0);
            // Ctrl adds row 3 to row 0, so Ann and Dee are chosen out of Ann, Bob, Cid and Dee.
            ClickRow(dialog.m_lbResults, 3, Qt::ControlModifier);
            QVERIFY(dialog.m_btnOK.IsWindowEnabled());
            // Go to Person needs a single choice, and two rows are selected.
            QVERIFY(!dialog.m_btnGoToPerson.IsWindowEnabled());
            QTest::mouseClick(dialog.GetDlgItem(IDC_REPLACECHOICE), Qt::LeftButton);
            ClickButton(dialog.m_btnOK);
        });
        // Bob was listed before and is gone, as the choice was to replace.
        QCOMPARE(People(), QStringList({"Ann", "Dee"}));
        QCOMPARE(Text(IDC_NAME), QString("Ann"));
    }

    void go_to_person_never_empties_the_list() {
        Documents();
        Show();
        ClickGroup("Home");
        m_view->OnClearFields();
        Search([this](CFindResultsDlg& dialog) {
            // Replace is chosen here too, but Go to Person does not heed it: Bob stays listed and
            // Cid joins him in row 1.
            QTest::mouseClick(dialog.GetDlgItem(IDC_REPLACECHOICE), Qt::LeftButton);
            ClickRow(dialog.m_lbResults, 2);
            ClickButton(dialog.m_btnGoToPerson);
        });
        QCOMPARE(People(), QStringList({"Bob", "Cid"}));
        QCOMPARE(Text(IDC_NAME), QString("Cid"));
        QCOMPARE(m_view->m_lbPeople.GetCurSel(), 1);
    }

    void go_to_person_selects_that_person_not_a_namesake() {
        Add("Sam", "Here");
        CPerson* other = Add("sam", "There");
        Show();
        m_view->OnClearFields();
        TypeInto(IDC_CITY, "There");
        // "There" matches one person, who is selected on opening, so no row has to be clicked
        // first.
        Search([](CFindResultsDlg& dialog) { dialog.OnGoToPerson(); });
        // The names are equal but for case, so the pointer settles which person was selected.
        QCOMPARE(m_view->m_lbPeople.GetItemDataPtr(m_view->m_lbPeople.GetCurSel()),
                 static_cast<void*>(other));
        QCOMPARE(Text(IDC_CITY), QString("There"));
    }

    void results_help_asks_for_context_23() {
        // Puts a recording help service in place for this scope, so requests can be counted and no
        // help opens.
        const CScopedService<CHelpService, CRecordingHelp> help;
        Documents();
        Show();
        Search([](CFindResultsDlg& dialog) {
            QTest::mouseClick(dialog.GetDlgItem(IDC_RESULTSHELP), Qt::LeftButton);
            // Asking for help must not close the dialog.
            QVERIFY(dialog.isVisible());
            dialog.EndDialog(IDCANCEL);
        });
        QCOMPARE(help->Requests().size(), std::size_t(1));
        QCOMPARE(help->Requests()[0].context, 23u);
    }

    void delete_is_disabled_while_the_caret_is_on_a_special_entry() {
        m_doc->m_groupList = {"Work"};
        Show();
        ClickGroup("Work");
        ClickGroup("Work"); // deselected, the caret stays on it
        // No group is selected, yet the button is enabled: it follows the caret, not the
        // selection.
        QVERIFY(m_view->m_btnDeleteGroup.IsWindowEnabled());
        m_prompts->setNextAnswer(IDYES);
        ClickButton(m_view->m_btnDeleteGroup);
        QVERIFY(m_doc->m_groupList.empty());
        // The one group is gone, so the caret can only be on row 0 or 1, both special.
        QVERIFY(m_view->m_lbGroups.GetCaretIndex() < 2);
        QVERIFY(!m_view->m_btnDeleteGroup.IsWindowEnabled());
        // The context menu command must follow the same rule as the button.
        QVERIFY(!m_view->IsContextCommandEnabled(ID_CONTEXT_DELETEGROUP));
        // Asked directly, Delete asks nothing and deletes nothing.
        m_prompts->Clear();
        m_view->OnDeleteGroup();
        QVERIFY(m_prompts->Texts().empty());
        QCOMPARE(m_view->m_lbGroups.GetCount(), 2);
    }

    // The row selected on opening must also be the anchor of a range. Shift+click on row 2 and two
    // presses of Shift+Down both give rows 0 to 2, so 3 are selected.
    void a_range_right_after_the_results_open_starts_at_the_first_data() {
        QTest::addColumn<bool>("keys");
        QTest::newRow("Shift+click") << false;
        QTest::newRow("Shift+Down") << true;
    }
    void a_range_right_after_the_results_open_starts_at_the_first() {
        QFETCH(bool, keys);
        Documents();
        Show();
        m_view->OnClearFields();
        int selected = 0;
        Search([&](CFindResultsDlg& dialog) {
            if (keys) {
                // Keys go to the list, so it takes the focus first.
                dialog.m_lbResults.List()->setFocus();
                QTest::keyClick(dialog.m_lbResults.List(), Qt::Key_Down, Qt::ShiftModifier);
                QTest::keyClick(dialog.m_lbResults.List(), Qt::Key_Down, Qt::ShiftModifier);
            } else {
                ClickRow(dialog.m_lbResults, 2, Qt::ShiftModifier);
            }
            selected = dialog.m_lbResults.GetSelCount();
            dialog.EndDialog(IDCANCEL);
        });
        QCOMPARE(selected, 3);
    }

    // Two topics are computed as HID_BASE_DIALOG plus the dialog's resource id, while the search
    // results have a topic of their own.
    void f1_in_a_dialog_opens_its_topic_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<unsigned>("context");
        QTest::newRow("Create a Group") << "Create a Group" << HID_BASE_DIALOG + IDD_ADDGROUP;
        QTest::newRow("Search Results") << "Search Results" << HID_SEARCH_RESULTS;
        QTest::newRow("Printing a Formatted Report")
            << "Printing a Formatted Report" << HID_BASE_DIALOG + IDD_PRINTINFO;
    }
    void f1_in_a_dialog_opens_its_topic() {
        QFETCH(QString, dialog);
        QFETCH(unsigned, context);
        const CScopedService<CHelpService, CRecordingHelp> help;
        Documents();
        Show();
        bool stayedOpen = false;
        CDialog::SetModalDriver([&](CDialog& shown) {
            // F1 goes where a user's key would go, to the focused control, and to the dialog
            // itself if none has the focus. The dialog must catch it either way.
            QTest::keyClick(shown.focusWidget() ? shown.focusWidget() : &shown, Qt::Key_F1);
            // Read before EndDialog, after which the dialog would no longer be visible.
            stayedOpen = shown.isVisible();
            shown.EndDialog(IDCANCEL);
        });
        // Two of the dialogs are opened by their buttons on the form, the print dialog directly.
        // The one driver above serves them all.
        if (dialog == "Create a Group")
            ClickButton(m_view->m_btnCreateGroup);
        else if (dialog == "Search Results")
            ClickButton(m_view->m_btnSearch);
        else
            CPrintInfoDlg().DoModal();
        CDialog::SetModalDriver({});
        QVERIFY(stayedOpen);
        // Exactly one request: a key handled by both the control and the dialog would show up as
        // two.
        QCOMPARE(help->Requests().size(), std::size_t(1));
        QCOMPARE(help->Requests()[0].context, context);
        QCOMPARE(int(help->Requests()[0].command), int(HELP_CONTEXT));
    }
};

QTEST_MAIN(GroupsTest)
#include "test_groups.moc"
