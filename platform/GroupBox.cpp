/*
 * Paints a group box in three layers: the style draws the frame, the caption's background is
 * filled over the top line, and the text goes on that.
 */
#include "GroupBox.h"

#include <QPainter>
#include <QStyleOptionFrame>
#include <algorithm>

CGroupBox::CGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

int CGroupBox::FrameTop() const {
    return fontMetrics().height() / 2;
}

QRect CGroupBox::CaptionRect() const {
    const QFontMetrics fm = fontMetrics();
    const int inset = fm.averageCharWidth();
    // The text gets two pixels of room on each side. In a box narrower than both insets the width
    // becomes 0, not negative.
    const int wide = std::min(fm.horizontalAdvance(title()) + 4, std::max(0, width() - 2 * inset));
    return QRect(inset, 0, wide, fm.height());
}

void CGroupBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    // With a font 16 pixels high the frame starts at y 8, halfway down the caption.
    frame.rect = rect().adjusted(0, FrameTop(), 0, 0);
    frame.lineWidth = 1;
    frame.midLineWidth = 0;
    frame.frameShape = QFrame::StyledPanel;
    style()->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &painter, this);
    if (title().isEmpty())
        return;
    const QRect caption = CaptionRect();
    painter.fillRect(caption, palette().brush(backgroundRole()));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString(title()).remove(QLatin1Char('&')));
}
