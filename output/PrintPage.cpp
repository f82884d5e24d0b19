/*
 * Draws one person's fields as plain text, working down the page in twips. Two local helpers share
 * the running y: one moves down and draws a line, the other splits a text at CR LF and feeds it
 * the pieces. The font is swapped in at the start and put back at the end.
 */
#include "PrintPage.h"

#include "ReportComposer.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr int kLeft = 720;  // half an inch
constexpr int kTop = -1440; // one inch down
constexpr std::size_t kMaxLineLength = 100;

} // namespace

CDC::FontSpec PrintPageFont() {
    CDC::FontSpec font;
    // 14 points of 20 twips each; negative asks for the character height, without internal
    // leading.
    font.height = -280;
    font.weight = FW_NORMAL;
    font.charSet = ANSI_CHARSET;
    font.pitchAndFamily = FF_MODERN | DEFAULT_PITCH;
    font.face = "Courier New";
    return font;
}

void PrintPersonPage(CDC& dc, const CPerson& fields) {
    dc.SetMapModeTwips();
    int y = kTop;
    const CDC::FontHandle replaced = dc.SelectFont(PrintPageFont());
    const CDC::TextMetrics metrics = dc.GetTextMetrics();
    const int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;

    // Every line moves down first; an empty one draws nothing.
    auto line = [&](std::string_view text) {
        // Up is positive, so moving down subtracts. With a line height of 300 the first line is
        // drawn at -1740, not at -1440.
        y -= lineHeight;
        if (!text.empty())
            dc.TextOut(kLeft, y, CString(text));
    };
    auto lines = [&](std::string_view text) {
        for (;;) {
            const auto end = text.find("\r\n");
            // After the last pair end is npos, so the minimum is the 100-character limit and
            // substr stops at the text's end.
            line(text.substr(0, std::min(end, kMaxLineLength)));
            if (end == std::string_view::npos)
                return;
            text.remove_prefix(end + 2);
        }
    };

    // Name, place and country go out whole, neither split at CR LF nor cut to 100 characters.
    if (!fields.m_strName.empty())
        line(fields.m_strName);
    if (!fields.m_strAddress.empty())
        lines(fields.m_strAddress);
    const CString place = PlaceLine(fields.m_strCity, fields.m_strState, fields.m_strZip);
    if (!place.empty())
        line(place);
    if (!fields.m_strCountry.empty())
        line(fields.m_strCountry);
    if (!fields.m_strPhone.empty())
        lines(fields.m_strPhone);
    if (!fields.m_strNotes.empty())
        lines(fields.m_strNotes);

    dc.RestoreFont(replaced);
}
