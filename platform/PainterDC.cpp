/*
 * Draws text and lines given in logical units, and answers measurements in those units, by
 * converting through m_mapping. Fonts form a stack indexed by handle, and the selected one serves
 * both measuring and drawing. GetTextExtent leaves its layout in a small cache where TextOut looks
 * first. A font's pixel size is fixed when it is selected, so the mapping mode has to be set
 * before SelectFont.
 */
#include "PainterDC.h"

#include "Text.h"

#include <QPaintDevice>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwipsPerInch = 1440.0;

} // namespace

// The painter's transform is never changed here: every position is mapped to
// device pixels before it is drawn, so a flipped mapping never mirrors text.
CPainterDC::CPainterDC(QPainter& painter)
    : m_painter(painter), m_fonts{
                              {painter.font(), QFontMetricsF(painter.font(), painter.device())}} {}

// The negative vertical scale makes y grow upwards, so positions down the page are negative. At
// 600 dpi a unit is 600 / 1440 = 0.4167 pixels, and y = -1440 lands 600 pixels below the top.
void CPainterDC::SetMapModeTwips() {
    const QPaintDevice* device = m_painter.device();
    m_mapping = QTransform::fromScale(device->logicalDpiX() / kTwipsPerInch,
                                      -device->logicalDpiY() / kTwipsPerInch);
}

double CPainterDC::PixelsPerUnitY() const {
    return std::abs(m_mapping.m22());
}

double CPainterDC::PixelsPerUnitX() const {
    return std::abs(m_mapping.m11());
}

QFont CPainterDC::MakeFont(const FontSpec& spec) const {
    QFont font;
    const bool modern = (spec.pitchAndFamily & 0xF0) == FF_MODERN;
    // Liberation Mono and Sans have the metrics of Courier New and Arial and
    // stand in where those are missing.
    font.setFamilies({QString::fromStdString(spec.face), modern
                                                             ? QStringLiteral("Liberation Mono")
                                                             : QStringLiteral("Liberation Sans")});
    if (modern)
        font.setStyleHint(QFont::TypeWriter);
    else if ((spec.pitchAndFamily & 0xF0) == FF_SWISS)
        font.setStyleHint(QFont::SansSerif);
    font.setWeight(static_cast<QFont::Weight>(spec.weight));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);

    // The sign of the height is dropped: in twips at 600 dpi, -200 gives 83.3 pixels, rounded to
    // 83. The minimum of 1 is there because Qt rejects a pixel size of zero.
    const double pixels = std::abs(spec.height) * PixelsPerUnitY();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    return font;
}

CDC::FontHandle CPainterDC::SelectFont(const FontSpec& spec) {
    const FontHandle replaced = m_selected;
    QFont font = MakeFont(spec);
    m_fonts.push_back({font, QFontMetricsF(font, m_painter.device())});
    m_selected = static_cast<FontHandle>(m_fonts.size() - 1);
    m_painter.setFont(m_fonts.back().font);
    ForgetShaped();
    return replaced;
}

// Discards every font selected after previous, so nested selections must be undone from the latest
// back. With handles 1 and 2 selected, restoring 0 drops both, and neither may be used again.
void CPainterDC::RestoreFont(FontHandle previous) {
    m_selected = previous;
    m_painter.setFont(Selected().font);
    ForgetShaped();
    m_fonts.erase(m_fonts.begin() + previous + 1, m_fonts.end());
}

CDC::TextMetrics CPainterDC::GetTextMetrics() {
    const QFontMetricsF& metrics = Selected().metrics;
    const double scale = PixelsPerUnitY();
    return {static_cast<int>(std::lround((metrics.ascent() + metrics.descent()) / scale)),
            static_cast<int>(std::lround(metrics.leading() / scale))};
}

void CPainterDC::TextOut(int x, int y, const CString& text) {
    const QPointF top = m_mapping.map(QPointF(x, y));
    if (m_bPainterHasLinePen) {
        m_painter.setPen(QPen(Qt::black));
        m_bPainterHasLinePen = false;
    }
    const double baseline = top.y() + Selected().metrics.ascent();
    // Text just measured is drawn as it was laid out then, without shaping it again.
    if (const QTextLayout* layout = Shaped(text)) {
        // A layout is drawn from its top and drawText from the baseline; subtracting the line's
        // ascent puts both on the same baseline.
        layout->draw(&m_painter, QPointF(top.x(), baseline - layout->lineAt(0).ascent()));
        return;
    }
    m_painter.drawText(QPointF(top.x(), baseline), ToQString(text));
}

int CPainterDC::GetTextExtent(const CString& text) {
    const double pixels = Shape(text).lineAt(0).horizontalAdvance();
    return static_cast<int>(std::ceil(pixels / PixelsPerUnitX()));
}

std::array<int, 256> CPainterDC::GetCharWidths() {
    std::array<int, 256> widths{};
    const QFontMetricsF& metrics = Selected().metrics;
    for (std::size_t byte = 0; byte < widths.size(); ++byte) {
        const QString text = ToQString(CString(1, static_cast<char>(byte)));
        widths[byte] =
            static_cast<int>(std::ceil(metrics.horizontalAdvance(text) / PixelsPerUnitX()));
    }
    return widths;
}

// Comparing the text alone is enough because each font change empties the cache.
const QTextLayout* CPainterDC::Shaped(const CString& text) const {
    for (const ShapedText& shaped : m_shaped)
        if (shaped.text == text)
            return shaped.layout.get();
    return nullptr;
}

const QTextLayout& CPainterDC::Shape(const CString& text) {
    if (const QTextLayout* shaped = Shaped(text))
        return *shaped;
    auto layout =
        std::make_unique<QTextLayout>(ToQString(text), Selected().font, m_painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    if (m_shaped.size() < kShapedKept) {
        m_shaped.push_back({text, std::move(layout)});
        return *m_shaped.back().layout;
    }
    // With 16 layouts kept, the slots are reused in turn: the 17th text takes slot 0, the 18th
    // slot 1, and slot 15 is followed by 0 again. A reference to the replaced layout is no longer
    // valid.
    ShapedText& replaced = m_shaped[m_nextShaped];
    m_nextShaped = (m_nextShaped + 1) % kShapedKept;
    replaced = {text, std::move(layout)};
    return *replaced.layout;
}

CDC::Size CPainterDC::GetPrintableSize() {
    const QPaintDevice* device = m_painter.device();
    return {static_cast<int>(device->width() / PixelsPerUnitX()),
            static_cast<int>(device->height() / PixelsPerUnitY())};
}

// Red is the lowest byte of the colour, so 0x0000FF is red. The width is in logical units, scaled
// by the vertical resolution.
void CPainterDC::SelectPen(const PenSpec& pen) {
    const QColor color(static_cast<int>(pen.color & 0xFF),
                       static_cast<int>((pen.color >> 8) & 0xFF),
                       static_cast<int>((pen.color >> 16) & 0xFF));
    m_linePen = QPen(color, pen.width * PixelsPerUnitY());
    m_bPainterHasLinePen = false;
}

// The position is kept in pixels, so a later change of mapping does not move the start of the next
// line.
void CPainterDC::MoveTo(int x, int y) {
    m_position = m_mapping.map(QPointF(x, y));
}

void CPainterDC::LineTo(int x, int y) {
    const QPointF end = m_mapping.map(QPointF(x, y));
    if (!m_bPainterHasLinePen) {
        m_painter.setPen(m_linePen);
        m_bPainterHasLinePen = true;
    }
    m_painter.drawLine(m_position, end);
    m_position = end;
}
