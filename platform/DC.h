#pragma once
// A device context as the printing code draws on it: a mapping mode, fonts
// made from a description, their metrics, and text output. Logical units are
// those of the mapping mode; before one is set they are device pixels with y
// growing downward.
#include "Strings.h"

#include <array>
#include <string>

// Font weights, character set and pitch-and-family values of a font description.
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_PITCH = 0x00;
constexpr int FF_SWISS = 0x20;
constexpr int FF_MODERN = 0x30;

// A colour as 0x00BBGGRR.
using COLORREF = unsigned;
constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
    return r | (g << 8) | (b << 16);
}

class CDC {
public:
    // What a font is made from. The height is the character height in
    // logical units, written negative as the printing code passes it.
    struct FontSpec {
        int height = 0;
        int weight = FW_NORMAL;
        bool italic = false;
        bool underline = false;
        bool strikeOut = false;
        int charSet = ANSI_CHARSET;
        int pitchAndFamily = DEFAULT_PITCH;
        std::string face;

        bool operator==(const FontSpec&) const = default;
    };

    // In logical units.
    struct TextMetrics {
        int tmHeight = 0;
        int tmExternalLeading = 0;

        bool operator==(const TextMetrics&) const = default;
    };

    // A solid pen; width in logical units, 0 for the thinnest line the device draws.
    struct PenSpec {
        int width = 0;
        COLORREF color = RGB(0, 0, 0);

        bool operator==(const PenSpec&) const = default;
    };

    // In logical units.
    struct Size {
        int cx = 0;
        int cy = 0;

        bool operator==(const Size&) const = default;
    };

    // Names a font selected into the device context; 0 is the one it started with.
    using FontHandle = int;

    virtual ~CDC() = default;

    // Twips (1/1440 inch), origin at the top left of the printable area, y
    // growing upward, so positions down the page are negative.
    virtual void SetMapModeTwips() = 0;
    // Makes a font and selects it; returns the font it replaces.
    virtual FontHandle SelectFont(const FontSpec& spec) = 0;
    // Selects a font that SelectFont replaced and releases the ones made after it.
    virtual void RestoreFont(FontHandle previous) = 0;
    // Of the selected font.
    virtual TextMetrics GetTextMetrics() = 0;
    // Draws Windows-1252 text with its top left corner at (x, y).
    virtual void TextOut(int x, int y, const CString& text) = 0;
    // The width of Windows-1252 text in the selected font.
    virtual int GetTextExtent(const CString& text) = 0;
    // The advance of each Windows-1252 character alone in the selected font,
    // rounded up; text is that sum give or take its kerning.
    virtual std::array<int, 256> GetCharWidths() = 0;
    // The printable area of the page, from the origin.
    virtual Size GetPrintableSize() = 0;
    // Lines from the current position, drawn with the selected pen.
    virtual void SelectPen(const PenSpec& pen) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
};
