#include "HelpTopics.h"

#include "Resource.h"

namespace {

constexpr unsigned Control(int id) {
    return HID_BASE_RESOURCE | static_cast<unsigned>(id);
}

constexpr unsigned Command(int id) {
    return HID_BASE_COMMAND + static_cast<unsigned>(id);
}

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
};

constexpr HelpBook kHelp{"qrc:/res/help/", "index.html", "using.html", kTopics};

} // namespace

const HelpBook& res::Help() {
    return kHelp;
}
