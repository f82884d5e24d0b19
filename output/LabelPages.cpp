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
    if (person.m_strAddress.empty() && person.m_strCity.empty())
        return {};
    std::vector<CString> lines;
    AddLines(lines, person.m_strName);
    AddLines(lines, person.m_strAddress);
    AddLines(lines, ListCellText(person, ListColumn::place));
    AddLines(lines, person.m_strCountry);
    return lines;
}

CLabelPages::CLabelPages(const std::vector<const CPerson*>& persons, const CLabelSheet& sheet,
                         int start)
    : m_sheet(sheet), m_nStart(std::clamp(start, 1, sheet.LabelsPerSheet())) {
    m_labels.reserve(persons.size());
    for (const CPerson* person : persons) {
        std::vector<CString> lines = LabelLines(*person);
        if (lines.empty())
            ++m_nLeftOut;
        else
            m_labels.push_back(std::move(lines));
    }
}

int CLabelPages::Paginate(CDC&) {
    const std::size_t positions = m_nStart - 1 + m_labels.size();
    const std::size_t perSheet = static_cast<std::size_t>(m_sheet.LabelsPerSheet());
    return static_cast<int>(std::max<std::size_t>(1, (positions + perSheet - 1) / perSheet));
}

void CLabelPages::DrawPage(CDC& dc, int page) {
    const int perSheet = m_sheet.LabelsPerSheet();
    const long long first = static_cast<long long>(page - 1) * perSheet;
    // Most labels fit the largest font: it stays selected between them.
    const CDC::FontHandle original = dc.SelectFont(LabelFont(LargestFont()));
    for (int position = 0; position < perSheet; ++position) {
        const long long label = first + position - (m_nStart - 1);
        if (label < 0 || label >= static_cast<long long>(m_labels.size()))
            continue;
        const int column = position % m_sheet.columns;
        const int row = position / m_sheet.columns;
        DrawLabel(dc, m_labels[static_cast<std::size_t>(label)],
                  Twips(m_sheet.leftMargin + column * m_sheet.horizontalPitch),
                  Twips(m_sheet.topMargin + row * m_sheet.verticalPitch));
    }
    dc.RestoreFont(original);
}

int CLabelPages::LargestFont() const {
    return m_sheet.labelHeight >= Inches(1.5) ? kLargestTallFont : kLargestFont;
}

// The text block is centred top to bottom, left-aligned inside a margin.
void CLabelPages::DrawLabel(CDC& dc, const std::vector<CString>& lines, int left, int top) {
    const int width = Twips(m_sheet.labelWidth);
    const int height = Twips(m_sheet.labelHeight);
    const int marginX = std::min(Twips(Inches(0.15)), width / 12);
    const int marginY = std::min(Twips(Inches(0.08)), height / 10);
    const int roomX = width - 2 * marginX;
    const int roomY = height - 2 * marginY;
    const int count = static_cast<int>(lines.size());

    auto lineHeight = [&dc] {
        const CDC::TextMetrics metrics = dc.GetTextMetrics();
        return metrics.tmHeight + metrics.tmExternalLeading;
    };
    auto fits = [&](int lineStep) {
        if (lineStep * count > roomY)
            return false;
        for (const CString& line : lines)
            if (dc.GetTextExtent(line) > roomX)
                return false;
        return true;
    };

    // The largest font is selected on entry and again on return.
    std::optional<CDC::FontHandle> largest;
    int step = lineHeight();
    for (int size = LargestFont() - kFontStep; !fits(step) && size >= kSmallestFont;
         size -= kFontStep) {
        if (largest)
            dc.RestoreFont(*largest);
        largest = dc.SelectFont(LabelFont(size));
        step = lineHeight();
    }

    const int shown = std::min(count, std::max(1, roomY / step));
    int y = top + marginY + (roomY - shown * step) / 2;
    for (int i = 0; i < shown; ++i, y += step) {
        CString text = lines[static_cast<std::size_t>(i)];
        while (text.size() > 1 && dc.GetTextExtent(text) > roomX)
            text.pop_back();
        dc.TextOut(left + marginX, -y, text);
    }
    if (largest)
        dc.RestoreFont(*largest);
}
