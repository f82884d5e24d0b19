/*
 * Turns persons into lines of label text and places them on the grid of a sheet. The constructor
 * keeps the persons that yield lines; which label lands where is worked out from its index and the
 * start position, so no list of pages is stored. Paginate clears the cut marks and the cached
 * widths, and DrawPage then fills both in. NotFitting and NotFittingText therefore tell only of
 * pages drawn since the last Paginate. The sheet is held by reference and the persons by pointer,
 * so both must outlive the object.
 */
#include "LabelPages.h"

#include "ListPages.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int kLargestFont = 220;     // 11 points
constexpr int kLargestTallFont = 280; // 14 points, on labels from 1.5 inches tall
constexpr int kSmallestFont = 120;    // 6 points
constexpr int kFontStep = 10;         // half a point
// Persons named in the count of those that did not fit, at most.
constexpr std::size_t kNamedNotFitting = 5;

// 1440 twips make an inch of 25.4 mm, so a label 38.1 mm tall is 2160 twips.
int Twips(double millimetres) {
    return static_cast<int>(std::lround(millimetres * 1440 / 25.4));
}

CDC::FontSpec LabelFont(int height) {
    CDC::FontSpec font;
    font.height = -height;
    font.pitchAndFamily = FF_SWISS | DEFAULT_PITCH;
    font.face = "Arial";
    return font;
}

// Appends the CR LF separated lines of text, skipping empty ones: "A", an empty line and "B" add
// two lines. Without a further CR LF the rest of the text is the last line.
void AddLines(std::vector<CString>& lines, std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        if (end != 0)
            lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
}

} // namespace

std::vector<CString> LabelLines(const CPerson& person) {
    // A name, state, ZIP or country alone does not make a label.
    if (person.m_strAddress.empty() && person.m_strCity.empty())
        return {};
    std::vector<CString> lines;
    AddLines(lines, person.m_strName);
    AddLines(lines, person.m_strAddress);
    AddLines(lines, ListCellText(person, ListColumn::place));
    AddLines(lines, person.m_strCountry);
    return lines;
}

// A start beyond the sheet is pulled onto it: 40 becomes 30 on a sheet of 30.
CLabelPages::CLabelPages(const std::vector<const CPerson*>& persons, const CLabelSheet& sheet,
                         int start)
    : m_sheet(sheet), m_nStart(std::clamp(start, 1, sheet.LabelsPerSheet())) {
    m_labels.reserve(persons.size());
    for (const CPerson* person : persons) {
        std::vector<CString> lines = LabelLines(*person);
        if (lines.empty())
            ++m_nLeftOut;
        else
            m_labels.push_back({person, std::move(lines)});
    }
}

std::vector<const CPerson*> CLabelPages::NotFitting() const {
    std::vector<const CPerson*> persons;
    for (const Label& label : m_labels)
        if (label.cut)
            persons.push_back(label.person);
    return persons;
}

CString CLabelPages::NotFittingText() const {
    const std::vector<const CPerson*> persons = NotFitting();
    if (persons.empty())
        return {};
    CString text = std::to_string(persons.size()) + (persons.size() == 1 ? " person" : " persons") +
                   " did not fit their labels";
    if (persons.size() <= kNamedNotFitting)
        for (std::size_t i = 0; i < persons.size(); ++i)
            text += (i == 0 ? ": \"" : ", \"") + persons[i]->m_strName + "\"";
    return text;
}

// The skipped positions count as used: 35 labels from position 3 fill 37 positions, which at 30 a
// sheet round up to 2 pages. Without labels there is still one page.
int CLabelPages::Paginate(CDC&) {
    for (Label& label : m_labels)
        label.cut = false;
    m_largestWidths.reset();
    const std::size_t positions = m_nStart - 1 + m_labels.size();
    const std::size_t perSheet = static_cast<std::size_t>(m_sheet.LabelsPerSheet());
    return static_cast<int>(std::max<std::size_t>(1, (positions + perSheet - 1) / perSheet));
}

