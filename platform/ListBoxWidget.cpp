/*
 * Draws a list box over its model and turns mouse, keyboard and accessibility input into changes
 * of selection and caret, which the model holds. The widget itself adds the anchor of a range, the
 * prefix typed so far and a scroll position counted in rows. Clicks, caret moves and tool requests
 * change the model, scroll the row into view and emit selChange at once. Typing delays that signal
 * by a timer, which a press, another key or the loss of focus settles early.
 */
#include "ListBoxWidget.h"

#include "ListBoxAccessible.h"
#include "Text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

CListBoxWidget::CListBoxWidget(SelectionKind kind, bool sorted, QWidget* parent)
    : QAbstractScrollArea(parent), m_model(sorted), m_kind(kind) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setBackgroundRole(QPalette::Base);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &CListBoxWidget::RangeChanged);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &CListBoxWidget::RangeChanged);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &CListBoxWidget::RangeChanged);
    // The number of rows is unchanged here, so a repaint is enough and the scroll range can stay.
    connect(&m_model, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &CListBoxWidget::selChange);
    CListBoxAccessible::InstallFactory();
}

QString CListBoxWidget::RowText(const CString& text) {
    // One row is one line: line breaks show as blanks.
    QString shown = ToQString(text);
    // The pair has to go first, or a CR LF would show as two blanks.
    shown.replace(QLatin1String("\r\n"), QLatin1String(" "));
    shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return shown;
}

int CListBoxWidget::RowHeight() const {
    return fontMetrics().height() + 1;
}

int CListBoxWidget::VisibleRows() const {
    // Only whole rows count: 100 pixels hold 5 rows of 17. The minimum of one keeps the page step
    // and the scroll arithmetic meaningful in a tiny viewport.
    return std::max(1, viewport()->height() / RowHeight());
}

void CListBoxWidget::RangeChanged() {
    viewport()->update();
    // However many rows change in one go, the range is worked out once, from the event loop or
    // earlier by EnsureVisible or a resize.
    if (m_bRangeDirty)
        return;
    m_bRangeDirty = true;
    QMetaObject::invokeMethod(this, &CListBoxWidget::UpdateScrollRange, Qt::QueuedConnection);
}

void CListBoxWidget::UpdateScrollRange() {
    m_bRangeDirty = false;
    QScrollBar* bar = verticalScrollBar();
    // The bar counts rows, not pixels: 20 rows with 5 visible give the range 0 to 15, and at 15
    // the last row is at the bottom.
    bar->setRange(0, std::max(0, m_model.GetCount() - VisibleRows()));
    bar->setPageStep(VisibleRows());
    bar->setSingleStep(1);
}

void CListBoxWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

void CListBoxWidget::scrollContentsBy(int, int) {
    viewport()->update();
}

QRect CListBoxWidget::RowRect(int row) const {
    // A row above the visible part gets a negative top: row 2 with the bar at 5 and rows of 17
    // pixels lies at -51.
    const int top = (row - verticalScrollBar()->value()) * RowHeight();
    return QRect(0, top, viewport()->width(), RowHeight());
}

int CListBoxWidget::RowAt(QPoint point) const {
    // Division rounds towards zero, so a y of -1 would otherwise hit the first visible row.
    if (point.y() < 0)
        return -1;
    const int row = verticalScrollBar()->value() + point.y() / RowHeight();
    return m_model.IsValid(row) ? row : -1;
}

void CListBoxWidget::EnsureVisible(int index) {
    if (!m_model.IsValid(index))
        return;
    // With an update pending the bar still has its old range and would clamp the position of a
    // newly added row.
    if (m_bRangeDirty)
        UpdateScrollRange();
    QScrollBar* bar = verticalScrollBar();
    // Scrolls no further than needed: with 5 visible rows and the top at 3, row 12 moves the top
    // to 8.
    if (index < bar->value())
        bar->setValue(index);
    else if (index >= bar->value() + VisibleRows())
        bar->setValue(index - VisibleRows() + 1);
}

