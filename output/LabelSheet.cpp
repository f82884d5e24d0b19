/*
 * Keeps a fixed table of label sheets and looks them up by name. The table is checked during
 * compilation, and LabelSheets and FindLabelSheet hand out a view of it or a pointer into it,
 * which stay valid as long as the program runs.
 */
#include "LabelSheet.h"

#include "AsciiCase.h"

#include <algorithm>
#include <array>

namespace {

constexpr double kLetterWidth = Inches(8.5);
constexpr double kLetterHeight = Inches(11);
constexpr double kA4Width = 210;
constexpr double kA4Height = 297;

// A new sheet is one more row; the grid must fit its paper.
constexpr std::array kSheets{
    CLabelSheet{"Avery 5160", "Letter", kLetterWidth, kLetterHeight, 3, 10, Inches(2.625),
                Inches(1), Inches(0.5), Inches(0.1875), Inches(2.75), Inches(1)},
    CLabelSheet{"Avery 5163", "Letter", kLetterWidth, kLetterHeight, 2, 5, Inches(4), Inches(2),
                Inches(0.5), Inches(0.15625), Inches(4.1875), Inches(2)},
    CLabelSheet{"Avery L7160", "A4", kA4Width, kA4Height, 3, 7, 63.5, 38.1, 15.15, 7.21, 66.04,
                38.1},
    CLabelSheet{"Avery L7163", "A4", kA4Width, kA4Height, 2, 7, 99.1, 38.1, 15.15, 4.65, 101.6,
                38.1},
};

// The pitch must be no less than the label's size, or neighbours would overlap. The 0.01 mm allows
// for rounding. Avery 5160 ends 0.1875 + 2 * 2.75 + 2.625 = 8.3125 inches from the left, within
// 8.5.
constexpr bool FitsItsPaper(const CLabelSheet& s) {
    const double right = s.leftMargin + (s.columns - 1) * s.horizontalPitch + s.labelWidth;
    const double bottom = s.topMargin + (s.rows - 1) * s.verticalPitch + s.labelHeight;
    return s.horizontalPitch >= s.labelWidth && s.verticalPitch >= s.labelHeight &&
           right <= s.paperWidth + 0.01 && bottom <= s.paperHeight + 0.01;
}

constexpr bool EverySheetFitsItsPaper() {
    for (const CLabelSheet& sheet : kSheets)
        if (!FitsItsPaper(sheet))
            return false;
    return true;
}
static_assert(EverySheetFitsItsPaper());

} // namespace

std::span<const CLabelSheet> LabelSheets() {
    return kSheets;
}

const CLabelSheet* FindLabelSheet(std::string_view name) {
    // The blank belongs to the prefix, so what remains is the bare "5160".
    constexpr std::string_view kMaker = "Avery ";
    for (const CLabelSheet& sheet : kSheets) {
        const std::string_view full = sheet.name;
        if (EqualsIgnoringAsciiCase(name, full) ||
            (full.starts_with(kMaker) && EqualsIgnoringAsciiCase(name, full.substr(kMaker.size()))))
            return &sheet;
    }
    return nullptr;
}
