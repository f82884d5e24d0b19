/*
 * Maps help context numbers to the HTML pages that explain them. Control, Command and Dialog turn
 * resource ids into such numbers at compile time, kTopics pairs each with a page, and res::Help
 * hands out the finished book.
 */
#include "HelpTopics.h"

#include "Resource.h"

namespace {

// Combines with OR where the other two add. The results agree only while the id shares no bit with
// the base: 0x100 and 0x101 give 0x101 by OR but 0x201 by sum.
constexpr unsigned Control(int id) {
    return HID_BASE_RESOURCE | static_cast<unsigned>(id);
}

constexpr unsigned Command(int id) {
    return HID_BASE_COMMAND + static_cast<unsigned>(id);
}

constexpr unsigned Dialog(int id) {
    return HID_BASE_DIALOG + static_cast<unsigned>(id);
}

// Each row holds a single number, so the four recent-file commands need four rows to share one
// page. Pages are bare file names, without the resource folder that kHelp carries. A dialog may
// share its page with the command on the same subject, as IDD_SYNCSETTINGS does, so renaming a
// page can mean changing several rows.
constexpr HelpTopic kTopics[] = {
    {HID_ABOUT_AUTHORS, "authors.html"},
    {HID_SEARCH_RESULTS, "results.html"},
    {HID_FIND_DUPLICATES, "findduplicates.html"},
    {HID_DUPLICATES, "duplicates.html"},
    {Control(IDC_ADD), "add.html"},
    {Control(IDC_DELETE), "delete.html"},
    {Control(IDC_UPDATE), "update.html"},
    {Control(IDC_CLEARFIELDS), "clearfields.html"},
    {Control(IDC_SEARCH), "search.html"},
    {Control(IDC_CREATEGROUP), "creategroup.html"},
    {Control(IDC_DELETEGROUP), "deletegroup.html"},
    {Control(IDC_PEOPLE), "people.html"},
    {Control(IDC_MEMBEROF), "memberof.html"},
    {Control(IDC_GROUPS), "groups.html"},
    {Command(ID_FILE_PRINTLIST), "printlist.html"},
    {Command(ID_FILE_PRINTLABELS), "printlabels.html"},
    {Command(ID_FILE_IMPORT), "import.html"},
    {Command(ID_FILE_EXPORT), "export.html"},
    {Command(ID_TOOLS_SYNCHRONIZE), "synchronize.html"},
    {Command(ID_TOOLS_SYNCSETTINGS), "syncsettings.html"},
    // The commands of the main menu.
    {Command(ID_FILE_NEW), "new.html"},
    {Command(ID_FILE_OPEN), "open.html"},
    {Command(ID_FILE_SAVE), "save.html"},
    {Command(ID_FILE_SAVE_AS), "saveas.html"},
    {Command(ID_FILE_PRINT), "print.html"},
    {Command(ID_FILE_PRINT_PREVIEW), "printpreview.html"},
    {Command(ID_FILE_PRINT_SETUP), "printsetup.html"},
    {Command(ID_FILE_FORMATTEDREPORT), "report.html"},
    {Command(ID_FILE_MRU_FILE1), "recentfiles.html"},
    {Command(ID_FILE_MRU_FILE2), "recentfiles.html"},
    {Command(ID_FILE_MRU_FILE3), "recentfiles.html"},
    {Command(ID_FILE_MRU_FILE4), "recentfiles.html"},
    {Command(ID_APP_EXIT), "exit.html"},
    {Command(ID_VIEW_TOOLBAR), "toolbar.html"},
    {Command(ID_VIEW_STATUS_BAR), "statusbar.html"},
    {Command(ID_HELP_INDEX), "helpindex.html"},
    {Command(ID_HELP_USING), "helpusing.html"},
    {Command(ID_APP_ABOUT), "about.html"},
    // The dialogs, for F1 inside them.
    {Dialog(IDD_ABOUTBOX), "about.html"},
    {Dialog(IDD_ADDGROUP), "creategroup.html"},
    {Dialog(IDD_PRINTINFO), "report.html"},
    {Dialog(IDD_SYNCPASSWORD), "synchronize.html"},
    {Dialog(IDD_SYNCSETTINGS), "syncsettings.html"},
    {Dialog(IDD_SYNCNEWBOOK), "syncsettings.html"},
    {Dialog(IDD_SYNCCONFLICT), "syncconflict.html"},
};

constexpr HelpBook kHelp{"qrc:/res/help/", "index.html", "using.html", kTopics};

} // namespace

// The book is a compile-time constant with static storage, so the reference stays valid for the
// whole run and can be used during the start-up of other files.
const HelpBook& res::Help() {
    return kHelp;
}
