// The compiled-in resources: lists, dialog templates, menus, accelerators,
// string texts and pictures.
#include "Images.h"
#include "Lists.h"
#include "Menus.h"
#include "Resource.h"
#include "StringTable.h"
#include "Templates.h"

#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QtEndian>

#include <vector>

using res::ControlKind;

namespace {

// One row of kFormOrder, compared with the control at the same position in the form template.
struct ExpectedControl {
    int id;
    ControlKind kind;
    // Written as in the template, with the mnemonic's ampersand. It is an empty string and not
    // null where a control has no caption.
    const char* caption;
};

// The form in template (= tab) order.
const std::vector<ExpectedControl> kFormOrder{
    {IDC_NAME, ControlKind::Edit, ""},
    {IDC_ADDRESS, ControlKind::MultiLineEdit, ""},
    {IDC_CITY, ControlKind::ComboBox, ""},
    {IDC_STATE, ControlKind::ComboBox, ""},
    {IDC_ZIP, ControlKind::ComboBox, ""},
    {IDC_PHONE, ControlKind::MultiLineEdit, ""},
    {IDC_COUNTRY, ControlKind::ComboBox, ""},
    {IDC_NOTES, ControlKind::MultiLineEdit, ""},
    {IDC_ADD, ControlKind::PushButton, "&Add"},
    {IDC_DELETE, ControlKind::PushButton, "&Delete"},
    {IDC_UPDATE, ControlKind::PushButton, "&Update"},
    {IDC_PEOPLE, ControlKind::ListBox, ""},
    {IDC_STATIC, ControlKind::GroupBox, "Personal Information"},
    {IDC_STATIC, ControlKind::Label, "Name"},
    {IDC_STATIC, ControlKind::Label, "Address"},
    {IDC_STATIC, ControlKind::Label, "City"},
    {IDC_STATIC, ControlKind::Label, "Country"},
    {IDC_STATIC, ControlKind::Label, "Phone"},
    {IDC_STATIC, ControlKind::Label, "Notes"},
    {IDC_SEARCH, ControlKind::PushButton, "&Search"},
    {IDC_MEMBEROF, ControlKind::ListBox, ""},
    {IDC_STATIC, ControlKind::Label, "Groups belonged to"},
    {IDC_GROUPS, ControlKind::ListBox, ""},
    {IDC_CREATEGROUP, ControlKind::PushButton, "C&reate"},
    {IDC_DELETEGROUP, ControlKind::PushButton, "De&lete"},
    {IDC_PEOPLETOTAL, ControlKind::Label, "0"},
    {IDC_CLEARFIELDS, ControlKind::PushButton, "&Clear Fields"},
    {IDC_STATIC, ControlKind::GroupBox, "Groups and Categories"},
    {IDC_PEOPLESHOWN, ControlKind::Label, "0"},
    {IDC_STATIC, ControlKind::Label, "of"},
    {IDC_STATIC, ControlKind::Label, "State"},
    {IDC_STATIC, ControlKind::Label, "ZIP"},
    {IDC_STATIC, ControlKind::GroupBox, "People, Places and Things"},
    {IDC_GROUPSTOTAL, ControlKind::Label, "0"},
    {IDC_GROUPSSELECTED, ControlKind::Label, "0"},
    {IDC_STATIC, ControlKind::Label, "of"},
};

// One line of a menu after Flatten has turned the tree into a list. The level of an item shows
// only in the blanks before its text.
struct FlatItem {
    // Zero for separators and for the titles of pop-ups, which stand for no command.
    unsigned id;
    QString text; // "-" for a separator
    bool grayed;
};

// A pop-up as its title line followed by its items, each indented by one blank.
void Flatten(const std::vector<res::MenuItemTemplate>& items, const QString& indent,
             QList<FlatItem>& out) {
    for (const res::MenuItemTemplate& item : items) {
        // An item without text is a separator. The indent goes before the dash too, so a separator
        // inside a pop-up reads " -".
        out.append({item.id, item.text ? indent + item.text : indent + "-", item.grayed});
        // Going down right after the parent keeps the order in which the menu is read: "&File"
        // comes first, then " &New\tCtrl+N" with one more blank. An item without children adds
        // nothing and ends the recursion.
        Flatten(item.items, indent + ' ', out);
    }
}

// An id that has no menu gives an empty list, because LoadMenu returns no items for it.
QList<FlatItem> FlatMenu(int id) {
    QList<FlatItem> out;
    Flatten(res::LoadMenu(id), QString(), out);
    return out;
}

QStringList Names(std::span<const char* const> list) {
    QStringList names;
    for (const char* name : list)
        names.append(QString::fromLatin1(name));
    return names;
}

// Returns a name once for each appearance after its first, in list order: A, B, A, A gives A, A. A
// single entry in the result therefore means that the name stands in the list exactly twice.
QStringList Repeated(const QStringList& names) {
    QSet<QString> seen;
    QStringList repeated;
    for (const QString& name : names)
        if (seen.contains(name))
            repeated.append(name);
        else
            seen.insert(name);
    return repeated;
}

} // namespace