void CListBoxWidget::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& pal = palette();
    const int first = verticalScrollBar()->value();
    // One row beyond the whole ones is painted, for the row cut off at the bottom edge.
    const int last = std::min(m_model.GetCount(), first + VisibleRows() + 1);
    const int caret = hasFocus() ? m_model.GetCaretIndex() : -1;
    const bool active = isEnabled();
    for (int row = first; row < last; ++row) {
        const QRect rect = RowRect(row);
        const bool selected = m_model.GetSel(row);
        if (selected)
            painter.fillRect(rect, pal.brush(active ? QPalette::Active : QPalette::Disabled,
                                             QPalette::Highlight));
        painter.setPen(pal.color(active ? QPalette::Active : QPalette::Disabled,
                                 selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         RowText(m_model.GetText(row)));
        if (row == caret) {
            QPen pen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
            pen.setStyle(Qt::DotLine);
            painter.setPen(pen);
            // A one-pixel outline extends one pixel past the rectangle's width and height, so both
            // are reduced to stay inside the row.
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
}

void CListBoxWidget::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void CListBoxWidget::focusOutEvent(QFocusEvent* event) {
    // Reports the typed selection now, not from the timer when another control already has the
    // focus.
    SettleTypeAhead();
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void CListBoxWidget::SelectRange(int from, int to) {
    // Clearing first lets a range shrink: with the anchor at 2, going from row 6 back to row 4
    // leaves rows 2 to 4.
    m_model.SetSel(-1, false);
    for (int i = std::min(from, to); i <= std::max(from, to); ++i)
        m_model.SetSel(i, true);
}

void CListBoxWidget::ClickAt(int row, Qt::KeyboardModifiers modifiers) {
    switch (m_kind) {
    case Single:
        m_model.SetCurSel(row);
        break;
    case Multiple:
        m_model.SetSel(row, !m_model.GetSel(row));
        m_model.SetCaretIndex(row);
        break;
    case Extended:
        ExtendedSelect(row, modifiers);
        break;
    }
    EnsureVisible(row);
}

void CListBoxWidget::ExtendedSelect(int row, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::ShiftModifier) {
        // Before any click of the user's, the caret the program set is the anchor.
        if (!m_model.IsValid(m_nAnchor)) {
            const int caret = m_model.GetCaretIndex();
            m_nAnchor = caret < 0 ? row : caret;
        }
        // The anchor stays where it is, so repeated Shift clicks or arrows resize one range from
        // it. Shift is tested first and wins over Control.
        SelectRange(m_nAnchor, row);
    } else if (modifiers & Qt::ControlModifier) {
        m_model.SetSel(row, !m_model.GetSel(row));
        m_nAnchor = row;
    } else {
        m_model.SetSel(-1, false);
        m_model.SetSel(row, true);
        m_nAnchor = row;
    }
    m_model.SetCaretIndex(row);
}

void CListBoxWidget::mousePressEvent(QMouseEvent* event) {
    // Settling first reports the typed selection as a change of its own before the click replaces
    // it.
    SettleTypeAhead();
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const int row = RowAt(event->position().toPoint());
    // A press below the last row takes the focus but leaves the selection and sends no signal.
    if (row < 0)
        return;
    ClickAt(row, event->modifiers());
    emit selChange();
}

void CListBoxWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this event in place of the second press, so mousePressEvent has seen only the first
    // one, which already selected the row.
    if (event->button() != Qt::LeftButton)
        return;
    const int row = RowAt(event->position().toPoint());
    if (row < 0)
        return;
    // The second press of a double-click toggles again in a multiple list.
    if (m_kind == Multiple) {
        ClickAt(row, event->modifiers());
        emit selChange();
    }
    emit dblClk();
}

void CListBoxWidget::MoveCaret(int row, Qt::KeyboardModifiers modifiers) {
    const int count = m_model.GetCount();
    if (count == 0)
        return;
    // Callers may pass rows outside the list: in a list of 10, Page Down by 4 from row 8 asks for
    // 12 and gets 9.
    row = std::clamp(row, 0, count - 1);
    switch (m_kind) {
    case Single:
        m_model.SetCurSel(row);
        break;
    case Multiple:
        // The caret moves; the selection stays as it is.
        m_model.SetCaretIndex(row);
        break;
    case Extended:
        // Control moves the caret alone; Space then toggles the caret row.
        if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::ShiftModifier))
            m_model.SetCaretIndex(row);
        else
            ExtendedSelect(row, modifiers & ~Qt::ControlModifier);
        break;
    }
    EnsureVisible(row);
    emit selChange();
}

void CListBoxWidget::ClickRow(int row) {
    if (!m_model.IsValid(row))
        return;
    SettleTypeAhead();
    ClickAt(row, Qt::NoModifier);
    emit selChange();
}

