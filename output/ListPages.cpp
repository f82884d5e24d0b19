/*
 * Prints persons as a table of wrapped cells, and supplies the columns, cell texts and orders it
 * is printed with. Paginate measures the fonts, places the columns, wraps each cell into m_rows
 * and deals ranges of their lines out to m_pages. DrawPage draws from these stored results, so
 * Paginate must run first, on a device context with the same measures; before that there are no
 * pages and nothing is drawn. Vertical positions are negative and fall going down the page.
 */
#include "ListPages.h"

#include "Collation.h"
#include "PersonFields.h"
#include "ReportComposer.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace {

constexpr int kTitleFont = 280;  // 14 points
constexpr int kBodyFont = 200;   // 10 points
constexpr int kFooterFont = 180; // 9 points
constexpr int kTitleGap = 180;   // below the title line
constexpr int kFooterGap = 180;  // above the page number
constexpr int kCellPadding = 50; // above and below a row's text
constexpr int kColumnGap = 144;  // a tenth of an inch
constexpr CDC::PenSpec kHeaderRule{10, RGB(0, 0, 0)};
constexpr CDC::PenSpec kRowRule{6, RGB(175, 175, 175)};

// Evaluated while compiling kColumns, where reaching the throw is a compile error, so a member
// without an entry in kPersonFields stops the build.
constexpr const PersonField& FieldOf(CString CPerson::*member) {
    for (const PersonField& field : kPersonFields)
        if (field.member == member)
            return field;
    throw "not a field of a person";
}

// A column of one field, keyed by the field's JSON name.
constexpr CListColumnInfo FieldColumn(ListColumn column, CString CPerson::*member, double width) {
    return CListColumnInfo{column, FieldOf(member).jsonName, FieldOf(member).label, width};
}

// The rows must stand in the order of the ListColumn values, since ListColumnInfo uses the value
// as an index.
constexpr std::array kColumns{
    FieldColumn(ListColumn::name, &CPerson::m_strName, 1.1),
    FieldColumn(ListColumn::phone, &CPerson::m_strPhone, 0.9),
    FieldColumn(ListColumn::address, &CPerson::m_strAddress, 1.3),
    CListColumnInfo{ListColumn::place, "place", "City/State/ZIP", 1.2},
    FieldColumn(ListColumn::country, &CPerson::m_strCountry, 0.7),
    CListColumnInfo{ListColumn::groups, "groups", "Groups", 0.9},
    FieldColumn(ListColumn::notes, &CPerson::m_strNotes, 1.4),
};

CDC::FontSpec ListFont(int height, int weight = FW_NORMAL) {
    CDC::FontSpec font;
    font.height = -height;
    font.weight = weight;
    font.pitchAndFamily = FF_SWISS | DEFAULT_PITCH;
    font.face = "Arial";
    return font;
}

int LineHeight(CDC& dc) {
    const CDC::TextMetrics metrics = dc.GetTextMetrics();
    return metrics.tmHeight + metrics.tmExternalLeading;
}

