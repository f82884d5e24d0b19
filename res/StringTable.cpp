/*
 * Keeps the program's texts in one constant table and finds them by number. The table is sorted by
 * id so that LoadString can use a binary search, and a check at compile time holds the table to
 * that order. An entry put in the wrong place, or an id used twice, therefore stops the build
 * instead of making a text unfindable at run time. Ids come from Resource.h, where commands and
 * messages share one range of numbers, so the texts of both stand mixed here.
 */
#include "StringTable.h"

#include "Resource.h"

#include <algorithm>
#include <array>

namespace res {
namespace {

// One row of the table. Both members are set by position in the list below, and the type has to
// stay usable in constant expressions, because the table is built and its order checked by the
// compiler.
struct StringEntry {
    // Signed, like the constants of Resource.h, while LoadString takes an unsigned number. The two
    // agree as long as ids are not negative. An entry with id -1 could stand first and pass the
    // order check, but as unsigned it would become the largest key and upset the search, so
    // negative ids must stay out.
    int id;
    // The form depends on the kind of id. A command's text may have a tool tip after "\n", but
    // some have none, as "Open this document". In messages "\n" is an ordinary line break, so
    // splitting there would cut them. The text of IDR_MAINFRAME has seven parts divided by "\n",
    // and its second part is empty; parts told apart by position would shift if that blank were
    // dropped. "%1" and "%2" are places for values, and one may occur twice, as "%1" does in the
    // certificate question.
    const char* text;
};

// Sorted by id. Prompts are the status-bar text, then after "\n" the tool tip.
constexpr std::array kStrings{
    StringEntry{IDR_MAINFRAME,
                "Zandrel\n\nQor\nAddress Files (*.pnx)\n.PNX\nPnx.Document\nAddress Document"},
    StringEntry{IDS_ADD_FAILED, "Failed to add person to listbox.  Please make sure that a name "
                                "is entered in the Name field."},
    StringEntry{IDS_UPDATE_FAILED,
                "Failed to update person.  Please make sure that a name is entered in the Name "
                "field."},
    StringEntry{IDS_CONFIRM_DELETE, "Are you sure you want to delete this entry?"},
    StringEntry{IDS_CONFIRM_DELETEGROUP, "Are you sure you want to delete this group?"},
    StringEntry{IDS_FILE_CHANGED_ON_DISK,
                "%1 has been changed by another program since it was opened or saved.\n\n"
                "Do you want to overwrite it?"},
    StringEntry{IDS_STOP_WORK_TO_CLOSE,
                "%1 is still running.\n\nDo you want to stop it and close the window?"},
    StringEntry{IDS_NO_MEMORY_TO_IMPORT,
                "Not enough memory to import %1.\n\nThe document is unchanged."},
    StringEntry{IDS_FILES_NOT_OPENED, "%1 files handed over could not be opened:\n"},
    StringEntry{IDS_FILES_NOT_OPENED_MORE, "and %1 more."},
    StringEntry{IDS_PEOPLE_COUNTED, "%1 of %2 persons"},
    StringEntry{IDS_GROUPS_COUNTED, "%1 of %2 groups"},
    StringEntry{IDS_PERSON_ADDED, "%1 added."},
    StringEntry{IDS_PERSON_UPDATED, "%1 updated."},
    StringEntry{IDS_PERSON_DELETED, "%1 deleted."},
    StringEntry{IDS_PERSONS_MERGED, "%1 persons merged into %2."},
    StringEntry{IDS_DELETE_PERSON_DESCRIPTION, "Deletes the person shown in the fields"},
    StringEntry{IDS_DELETE_GROUP_DESCRIPTION,
                "Deletes the groups selected in Groups and Categories"},
    StringEntry{IDS_SYNC_PROGRESS, "Synchronizing with %1..."},
    StringEntry{IDS_SYNC_PLAIN_HTTP, "%1 is reached over plain HTTP: the password and the "
                                     "contacts cross the network unencrypted. Go on?"},
    StringEntry{IDS_SYNC_FAILED, "The sync did not take place: %1"},
    StringEntry{IDS_SYNC_PARTLY_DONE, "The sync was done only in part: %1 Nothing is lost; "
                                      "the next sync goes on from there.\n\n%2"},
    StringEntry{IDS_SYNC_STOPPING, "Stopping: the request under way is cut short, and what "
                                   "was done until then is kept..."},
    StringEntry{IDS_SYNC_FINDING, "Looking for address books on %1..."},
    StringEntry{IDS_SYNC_CHOOSE_BOOK,
                "Press Find Address Books, then choose the address book to synchronize with."},
    StringEntry{IDS_SYNC_TRUST_CERTIFICATE,
                "The certificate of %1 cannot be verified: it may be the server's own, or "
                "another machine's posing as it. Its SHA-256 fingerprint is:\n\n%2\n\nTrust "
                "this certificate for %1 from now on? Trust it only when the fingerprint is the "
                "one the server's administrator gave you."},
    StringEntry{IDS_SYNC_CREATING, "Creating the address book on %1..."},
    StringEntry{IDS_SYNC_NOT_CREATED, "The address book \"%1\" was not created: %2"},
    StringEntry{IDS_SYNC_NAME_BOOK, "Type a name for the new address book."},
    StringEntry{IDS_SYNC_NO_KEYRING,
                "No keyring: the password is kept only until Zandrel closes (%1)."},
    StringEntry{IDS_SYNC_MINUTES_RANGE,
                "Give the minutes between two syncs, a whole number from 1 to 1440."},
    StringEntry{IDS_SYNC_WAITS, "Not synchronized of its own accord: %1"},
    StringEntry{IDS_SYNC_WAITS_PASSWORD, "Tools, Synchronize asks for the password first."},
    StringEntry{IDS_SYNC_WAITS_PLAIN_HTTP,
                "the address book is reached over plain HTTP; Tools, Synchronize asks first."},
    StringEntry{IDS_SYNC_NO_SERVER,
                "Type the address of the server, or of the address book, first."},
    StringEntry{IDS_SYNC_CONFLICT_WHO,
                "%1 was changed here and on the server in different ways. Which version is "
                "to be kept?"},
    StringEntry{IDS_SYNC_MASS_DELETE,
                "This sync would delete %1 here and %2 on the server: more than half of one "
                "side, or all of it.\n\nDo you want to delete them?"},
    StringEntry{IDS_SYNC_MASS_DELETE_DECLINED,
                "Nothing was deleted: the document and the address book are as they were."},
    StringEntry{IDS_SYNC_WAITS_MASS_DELETE,
                "it would delete %1 here and %2 on the server; Tools, Synchronize asks first."},
    StringEntry{IDS_SYNC_WAITS_TYPED,
                "text was typed in the form meanwhile; it tries again at the next turn."},
    StringEntry{IDS_SYNC_COMMAND_WAITS, "%1 runs once the sync is done..."},
    StringEntry{IDS_SYNC_GIVING_WAY, "The sync stops for %1, which runs then..."},
    StringEntry{IDS_SYNC_GAVE_WAY, "The sync gave way to %1; the next sync goes on from there."},
    StringEntry{IDS_SYNC_YOUR_COMMAND, "your command"},
    StringEntry{IDS_SYNC_OPEN_FILE, "opening %1"},
    StringEntry{ID_FILE_FORMATTEDREPORT, "Prints entries in the listbox to a text file for use "
                                         "in spreadsheets or word processors"},
    StringEntry{ID_TOOLS_FINDDUPLICATES,
                "Find the persons that seem to be the same, and merge them\nFind Duplicates"},
    StringEntry{ID_FILE_IMPORT, "Add the contacts of vCard or CSV files to the document\nImport"},
    StringEntry{ID_FILE_EXPORT, "Write the document's contacts as vCard or CSV\nExport"},
    StringEntry{
        ID_FILE_PRINTLIST,
        "Prints the people the list shows as a list with the columns you choose\nPrint List"},
    StringEntry{ID_FILE_PRINTLABELS,
                "Prints mailing labels for the people the list shows\nPrint Labels"},
    StringEntry{ID_TOOLS_SYNCHRONIZE, "Bring the document and its CardDAV address book up to date "
                                      "with each other\nSynchronize"},
    StringEntry{ID_TOOLS_SYNCSETTINGS,
                "Choose the CardDAV address book the document synchronizes with\nSync Settings"},
    StringEntry{AFX_IDS_APP_TITLE, "Zandrel"},
    StringEntry{AFX_IDS_IDLEMESSAGE, "For Help, press F1"},
    StringEntry{AFX_IDS_HELPMODEMESSAGE, "Select an object on which to get Help"},
    StringEntry{ID_FILE_NEW, "Create a new document\nNew"},
    StringEntry{ID_FILE_OPEN, "Open an existing document\nOpen"},
    StringEntry{ID_FILE_CLOSE, "Close the active document\nClose"},
    StringEntry{ID_FILE_SAVE, "Save the active document\nSave"},
    StringEntry{ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
    StringEntry{ID_FILE_PAGE_SETUP, "Change the printing options\nPage Setup"},
    StringEntry{ID_FILE_PRINT_SETUP, "Change the printer and printing options\nPrint Setup"},
    StringEntry{ID_FILE_PRINT, "Print the active document\nPrint"},
    StringEntry{ID_FILE_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
    StringEntry{IDS_GROUP_EXISTS, "Group already exists"},
    StringEntry{ID_FILE_MRU_FILE1, "Open this document"},
    StringEntry{ID_FILE_MRU_FILE2, "Open this document"},
    StringEntry{ID_FILE_MRU_FILE3, "Open this document"},
    StringEntry{ID_FILE_MRU_FILE4, "Open this document"},
    StringEntry{ID_EDIT_CLEAR, "Erase the selection\nErase"},
    StringEntry{ID_EDIT_CLEAR_ALL, "Erase everything\nErase All"},
    StringEntry{ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    StringEntry{ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    StringEntry{ID_EDIT_FIND, "Find the specified text\nFind"},
    StringEntry{ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    StringEntry{ID_EDIT_REPEAT, "Repeat the last action\nRepeat"},
    StringEntry{ID_EDIT_REPLACE, "Replace specific text with different text\nReplace"},
    StringEntry{ID_EDIT_SELECT_ALL, "Select the entire document\nSelect All"},
    StringEntry{ID_EDIT_UNDO, "Undo the last action\nUndo"},
    StringEntry{ID_EDIT_REDO, "Redo the previously undone action\nRedo"},
    StringEntry{ID_WINDOW_SPLIT, "Split the active window into panes\nSplit"},
    StringEntry{ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    StringEntry{ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    StringEntry{ID_HELP_INDEX, "List Help topics\nHelp Index"},
    StringEntry{ID_HELP_USING, "Display instructions about how to use help\nHelp"},
    StringEntry{ID_CONTEXT_HELP, "Display help for clicked on buttons, menus and windows\nHelp"},
    StringEntry{ID_HELP, "Display help for current task or command\nHelp"},
    StringEntry{ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    StringEntry{ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    StringEntry{ID_INDICATOR_EXT, "EXT"},
    StringEntry{ID_INDICATOR_CAPS, "CAP"},
    StringEntry{ID_INDICATOR_NUM, "NUM"},
    StringEntry{ID_INDICATOR_SCRL, "SCRL"},
    StringEntry{ID_INDICATOR_OVR, "OVR"},
    StringEntry{ID_INDICATOR_REC, "REC"},
    StringEntry{ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    StringEntry{ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    StringEntry{AFX_IDS_SCSIZE, "Change the window size"},
    StringEntry{AFX_IDS_SCMOVE, "Change the window position"},
    StringEntry{AFX_IDS_SCMINIMIZE, "Reduce the window to an icon"},
    StringEntry{AFX_IDS_SCMAXIMIZE, "Enlarge the window to full size"},
    StringEntry{AFX_IDS_SCNEXTWINDOW, "Switch to the next document window"},
    StringEntry{AFX_IDS_SCPREVWINDOW, "Switch to the previous document window"},
    StringEntry{AFX_IDS_SCCLOSE, "Close the active window and prompts to save the documents"},
    StringEntry{AFX_IDS_SCRESTORE, "Restore the window to normal size"},
    StringEntry{AFX_IDS_SCTASKLIST, "Activate Task List"},
    StringEntry{AFX_IDS_PREVIEW_CLOSE, "Close print preview mode\nCancel Preview"},
    StringEntry{IDS_UNSAVED_CHANGES,
                "You have not updated your changes.  Would you like to do so now?"},
};

// Looks for the first pair of neighbours that breaks the order; getting the end back means there
// is none. With 128, 129, 130 no pair matches and the build goes on. With 128, 130, 129 the pair
// 130 and 129 matches, and compilation stops with the message below. Comparing neighbours is
// enough: if each id is less than the next, the whole table ascends. The check is needed because a
// binary search in an unsorted table gives no error; it may just miss entries that are there.
static_assert(std::adjacent_find(kStrings.begin(), kStrings.end(),
                                 [](const StringEntry& a, const StringEntry& b) {
                                     // The test is "not less" rather than "greater", so equal ids
                                     // are caught too. With two entries of one id the search would
                                     // reach only the first, and the second text could never be
                                     // shown.
                                     return a.id >= b.id;
                                 }) == kStrings.end(),
              "the string table is searched by id: ascending, no id twice");

} // namespace

// The text comes back just as it stands in the table: the tool tip is still attached after "\n"
// and "%1" is not filled in, so ID_FILE_NEW gives "Create a new document\nNew". Splitting and
// filling are left to the caller, who also has to be ready for nullptr, since not every id of
// Resource.h has a text. The pointer refers to a string literal; it stays valid for the whole run
// and must not be freed.
const char* LoadString(unsigned id) {
    // Finds the first entry whose id is not less than the one asked for, halving the range at each
    // step. That is the wanted entry if it exists, and otherwise the place where it would stand:
    // 131 is not in the table, so the search stops at 132, IDS_CONFIRM_DELETE.
    const auto it = std::lower_bound(kStrings.begin(), kStrings.end(), id,
                                     [](const StringEntry& entry, unsigned key) {
                                         // The cast keeps the comparison between two unsigned
                                         // values, in the same way as the test for equality after
                                         // the search. The table's entry is on the left and the
                                         // key on the right, as lower_bound calls it.
                                         return static_cast<unsigned>(entry.id) < key;
                                     });
    // The end has to be tested first, because an id above the last entry, such as 70000, leaves
    // the iterator past the table, where it must not be read. The second test is needed because
    // the search also stops at a larger neighbour; without it, 131 would return the question about
    // deleting an entry.
    return it != kStrings.end() && static_cast<unsigned>(it->id) == id ? it->text : nullptr;
}

} // namespace res
