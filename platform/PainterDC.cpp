#include "PainterDC.h"

#include "Text.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwipsPerInch = 1440.0;

} // namespace

CPainterDC::CPainterDC(QPainter& painter)
    : m_painter(painter), m_device(painter.worldTransform()), m_fonts{painter.font()} {}

void CPainterDC::SetMapModeTwips() {
    const QPaintDevice* device = m_painter.device();
    m_mapping = QTransform::fromScale(device->logicalDpiX() / kTwipsPerInch,
                                      -device->logicalDpiY() / kTwipsPerInch);
}

double CPainterDC::PixelsPerUnitY() const {
    return std::abs(m_mapping.m22());
}

QFont CPainterDC::MakeFont(const FontSpec& spec) const {
    QFont font;
    // Liberation Mono has the metrics of Courier New and stands in where that is missing.
    font.setFamilies({QString::fromStdString(spec.face), QStringLiteral("Liberation Mono")});
    if ((spec.pitchAndFamily & 0xF0) == FF_MODERN)
        font.setStyleHint(QFont::TypeWriter);
    font.setWeight(static_cast<QFont::Weight>(spec.weight));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);

    const double pixels = std::abs(spec.height) * PixelsPerUnitY();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    return font;
}

CDC::FontHandle CPainterDC::SelectFont(const FontSpec& spec) {
    const FontHandle replaced = m_selected;
    m_fonts.push_back(MakeFont(spec));
    m_selected = static_cast<FontHandle>(m_fonts.size() - 1);
    m_painter.setFont(m_fonts.back());
    return replaced;
}

void CPainterDC::RestoreFont(FontHandle previous) {
    m_selected = previous;
    m_painter.setFont(m_fonts[static_cast<std::size_t>(previous)]);
    m_fonts.resize(static_cast<std::size_t>(previous) + 1);
}

CDC::TextMetrics CPainterDC::GetTextMetrics() {
    const QFontMetricsF metrics(m_fonts[static_cast<std::size_t>(m_selected)], m_painter.device());
    const double scale = PixelsPerUnitY();
    return {static_cast<int>(std::lround((metrics.ascent() + metrics.descent()) / scale)),
            static_cast<int>(std::lround(metrics.leading() / scale))};
}

void CPainterDC::TextOut(int x, int y, const CString& text) {
    // Text is drawn in device pixels, so a flipped mapping never mirrors it.
    const QPointF top = m_mapping.map(QPointF(x, y));
    const QFont& font = m_fonts[static_cast<std::size_t>(m_selected)];
    const QFontMetricsF metrics(font, m_painter.device());
    m_painter.save();
    m_painter.setWorldTransform(m_device);
    m_painter.setFont(font);
    m_painter.drawText(QPointF(top.x(), top.y() + metrics.ascent()), ToQString(text));
    m_painter.restore();
}
