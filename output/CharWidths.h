#pragma once
// The selected font's character widths on a device context, for telling
// without shaping it that a text fits a width.
#include "DC.h"

#include <array>
#include <string_view>

class CCharWidths {
public:
    CCharWidths() = default;
    explicit CCharWidths(CDC& dc);

    // True when the text's printable characters, with room for kerning
    // between them, add up to no more than width; false means "measure it".
    bool SurelyFits(std::string_view text, int width) const;

private:
    std::array<int, 256> m_widths{};
    int m_nKerningRoom = 0; // per character, far more than any pair kerns apart
};
