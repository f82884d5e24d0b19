#pragma once
// Menus and accelerator tables as data.
#include <span>
#include <vector>

namespace res {

// id 0 and text nullptr: a separator; non-empty items: a pop-up. A menu text's
// "\t" separates the accelerator text shown at the right.
struct MenuItemTemplate {
    unsigned id;
    const char* text;
    bool grayed;
    std::vector<MenuItemTemplate> items;
};

// The top-level items of menu id; empty when there is no such menu.
std::vector<MenuItemTemplate> LoadMenu(int id);

// keys in QKeySequence's portable text, such as "Ctrl+N" or "Shift+Del".
struct AcceleratorTemplate {
    const char* keys;
    unsigned command;
};

// The accelerator table id; empty when there is no such table.
std::span<const AcceleratorTemplate> LoadAccelTable(int id);

} // namespace res
