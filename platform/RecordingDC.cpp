/*
 * Appends an entry to a list for each drawing, font and pen call, so that a test can check what
 * was drawn and in which order. Questions about text width are answered from the fixed character
 * width and leave no entry, whereas a request for the text metrics does. Font handles are plain
 * counters that tie each restore to the selection it undoes.
 */
#include "RecordingDC.h"

void CRecordingDC::SetMapModeTwips() {
    m_calls.push_back({.kind = Call::mapModeTwips});
}

CDC::FontHandle CRecordingDC::SelectFont(const FontSpec& spec) {
    const FontHandle replaced = m_selected;
    // Each selection makes a new handle, even for an equal spec: the first call selects 1 and
    // returns 0, the second selects 2 and returns 1.
    m_selected = ++m_lastMade;
    m_calls.push_back({.kind = Call::selectFont, .font = spec, .handle = replaced});
    return replaced;
}

void CRecordingDC::RestoreFont(FontHandle previous) {
    m_selected = previous;
    m_calls.push_back({.kind = Call::restoreFont, .handle = previous});
}

CDC::TextMetrics CRecordingDC::GetTextMetrics() {
    m_calls.push_back({.kind = Call::textMetrics});
    return m_metrics;
}

void CRecordingDC::TextOut(int x, int y, const CString& text) {
    m_calls.push_back({.kind = Call::textOut, .x = x, .y = y, .text = text});
}

int CRecordingDC::GetTextExtent(const CString& text) {
    return static_cast<int>(text.size()) * m_charWidth;
}

std::array<int, 256> CRecordingDC::GetCharWidths() {
    std::array<int, 256> widths{};
    widths.fill(m_charWidth);
    return widths;
}

void CRecordingDC::SelectPen(const PenSpec& pen) {
    m_calls.push_back({.kind = Call::selectPen, .pen = pen});
}

void CRecordingDC::MoveTo(int x, int y) {
    m_calls.push_back({.kind = Call::moveTo, .x = x, .y = y});
}

void CRecordingDC::LineTo(int x, int y) {
    m_calls.push_back({.kind = Call::lineTo, .x = x, .y = y});
}

std::vector<CRecordingDC::Call> CRecordingDC::TextOuts() const {
    std::vector<Call> out;
    for (const Call& call : m_calls)
        if (call.kind == Call::textOut)
            out.push_back(call);
    return out;
}