void CListBoxWidget::SelectRow(int row, bool select) {
    if (!m_model.IsValid(row))
        return;
    SettleTypeAhead();
    if (m_kind == Single) {
        // Unselecting a row that isn't selected must not go on to SetCurSel(-1), which would clear
        // the selection of another row.
        if (!select && !m_model.GetSel(row))
            return;
        m_model.SetCurSel(select ? row : -1);
    } else {
        m_model.SetSel(row, select);
        m_model.SetCaretIndex(row);
    }
    EnsureVisible(row);
    emit selChange();
}

int CListBoxWidget::FindPrefix(const QString& prefix, int start) const {
    const int count = m_model.GetCount();
    if (prefix.isEmpty() || count == 0)
        return -1;
    // One character of the list's code page is one byte.
    const std::size_t length = static_cast<std::size_t>(prefix.size());
    start = std::clamp(start, 0, count - 1);
    for (int i = 0; i < count; ++i) {
        // The search wraps around: with 5 rows and a start of 3 it visits 3, 4, 0, 1 and 2.
        const int row = (start + i) % count;
        const CString text = m_model.GetText(row);
        if (text.size() >= length &&
            RowText(text.substr(0, length)).compare(prefix, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

bool CListBoxWidget::TypeAhead(const QString& text) {
    // False hands the key back to keyPressEvent as a command; Enter and Escape produce characters
    // that aren't printable and end here.
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    // The pause is measured from the last character accepted, so slow but steady typing still
    // builds one prefix.
    if (!m_sinceTyped.isValid() || m_sinceTyped.elapsed() > kTypeAheadMs)
        m_strTyped.clear();
    // A blank goes on a prefix in a single-selection list; elsewhere Space
    // selects.
    if (text.at(0).isSpace() && (m_strTyped.isEmpty() || m_kind != Single))
        return false;
    m_sinceTyped.start();
    const int caret = m_model.GetCaretIndex();
    // A letter typed again steps through the entries it begins; a longer
    // prefix stays on the caret while the caret still matches it.
    QString prefix = m_strTyped + text;
    // Typing "s" twice gives "ss", which counts as repeated, so the search is for "s" from the row
    // after the caret. Typing "sa" is looked up whole, starting at the caret row.
    const bool repeated = prefix.size() > 1 && prefix.count(prefix.at(0)) == prefix.size();
    int row = -1;
    if (repeated)
        row = FindPrefix(text, caret + 1);
    else
        row = FindPrefix(prefix, prefix.size() == 1 ? caret + 1 : caret);
    m_strTyped = prefix;
    // A character that matches nothing is still consumed and stays in the prefix.
    if (row < 0)
        return true;
    // Where several rows can be selected, typing moves only the caret and leaves the selection
    // alone.
    if (m_kind == Single)
        m_model.SetCurSel(row);
    else
        m_model.SetCaretIndex(row);
    EnsureVisible(row);
    // Each match restarts the timer, so selChange comes once after the typing pauses and not for
    // every row passed on the way.
    m_settle.start();
    return true;
}

void CListBoxWidget::SettleTypeAhead() {
    if (!m_settle.isActive())
        return;
    // Stopped before the signal, so a handler that takes the focus away doesn't cause a second one
    // through focusOutEvent.
    m_settle.stop();
    emit selChange();
}

void CListBoxWidget::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Shift is not excluded, since capitals are typed with it.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        TypeAhead(event->text()))
        return;
    SettleTypeAhead();
    const int caret = m_model.GetCaretIndex();
    // One row less than is visible, so a row of the old page stays in view.
    const int page = std::max(1, VisibleRows() - 1);
    switch (event->key()) {
    case Qt::Key_Up:
        MoveCaret(caret - 1, event->modifiers());
        return;
    case Qt::Key_Down:
        MoveCaret(caret + 1, event->modifiers());
        return;
    case Qt::Key_PageUp:
        MoveCaret(caret - page, event->modifiers());
        return;
    case Qt::Key_PageDown:
        MoveCaret(caret + page, event->modifiers());
        return;
    case Qt::Key_Home:
        MoveCaret(0, event->modifiers());
        return;
    case Qt::Key_End:
        MoveCaret(m_model.GetCount() - 1, event->modifiers());
        return;
    case Qt::Key_Space:
        if (m_kind != Single && m_model.IsValid(caret)) {
            // In an extended list the Control modifier makes ExtendedSelect toggle the row instead
            // of selecting it alone.
            ClickAt(caret, m_kind == Extended ? Qt::ControlModifier : Qt::NoModifier);
            emit selChange();
        }
        return;
    default:
        // Tab, Enter and the rest belong to the form.
        event->ignore();
        return;
    }
}
