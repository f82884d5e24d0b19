/*
 * Adds up stored per-character widths plus kerning room, so that callers need to measure only text
 * whose fit is in doubt.
 */
#include "CharWidths.h"

CCharWidths::CCharWidths(CDC& dc) : m_widths(dc.GetCharWidths()) {
    m_nKerningRoom = m_widths['M'] / 8;
}

bool CCharWidths::SurelyFits(std::string_view text, int width) const {
    long long sum = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Control characters are left to measuring.
        if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0))
            return false;
        sum += m_widths[byte] + m_nKerningRoom;
        if (sum > width)
            return false;
    }
    return true;
}
