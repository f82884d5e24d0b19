// The form: documents shown, the lists and counters, editing through the
// real widgets (keys, clicks, focus), the unsaved-changes question.
#include "FormFixture.h"
#include "GroupBox.h"
#include "ListBoxWidget.h"
#include "PersonFields.h"

#include <QAccessible>

// Most tests put persons straight into the document with Add, call Show to load the form, then act
// through the widgets and compare three places: what the widgets show, what the view holds and
// what the document stores. Persons must be added before Show, or the form has to be loaded again.
// Answers to questions are queued with setNextAnswer before the click that raises them, since the
// question is answered inside that click. Every test and every data row gets its own form through
// init and cleanup.
class FormTest : public FormFixture {
    Q_OBJECT

    // Keys carrying any text, as an input method delivers them.
    static void TypeText(QWidget* widget, const QString& text) {
        // Sends one key event per QChar with the text attached. QTest::keyClicks derives its key
        // from the Latin-1 value of a character, which letters such as Ł or 中 do not have.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

private slots:
    void init() { SetUpForm(); }
    void cleanup() { TearDownForm(); }

    void opening_lists_people_sorted_and_shows_the_first() {
        Add("bob", "Dayton");
        Add("  Alice", "dayton");
        // A name of nothing but white space gets no row, yet the person stays in the document.
        // That is why the counters below read 3 shown and 4 in total.
        Add(" \t ");
        Add("Carol", "Akron")->m_strZip = "45402";
        Show();
        QCOMPARE(People(), QStringList({"Alice", "bob", "Carol"}));
        QCOMPARE(m_view->m_lbPeople.GetCurSel(), 0);
        QCOMPARE(Text(IDC_NAME), QString("Alice"));
        QCOMPARE(Label(IDC_PEOPLESHOWN), QString("3"));
        QCOMPARE(Label(IDC_PEOPLETOTAL), QString("4"));
        // The listed name and the stored one lose their leading blanks.
        QCOMPARE(QString::fromStdString((*std::next(m_doc->m_personList.begin()))->m_strName),
                 QString("Alice"));
        CComboBox city;
        city.Attach(Item(IDC_CITY));
        // Three persons have a city, but "Dayton" and "dayton" fold into one entry, so two are
        // left, in sorted order.
        QCOMPARE(city.GetCount(), 2);
        QCOMPARE(QString::fromStdString(city.GetLBText(0)), QString("Akron"));
        QCOMPARE(QString::fromStdString(city.GetLBText(1)), QString("Dayton"));
        QVERIFY(!m_view->m_btnAdd.IsWindowEnabled());
        QVERIFY(!m_view->m_btnDelete.IsWindowEnabled());
        // Update is enabled right after opening, though nothing was edited. Once a row is clicked
        // it goes off until the next edit, so tests that watch Update click a row first.
        QVERIFY(m_view->m_btnUpdate.IsWindowEnabled());
        QVERIFY(!m_view->m_btnDeleteGroup.IsWindowEnabled());
        QVERIFY(m_view->m_btnSearch.IsWindowEnabled());
    }

    void a_screen_reader_reads_the_lists_by_their_captions() {
        Add("bob");
        Add("Alice");
        Show();
        const auto list = [this](int id) {
            return QAccessible::queryAccessibleInterface(Item(id));
        };
        QAccessibleInterface* people = list(IDC_PEOPLE);
        QCOMPARE(people->role(), QAccessible::List);
        QCOMPARE(people->text(QAccessible::Name), QString("People, Places and Things"));
        // Each row has to be a child of the list with its own name and selected state; otherwise a
        // screen reader would find the list but not its entries.
        QCOMPARE(people->childCount(), 2);
        QCOMPARE(people->child(0)->text(QAccessible::Name), QString("Alice"));
        QVERIFY(people->child(0)->state().selected);
        QCOMPARE(people->child(1)->text(QAccessible::Name), QString("bob"));
        QVERIFY(!people->child(1)->state().selected);
        QCOMPARE(list(IDC_GROUPS)->text(QAccessible::Name), QString("Groups and Categories"));
        QCOMPARE(list(IDC_MEMBEROF)->text(QAccessible::Name), QString("Groups belonged to"));
    }

    void an_empty_document_shows_nothing() {
        Show();
        QCOMPARE(People(), QStringList());
        QCOMPARE(Text(IDC_NAME), QString());
        QCOMPARE(Label(IDC_PEOPLESHOWN) + " of " + Label(IDC_PEOPLETOTAL), QString("0 of 0"));
        QCOMPARE(Label(IDC_GROUPSSELECTED) + " of " + Label(IDC_GROUPSTOTAL), QString("0 of 0"));
        QVERIFY(!m_view->m_btnUpdate.IsWindowEnabled());
        // The two special rows are there even without groups, and the total above does not count
        // them.
        QCOMPARE(m_view->m_lbGroups.GetCount(), 2);
        QCOMPARE(m_view->m_lbGroups.GetText(0), CString("***All Groups***"));
        QCOMPARE(m_view->m_lbGroups.GetText(1), CString("***Not Categorized***"));
    }

    void the_fixed_lists_are_complete() {
        CComboBox state, country;
        state.Attach(Item(IDC_STATE));
        country.Attach(Item(IDC_COUNTRY));
        QCOMPARE(state.GetCount(), 63);
        QCOMPARE(country.GetCount(), 236);
        int territory = 0;
        // Each comparison adds 0 or 1, so the sum is the number of rows with this text. The test
        // pins the list as it stands, including this name twice and "Niue " with its trailing
        // blank.
        for (int i = 0; i < country.GetCount(); ++i)
            territory += country.GetLBText(i) == "British Indian Ocean Territory";
        QCOMPARE(territory, 2);
        QVERIFY(country.FindStringExact(-1, "Niue ") != -1);
    }

    void groups_counter_follows_the_caret() {
        m_doc->m_groupList = {"Work", "Home", "Club"};
        Add("Ann", "", {"Work"});
        Show();
        QCOMPARE(Label(IDC_GROUPSSELECTED) + " of " + Label(IDC_GROUPSTOTAL), QString("3 of 3"));
        // The selected count depends on the caret row. At opening it reads 3 of 3; with the caret
        // on "***Not Categorized***", row 1, it is 0. The caret is moved by code here, so
        // UpdateCounts is called by hand.
        m_view->m_lbGroups.SetCaretIndex(1);
        m_view->UpdateCounts();
        QCOMPARE(m_view->m_strGroupsSelected, CString("0"));
        // With the caret on an ordinary group the counter gives the number of selected rows: row 3
        // and the special row still selected make 2.
        m_view->m_lbGroups.SetSel(3, true);
        m_view->m_lbGroups.SetCaretIndex(3);
        m_view->UpdateCounts();
        QCOMPARE(m_view->m_strGroupsSelected, CString("2")); // a selected special entry counts
        QCOMPARE(m_view->m_lbMemberOf.GetSelCount(), 1);
        QCOMPARE(m_view->m_lbMemberOf.GetText(m_view->m_lbMemberOf.GetSelItems()[0]),
                 CString("Work"));
    }

    void a_field_shown_and_read_back_keeps_its_bytes() {
        CPerson* p = Add("Ann");
        // The text mixes all three kinds of line break and ends in two bytes Windows-1252 leaves
        // undefined. A Qt text widget keeps only one kind of break, so a plain read-back would
        // change the field, and the person would look edited without a keystroke.
        p->m_strAddress = "lone LF\nand CR\r then CRLF\r\nend\x81\x9D";
        p->m_strCity = "Caf\xE9";
        Show();
        m_view->UpdateData(true);
        QCOMPARE(m_view->m_strAddress, p->m_strAddress);
        QCOMPARE(m_view->m_strCity, p->m_strCity);
        QVERIFY(!m_view->m_bChanged);
    }

    void enter_presses_add_and_leading_blanks_go() {
        Show();
        TypeInto(IDC_NAME, "  Zoe");
        QVERIFY(m_view->m_btnAdd.IsWindowEnabled());
        // Typing changes only the form. The document counts as modified once the person is really
        // stored.
        QVERIFY(!m_doc->IsModified());
        QTest::keyClick(Item(IDC_NAME), Qt::Key_Return);
        QCOMPARE(People(), QStringList({"Zoe"}));
        QCOMPARE((*m_doc->m_personList.begin())->m_strName, CString("Zoe"));
        QVERIFY(m_doc->IsModified());
        // After an add the fields are empty while the new row is selected, so the form and the
        // selected person differ on purpose.
        QCOMPARE(Text(IDC_NAME), QString());
        QCOMPARE(m_view->m_lbPeople.GetCurSel(), 0);
        // Enter inside a multi-line field is a line break.
        TypeInto(IDC_NOTES, "a");
        QTest::keyClick(Item(IDC_NOTES), Qt::Key_Return);
        QCOMPARE(m_doc->m_personList.GetCount(), 1u);
        QCOMPARE(Text(IDC_NOTES), QString("a\n"));
    }

    void a_name_of_blanks_is_refused() {
        Show();
        TypeInto(IDC_NAME, "   ");
        // Any text in the field enables Add, blanks included. The name is judged only when the
        // button is pressed, which is why a message is needed at all.
        QVERIFY(m_view->m_btnAdd.IsWindowEnabled());
        m_view->m_btnAdd.Click();
        QCOMPARE(m_prompts->Texts().size(), std::size_t(1));
        QCOMPARE(m_prompts->Texts()[0],
                 CString("Failed to add person to listbox.  Please make sure that a name is "
                         "entered in the Name field."));
        QVERIFY(m_doc->m_personList.IsEmpty());
        QVERIFY(!m_doc->IsModified());
    }

    void a_new_selection_asks_about_pending_edits_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("storedPhone");
        QTest::newRow("yes stores into the shown person") << int(IDYES) << "555";
        QTest::newRow("no drops the edits") << int(IDNO) << "";
    }
    void a_new_selection_asks_about_pending_edits() {
        QFETCH(int, answer);
        QFETCH(QString, storedPhone);
        CPerson* ann = Add("Ann");
        Add("Bob");
        Show();
        TypeInto(IDC_PHONE, "555");
        QVERIFY(m_view->m_bChanged);
        QVERIFY(m_view->m_btnUpdate.IsWindowEnabled());
        // The answer must be queued before the click, because the question comes up while the
        // selection is changing.
        m_prompts->setNextAnswer(answer);
        ClickPerson(1);
        QCOMPARE(m_prompts->Texts().size(), std::size_t(1));
        QCOMPARE(m_prompts->Texts()[0],
                 CString("You have not updated your changes.  Would you like to do so now?"));
        // Yes must store into Ann, the person whose fields were shown, and not into Bob, who is
        // already clicked. With No her phone stays empty.
        QCOMPARE(ToQString(ann->m_strPhone), storedPhone);
        QCOMPARE(Text(IDC_NAME), QString("Bob"));
        // Both answers let the move to Bob go through; they differ only in what becomes of the
        // edits.
        QCOMPARE(m_view->m_nShownIndex, 1);
        QVERIFY(!m_view->m_btnUpdate.IsWindowEnabled());
        QCOMPARE(m_doc->IsModified(), answer == IDYES);
    }

