#pragma once
// A device context that draws nothing and records every call, with fixed
// text metrics, a fixed width for every character and a fixed printable area
// (a US Letter page less half-inch margins); for tests of drawing code.
#include "DC.h"

#include <vector>

class CRecordingDC : public CDC {
public:
    struct Call {
        enum Kind {
            mapModeTwips,
            selectFont,
            restoreFont,
            textMetrics,
            textOut,
            selectPen,
            moveTo,
            lineTo
        };

        Kind kind = mapModeTwips;
        FontSpec font{};       // selectFont
        FontHandle handle = 0; // selectFont: the font replaced; restoreFont: the one selected
        int x = 0;             // textOut, moveTo, lineTo
        int y = 0;             // textOut, moveTo, lineTo
        PenSpec pen{};         // selectPen
        CString text{};        // textOut
    };

    explicit CRecordingDC(TextMetrics metrics, int charWidth = 100, Size printable = {10800, 14400})
        : m_metrics(metrics), m_charWidth(charWidth), m_printable(printable) {}

    void SetMapModeTwips() override;
    FontHandle SelectFont(const FontSpec& spec) override;
    void RestoreFont(FontHandle previous) override;
    TextMetrics GetTextMetrics() override;
    void TextOut(int x, int y, const CString& text) override;
    int GetTextExtent(const CString& text) override;
    std::array<int, 256> GetCharWidths() override;
    Size GetPrintableSize() override { return m_printable; }
    void SelectPen(const PenSpec& pen) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;

    const std::vector<Call>& Calls() const { return m_calls; }
    // Only the textOut calls, in order.
    std::vector<Call> TextOuts() const;
    FontHandle SelectedFont() const { return m_selected; }

private:
    TextMetrics m_metrics;
    int m_charWidth;
    Size m_printable;
    std::vector<Call> m_calls;
    FontHandle m_selected = 0;
    FontHandle m_lastMade = 0;
};
