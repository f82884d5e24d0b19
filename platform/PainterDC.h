#pragma once
// A device context over a QPainter that paints on a printer or a preview page.
#include "DC.h"

#include <QFont>
#include <QPainter>
#include <QTransform>

#include <vector>

class CPainterDC : public CDC {
public:
    // Starts with the painter's own font and transform, in device pixels.
    explicit CPainterDC(QPainter& painter);
    CPainterDC(const CPainterDC&) = delete;
    CPainterDC& operator=(const CPainterDC&) = delete;

    void SetMapModeTwips() override;
    FontHandle SelectFont(const FontSpec& spec) override;
    void RestoreFont(FontHandle previous) override;
    TextMetrics GetTextMetrics() override;
    void TextOut(int x, int y, const CString& text) override;

private:
    QFont MakeFont(const FontSpec& spec) const;
    // Logical units to device pixels, vertically.
    double PixelsPerUnitY() const;

    QPainter& m_painter;
    const QTransform m_device;  // the painter's transform at the start
    QTransform m_mapping;       // logical units to device pixels
    std::vector<QFont> m_fonts; // [0] the painter's own, then each font selected
    FontHandle m_selected = 0;
};