void CLabelPages::DrawPage(CDC& dc, int page) {
    const int perSheet = m_sheet.LabelsPerSheet();
    const long long first = static_cast<long long>(page - 1) * perSheet;
    // Most labels fit the largest font: it stays selected between them.
    const CDC::FontHandle original = dc.SelectFont(LabelFont(LargestFont()));
    // The widths must be taken here, while the largest font is selected; they are kept for the
    // pages that follow.
    if (!m_largestWidths)
        m_largestWidths.emplace(dc);
    for (int position = 0; position < perSheet; ++position) {
        // Signed, as positions before the start give negative indexes: with start 3, position 2 of
        // page 1 holds label 0, and position 0 of page 2 on a sheet of 30 holds label 28.
        const long long label = first + position - (m_nStart - 1);
        if (label < 0 || label >= static_cast<long long>(m_labels.size()))
            continue;
        const int column = position % m_sheet.columns;
        const int row = position / m_sheet.columns;
        Label& drawn = m_labels[static_cast<std::size_t>(label)];
        if (!DrawLabel(dc, drawn.lines,
                       Twips(m_sheet.leftMargin + column * m_sheet.horizontalPitch),
                       Twips(m_sheet.topMargin + row * m_sheet.verticalPitch)))
            drawn.cut = true;
    }
    dc.RestoreFont(original);
}

int CLabelPages::LargestFont() const {
    return m_sheet.labelHeight >= Inches(1.5) ? kLargestTallFont : kLargestFont;
}

// The text block is centred top to bottom, left-aligned inside a margin.
bool CLabelPages::DrawLabel(CDC& dc, const std::vector<CString>& lines, int left, int top) {
    const int width = Twips(m_sheet.labelWidth);
    const int height = Twips(m_sheet.labelHeight);
    // The fixed margins give way to a share of the label when it is small. A label of 2.625 by 1
    // inch is 3780 by 1440 twips and gets margins of 216 and 115.
    const int marginX = std::min(Twips(Inches(0.15)), width / 12);
    const int marginY = std::min(Twips(Inches(0.08)), height / 10);
    const int roomX = width - 2 * marginX;
    const int roomY = height - 2 * marginY;
    const int count = static_cast<int>(lines.size());

    auto lineHeight = [&dc] {
        const CDC::TextMetrics metrics = dc.GetTextMetrics();
        return metrics.tmHeight + metrics.tmExternalLeading;
    };
    // In the largest font a line often fits by its characters' widths alone.
    const CCharWidths* widths = m_largestWidths ? &*m_largestWidths : nullptr;
    auto fits = [&](int lineStep) {
        if (lineStep * count > roomY)
            return false;
        for (const CString& line : lines)
            if (!(widths && widths->SurelyFits(line, roomX)) && dc.GetTextExtent(line) > roomX)
                return false;
        return true;
    };

    // The largest font is selected on entry and again on return.
    std::optional<CDC::FontHandle> largest;
    int step = lineHeight();
    // Steps down until the lines fit or the smallest font has been tried, which then stays
    // selected even if they do not.
    for (int size = LargestFont() - kFontStep; !fits(step) && size >= kSmallestFont;
         size -= kFontStep) {
        // Going back first keeps the saved handle that of the largest font, not of the size just
        // tried.
        if (largest)
            dc.RestoreFont(*largest);
        largest = dc.SelectFont(LabelFont(size));
        // The cached widths belong to the largest font and would mislead for a smaller one.
        widths = nullptr;
        step = lineHeight();
    }

    // At least one line is drawn, even on a label too low for it.
    const int shown = std::min(count, std::max(1, roomY / step));
    bool whole = shown == count;
    int y = top + marginY + (roomY - shown * step) / 2;
    for (int i = 0; i < shown; ++i, y += step) {
        CString text = lines[static_cast<std::size_t>(i)];
        // Drops characters from the end until the line fits, keeping at least one.
        while (text.size() > 1 && !(widths && widths->SurelyFits(text, roomX)) &&
               dc.GetTextExtent(text) > roomX) {
            text.pop_back();
            whole = false;
        }
        // y counts down from the top of the page, where the device context takes negative values.
        dc.TextOut(left + marginX, -y, text);
    }
    if (largest)
        dc.RestoreFont(*largest);
    return whole;
}
