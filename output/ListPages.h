#pragma once
// The printed list: a title line with the document's title and the date, a
// header row on every page, one row per person whose cells wrap inside their
// column, light rules between rows, "Page n of m" at the foot. Rows are
// never split across pages unless one alone is taller than a page.
#include "CharWidths.h"
#include "PageSet.h"
#include "Person.h"

#include <span>
#include <string_view>
#include <vector>

enum class ListColumn { name, phone, address, place, country, groups, notes };

struct CListColumnInfo {
    ListColumn column;
    const char* key;   // for pnx --columns
    const char* label; // the header and the dialog's check box
    double weight;     // share of the page width
};

// Every column in the order printed; the name is always the first.
std::span<const CListColumnInfo> ListColumns();
const CListColumnInfo& ListColumnInfo(ListColumn column);
// The column of this key, or nullptr.
const CListColumnInfo* FindListColumn(std::string_view key);
// Name, Phone and City/State/ZIP.
std::vector<ListColumn> DefaultListColumns();

// What a person's cell of a column holds; lines separated by CR LF. The
// place is "City, State ZIP" with blank parts left out.
CString ListCellText(const CPerson& person, ListColumn column);

// The order persons are printed in: as listed (by name), or by city or ZIP
// code, equal ones keeping the listed order.
enum class PrintOrder { listed, city, zip };
std::vector<const CPerson*> Ordered(std::vector<const CPerson*> persons, PrintOrder order);

class CListPages : public CPageSet {
public:
    // The persons in the order printed; the name column is added when missing
    // and the columns are put in their printed order.
    CListPages(std::vector<const CPerson*> persons, std::vector<ListColumn> columns, CString title,
               CString date);

    int Paginate(CDC& dc) override;
    void DrawPage(CDC& dc, int page) override;

    const std::vector<ListColumn>& Columns() const { return m_columns; }

private:
    struct Row {
        std::vector<std::vector<CString>> cells; // wrapped lines, per column
        int lines = 0;                           // of the tallest cell
    };
    // Lines [first, last) of a row on one page.
    struct Piece {
        std::size_t row;
        int first, last;
    };
    struct Metrics {
        int titleHeight, headerHeight, lineHeight, footerHeight;
    };

    std::vector<CString> Wrap(CDC& dc, const CString& text, int width) const;
    void DrawTitle(CDC& dc) const;
    int DrawHeader(CDC& dc, int y) const;
    void DrawFooter(CDC& dc, int page) const;

    std::vector<const CPerson*> m_persons;
    std::vector<ListColumn> m_columns;
    CString m_strTitle;
    CString m_strDate;

    CDC::Size m_page;
    Metrics m_metrics{};
    CCharWidths m_charWidths; // of the body font
    std::vector<int> m_columnLeft, m_columnWidth;
    std::vector<Row> m_rows;
    std::vector<std::vector<Piece>> m_pages;
};