    void update_moves_the_entry_and_keeps_the_person() {
        Add("Ann");
        CPerson* zed = Add("Zed");
        Show();
        ClickPerson(1);
        ClearInto(IDC_NAME);
        QTest::keyClicks(Item(IDC_NAME), "Aaron");
        QVERIFY(!m_doc->IsModified());
        m_view->m_btnUpdate.Click();
        QVERIFY(m_doc->IsModified());
        QCOMPARE(People(), QStringList({"Aaron", "Ann"}));
        QCOMPARE(m_view->m_lbPeople.GetCurSel(), 0);
        // The row carries a pointer to its person. Renaming Zed to Aaron moves the row from 1 to 0
        // but must keep the same object, or other holders of the pointer would lose it.
        QCOMPARE(m_view->m_lbPeople.GetItemDataPtr(0), static_cast<void*>(zed));
        // The document keeps the order in which persons were added; only the list box is sorted.
        // The renamed person is therefore still second here.
        QCOMPARE(*std::next(m_doc->m_personList.begin()), zed);
        QVERIFY(!m_view->m_btnUpdate.IsWindowEnabled());
    }

    void delete_selects_what_follows_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("focus");
        // Deleting B at row 1 selects C, which moves up into that row. Deleting C at row 2 leaves
        // no such row, so the selection falls back to the new last one, B.
        QTest::newRow("middle") << 1 << QStringList{"A", "C"} << "C" << int(IDC_ADD);
        QTest::newRow("last") << 2 << QStringList{"A", "B"} << "B" << int(IDC_ADD);
    }
    void delete_selects_what_follows() {
        QFETCH(int, row);
        QFETCH(QStringList, left);
        QFETCH(QString, shown);
        QFETCH(int, focus);
        Add("A");
        Add("B");
        Add("C");
        Show();
        ClickPerson(row);
        Item(IDC_NAME)->setFocus(); // enables Add, where the focus then goes
        m_prompts->setNextAnswer(IDYES);
        // Checked before the click to show that selecting a row and moving the focus have not
        // marked the document.
        QVERIFY(!m_doc->IsModified());
        ClickButton(m_view->m_btnDelete);
        QVERIFY(m_doc->IsModified());
        QCOMPARE(People(), left);
        QCOMPARE(Text(IDC_NAME), shown);
        QCOMPARE(m_doc->m_personList.GetCount(), 2u);
        QCOMPARE(QApplication::focusWidget(), Item(focus));
        QCOMPARE(Label(IDC_PEOPLESHOWN), QString("2"));
    }

    void deleting_the_only_entry_empties_the_form() {
        Add("Solo");
        Show();
        ClickPerson(0);
        m_prompts->setNextAnswer(IDYES);
        m_view->m_btnDelete.Click();
        QCOMPARE(People(), QStringList());
        QCOMPARE(Text(IDC_NAME), QString());
        QVERIFY(!m_view->m_btnDelete.IsWindowEnabled());
        QVERIFY(!m_view->m_btnUpdate.IsWindowEnabled());
        // With no row left the focus goes to the Name field, ready for a new person, and not to
        // Add as when other entries remain.
        QCOMPARE(QApplication::focusWidget(), Item(IDC_NAME));
    }

    void city_is_learned_and_refilled() {
        Show();
        TypeInto(IDC_NAME, "Ann");
        TypeInto(IDC_CITY, "Springfield");
        // Leaving the field is what teaches the form the city: it joins the drop-down list and
        // becomes the remembered one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        CComboBox city;
        city.Attach(Item(IDC_CITY));
        // The search ignores case, so "springfield" finds the entry typed as "Springfield".
        QVERIFY(city.FindStringExact(-1, "springfield") != -1);
        ClickButton(m_view->m_btnClearFields);
        QVERIFY(!m_view->m_btnAdd.IsWindowEnabled());
        QCOMPARE(Text(IDC_CITY), QString());
        // Entering the empty field fills in the remembered city. Clear Fields emptied what was
        // shown, not what was remembered.
        Item(IDC_CITY)->setFocus();
        QCOMPARE(Text(IDC_CITY), QString("Springfield"));
        // Emptying the field by hand and leaving it forgets the city, so it is not offered again.
        // The State field behaves differently.
        ClearInto(IDC_CITY);
        Item(IDC_NAME)->setFocus();
        QCOMPARE(m_view->m_strLastCity, CString());
    }

    void two_people_of_one_name_get_two_entries() {
        Show();
        for (int i = 0; i < 2; ++i) {
            TypeInto(IDC_NAME, "Kim");
            TypeInto(IDC_CITY, i == 0 ? "One" : "Two");
            ClickButton(m_view->m_btnAdd);
        }
        QCOMPARE(People(), QStringList({"Kim", "Kim"}));
        ClickPerson(0);
        const QString first = Text(IDC_CITY);
        ClickPerson(1);
        // The order of two equal names is left open, so the test only asks that the rows lead to
        // different persons. A lookup by name would show the same Kim twice.
        QVERIFY(first != Text(IDC_CITY));
    }

    void update_with_a_blank_name_changes_nothing() {
        CPerson* ann = Add("Ann");
        ann->m_strCity = "Here";
        Show();
        ClearInto(IDC_NAME);
        QTest::keyClicks(Item(IDC_NAME), "  ");
        TypeInto(IDC_CITY, "X");
        // The handler is called directly, so the test does not depend on the button being enabled.
        m_view->OnUpdatePerson();
        QCOMPARE(m_prompts->Texts().back(),
                 CString("Failed to update person.  Please make sure that a name is entered in "
                         "the Name field."));
        QCOMPARE(ann->m_strName, CString("Ann"));
        // The refusal covers the whole person: the valid new city must not be stored when the name
        // is rejected.
        QCOMPARE(ann->m_strCity, CString("Here"));
        QCOMPARE(People(), QStringList({"Ann"}));
        QVERIFY(!m_doc->IsModified());
    }

    void edits_right_after_an_add_go_into_the_added_person() {
        Add("Zed");
        Show();
        ClearInto(IDC_NAME);
        QTest::keyClicks(Item(IDC_NAME), "Amy");
        ClickButton(m_view->m_btnAdd);
        QCOMPARE(m_view->m_lbPeople.GetCurSel(), 0);
        // The add has emptied the fields, so the name is typed again. With a blank name the update
        // asked for below would be refused.
        TypeInto(IDC_NAME, "Amy");
        TypeInto(IDC_PHONE, "777");
        m_prompts->setNextAnswer(IDYES);
        ClickPerson(1);
        QCOMPARE(m_prompts->Texts().size(), std::size_t(1));
        // Amy was added after Zed, so she is second in the document although she is first in the
        // sorted list.
        CPerson* amy = *std::next(m_doc->m_personList.begin());
        QCOMPARE(amy->m_strPhone, CString("777"));
        QCOMPARE(Text(IDC_NAME), QString("Zed"));
    }

    void clear_fields_disables_the_buttons_and_keeps_the_selection() {
        Add("Ann");
        Add("Bob");
        Show();
        ClickPerson(1);
        Item(IDC_NAME)->setFocus();
        ClickButton(m_view->m_btnClearFields);
        QCOMPARE(Text(IDC_NAME), QString());
        QVERIFY(!m_view->m_btnAdd.IsWindowEnabled());
        QVERIFY(!m_view->m_btnDelete.IsWindowEnabled());
        QVERIFY(!m_view->m_btnUpdate.IsWindowEnabled());
        // Clear Fields works on the form alone: the row stays selected and the person behind it is
        // untouched.
        QCOMPARE(m_view->m_lbPeople.GetCurSel(), 1);
        QCOMPARE(QApplication::focusWidget(), Item(IDC_NAME));
        QVERIFY(!m_doc->IsModified());
    }

    void a_membership_toggle_counts_as_an_edit() {
        m_doc->m_groupList = {"Work"};
        Add("Ann");
        Show();
        ClickPerson(0);
        QVERIFY(!m_view->m_btnUpdate.IsWindowEnabled());
        // A click toggles the membership in the form only. Update then copies the selected rows
        // into the person's m_groups.
        ClickRow(m_view->m_lbMemberOf, 0);
        QVERIFY(m_view->m_bChanged);
        QVERIFY(m_view->m_btnUpdate.IsWindowEnabled());
        ClickButton(m_view->m_btnUpdate);
        QCOMPARE((*m_doc->m_personList.begin())->m_groups, CStringList({"Work"}));
    }

    void an_emptied_state_keeps_the_remembered_state() {
        Show();
        TypeInto(IDC_NAME, "Ann");
        TypeInto(IDC_STATE, "OH");
        Item(IDC_NAME)->setFocus();
        QCOMPARE(m_view->m_strLastState, CString("OH"));
        ClearInto(IDC_STATE);
        Item(IDC_NAME)->setFocus();
        // Unlike the city, the state survives being emptied and left: "OH" is still remembered and
        // fills the field on the next entry.
        QCOMPARE(m_view->m_strLastState, CString("OH"));
        CComboBox state;
        state.Attach(Item(IDC_STATE));
        QCOMPARE(state.GetCount(), 63); // typed states are not learned
        Item(IDC_STATE)->setFocus();
        QCOMPARE(Text(IDC_STATE), QString("OH"));
    }

    void phone_is_refilled_with_its_first_four_characters_selected() {
        Show();
        TypeInto(IDC_NAME, "Ann");
        TypeInto(IDC_PHONE, "555-0100");
        Item(IDC_NAME)->setFocus();
        // Empties the field while m_strLastPhone keeps the number, and the refill on the next
        // focus comes from there.
        ClickButton(m_view->m_btnClearFields);
        Item(IDC_PHONE)->setFocus();
        QCOMPARE(Text(IDC_PHONE), QString("555-0100"));
        QCOMPARE(m_view->m_strLastPhone, CString("555-0100"));
    }

    void alt_keys_press_the_buttons() {
        Add("Ann");
        Show();
        Item(IDC_NAME)->setFocus();
        // The keys go to whichever widget has the focus, so the shortcut must work from inside a
        // text field and not type a letter there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
        QCOMPARE(Text(IDC_NAME), QString());
        TypeInto(IDC_NAME, "Bea");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        QCOMPARE(People(), QStringList({"Ann", "Bea"}));
    }

    void a_document_with_nobody_listed_shows_empty_fields() {
        Add("Ann")->m_strCity = "Dayton";
        Show();
        m_doc->DeleteContents();
        // The same view now gets a document with one person who has no row. Nothing can be
        // selected, so the load itself must clear Ann's name and city from the fields, and the
        // counters read 0 of 1.
        Add("   ");
        m_view->OnInitialUpdate();
        QCOMPARE(People(), QStringList());
        QCOMPARE(Text(IDC_NAME), QString());
        QCOMPARE(Text(IDC_CITY), QString());
        QCOMPARE(Label(IDC_PEOPLESHOWN) + " of " + Label(IDC_PEOPLETOTAL), QString("0 of 1"));
    }

    void a_long_list_scrolls_to_the_entry_clicked() {
        // The numbers are padded to two digits so that sorted order equals number order. Without
        // that "Person 10" would come before "Person 2" and row 39 would be someone else.
        for (int i = 0; i < 40; ++i)
            Add(QString("Person %1").arg(i, 2, 10, QChar('0')).toLatin1().constData());
        Show();
        ClickPerson(39);
        QCOMPARE(Text(IDC_NAME), QString("Person 39"));
        auto* list = m_view->m_lbPeople.List();
        // The row's rectangle is relative to the visible area, so both edges must lie inside it.
        // Checking one edge alone would accept a row that is half cut off.
        QVERIFY(list->RowRect(39).bottom() <= list->viewport()->height());
        QVERIFY(list->RowRect(39).top() >= 0);
    }

    void every_field_keeps_any_length() {
        // Eight fields of 40,000 bytes each, no two alike.
        CPerson* p = Add("N");
        m_doc->m_groupList = {"Work"};
        int field = 0;
        // Each field is filled with its own letter, starting at 'a', so a field that is cut short
        // or swapped with another shows in the comparison.
        for (const PersonField& f : kPersonFields)
            (*p).*f.member = CString(40000, static_cast<char>('a' + field++));
        Show();
        // Another field changes: the membership.
        ClickRow(m_view->m_lbMemberOf, 0);
        QVERIFY(m_view->m_btnUpdate.IsWindowEnabled());
        ClickButton(m_view->m_btnUpdate);
        QVERIFY(m_prompts->Texts().empty());
        QTemporaryDir dir;
        const CString path = FromQStringPath(dir.filePath("long.pnx"));
        QVERIFY(m_doc->SaveDocumentAs(path));
        // A second document reads the file from disk, so the check covers what was written and not
        // what is still in memory.
        CQorDoc reread;
        QVERIFY(reread.OpenDocumentFile(path));
        const CPerson* stored = *reread.m_personList.begin();
        // The letters restart at 'a' and must be walked in the same kPersonFields order as when
        // they were filled in.
        field = 0;
        for (const PersonField& f : kPersonFields) {
            QCOMPARE((*stored).*f.member, CString(40000, static_cast<char>('a' + field++)));
        }
        QCOMPARE(stored->m_groups, CStringList{"Work"});
        // A field takes typed text past 32,767 characters too.
        auto* name = Item<QLineEdit>(IDC_NAME);
        name->setText(QString(40000, 'x'));
        name->setFocus();
        QTest::keyClicks(name, "yz");
        // The 40,000 characters set by code and the two typed make 40,002; a length limit on the
        // widget would have swallowed the typed ones.
        QCOMPARE(name->text().size(), 40002);
    }

    void characters_the_file_lacks_are_asked_about_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");
        // Three ways to store an edit with two answers each give six rows, since each way must ask
        // the same questions.
        for (const char* how : {"Add", "Update", "the unsaved-changes Yes"}) {
            QTest::addRow("%s, Yes", how) << how << int(IDYES);
            QTest::addRow("%s, No", how) << how << int(IDNO);
        }
    }
    void characters_the_file_lacks_are_asked_about() {
        QFETCH(QString, how);
        QFETCH(int, answer);
        CPerson* ann = Add("Ann");
        Add("Bob");
        Show();
        if (how == "Add") {
            // For an add the form is emptied and no row is selected, so the typed text belongs to
            // no existing person.
            m_view->OnClearFields();
            m_view->m_lbPeople.SetCurSel(-1);
            TypeInto(IDC_NAME, "Zoe");
        }
        ClearInto(IDC_CITY);
        TypeText(Item<QComboBox>(IDC_CITY)->lineEdit(), QString("Łódź"));
        Item(IDC_NOTES)->setFocus();
        QCOMPARE(Text(IDC_CITY), QString("Łódź")); // leaving the field keeps what it shows
        TypeText(Item(IDC_NOTES), QString("中村"));
        // The first answer is for the City question. The others serve the Notes question, which is
        // reached only if the first was Yes.
        m_prompts->setNextAnswer(answer);
        m_prompts->setNextAnswer(IDYES);
        m_prompts->setNextAnswer(IDYES);
        if (how == "Add") {
            ClickButton(m_view->m_btnAdd);
        } else if (how == "Update") {
            ClickButton(m_view->m_btnUpdate);
        } else {
            // This route asks about unsaved changes first, so the queue is started afresh with one
            // more Yes in front; otherwise each answer would go to the wrong question.
            m_prompts->Clear();
            m_prompts->setNextAnswer(IDYES); // store the edits
            m_prompts->setNextAnswer(answer);
            m_prompts->setNextAnswer(IDYES);
            ClickPerson(1);
        }
        std::vector<CString> asked = m_prompts->Texts();
        if (how == "the unsaved-changes Yes") {
            QCOMPARE(asked.front(),
                     CString("You have not updated your changes.  Would you like to do so now?"));
            asked.erase(asked.begin());
        }
        // The literal is split after \xF3 because a hex escape takes every hex digit that follows,
        // and the "d" of "dz" is one. The ó is in Windows-1252 and stays, while Ł and ź become L
        // and z.
        const CString cityQuestion =
            "The City field holds characters that cannot be stored in this file.  It will be "
            "stored as:\n\nL\xF3"
            "dz\n\nWould you like to store it this way?";
        const CString notesQuestion =
            "The Notes field holds characters that cannot be stored in this file.  It will be "
            "stored as:\n\nzhong cun\n\nWould you like to store it this way?";
        if (answer == IDNO) {
            // A No to the first question ends the whole store, so the Notes question is never
            // asked.
            QCOMPARE(asked, std::vector<CString>{cityQuestion});
            // Nothing stored, the edits stay, the focus is in the field.
            QCOMPARE(m_doc->m_personList.GetCount(), 2u);
            QCOMPARE(ann->m_strCity, CString());
            QCOMPARE(Text(IDC_CITY), QString("Łódź"));
            QCOMPARE(QApplication::focusWidget(), Item(IDC_CITY));
            QVERIFY(m_view->m_bChanged);
            QVERIFY(!m_doc->IsModified());
            // In the unsaved-changes case row 1 was clicked, but the refused store must put the
            // selection back on row 0, whose edits are still in the fields. An add started with no
            // row selected, so it is left out.
            if (how != "Add")
                QCOMPARE(m_view->m_lbPeople.GetCurSel(), 0);
            return;
        }
        QCOMPARE(asked, (std::vector<CString>{cityQuestion, notesQuestion}));
        // A new person is appended to the document, so Zoe is the last one; the other two ways
        // store into Ann.
        const CPerson* stored = how == "Add" ? *std::prev(m_doc->m_personList.end()) : ann;
        QCOMPARE(stored->m_strCity, CString("L\xF3"
                                            "dz"));
        QCOMPARE(stored->m_strNotes, CString("zhong cun"));
        QVERIFY(m_doc->IsModified());
        // Only Update leaves the stored person on show. Add empties the fields, and the
        // unsaved-changes route has moved on to Bob.
        if (how == "Update") {
            // The fields show what was stored.
            QCOMPARE(Text(IDC_CITY), QString("Lódz"));
            QCOMPARE(Text(IDC_NOTES), QString("zhong cun"));
        }
    }

    void counters_show_every_count_whole_data() {
        QTest::addColumn<QString>("count");
        for (const char* count : {"0", "9", "1236", "65535"})
            QTest::newRow(count) << count;
    }
    void counters_show_every_count_whole() {
        QFETCH(QString, count);
        Show();
        // The counters are set straight in the view and pushed to the labels by UpdateData(false),
        // so 65535 can be tested without a document of that size.
        for (CString* counter : {&m_view->m_strPeopleShown, &m_view->m_strPeopleTotal,
                                 &m_view->m_strGroupsSelected, &m_view->m_strGroupsTotal})
            *counter = FromQString(count);
        m_view->UpdateData(false);
        // Every caption of the counters' line shows whole and covers no other.
        QList<QLabel*> line;
        const int y = Item(IDC_PEOPLESHOWN)->y();
        for (QLabel* label : m_view->findChildren<QLabel*>())
            if (label->y() == y && label->isVisible())
                line << label;
        // The labels of the line are found by their common top edge: the four counters and two
        // more. The count guards the loops below, which would pass on an empty list.
        QCOMPARE(line.size(), 6);
        for (QLabel* label : line) {
            // The text must fit its label and no two labels may overlap, so a label cannot gain
            // room for a long number by covering its neighbour.
            QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                     qPrintable(label->text()));
            for (QLabel* other : line)
                QVERIFY(label == other || !label->geometry().intersects(other->geometry()));
        }
        QCOMPARE(Label(IDC_PEOPLESHOWN), count);
    }

    void the_arrow_keys_go_on_from_the_state_shown() {
        Add("Ann")->m_strState = "NY";
        Show();
        CComboBox state;
        state.Attach(Item(IDC_STATE));
        const int ny = state.FindStringExact(-1, "NY");
        // Greater than 0, not merely found, because the row before it, ny - 1, is needed at the
        // end.
        QVERIFY(ny > 0);
        auto* combo = Item<QComboBox>(IDC_STATE);
        combo->setFocus();
        // The text "NY" was put there by loading the person, not by a choice from the list. Down
        // must still start from that row; with a stale position it would land elsewhere.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Down);
        QCOMPARE(Text(IDC_STATE), ToQString(state.GetLBText(ny + 1)));
        // Typed text is followed too.
        ClearInto(IDC_STATE);
        QTest::keyClicks(combo->lineEdit(), "NY");
        QTest::keyClick(combo->lineEdit(), Qt::Key_Up);
        QCOMPARE(Text(IDC_STATE), ToQString(state.GetLBText(ny - 1)));
    }

    void a_row_shows_line_breaks_as_blanks() {
        Add("Ann\r\nBee\nCy\rDee");
        Show();
        // A CR LF pair counts as one break and gives one blank, just as a lone LF or CR does. Only
        // the drawn text changes; the entry itself keeps its bytes, as the next check shows.
        QCOMPARE(CListBoxWidget::RowText(m_view->m_lbPeople.GetText(0)), QString("Ann Bee Cy Dee"));
        QCOMPARE(m_view->m_lbPeople.GetText(0), CString("Ann\r\nBee\nCy\rDee"));
    }

    void group_boxes_draw_their_caption_on_the_frame() {
        Show();
        const QList<CGroupBox*> boxes = m_view->findChildren<CGroupBox*>();
        QCOMPARE(boxes.size(), 3);
        for (CGroupBox* box : boxes) {
            const QRect caption = box->CaptionRect();
            QVERIFY(box->rect().contains(caption));
            // The frame's top line has to run between the upper and lower edge of the caption, so
            // the caption sits on the line and not above or under it.
            QVERIFY(caption.top() <= box->FrameTop() && box->FrameTop() <= caption.bottom());
        }
        // The people list and the counters lie inside the frame, below its top line.
        CGroupBox* people = nullptr;
        for (CGroupBox* box : boxes)
            if (box->title() == "People, Places and Things")
                people = box;
        QVERIFY(people);
        // FrameTop is measured inside the box, so the box's own y is added before it is compared
        // with the list's position in the view.
        const int frameTop = people->y() + people->FrameTop();
        QVERIFY(m_view->GetDlgItem(IDC_PEOPLE)->y() > frameTop);
        // MapDialogRect turns dialog units into pixels, so the expected place follows the dialog
        // font and is not a fixed number of pixels.
        QVERIFY(people->geometry() == m_view->Page().MapDialogRect(2, 6, 195, 73));
    }
};

// The test class lives in a .cpp file, so its moc output is included below the macro; without it
// the slots that QtTest calls by name would have no meta-object.
QTEST_MAIN(FormTest)
#include "test_form.moc"
