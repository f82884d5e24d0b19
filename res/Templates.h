#pragma once
// Dialog templates as data: the dialog's frame and its controls in template
// order, which is also the tab order. Positions and sizes are dialog units.
// A label's mnemonic moves the focus to the control that follows it.
#include <span>

namespace res {

enum class ControlKind {
    Edit,
    MultiLineEdit,
    ComboBox,
    PushButton,
    ListBox,
    GroupBox,
    Label,
    CheckBox,
    RadioButton,
    Icon
};

enum ControlStyle : unsigned {
    TabStop = 1u << 0,
    GroupStart = 1u << 1,
    DefaultButton = 1u << 2,
    AlignRight = 1u << 3,
    Sorted = 1u << 4,
    MultipleSel = 1u << 5,
    ExtendedSel = 1u << 6,
    Notify = 1u << 7,
    WantReturn = 1u << 8,
    AutoHScroll = 1u << 9,
    AutoVScroll = 1u << 10,
    VScroll = 1u << 11,
    Border = 1u << 12,
    NoIntegralHeight = 1u << 13,
    DropDown = 1u << 14,
    ModalFrame = 1u << 15,
    DropDownList = 1u << 16, // a combo box whose text is only chosen from its list
    Password = 1u << 17      // an edit that shows no text
};

// id is IDC_STATIC (-1) for controls without one; an icon's caption names its
// icon resource.
struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* caption;
    int x, y, cx, cy;
    unsigned style;
    unsigned helpId;
};

struct DialogTemplate {
    int id;
    const char* caption;
    int x, y, cx, cy;
    const char* fontFace;
    int fontPoints;
    int menuId;
    bool hasCaption;
    bool systemMenu;
    std::span<const ControlTemplate> controls;
};

// The template with this id, or nullptr when there is none.
const DialogTemplate* FindDialogTemplate(int id);

// A count and its total shown on one line ("7 of 7"), spoken as one name
// made from the string nameId with the count as %1 and the total as %2.
struct CounterTemplate {
    int countId;
    int totalId;
    unsigned nameId;
};

// The counters of a template; none for most.
std::span<const CounterTemplate> FindCounters(int dialogId);

// What tells two controls of a template apart to a screen reader: a
// description for the control, from the string table.
struct DescriptionTemplate {
    int controlId;
    unsigned descriptionId;
};

std::span<const DescriptionTemplate> FindDescriptions(int dialogId);

} // namespace res
