#pragma once
// A device context that draws nothing and records every call, with fixed
// text metrics; for tests of drawing code.
#include "DC.h"

#include <vector>

class CRecordingDC : public CDC {
public:
    struct Call {
        enum Kind { mapModeTwips, selectFont, restoreFont, textMetrics, textOut };

        Kind kind = mapModeTwips;
        FontSpec font{};       // selectFont
        FontHandle handle = 0; // selectFont: the font replaced; restoreFont: the one selected
        int x = 0;             // textOut
        int y = 0;             // textOut
        CString text{};        // textOut
    };

    explicit CRecordingDC(TextMetrics metrics) : m_metrics(metrics) {}

    void SetMapModeTwips() override;
    FontHandle SelectFont(const FontSpec& spec) override;
    void RestoreFont(FontHandle previous) override;
    TextMetrics GetTextMetrics() override;
    void TextOut(int x, int y, const CString& text) override;

    const std::vector<Call>& Calls() const { return m_calls; }
    // Only the textOut calls, in order.
    std::vector<Call> TextOuts() const;
    FontHandle SelectedFont() const { return m_selected; }

private:
    TextMetrics m_metrics;
    std::vector<Call> m_calls;
    FontHandle m_selected = 0;
    FontHandle m_lastMade = 0;
};