// Lets QList<FlatItem> be a test data column. The macro has to stand outside any namespace and
// after the full definition of the type.
Q_DECLARE_METATYPE(FlatItem)

class TestResources : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this once before the first test function, so the pictures are set up before the
    // image tests open them by path.
    void initTestCase() { res::InitImages(); }

    // Besides length and ends, each row states the irregular entries, so that a repeated name or a
    // trailing blank counts as expected content and tidying the list breaks the test.
    void fixedLists_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("repeated");
        QTest::addColumn<QStringList>("endingInBlank");

        QTest::newRow("State") << Names(res::StateList()) << 63 << "AL"
                               << "WY" << QStringList{} << QStringList{};
        // One name stands twice, so the 236 entries hold 235 different names. The seven names with
        // a trailing blank have to be given in list order.
        QTest::newRow("Country")
            << Names(res::CountryList()) << 236 << "Afghanistan (Democratic Republic of)"
            << "Zimbabwe (Republic of)" << QStringList{"British Indian Ocean Territory"}
            << QStringList{"Brunei Darussalam ", "New Caledonia ",         "Niue ",   "Pitcairn ",
                           "Romania ",           "Saint Kitts and Nevis ", "Tokelau "};
    }

    void fixedLists() {
        QFETCH(QStringList, names);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, repeated);
        QFETCH(QStringList, endingInBlank);
        // A failed QCOMPARE leaves the function, so first() and last() are not reached with an
        // empty list.
        QCOMPARE(names.size(), count);
        QCOMPARE(names.first(), first);
        QCOMPARE(names.last(), last);
        QCOMPARE(Repeated(names), repeated);

        QStringList actualEndingInBlank;
        for (const QString& name : names) {
            // Empty names and leading blanks fail at once in either list. Trailing blanks are
            // collected instead and compared as a whole afterwards, so both a lost one and a new
            // one are noticed.
            QVERIFY2(!name.isEmpty() && !name.startsWith(' '), qPrintable(name));
            if (name.endsWith(' '))
                actualEndingInBlank.append(name);
        }
        QCOMPARE(actualEndingInBlank, endingInBlank);
    }

    // These spellings are part of the list's contents. Correcting one in the resource makes this
    // test fail, even though the count and the ends checked by fixedLists stay the same.
    void countryListKeepsOddSpellings() {
        const QStringList names = Names(res::CountryList());
        for (const char* name : {"Ghana (Republic of )", "Korea (Republic of )", "Macau (Ao-me'n)",
                                 "Re'union (French Department of)", "Bosnia-Hercegovina",
                                 "Hong Kong (Hisiangkang, Xianggang)"})
            QVERIFY2(names.contains(QString::fromLatin1(name)), name);
        // The repeated name stands 31st and 43rd.
        QCOMPARE(names.indexOf("British Indian Ocean Territory"), 30);
        // Searches from the end. Since fixedLists allows only one repeat of the name, the two
        // positions together account for each of its appearances.
        QCOMPARE(names.lastIndexOf("British Indian Ocean Territory"), 42);
    }

    // Compares the template with kFormOrder position by position. Moving a control changes the tab
    // order and fails here, even if the control itself is unchanged.
    void formTemplateHoldsEveryControlInTabOrder() {
        const res::DialogTemplate* form = res::FindDialogTemplate(IDD_QOR_FORM);
        QVERIFY(form);
        QCOMPARE(form->cx, 363);
        QCOMPARE(form->cy, 231);
        QVERIFY(!form->hasCaption);
        // Has to pass before the loop, which uses one index for both lists.
        QCOMPARE(form->controls.size(), kFormOrder.size());

        QSet<int> ids;
        for (std::size_t i = 0; i < kFormOrder.size(); ++i) {
            const res::ControlTemplate& control = form->controls[i];
            const ExpectedControl& expected = kFormOrder[i];
            // Many controls have no caption, so the message starts with the position. A failure at
            // the first control reads "0: ".
            const QByteArray where = QByteArray::number(qulonglong(i)) + ": " + expected.caption;
            QVERIFY2(control.id == expected.id, where);
            QVERIFY2(control.kind == expected.kind, where);
            // Wrapping the caption in a QByteArray compares the characters; two plain char
            // pointers would be compared by address.
            QVERIFY2(QByteArray(control.caption) == expected.caption, where);
            // The captions and frames all carry IDC_STATIC. Any other id must be unique, because
            // controls are looked up by it.
            if (control.id != IDC_STATIC) {
                QVERIFY2(!ids.contains(control.id), where);
                ids.insert(control.id);
            }
            const bool helped =
                control.kind == ControlKind::PushButton || control.kind == ControlKind::ListBox;
            // Push buttons and list boxes have a help id made of the base combined with the
            // control id, so IDC_ADD expects HID_BASE_RESOURCE | IDC_ADD. Edits, combo boxes,
            // labels and frames such as IDC_NAME expect 0.
            QCOMPARE(control.helpId, helped ? HID_BASE_RESOURCE | unsigned(control.id) : 0u);
        }
    }

    // Each row names style bits that must be set and bits that must be clear. A zero in either
    // column asks for nothing, and bits in neither column are left unchecked.
    void formControlStyles_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<unsigned>("required");
        QTest::addColumn<unsigned>("absent");

        // The style bits that the three list boxes of the form have in common; they differ only in
        // how many entries can be selected.
        const unsigned list = res::Sorted | res::Notify | res::NoIntegralHeight | res::TabStop;
        // The casts give the values the type of the column, because QTest checks the type of each
        // value streamed into a row.
        QTest::newRow("Add is the default button") << IDC_ADD << unsigned(res::DefaultButton) << 0u;
        QTest::newRow("Update is not") << IDC_UPDATE << 0u << unsigned(res::DefaultButton);
        QTest::newRow("Address takes Enter") << IDC_ADDRESS << unsigned(res::WantReturn) << 0u;
        QTest::newRow("Name does not") << IDC_NAME << 0u << unsigned(res::WantReturn);
        QTest::newRow("Country drops down sorted")
            << IDC_COUNTRY << unsigned(res::DropDown | res::Sorted) << 0u;
        QTest::newRow("people: single selection")
            << IDC_PEOPLE << list << unsigned(res::MultipleSel | res::ExtendedSel);
        QTest::newRow("membership: multiple selection")
            << IDC_MEMBEROF << (list | res::MultipleSel) << 0u;
        QTest::newRow("groups: multiple selection")
            << IDC_GROUPS << (list | res::MultipleSel) << 0u;
    }

    void formControlStyles() {
        QFETCH(int, id);
        QFETCH(unsigned, required);
        QFETCH(unsigned, absent);
        const res::DialogTemplate* form = res::FindDialogTemplate(IDD_QOR_FORM);
        QVERIFY(form);
        for (const res::ControlTemplate& control : form->controls) {
            if (control.id == id) {
                // Passes only if all the required bits are set; one of several is not enough. With
                // required 0 the comparison is 0 with 0 and holds for any style.
                QCOMPARE(control.style & required, required);
                QCOMPARE(control.style & absent, 0u);
                // The ids looked for are unique in the form, so the first match settles the row.
                // The failure below is reached only when no control has the id.
                return;
            }
        }
        QFAIL("control missing");
    }

    // The ids are in template order, and groupStarts holds the positions, counted from 0, of the
    // controls that begin a group. In "Create a Group" position 3 is the label after IDCANCEL.
    void dialogTemplates_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QList<int>>("groupStarts");

        QTest::newRow("About") << IDD_ABOUTBOX << "About Zandrel"
                               << QList<int>{IDC_STATIC, IDC_STATIC, IDC_STATIC, IDOK}
                               << QList<int>{1, 2, 3};
        QTest::newRow("Create a Group")
            << IDD_ADDGROUP << "Create a Group"
            << QList<int>{IDC_GROUPNAME, IDOK, IDCANCEL, IDC_STATIC} << QList<int>{3};
        // Position 1 is IDC_ADDCHOICE, so its group runs through IDCANCEL at position 5. The next
        // group begins with the first label at position 6.
        QTest::newRow("Search Results")
            << IDD_FINDRESULTS << "Search Results"
            << QList<int>{IDC_RESULTS, IDC_ADDCHOICE,  IDC_REPLACECHOICE,
                          IDOK,        IDC_GOTOPERSON, IDCANCEL,
                          IDC_STATIC,  IDC_STATIC,     IDC_RESULTSHELP}
            << QList<int>{1, 6};
        // The format radio group runs on to the end of the template.
        QTest::newRow("Printing a Formatted Report")
            << IDD_PRINTINFO << "Printing a Formatted Report" << QList<int>{IDC_PI_LINEBREAKS,
                                                                            IDC_PI_TABSTOPS,
                                                                            1059,
                                                                            1008,
                                                                            1003,
                                                                            1023,
                                                                            1022,
                                                                            1064,
                                                                            1065,
                                                                            IDOK,
                                                                            IDCANCEL,
                                                                            IDC_STATIC,
                                                                            IDC_STATIC,
                                                                            1070}
            << QList<int>{0};
    }

    // Gathers ids, group starts and default buttons in one pass over the controls, then compares
    // them with the row. Order counts in both lists.
    void dialogTemplates() {
        QFETCH(int, id);
        QFETCH(QString, caption);
        QFETCH(QList<int>, ids);
        QFETCH(QList<int>, groupStarts);
        const res::DialogTemplate* dialog = res::FindDialogTemplate(id);
        QVERIFY(dialog);
        QCOMPARE(QString::fromLatin1(dialog->caption), caption);
        QVERIFY(dialog->hasCaption);
        // Of the dialogs in the table only the About box has a system menu and a menu of its own;
        // the others must have neither.
        QCOMPARE(dialog->systemMenu, id == IDD_ABOUTBOX);
        QCOMPARE(dialog->menuId, id == IDD_ABOUTBOX ? IDR_ABOUTMENU : 0);

        QList<int> actualIds, actualGroupStarts;
        int defaultButtons = 0;
        for (std::size_t i = 0; i < dialog->controls.size(); ++i) {
            const res::ControlTemplate& control = dialog->controls[i];
            actualIds.append(control.id);
            if (control.style & res::GroupStart)
                actualGroupStarts.append(int(i));
            if (control.style & res::DefaultButton) {
                ++defaultButtons;
                // Together with the count checked after the loop, this means that each dialog has
                // one default button and that it is IDOK.
                QCOMPARE(control.id, IDOK);
            }
        }
        QCOMPARE(actualIds, ids);
        QCOMPARE(actualGroupStarts, groupStarts);
        QCOMPARE(defaultButtons, 1);
    }

    // Asks for ids that exist as another kind of resource: IDR_MAINFRAME is a menu and an
    // accelerator table but no dialog, and IDD_QOR_FORM is a dialog but no menu. A missing dialog
    // or string is null, while a missing menu or accelerator table is empty.
    void unknownResourcesAreMissing() {
        QVERIFY(!res::FindDialogTemplate(IDR_MAINFRAME));
        QVERIFY(res::LoadMenu(IDD_QOR_FORM).empty());
        QVERIFY(res::LoadAccelTable(IDR_CONTEXTMENU).empty());
        // A gap in the string table: 130 and 132 exist, as strings_data shows, but the number
        // between them does not.
        QVERIFY(!res::LoadString(131));
        QVERIFY(!res::LoadString(0));
    }

    void menus_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QList<FlatItem>>("items");

        // The items stand in the order Flatten yields them, with titles unindented and entries
        // indented by one blank. The text after a tab is part of the comparison, so changing a
        // shown shortcut fails here too.
        QTest::newRow("main") << IDR_MAINFRAME
                              << QList<FlatItem>{
                                     {0, "&File", false},
                                     {57600, " &New\tCtrl+N", false},
                                     {57601, " &Open...\tCtrl+O", false},
                                     {57603, " &Save\tCtrl+S", false},
                                     {57604, " Save &As...", false},
                                     {32830, " &Import...", false},
                                     {32831, " &Export...", false},
                                     {0, " -", false},
                                     {57607, " &Print...\tCtrl+P", false},
                                     {57609, " Print Pre&view", false},
                                     {57606, " P&rint Setup...", false},
                                     {32775, " Print a &Formatted Report...", false},
                                     {32840, " Print &List...", false},
                                     {32841, " Print La&bels...", false},
                                     {0, " -", false},
                                     {57616, " Recent File", true},
                                     {0, " -", false},
                                     {57665, " E&xit", false},
                                     {0, "&View", false},
                                     {59392, " &Toolbar", false},
                                     {59393, " &Status Bar", false},
                                     {0, "&Tools", false},
                                     {32800, " Find &Duplicates...", false},
                                     {0, " -", false},
                                     {32850, " &Synchronize\tF5", false},
                                     {32851, " Sync Se&ttings...", false},
                                     {0, "&Help", false},
                                     {57666, " &Index", false},
                                     {57668, " &Using Help", false},
                                     {0, " -", false},
                                     {57664, " &About Zandrel", false},
                                 };
        QTest::newRow("About box")
            << IDR_ABOUTMENU << QList<FlatItem>{{32776, "About the authors!", false}};
        // The title is read from the menu itself, so this row fixes the entries below it and not
        // the wording of the title. With an empty menu at(0) throws instead of reading past the
        // end.
        const QString popup = QString::fromLatin1(res::LoadMenu(IDR_CONTEXTMENU).at(0).text);
        QTest::newRow("context") << IDR_CONTEXTMENU
                                 << QList<FlatItem>{
                                        {0, popup, false},
                                        {32788, " Add this Person", false},
                                        {32789, " Delete this Person", false},
                                        {32790, " Update this Person", false},
                                        {0, " -", false},
                                        {32791, " Create a Group", false},
                                        {32792, " Delete this Group", false},
                                        {0, " -", false},
                                        {32793, " Clear the Fields", false},
                                        {32794, " Search the Database", false},
                                    };
    }

    void menus() {
        QFETCH(int, id);
        QFETCH(QList<FlatItem>, items);
        const QList<FlatItem> actual = FlatMenu(id);
        // Checked first because the loop indexes both lists by the expected size; a shorter menu
        // would otherwise be read past its end.
        QCOMPARE(actual.size(), items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            // Compared field by field, so a failure shows which part of the item differs. The text
            // comes first because it is the easiest to recognise in the output.
            QCOMPARE(actual[i].text, items[i].text);
            QCOMPARE(actual[i].id, items[i].id);
            QCOMPARE(actual[i].grayed, items[i].grayed);
        }
    }

    void menuCommandsHavePrompts() {
        for (const FlatItem& item : FlatMenu(IDR_MAINFRAME))
            if (item.id != 0)
                QVERIFY2(res::LoadString(item.id), qPrintable(item.text));
        // The string of a toolbar command holds the status bar prompt, a line break and then the
        // tip, as in the About text that ends in "\nAbout". A missing string becomes an empty
        // QByteArray and fails here as well.
        for (int id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_PRINT, ID_APP_ABOUT})
            QVERIFY2(QByteArray(res::LoadString(id)).contains('\n'), "toolbar button without tip");
    }

    // The lists are compared whole, so order counts. Several commands have two key combinations,
    // such as Ctrl+C and Ctrl+Ins for 57634, and each needs its own entry.
    void acceleratorTable() {
        const QList<QPair<QString, unsigned>> expected{
            {"Ctrl+N", 57600}, {"Ctrl+O", 57601},    {"Ctrl+S", 57603}, {"Ctrl+P", 57607},
            {"Ctrl+C", 57634}, {"Ctrl+Ins", 57634},  {"Ctrl+X", 57635}, {"Shift+Del", 57635},
            {"Ctrl+V", 57637}, {"Shift+Ins", 57637}, {"Ctrl+Z", 57643}, {"Alt+Backspace", 57643},
            {"F1", 57670},     {"Shift+F1", 57669},  {"F6", 57680},     {"Shift+F6", 57681},
            {"F5", 32850},
        };
        QList<QPair<QString, unsigned>> actual;
        for (const res::AcceleratorTemplate& accel : res::LoadAccelTable(IDR_MAINFRAME)) {
            const QString keys = QString::fromLatin1(accel.keys);
            const QKeySequence sequence(keys, QKeySequence::PortableText);
            // One key combination only; a text with several, separated by commas, would give a
            // sequence with a higher count.
            QCOMPARE(sequence.count(), 1);
            // Turning the text into keys and back has to give the same text. "ctrl+n" would be
            // understood but come back as "Ctrl+N", so this holds the table to Qt's portable
            // spelling.
            QCOMPARE(sequence.toString(QKeySequence::PortableText), keys);
            actual.append({keys, accel.command});
        }
        QCOMPARE(actual, expected);
    }

    void strings_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // Looks the string up while the rows are built. A missing string turns into an empty
        // QString, which then differs from the expected text in strings().
        const auto text = [](unsigned id) { return QString::fromLatin1(res::LoadString(id)); };

        // Seven parts separated by line breaks, the second of them empty. The two breaks in a row
        // have to stay, or the later parts would each move up one place.
        QTest::newRow("document") << text(128)
                                  << "Zandrel\n\nQor\nAddress Files (*.pnx)\n.PNX\nPnx.Document\n"
                                     "Address Document";
        QTest::newRow("129") << text(129)
                             << "Failed to add person to listbox.  Please make sure that a name is "
                                "entered in the Name field.";
        QTest::newRow("130") << text(130)
                             << "Failed to update person.  Please make sure that a name is entered "
                                "in the Name field.";
        QTest::newRow("132") << text(132) << "Are you sure you want to delete this entry?";
        QTest::newRow("133") << text(133) << "Are you sure you want to delete this group?";
        QTest::newRow("57610") << text(57610) << "Group already exists";
        QTest::newRow("61447")
            << text(61447) << "You have not updated your changes.  Would you like to do so now?";
        QTest::newRow("title") << text(57344) << "Zandrel";
        QTest::newRow("idle") << text(57345) << "For Help, press F1";
        QTest::newRow("help mode") << text(57346) << "Select an object on which to get Help";
        // The part before the line break is the prompt and the part after it the tip.
        // menuCommandsHavePrompts only asks for the break; this row fixes the words.
        QTest::newRow("about")
            << text(57664) << "Display program information, version number and copyright\nAbout";
        QTest::newRow("last recent file") << text(57619) << "Open this document";
        QTest::newRow("CAP") << text(59137) << "CAP";
        QTest::newRow("SCRL") << text(59139) << "SCRL";
        QTest::newRow("preview") << text(61445) << "Close print preview mode\nCancel Preview";
        // This text and the next are constants of their own and are not looked up by id.
        QTest::newRow("no entry selected")
            << QString::fromLatin1(res::kNoEntrySelected) << "No entry selected";
        QTest::newRow("no match") << QString::fromLatin1(res::kNoEntriesMatched)
                                  << "No entries matched your search criteria";
    }

    void strings() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void images_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");

        QTest::newRow("toolbar") << res::kToolbarBitmap << QSize(96, 15);
        QTest::newRow("icon") << res::kIconImage << QSize(32, 32);
        QTest::newRow("splash") << res::kSplashBitmap << QSize(520, 317);
    }

    // QImage reports a picture it cannot find or read only by being null, so that is checked
    // before the size and the colors.
    void images() {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), size);
        // Only images with a color table have a color count; a true color image gives 0. The upper
        // limit of 16 is what four bits per pixel can address.
        QVERIFY(image.colorCount() > 0);
        QVERIFY(image.colorCount() <= 16);
    }

    // Only the two bitmaps are listed. The icon is left to iconHasTransparentBackground, which
    // checks its alpha values.
    void bitmapsAreUncompressedFourBitsPerPixel_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("toolbar") << res::kToolbarBitmap;
        QTest::newRow("splash") << res::kSplashBitmap;
    }

    // Reads the header bytes directly, because a loaded QImage does not tell how the file stored
    // its pixels.
    void bitmapsAreUncompressedFourBitsPerPixel() {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reaches just to the end of the last field needed: the compression value starts at byte
        // 30 and is four bytes long.
        const QByteArray header = file.read(34);
        // A shorter file gives fewer bytes, so this has to hold before the fields at fixed offsets
        // are read.
        QCOMPARE(header.size(), 34);
        QCOMPARE(header.left(2), QByteArray("BM"));
        // The info header follows the 14 bytes of the file header, and its bit count lies 14 bytes
        // further in, hence 28. BMP files store numbers with the low byte first, so the conversion
        // gives the right value on any machine.
        QCOMPARE(qFromLittleEndian<quint16>(header.constData() + 28), quint16(4));
        // Zero is the BMP value for uncompressed pixels.
        QCOMPARE(qFromLittleEndian<quint32>(header.constData() + 30), quint32(0));
    }

    // An alpha channel alone would not show that it is used, so two pixels are read: the top left
    // corner has to be fully transparent, and the one beside the centre of the 32 by 32 picture
    // fully opaque.
    void iconHasTransparentBackground() {
        const QImage icon(res::kIconImage);
        QVERIFY(icon.hasAlphaChannel());
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(icon.pixel(16, 16)), 255);
    }
};

// Runs with a QCoreApplication and so without a display. A test added here must not create widgets
// or pixmaps, which need a GUI application.
QTEST_GUILESS_MAIN(TestResources)
#include "test_resources.moc"
