#pragma once
// Mailing labels on a sheet: per person the name, the address lines,
// "City, State ZIP" and the country, in the largest font from 11 points (14
// on labels 1.5 inches tall or more) down to 6 that fits the label; what does not fit even then is
// cut at the label's edge. A person with neither address nor city gets no label.
#include "CharWidths.h"
#include "LabelSheet.h"
#include "PageSet.h"
#include "Person.h"

#include <optional>
#include <vector>

// The lines of a person's label; empty when the person gets none.
std::vector<CString> LabelLines(const CPerson& person);

class CLabelPages : public CPageSet {
public:
    // The first label goes at position start (1 is the top left, counted
    // along the rows) of the first sheet.
    CLabelPages(const std::vector<const CPerson*>& persons, const CLabelSheet& sheet, int start);

    int Paginate(CDC& dc) override;
    void DrawPage(CDC& dc, int page) override;

    int LabelCount() const { return static_cast<int>(m_labels.size()); }
    // The persons left out for want of an address.
    int LeftOutCount() const { return m_nLeftOut; }
    // The persons of the labels drawn since the last layout whose lines did
    // not fit even the smallest font and were cut, in label order.
    std::vector<const CPerson*> NotFitting() const;
    // "2 persons did not fit their labels: "A", "B"", naming them where they are few;
    // empty when every label fitted.
    CString NotFittingText() const;

private:
    struct Label {
        const CPerson* person;
        std::vector<CString> lines;
        bool cut = false;
    };

    int LargestFont() const; // in twips
    // False when the lines had to be cut.
    bool DrawLabel(CDC& dc, const std::vector<CString>& lines, int left, int top);

    const CLabelSheet& m_sheet;
    int m_nStart;
    std::vector<Label> m_labels;
    int m_nLeftOut = 0;
    // Of the largest font, once a layout has begun: most lines need no shaping to fit.
    std::optional<CCharWidths> m_largestWidths;
};
