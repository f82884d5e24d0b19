#pragma once
// A device context over a QPainter that paints on a printer or a preview page.
#include "DC.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <QTransform>

#include <memory>
#include <vector>

class CPainterDC : public CDC {
public:
    // Starts with the painter's own font, pen and transform, in device pixels.
    explicit CPainterDC(QPainter& painter);
    CPainterDC(const CPainterDC&) = delete;
    CPainterDC& operator=(const CPainterDC&) = delete;

    void SetMapModeTwips() override;
    FontHandle SelectFont(const FontSpec& spec) override;
    void RestoreFont(FontHandle previous) override;
    TextMetrics GetTextMetrics() override;
    void TextOut(int x, int y, const CString& text) override;
    int GetTextExtent(const CString& text) override;
    std::array<int, 256> GetCharWidths() override;
    Size GetPrintableSize() override;
    void SelectPen(const PenSpec& pen) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;

private:
    struct Font {
        QFont font;
        QFontMetricsF metrics;
    };

    // Text measured in the selected font, laid out once for the measure and
    // for drawing it.
    struct ShapedText {
        CString text;
        std::unique_ptr<QTextLayout> layout;
    };
    // The recently measured texts' layouts; what is measured is usually drawn soon after.
    static constexpr std::size_t kShapedKept = 16;

    QFont MakeFont(const FontSpec& spec) const;
    // The layout of text measured lately, or nullptr.
    const QTextLayout* Shaped(const CString& text) const;
    // Lays text out, or finds it laid out.
    const QTextLayout& Shape(const CString& text);
    void ForgetShaped() {
        m_shaped.clear();
        m_nextShaped = 0;
    }
    const Font& Selected() const { return m_fonts[static_cast<std::size_t>(m_selected)]; }
    // Logical units to device pixels, vertically.
    double PixelsPerUnitY() const;
    double PixelsPerUnitX() const;

    QPainter& m_painter;
    QTransform m_mapping;      // logical units to device pixels
    std::vector<Font> m_fonts; // [0] the painter's own, then each font selected
    FontHandle m_selected = 0;
    QPointF m_position; // of MoveTo and LineTo, in device pixels
    // Text is black whatever pen lines are drawn with; the painter holds one of the two.
    QPen m_linePen;
    bool m_bPainterHasLinePen = false;
    std::vector<ShapedText> m_shaped; // in the selected font, the oldest replaced first
    std::size_t m_nextShaped = 0;
};
