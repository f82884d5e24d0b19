/*
 * Holds the layout of the main form and the dialogs as constant tables and finds them by template
 * id. A control array gives each control's id, kind, text, position, size, style flags and help
 * context, and kDialogs joins such an array with the dialog's caption, size, font and menu.
 * FindDialogTemplate returns that whole description. FindCounters and FindDescriptions add, for
 * the form alone, the links from controls to texts of the string table. Nothing here changes at
 * run time, so the results stay valid as long as the program runs.
 */
#include "Templates.h"

#include "Resource.h"

#include <array>

namespace res {
namespace {

// Each entry of kDialogs uses this font and size, so a change here reaches the form and the
// dialogs alike.
constexpr const char* kFont = "MS Sans Serif";
constexpr int kFontPoints = 8;

constexpr unsigned kSingleEdit = AutoHScroll | Border | TabStop;
// WantReturn is what sets this apart in use: without it, Enter would go to the default button,
// "&Add" on the form, instead of starting a new line.
constexpr unsigned kMultiEdit = WantReturn | AutoHScroll | AutoVScroll | VScroll | Border | TabStop;
// Sorted means that the list shows its entries in its own order, whatever the order in which they
// are added. DropDown, unlike the DropDownList of kDupChoice, leaves room for typed text that is
// not in the list.
constexpr unsigned kCombo = DropDown | Sorted | AutoHScroll | VScroll | TabStop;
// Selects a single row as it stands. The two group lists of the form add MultipleSel to it; the
// list of people does not.
constexpr unsigned kFormList =
    Sorted | Notify | NoIntegralHeight | VScroll | Border | ModalFrame | TabStop;

// Puts a control's id in the low word: 1014, IDC_ADD, is 0x3F6 and gives 0x806503F6. The "or"
// works as an addition only because the base's low word is zero and the id fits in 16 bits.
// IDC_STATIC must not be passed, since -1 becomes all ones and wipes out the base; controls
// without a help context have 0 instead.
constexpr unsigned Help(int id) {
    return HID_BASE_RESOURCE | static_cast<unsigned>(id);
}

using K = ControlKind;

// The icon's text "128" is the number of IDR_MAINFRAME written out, so it has to be changed by
// hand if that id changes.
constexpr std::array kAboutControls{
    ControlTemplate{IDC_STATIC, K::Icon, "128", 11, 17, 18, 20, 0, 0},
    ControlTemplate{IDC_STATIC, K::Label, "Zandrel application v1.1", 38, 10, 97, 8, GroupStart, 0},
    ControlTemplate{IDC_STATIC, K::Label, "(C) 2026 Zandrel developers", 38, 25, 98, 8, GroupStart,
                    0},
    ControlTemplate{IDOK, K::PushButton, "OK", 51, 57, 54, 14, DefaultButton | TabStop | GroupStart,
                    0},
};

// A drop-down list's height includes its opened part: the City list starts at 139 and is 71 high,
// well past the State list at 155, yet the closed fields do not overlap. The four figures start as
// "0" and have ids of their own so that their text can be set, while fixed labels share
// IDC_STATIC. The access keys of the buttons, A, D, U, S, R, L and C, differ from one another and
// from the main menu's F, V, T and H; a new one has to keep clear of them.
constexpr std::array kFormControls{
    ControlTemplate{IDC_NAME, K::Edit, "", 37, 93, 209, 14, kSingleEdit, 0},
    ControlTemplate{IDC_ADDRESS, K::MultiLineEdit, "", 37, 109, 209, 28, kMultiEdit, 0},
    ControlTemplate{IDC_CITY, K::ComboBox, "", 37, 139, 90, 71, kCombo, 0},
    ControlTemplate{IDC_STATE, K::ComboBox, "", 37, 155, 28, 77, kCombo, 0},
    ControlTemplate{IDC_ZIP, K::ComboBox, "", 85, 155, 62, 67, kCombo, 0},
    ControlTemplate{IDC_PHONE, K::MultiLineEdit, "", 151, 139, 95, 44, kMultiEdit, 0},
    ControlTemplate{IDC_COUNTRY, K::ComboBox, "", 37, 170, 110, 60, kCombo, 0},
    ControlTemplate{IDC_NOTES, K::MultiLineEdit, "", 36, 184, 211, 31, kMultiEdit, 0},
    ControlTemplate{IDC_ADD, K::PushButton, "&Add", 254, 183, 43, 14, DefaultButton | TabStop,
                    Help(IDC_ADD)},
    ControlTemplate{IDC_DELETE, K::PushButton, "&Delete", 254, 199, 43, 14, TabStop,
                    Help(IDC_DELETE)},
    ControlTemplate{IDC_UPDATE, K::PushButton, "&Update", 299, 183, 43, 30, TabStop,
                    Help(IDC_UPDATE)},
    ControlTemplate{IDC_PEOPLE, K::ListBox, "", 5, 16, 137, 61, kFormList, Help(IDC_PEOPLE)},
    ControlTemplate{IDC_STATIC, K::GroupBox, "Personal Information", 5, 81, 342, 137, 0, 0},
    ControlTemplate{IDC_STATIC, K::Label, "Name", 15, 96, 20, 8, AlignRight, 0},
    ControlTemplate{IDC_STATIC, K::Label, "Address", 9, 112, 26, 8, AlignRight, 0},
    ControlTemplate{IDC_STATIC, K::Label, "City", 22, 142, 12, 8, AlignRight, 0},
    ControlTemplate{IDC_STATIC, K::Label, "Country", 10, 171, 25, 8, AlignRight, 0},
    ControlTemplate{IDC_STATIC, K::Label, "Phone", 128, 141, 22, 8, AlignRight, 0},
    ControlTemplate{IDC_STATIC, K::Label, "Notes", 15, 184, 20, 8, AlignRight, 0},
    ControlTemplate{IDC_SEARCH, K::PushButton, "&Search", 145, 51, 48, 25, TabStop,
                    Help(IDC_SEARCH)},
    ControlTemplate{IDC_MEMBEROF, K::ListBox, "", 253, 97, 89, 82, kFormList | MultipleSel,
                    Help(IDC_MEMBEROF)},
    ControlTemplate{IDC_STATIC, K::Label, "Groups belonged to", 254, 88, 70, 8, 0, 0},
    ControlTemplate{IDC_GROUPS, K::ListBox, "", 203, 16, 90, 61, kFormList | MultipleSel,
                    Help(IDC_GROUPS)},
    ControlTemplate{IDC_CREATEGROUP, K::PushButton, "C&reate", 296, 24, 48, 25, TabStop,
                    Help(IDC_CREATEGROUP)},
    ControlTemplate{IDC_DELETEGROUP, K::PushButton, "De&lete", 296, 51, 48, 25, TabStop,
                    Help(IDC_DELETEGROUP)},
    ControlTemplate{IDC_PEOPLETOTAL, K::Label, "0", 177, 13, 15, 8, AlignRight, 0},
    ControlTemplate{IDC_CLEARFIELDS, K::PushButton, "&Clear Fields", 145, 24, 48, 25, TabStop,
                    Help(IDC_CLEARFIELDS)},
    ControlTemplate{IDC_STATIC, K::GroupBox, "Groups and Categories", 200, 6, 147, 73, 0, 0},
    ControlTemplate{IDC_PEOPLESHOWN, K::Label, "0", 149, 13, 15, 8, AlignRight, 0},
    ControlTemplate{IDC_STATIC, K::Label, "of", 167, 13, 7, 8, 0, 0},
    ControlTemplate{IDC_STATIC, K::Label, "State", 18, 157, 18, 8, 0, 0},
    ControlTemplate{IDC_STATIC, K::Label, "ZIP", 71, 157, 12, 8, 0, 0},
    ControlTemplate{IDC_STATIC, K::GroupBox, "People, Places and Things", 2, 6, 195, 73, 0, 0},
    ControlTemplate{IDC_GROUPSTOTAL, K::Label, "0", 327, 13, 15, 8, AlignRight, 0},
    ControlTemplate{IDC_GROUPSSELECTED, K::Label, "0", 300, 13, 14, 8, AlignRight, 0},
    ControlTemplate{IDC_STATIC, K::Label, "of", 317, 13, 7, 8, 0, 0},
};

// The label comes last and has no access key, so it names the field only by standing above it.
constexpr std::array kAddGroupControls{
    ControlTemplate{IDC_GROUPNAME, K::Edit, "", 5, 17, 103, 13, kSingleEdit, 0},
    ControlTemplate{IDOK, K::PushButton, "OK", 118, 6, 50, 14, DefaultButton | TabStop, 0},
    ControlTemplate{IDCANCEL, K::PushButton, "Cancel", 118, 23, 50, 14, TabStop, 0},
    ControlTemplate{IDC_STATIC, K::Label, "New Group Name", 5, 6, 64, 8, GroupStart, 0},
};

// The first label has an id of its own, unlike the fixed one below it, because its text is not
// given here and has to be set by id. Adding Password to the usual single-line flags hides what is
// typed.
constexpr std::array kSyncPasswordControls{
    ControlTemplate{IDC_SYNCPASSWORDFOR, K::Label, "", 5, 6, 160, 16, GroupStart, 0},
    ControlTemplate{IDC_STATIC, K::Label, "&Password:", 5, 26, 40, 8, 0, 0},
    ControlTemplate{IDC_SYNCPASSWORD, K::Edit, "", 48, 24, 117, 13, kSingleEdit | Password, 0},
    ControlTemplate{IDOK, K::PushButton, "OK", 174, 6, 50, 14, DefaultButton | TabStop, 0},
    ControlTemplate{IDCANCEL, K::PushButton, "Cancel", 174, 23, 50, 14, TabStop, 0},
};

// Has the size and button places of the password dialog, so the two look alike.
constexpr std::array kSyncNewBookControls{
    ControlTemplate{IDC_STATIC, K::Label, "&Name:", 5, 8, 30, 8, GroupStart, 0},
    ControlTemplate{IDC_SYNC_NEWBOOKNAME, K::Edit, "", 38, 6, 127, 13, kSingleEdit, 0},
    ControlTemplate{IDOK, K::PushButton, "OK", 174, 6, 50, 14, DefaultButton | TabStop, 0},
    ControlTemplate{IDCANCEL, K::PushButton, "Cancel", 174, 23, 50, 14, TabStop, 0},
};

// Labels with an access key stand directly before the field they name, the order by which Windows
// dialog templates lead the key to the field; a new control should not come between them. "Sync
// e&very", the minutes field and "minutes" read as one line: the check box ends at 57, the field
// runs from 58 to 82 and the label starts at 86. The template does not limit the field to digits,
// so the range of 1 to 1440 named in IDS_SYNC_MINUTES_RANGE has to be checked in code.
constexpr std::array kSyncSettingsControls{
    ControlTemplate{IDC_STATIC, K::Label, "&Server address:", 5, 8, 60, 8, GroupStart, 0},
    ControlTemplate{IDC_SYNC_SERVER, K::Edit, "", 68, 6, 160, 13, kSingleEdit, 0},
    ControlTemplate{IDC_STATIC, K::Label, "&User name:", 5, 25, 60, 8, 0, 0},
    ControlTemplate{IDC_SYNC_USER, K::Edit, "", 68, 23, 100, 13, kSingleEdit, 0},
    ControlTemplate{IDC_STATIC, K::Label, "&Password:", 5, 42, 60, 8, 0, 0},
    ControlTemplate{IDC_SYNC_PASSWORD, K::Edit, "", 68, 40, 100, 13, kSingleEdit | Password, 0},
    ControlTemplate{IDC_SYNC_REMEMBER, K::CheckBox, "&Remember the password", 68, 56, 120, 10,
                    TabStop, 0},
    ControlTemplate{IDC_SYNC_FIND, K::PushButton, "&Find Address Books", 5, 72, 80, 14, TabStop, 0},
    ControlTemplate{IDC_SYNC_NEWBOOK, K::PushButton, "&New Address Book...", 90, 72, 80, 14,
                    TabStop, 0},
    ControlTemplate{IDC_STATIC, K::Label, "&Address books:", 5, 92, 60, 8, 0, 0},
    ControlTemplate{IDC_SYNC_BOOKS, K::ListBox, "", 5, 102, 223, 50,
                    Notify | VScroll | Border | NoIntegralHeight | TabStop, 0},
    ControlTemplate{IDC_SYNC_ON_OPEN, K::CheckBox, "Sync when the document is &opened", 5, 158, 150,
                    10, TabStop, 0},
    ControlTemplate{IDC_SYNC_EVERY, K::CheckBox, "Sync e&very", 5, 173, 52, 10, TabStop, 0},
    ControlTemplate{IDC_SYNC_MINUTES, K::Edit, "", 58, 171, 24, 13, kSingleEdit, 0},
    ControlTemplate{IDC_STATIC, K::Label, "minutes", 86, 173, 40, 8, 0, 0},
    ControlTemplate{IDOK, K::PushButton, "OK", 124, 190, 50, 14, DefaultButton | TabStop, 0},
    ControlTemplate{IDCANCEL, K::PushButton, "Cancel", 178, 190, 50, 14, TabStop, 0},
};

// The two versions stand side by side in boxes of equal size, from 5 to 147 and from 153 to 295 in
// a dialog 300 wide. There is no IDOK: each answer has its own id, so code has to handle the three
// buttons separately. "Keep &both" is the default, so plain Enter picks the answer that discards
// neither version.
constexpr std::array kSyncConflictControls{
    ControlTemplate{IDC_SYNCCONFLICT_WHO, K::Label, "", 5, 6, 290, 16, GroupStart, 0},
    ControlTemplate{IDC_STATIC, K::Label, "&Here (mine):", 5, 26, 140, 8, 0, 0},
    ControlTemplate{IDC_SYNCCONFLICT_MINE, K::MultiLineEdit, "", 5, 36, 142, 90, kMultiEdit, 0},
    ControlTemplate{IDC_STATIC, K::Label, "On the &server (theirs):", 153, 26, 140, 8, 0, 0},
    ControlTemplate{IDC_SYNCCONFLICT_THEIRS, K::MultiLineEdit, "", 153, 36, 142, 90, kMultiEdit, 0},
    ControlTemplate{IDC_SYNCCONFLICT_REST, K::CheckBox, "&Do the same for the rest", 5, 132, 140,
                    10, TabStop, 0},
    ControlTemplate{IDC_SYNCCONFLICT_TAKEMINE, K::PushButton, "&Mine", 5, 150, 50, 14, TabStop, 0},
    ControlTemplate{IDC_SYNCCONFLICT_TAKETHEIRS, K::PushButton, "&Theirs", 59, 150, 50, 14, TabStop,
                    0},
    ControlTemplate{IDC_SYNCCONFLICT_KEEPBOTH, K::PushButton, "Keep &both", 113, 150, 50, 14,
                    DefaultButton | TabStop, 0},
    ControlTemplate{IDCANCEL, K::PushButton, "Cancel", 245, 150, 50, 14, TabStop, 0},
};

// ExtendedSel lets several results be chosen at once. GroupStart on the first radio button opens
// the pair, and the second has no such flag, which keeps the two in one group where only one can
// be on.
constexpr std::array kFindResultsControls{
    ControlTemplate{IDC_RESULTS, K::ListBox, "", 3, 24, 140, 67,
                    Sorted | Notify | ExtendedSel | VScroll | Border | NoIntegralHeight | TabStop,
                    0},
    ControlTemplate{IDC_ADDCHOICE, K::RadioButton, "Add these people to the current list of people",
                    8, 108, 179, 10, GroupStart | TabStop, 0},
    ControlTemplate{IDC_REPLACECHOICE, K::RadioButton,
                    "Replace the current list of people with these people", 8, 120, 175, 8, TabStop,
                    0},
    ControlTemplate{IDOK, K::PushButton, "OK", 147, 26, 50, 14, DefaultButton | TabStop, 0},
    ControlTemplate{IDC_GOTOPERSON, K::PushButton, "&Go to person", 147, 42, 50, 14, TabStop, 0},
    ControlTemplate{IDCANCEL, K::PushButton, "&Cancel", 147, 58, 50, 14, TabStop, 0},
    ControlTemplate{IDC_STATIC, K::Label, "The following items met your selection criteria:", 5, 6,
                    117, 17, GroupStart, 0},
    ControlTemplate{IDC_STATIC, K::GroupBox, "What would you like to do with these results?", 3, 97,
                    193, 35, 0, 0},
    ControlTemplate{IDC_RESULTSHELP, K::PushButton, "&Help", 147, 74, 50, 14, TabStop, 0},
};

// The check boxes for city, state, ZIP and country have the same ids as the form's drop-down
// lists, so they are to be looked up in this dialog only. The two radio buttons form the choice of
// format, with GroupStart on the first.
constexpr std::array kPrintInfoControls{
    ControlTemplate{IDC_PI_LINEBREAKS, K::RadioButton,
                    "Print with line breaks, suitable for a word processor", 11, 16, 174, 10,
                    TabStop | GroupStart, 0},
    ControlTemplate{IDC_PI_TABSTOPS, K::RadioButton,
                    "Print with tab stops, suitable for a spreadsheet", 11, 27, 165, 10, TabStop,
                    0},
    ControlTemplate{IDC_PI_ADDRESS, K::CheckBox, "Address", 14, 57, 41, 10, TabStop, 0},
    ControlTemplate{IDC_PI_CITY, K::CheckBox, "City", 14, 68, 26, 10, TabStop, 0},
    ControlTemplate{IDC_PI_STATE, K::CheckBox, "State", 45, 68, 33, 10, TabStop, 0},
    ControlTemplate{IDC_PI_ZIP, K::CheckBox, "ZIP", 81, 68, 23, 10, TabStop, 0},
    ControlTemplate{IDC_PI_COUNTRY, K::CheckBox, "Country", 14, 79, 44, 10, TabStop, 0},
    ControlTemplate{IDC_PI_PHONE, K::CheckBox, "Phone", 14, 90, 35, 10, TabStop, 0},
    ControlTemplate{IDC_PI_NOTES, K::CheckBox, "Notes", 14, 101, 35, 10, TabStop, 0},
    ControlTemplate{IDOK, K::PushButton, "OK", 114, 86, 66, 14, DefaultButton | TabStop, 0},
    ControlTemplate{IDCANCEL, K::PushButton, "Cancel", 114, 102, 66, 14, TabStop, 0},
    ControlTemplate{IDC_STATIC, K::GroupBox, "Items to include", 6, 45, 104, 72, 0, 0},
    ControlTemplate{IDC_STATIC, K::GroupBox, "Format Options", 6, 5, 182, 36, 0, 0},
    ControlTemplate{IDC_PI_SHOWINVIEWER, K::CheckBox, "Show in viewer", 114, 48, 72, 10, TabStop,
                    0},
};

// Has no Sorted, unlike the form's lists, so rows stay in the order they are added and a row's
// index can match the position of its data.
constexpr unsigned kDupList = Notify | VScroll | Border | NoIntegralHeight | TabStop;
// DropDownList admits only entries of the list, so a choice is always one of the values offered
// and never typed text.
constexpr unsigned kDupChoice = DropDownList | VScroll | TabStop;

// There is no IDOK here either: "&Merge" is the default button under its own id, and the dialog is
// left through IDCANCEL, captioned "Close". The preview uses neither kMultiEdit nor its
// WantReturn, and so does not claim the Enter key. With eleven access keys in use, a new caption
// needs a letter not yet taken.
constexpr std::array kDuplicatesControls{
    ControlTemplate{IDC_STATIC, K::Label, "&Clusters of persons that seem the same:", 5, 5, 200, 8,
                    GroupStart, 0},
    ControlTemplate{IDC_DUP_CLUSTERS, K::ListBox, "", 5, 15, 270, 50, kDupList, 0},
    ControlTemplate{IDC_STATIC, K::Label, "&Persons of this cluster:", 5, 69, 200, 8, 0, 0},
    ControlTemplate{IDC_DUP_PERSONS, K::ListBox, "", 5, 79, 270, 40, kDupList, 0},
    ControlTemplate{IDC_STATIC, K::Label, "&Why they seem the same:", 5, 123, 200, 8, 0, 0},
    ControlTemplate{IDC_DUP_REASONS, K::ListBox, "", 5, 133, 270, 32, kDupList, 0},
    ControlTemplate{IDC_STATIC, K::Label, "N&ame", 5, 171, 36, 8, AlignRight, 0},
    ControlTemplate{IDC_DUP_NAME, K::ComboBox, "", 45, 169, 230, 80, kDupChoice, 0},
    ControlTemplate{IDC_STATIC, K::Label, "A&ddress", 5, 187, 36, 8, AlignRight, 0},
    ControlTemplate{IDC_DUP_ADDRESS, K::ComboBox, "", 45, 185, 230, 80, kDupChoice, 0},
    ControlTemplate{IDC_STATIC, K::Label, "The merged person as it will be stored (&result):", 5,
                    202, 200, 8, 0, 0},
    ControlTemplate{IDC_DUP_PREVIEW, K::MultiLineEdit, "", 5, 212, 270, 76,
                    AutoVScroll | VScroll | Border | TabStop, 0},
    ControlTemplate{IDC_DUP_MERGE, K::PushButton, "&Merge", 282, 15, 50, 14,
                    DefaultButton | TabStop | GroupStart, 0},
    ControlTemplate{IDC_DUP_NOTSAME, K::PushButton, "&Not the Same", 282, 32, 50, 14, TabStop, 0},
    ControlTemplate{IDC_DUP_NOTTHISONE, K::PushButton, "No&t this One", 282, 49, 50, 14, TabStop,
                    0},
    ControlTemplate{IDCANCEL, K::PushButton, "Close", 282, 66, 50, 14, TabStop, 0},
    ControlTemplate{IDC_DUP_HELP, K::PushButton, "&Help", 282, 83, 50, 14, TabStop, 0},
    ControlTemplate{IDC_STATIC, K::Label, "Phone re&gion:", 282, 105, 50, 8, 0, 0},
    ControlTemplate{IDC_DUP_REGION, K::ComboBox, "", 282, 115, 50, 120, kDupChoice, 0},
};

// The Name box is the only column without TabStop, so the Tab key passes it by, and it has no
// access key. GroupStart on "As &listed (by name)" opens the radio group, and GroupStart on
// "&Print..." ends it; without the latter the buttons would count as part of the group.
constexpr std::array kPrintListControls{
    ControlTemplate{IDC_PL_NAME, K::CheckBox, "Name", 14, 17, 80, 10, GroupStart, 0},
    ControlTemplate{IDC_PL_PHONE, K::CheckBox, "Phon&e", 14, 29, 80, 10, TabStop, 0},
    ControlTemplate{IDC_PL_ADDRESS, K::CheckBox, "&Address", 14, 41, 80, 10, TabStop, 0},
    ControlTemplate{IDC_PL_PLACE, K::CheckBox, "&City/State/ZIP", 14, 53, 80, 10, TabStop, 0},
    ControlTemplate{IDC_PL_COUNTRY, K::CheckBox, "Co&untry", 14, 65, 80, 10, TabStop, 0},
    ControlTemplate{IDC_PL_GROUPS, K::CheckBox, "&Groups", 14, 77, 80, 10, TabStop, 0},
    ControlTemplate{IDC_PL_NOTES, K::CheckBox, "&Notes", 14, 89, 80, 10, TabStop, 0},
    ControlTemplate{IDC_PL_BYNAME, K::RadioButton, "As &listed (by name)", 120, 17, 98, 10,
                    TabStop | GroupStart, 0},
    ControlTemplate{IDC_PL_BYCITY, K::RadioButton, "By ci&ty", 120, 29, 98, 10, TabStop, 0},
    ControlTemplate{IDC_PL_BYZIP, K::RadioButton, "By &ZIP code", 120, 41, 98, 10, TabStop, 0},
    ControlTemplate{IDOK, K::PushButton, "&Print...", 112, 64, 54, 14,
                    DefaultButton | TabStop | GroupStart, 0},
    ControlTemplate{IDC_PRINT_PREVIEW, K::PushButton, "Pre&view", 170, 64, 54, 14, TabStop, 0},
    ControlTemplate{IDCANCEL, K::PushButton, "Cancel", 112, 82, 54, 14, TabStop, 0},
    ControlTemplate{IDC_PRINT_HELP, K::PushButton, "&Help", 170, 82, 54, 14, TabStop, 0},
    ControlTemplate{IDC_STATIC, K::GroupBox, "Columns", 6, 5, 100, 100, 0, 0},
    ControlTemplate{IDC_STATIC, K::GroupBox, "Order", 112, 5, 112, 52, 0, 0},
};

// Both choices are drop-down lists without Sorted, so sheets and start positions appear in the
// order they are added.
constexpr std::array kPrintLabelsControls{
    ControlTemplate{IDC_STATIC, K::Label, "Sheet:", 7, 9, 60, 8, GroupStart, 0},
    ControlTemplate{IDC_LB_SHEET, K::ComboBox, "", 70, 7, 160, 80, DropDownList | VScroll | TabStop,
                    0},
    ControlTemplate{IDC_STATIC, K::Label, "Start at label:", 7, 27, 60, 8, 0, 0},
    ControlTemplate{IDC_LB_START, K::ComboBox, "", 70, 25, 90, 120,
                    DropDownList | VScroll | TabStop, 0},
    ControlTemplate{IDOK, K::PushButton, "&Print...", 7, 48, 52, 14,
                    DefaultButton | TabStop | GroupStart, 0},
    ControlTemplate{IDC_PRINT_PREVIEW, K::PushButton, "Pre&view", 64, 48, 52, 14, TabStop, 0},
    ControlTemplate{IDCANCEL, K::PushButton, "Cancel", 121, 48, 52, 14, TabStop, 0},
    ControlTemplate{IDC_PRINT_HELP, K::PushButton, "&Help", 178, 48, 52, 14, TabStop, 0},
};

// The number after the font size is the menu id: only the about box has one, and 0 stands for
// none, for which LoadMenu would return no items. The entries are not in order of id, 162 standing
// before 160, which is allowed because the search goes through them all. Nothing checks for an id
// used twice, unlike in the string table; the first entry would win. A control array has no effect
// until it is named here.
constexpr std::array kDialogs{
    DialogTemplate{IDD_ABOUTBOX, "About Zandrel", 34, 22, 157, 76, kFont, kFontPoints,
                   IDR_ABOUTMENU, true, true, kAboutControls},
    DialogTemplate{IDD_QOR_FORM, "", 0, 0, 363, 231, kFont, kFontPoints, 0, false, false,
                   kFormControls},
    DialogTemplate{IDD_ADDGROUP, "Create a Group", 0, 0, 174, 42, kFont, kFontPoints, 0, true,
                   false, kAddGroupControls},
    DialogTemplate{IDD_FINDRESULTS, "Search Results", 0, 0, 201, 135, kFont, kFontPoints, 0, true,
                   false, kFindResultsControls},
    DialogTemplate{IDD_PRINTINFO, "Printing a Formatted Report", 0, 0, 194, 121, kFont, kFontPoints,
                   0, true, false, kPrintInfoControls},
    DialogTemplate{IDD_DUPLICATES, "Duplicates", 0, 0, 337, 293, kFont, kFontPoints, 0, true, true,
                   kDuplicatesControls},
    DialogTemplate{IDD_PRINTLIST, "Print List", 0, 0, 230, 111, kFont, kFontPoints, 0, true, false,
                   kPrintListControls},
    DialogTemplate{IDD_PRINTLABELS, "Print Labels", 0, 0, 237, 68, kFont, kFontPoints, 0, true,
                   false, kPrintLabelsControls},
    DialogTemplate{IDD_SYNCPASSWORD, "Synchronize", 0, 0, 229, 44, kFont, kFontPoints, 0, true,
                   false, kSyncPasswordControls},
    DialogTemplate{IDD_SYNCSETTINGS, "Sync Settings", 0, 0, 233, 209, kFont, kFontPoints, 0, true,
                   false, kSyncSettingsControls},
    DialogTemplate{IDD_SYNCNEWBOOK, "New Address Book", 0, 0, 229, 44, kFont, kFontPoints, 0, true,
                   false, kSyncNewBookControls},
    DialogTemplate{IDD_SYNCCONFLICT, "Sync Conflict", 0, 0, 300, 170, kFont, kFontPoints, 0, true,
                   false, kSyncConflictControls},
};

// Each entry joins the two figures of a counter with the sentence that puts them into words, the
// partial figure first to match "%1" and the total second to match "%2". With 3 people shown of
// 12, the text is "3 of 12 persons". Swapping the ids would turn the sentence round.
constexpr std::array kFormCounters{
    CounterTemplate{IDC_PEOPLESHOWN, IDC_PEOPLETOTAL, IDS_PEOPLE_COUNTED},
    CounterTemplate{IDC_GROUPSSELECTED, IDC_GROUPSTOTAL, IDS_GROUPS_COUNTED},
};

// Without their access-key marks both buttons read "Delete", so the caption alone does not say
// whether a person or a group goes. These texts make the difference.
constexpr std::array kFormDescriptions{
    DescriptionTemplate{IDC_DELETE, IDS_DELETE_PERSON_DESCRIPTION},
    DescriptionTemplate{IDC_DELETEGROUP, IDS_DELETE_GROUP_DESCRIPTION},
};

} // namespace

// Another id gives an empty span, so a caller can loop over the result without testing the dialog
// first.
std::span<const CounterTemplate> FindCounters(int dialogId) {
    if (dialogId == IDD_QOR_FORM)
        return kFormCounters;
    return {};
}

std::span<const DescriptionTemplate> FindDescriptions(int dialogId) {
    if (dialogId == IDD_QOR_FORM)
        return kFormDescriptions;
    return {};
}

// Compares the entries one after another, which is enough for a dozen dialogs. The loop variable
// has to be a reference: the address returned is that of the table's own entry, which lasts for
// the whole run, whereas a copy would be gone on return.
const DialogTemplate* FindDialogTemplate(int id) {
    for (const DialogTemplate& dialog : kDialogs)
        if (dialog.id == id)
            return &dialog;
    // Reached for an id without a template, such as IDR_CONTEXTMENU, so the caller has to test the
    // pointer before using it.
    return nullptr;
}

} // namespace res