// The longest prefix of text no wider than width; at least one character.
std::size_t FittingLength(CDC& dc, std::string_view text, int width) {
    std::size_t low = 1, high = text.size();
    while (low < high) {
        // Rounded up so that low = middle always advances: between 4 and 5 it tries 5, while
        // rounding down would try 4 forever.
        const std::size_t middle = (low + high + 1) / 2;
        if (dc.GetTextExtent(CString(text.substr(0, middle))) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

} // namespace

std::span<const CListColumnInfo> ListColumns() {
    return kColumns;
}

const CListColumnInfo& ListColumnInfo(ListColumn column) {
    return kColumns[static_cast<std::size_t>(column)];
}

const CListColumnInfo* FindListColumn(std::string_view key) {
    for (const CListColumnInfo& info : kColumns)
        if (key == info.key)
            return &info;
    return nullptr;
}

std::vector<ListColumn> DefaultListColumns() {
    return {ListColumn::name, ListColumn::phone, ListColumn::place};
}

CString ListCellText(const CPerson& person, ListColumn column) {
    switch (column) {
    case ListColumn::name:
        return person.m_strName;
    case ListColumn::phone:
        return person.m_strPhone;
    case ListColumn::address:
        return person.m_strAddress;
    case ListColumn::place: {
        CString place = PlaceLine(person.m_strCity, person.m_strState, person.m_strZip);
        // A place of nothing but blanks comes out empty this way, and so adds no line to a label.
        while (!place.empty() && place.back() == ' ')
            place.pop_back();
        return place;
    }
    case ListColumn::country:
        return person.m_strCountry;
    case ListColumn::groups: {
        CString groups;
        for (const CString& group : person.m_groups)
            groups += (groups.empty() ? "" : ", ") + group;
        return groups;
    }
    case ListColumn::notes:
        return person.m_strNotes;
    }
    return {};
}

// The sorts are stable, which keeps equal persons in the order they came in. ZIP codes compare as
// text, so "02139" comes before "10001", and empty ones come first.
std::vector<const CPerson*> Ordered(std::vector<const CPerson*> persons, PrintOrder order) {
    if (order == PrintOrder::city)
        std::stable_sort(persons.begin(), persons.end(), [](const CPerson* a, const CPerson* b) {
            return collation::Less(a->m_strCity, b->m_strCity);
        });
    else if (order == PrintOrder::zip)
        std::stable_sort(persons.begin(), persons.end(), [](const CPerson* a, const CPerson* b) {
            return a->m_strZip < b->m_strZip;
        });
    return persons;
}

CListPages::CListPages(std::vector<const CPerson*> persons, std::vector<ListColumn> columns,
                       CString title, CString date)
    : m_persons(std::move(persons)), m_strTitle(std::move(title)), m_strDate(std::move(date)) {
    // Adding the name unasked is harmless, as duplicates go after the sort: notes and phone become
    // name, phone, notes. The list is thus never empty, which Paginate relies on when it divides
    // by the weights and counts the gaps.
    columns.push_back(ListColumn::name);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    m_columns = std::move(columns);
}

// The pieces of each CR LF line that fit the width, broken between words
// where it can; trailing empty lines are dropped.
std::vector<CString> CListPages::Wrap(CDC& dc, const CString& text, int width) const {
    std::vector<CString> lines;
    std::string_view rest = text;
    // A text ending in CR LF makes one more pass with an empty line, which the loop at the end
    // removes again. Empty lines in the middle are kept.
    for (bool more = !rest.empty(); more;) {
        const std::size_t end = rest.find("\r\n");
        std::string_view line = rest.substr(0, end);
        more = end != std::string_view::npos;
        rest.remove_prefix(more ? end + 2 : rest.size());
        // The sum of widths spares most measuring; it holds only while the body font is selected,
        // as it is when Paginate calls this.
        const auto fits = [&](std::string_view part) {
            return m_charWidths.SurelyFits(part, width) || dc.GetTextExtent(CString(part)) <= width;
        };
        while (!line.empty() && !fits(line)) {
            std::size_t cut = FittingLength(dc, line, width);
            // Looks one character past the cut, so a word that ends exactly there stays whole: in
            // "aaa bbb" with room for 3, the blank at 3 is found. A blank at 0 is passed over, as
            // it would leave an empty piece. With no blank to use, the word itself is split.
            const std::size_t blank = line.substr(0, cut + 1).rfind(' ');
            if (blank != std::string_view::npos && blank > 0)
                cut = blank;
            lines.emplace_back(line.substr(0, cut));
            line.remove_prefix(cut);
            // The blanks at a break are swallowed, so the next piece starts flush with its column.
            while (!line.empty() && line.front() == ' ')
                line.remove_prefix(1);
        }
        lines.emplace_back(line);
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

int CListPages::Paginate(CDC& dc) {
    m_page = dc.GetPrintableSize();
    CDC::FontHandle original = dc.SelectFont(ListFont(kTitleFont, FW_BOLD));
    m_metrics.titleHeight = LineHeight(dc);
    dc.RestoreFont(original);
    original = dc.SelectFont(ListFont(kFooterFont));
    m_metrics.footerHeight = LineHeight(dc);
    dc.RestoreFont(original);
    original = dc.SelectFont(ListFont(kBodyFont, FW_BOLD));
    m_metrics.headerHeight = LineHeight(dc) + 2 * kCellPadding;
    dc.RestoreFont(original);
    original = dc.SelectFont(ListFont(kBodyFont));
    m_metrics.lineHeight = LineHeight(dc);
    // Taken while the body font is selected. That font stays selected until all cells are wrapped,
    // because Wrap measures with it.
    m_charWidths = CCharWidths(dc);

    double weights = 0;
    for (ListColumn column : m_columns)
        weights += ListColumnInfo(column).weight;
    const int gaps = kColumnGap * static_cast<int>(m_columns.size() - 1);
    // Width per unit of weight, so the chosen columns fill the page whatever their number. On a
    // page 10800 wide, name, phone and place weigh 3.2 and leave 10512 after two gaps, a share of
    // 3285; the name gets about 3613.
    const double share = std::max(0, m_page.cx - gaps) / weights;
    m_columnLeft.clear();
    m_columnWidth.clear();
    for (int x = 0; ListColumn column : m_columns) {
        const int width = std::max(1, static_cast<int>(share * ListColumnInfo(column).weight));
        m_columnLeft.push_back(x);
        m_columnWidth.push_back(width);
        x += width + kColumnGap;
    }

    m_rows.clear();
    m_rows.reserve(m_persons.size());
    for (const CPerson* person : m_persons) {
        Row row;
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            row.cells.push_back(Wrap(dc, ListCellText(*person, m_columns[c]), m_columnWidth[c]));
            row.lines = std::max(row.lines, static_cast<int>(row.cells.back().size()));
        }
        // A person whose cells are all empty still takes up one line.
        row.lines = std::max(row.lines, 1);
        m_rows.push_back(std::move(row));
    }
    dc.RestoreFont(original);

    // Every page has the same room between the header and the page number.
    const int top = m_metrics.titleHeight + kTitleGap + m_metrics.headerHeight;
    const int bottom = m_page.cy - m_metrics.footerHeight - kFooterGap;
    // Room for text alone, with one row's padding taken off; the test below adds it back. It is at
    // least one line, so that a very low page still takes something.
    const int room = std::max(bottom - top - 2 * kCellPadding, m_metrics.lineHeight);
    const int linesPerPage = std::max(1, room / m_metrics.lineHeight);
    // A list without persons still prints one page with its title and header.
    m_pages.assign(1, {});
    int used = 0;
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const int height = m_rows[r].lines * m_metrics.lineHeight + 2 * kCellPadding;
        // An empty page is not left behind for a row that is too tall, since it would fit no
        // better on the next.
        if (used > 0 && used + height > room + 2 * kCellPadding) {
            m_pages.emplace_back();
            used = 0;
        }
        // A row taller than a page goes on as many pages as it needs.
        for (int first = 0; first < m_rows[r].lines; first += linesPerPage) {
            if (first > 0) {
                m_pages.emplace_back();
                used = 0;
            }
            const int last = std::min(m_rows[r].lines, first + linesPerPage);
            m_pages.back().push_back({r, first, last});
            used += (last - first) * m_metrics.lineHeight + 2 * kCellPadding;
        }
    }
    return static_cast<int>(m_pages.size());
}

void CListPages::DrawTitle(CDC& dc) const {
    CDC::FontHandle original = dc.SelectFont(ListFont(kTitleFont, FW_BOLD));
    dc.TextOut(0, 0, m_strTitle);
    dc.RestoreFont(original);
    original = dc.SelectFont(ListFont(kBodyFont));
    // The date sits on the title's line, flush right, bottoms level.
    const int height = LineHeight(dc);
    dc.TextOut(m_page.cx - dc.GetTextExtent(m_strDate), -(m_metrics.titleHeight - height),
               m_strDate);
    dc.RestoreFont(original);
}

// Takes the top of the header and returns the position of the rule below it, where the rows begin.
int CListPages::DrawHeader(CDC& dc, int y) const {
    const CDC::FontHandle original = dc.SelectFont(ListFont(kBodyFont, FW_BOLD));
    for (std::size_t c = 0; c < m_columns.size(); ++c)
        dc.TextOut(m_columnLeft[c], y - kCellPadding, ListColumnInfo(m_columns[c]).label);
    dc.RestoreFont(original);
    y -= m_metrics.headerHeight;
    dc.SelectPen(kHeaderRule);
    dc.MoveTo(0, y);
    dc.LineTo(m_page.cx, y);
    return y;
}

// The total comes from m_pages, so it is known only after Paginate. The text's top lies one footer
// height above the page's lower edge, in the space Paginate keeps free.
void CListPages::DrawFooter(CDC& dc, int page) const {
    const CDC::FontHandle original = dc.SelectFont(ListFont(kFooterFont));
    const CString text = "Page " + std::to_string(page) + " of " + std::to_string(m_pages.size());
    dc.TextOut((m_page.cx - dc.GetTextExtent(text)) / 2, -(m_page.cy - m_metrics.footerHeight),
               text);
    dc.RestoreFont(original);
}

void CListPages::DrawPage(CDC& dc, int page) {
    if (page < 1 || page > static_cast<int>(m_pages.size()))
        return;
    DrawTitle(dc);
    // Title, gap and header add up to the top that Paginate subtracted from the page; change both
    // together, or rows run into the footer.
    int y = DrawHeader(dc, -(m_metrics.titleHeight + kTitleGap));
    const CDC::FontHandle original = dc.SelectFont(ListFont(kBodyFont));
    const std::vector<Piece>& pieces = m_pages[static_cast<std::size_t>(page - 1)];
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const Piece& piece = pieces[p];
        const Row& row = m_rows[piece.row];
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            const std::vector<CString>& lines = row.cells[c];
            // Each cell starts again at the top of the piece. A cell with fewer lines than the
            // tallest one leaves the rest blank.
            int lineTop = y - kCellPadding;
            for (int l = piece.first; l < piece.last; ++l, lineTop -= m_metrics.lineHeight)
                if (l < static_cast<int>(lines.size()) &&
                    !lines[static_cast<std::size_t>(l)].empty())
                    dc.TextOut(m_columnLeft[c], lineTop, lines[static_cast<std::size_t>(l)]);
        }
        // The same height Paginate counted for this piece.
        y -= (piece.last - piece.first) * m_metrics.lineHeight + 2 * kCellPadding;
        // No rule follows the last piece on a page.
        if (p + 1 < pieces.size()) {
            dc.SelectPen(kRowRule);
            dc.MoveTo(0, y);
            dc.LineTo(m_page.cx, y);
        }
    }
    dc.RestoreFont(original);
    DrawFooter(dc, page);
}
