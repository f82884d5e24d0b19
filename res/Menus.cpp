/*
 * Builds the program's menus and its keyboard shortcuts as plain data. LoadMenu picks one of three
 * builders by id, and each builder nests Item, Separator and Popup calls into a tree of
 * MenuItemTemplate values that is made anew on each call. LoadAccelTable instead hands out a view
 * of one constant table. Menu items and shortcuts meet only through the command ids of Resource.h.
 */
#include "Menus.h"

#include "Resource.h"

#include <array>
#include <utility>

namespace res {
namespace {

MenuItemTemplate Item(int id, const char* text, bool grayed = false) {
    return {static_cast<unsigned>(id), text, grayed, {}};
}

// The null text is what marks a separator: a pop-up has id 0 too, so the id alone cannot tell the
// two apart.
MenuItemTemplate Separator() {
    return {0, nullptr, false, {}};
}

MenuItemTemplate Popup(const char* text, std::vector<MenuItemTemplate> items) {
    return {0, text, false, std::move(items)};
}

// The key names after "\t" are display text. The shortcuts themselves stand in kMainAccelerators,
// so a change to one, such as Ctrl+N for ID_FILE_NEW, has to be made in both places.
std::vector<MenuItemTemplate> MainMenu() {
    return {
        Popup("&File",
              {
                  Item(ID_FILE_NEW, "&New\tCtrl+N"),
                  Item(ID_FILE_OPEN, "&Open...\tCtrl+O"),
                  Item(ID_FILE_SAVE, "&Save\tCtrl+S"),
                  Item(ID_FILE_SAVE_AS, "Save &As..."),
                  Item(ID_FILE_IMPORT, "&Import..."),
                  Item(ID_FILE_EXPORT, "&Export..."),
                  Separator(),
                  Item(ID_FILE_PRINT, "&Print...\tCtrl+P"),
                  Item(ID_FILE_PRINT_PREVIEW, "Print Pre&view"),
                  Item(ID_FILE_PRINT_SETUP, "P&rint Setup..."),
                  Item(ID_FILE_FORMATTEDREPORT, "Print a &Formatted Report..."),
                  Item(ID_FILE_PRINTLIST, "Print &List..."),
                  Item(ID_FILE_PRINTLABELS, "Print La&bels..."),
                  Separator(),
                  Item(ID_FILE_MRU_FILE1, "Recent File", true),
                  Separator(),
                  Item(ID_APP_EXIT, "E&xit"),
              }),
        Popup("&View",
              {
                  Item(ID_VIEW_TOOLBAR, "&Toolbar"),
                  Item(ID_VIEW_STATUS_BAR, "&Status Bar"),
              }),
        Popup("&Tools",
              {
                  Item(ID_TOOLS_FINDDUPLICATES, "Find &Duplicates..."),
                  Separator(),
                  Item(ID_TOOLS_SYNCHRONIZE, "&Synchronize\tF5"),
                  Item(ID_TOOLS_SYNCSETTINGS, "Sync Se&ttings..."),
              }),
        Popup("&Help",
              {
                  Item(ID_HELP_INDEX, "&Index"),
                  Item(ID_HELP_USING, "&Using Help"),
                  Separator(),
                  Item(ID_APP_ABOUT, "&About Zandrel"),
              }),
    };
}

std::vector<MenuItemTemplate> AboutMenu() {
    return {Item(ID_ABOUT_AUTHORS, "About the authors!")};
}

// The commands sit one level down, inside a single pop-up, so a caller reaches them through the
// first element's items. AboutMenu, by contrast, has its command at the top level.
std::vector<MenuItemTemplate> ContextMenu() {
    return {
        Popup("Context",
              {
                  Item(ID_CONTEXT_ADDPERSON, "Add this Person"),
                  Item(ID_CONTEXT_DELETEPERSON, "Delete this Person"),
                  Item(ID_CONTEXT_UPDATEPERSON, "Update this Person"),
                  Separator(),
                  Item(ID_CONTEXT_CREATEGROUP, "Create a Group"),
                  Item(ID_CONTEXT_DELETEGROUP, "Delete this Group"),
                  Separator(),
                  Item(ID_CONTEXT_CLEARFIELDS, "Clear the Fields"),
                  Item(ID_CONTEXT_SEARCH, "Search the Database"),
              }),
    };
}

constexpr AcceleratorTemplate Accel(const char* keys, int command) {
    return {keys, static_cast<unsigned>(command)};
}

// A command may stand more than once: copy, cut, paste and undo have two key combinations each,
// which makes 17 entries for 13 commands.
constexpr std::array kMainAccelerators{
    Accel("Ctrl+N", ID_FILE_NEW),
    Accel("Ctrl+O", ID_FILE_OPEN),
    Accel("Ctrl+S", ID_FILE_SAVE),
    Accel("Ctrl+P", ID_FILE_PRINT),
    Accel("Ctrl+C", ID_EDIT_COPY),
    Accel("Ctrl+Ins", ID_EDIT_COPY),
    Accel("Ctrl+X", ID_EDIT_CUT),
    Accel("Shift+Del", ID_EDIT_CUT),
    Accel("Ctrl+V", ID_EDIT_PASTE),
    Accel("Shift+Ins", ID_EDIT_PASTE),
    Accel("Ctrl+Z", ID_EDIT_UNDO),
    Accel("Alt+Backspace", ID_EDIT_UNDO),
    Accel("F1", ID_HELP),
    Accel("Shift+F1", ID_CONTEXT_HELP),
    Accel("F6", ID_NEXT_PANE),
    Accel("Shift+F6", ID_PREV_PANE),
    Accel("F5", ID_TOOLS_SYNCHRONIZE),
};

} // namespace

std::vector<MenuItemTemplate> LoadMenu(int id) {
    switch (id) {
    case IDR_MAINFRAME:
        return MainMenu();
    case IDR_ABOUTMENU:
        return AboutMenu();
    case IDR_CONTEXTMENU:
        return ContextMenu();
    default:
        return {};
    }
}

// The span views static storage, so it stays valid for the program's whole run. Only IDR_MAINFRAME
// has a table; the other two menu ids give an empty span.
std::span<const AcceleratorTemplate> LoadAccelTable(int id) {
    if (id == IDR_MAINFRAME)
        return kMainAccelerators;
    return {};
}

} // namespace res
