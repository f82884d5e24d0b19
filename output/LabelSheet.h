#pragma once
// Sheets of mailing labels: the paper, the grid of labels and where it lies.
// Lengths are in millimetres; a sheet measured in inches is written with
// Inches(), so its figures stay the ones printed on the box.
#include <span>
#include <string_view>

constexpr double Inches(double inches) {
    return inches * 25.4;
}

struct CLabelSheet {
    const char* name; // what the user chooses by, e.g. "Avery 5160"
    const char* paperName;
    double paperWidth, paperHeight;
    int columns, rows;
    double labelWidth, labelHeight;
    double topMargin, leftMargin; // paper edge to the first label's edge
    double horizontalPitch;       // left edge of a label to that of the next
    double verticalPitch;         // top edge of a label to that of the next

    int LabelsPerSheet() const { return columns * rows; }
};

// Every sheet offered, in the order offered.
std::span<const CLabelSheet> LabelSheets();

// The sheet of this name, with or without its maker ("Avery L7160", "l7160"),
// regardless of case; nullptr when there is none.
const CLabelSheet* FindLabelSheet(std::string_view name);
