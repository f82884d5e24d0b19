#include "ListBoxWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Paints the model's own selection flags and the caret's focus rectangle.
class CListBoxDelegate : public QStyledItemDelegate {
public:
    CListBoxDelegate(CListBoxWidget* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (m_list->Model().GetSel(index.row()))
            opt.state |= QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, opt, index);
        if (m_list->hasFocus() && index.data(CSortedListModel::CaretRole).toBool()) {
            painter->save();
            QPen pen(opt.palette.color(QPalette::Text));
            pen.setStyle(Qt::DotLine);
            painter->setPen(pen);
            painter->drawRect(opt.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

private:
    CListBoxWidget* m_list;
};

} // namespace

CListBoxWidget::CListBoxWidget(SelectionKind kind, bool sorted, QWidget* parent)
    : QListView(parent), m_model(sorted), m_kind(kind) {
    setModel(&m_model);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setItemDelegate(new CListBoxDelegate(this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(&m_model, &QAbstractItemModel::dataChanged, viewport(),
            qOverload<>(&QWidget::update));
}

void CListBoxWidget::EnsureVisible(int index) {
    if (m_model.IsValid(index))
        scrollTo(m_model.index(index));
}

void CListBoxWidget::SelectRange(int from, int to) {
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
        if (modifiers & Qt::ShiftModifier) {
            SelectRange(m_nAnchor < 0 ? row : m_nAnchor, row);
        } else if (modifiers & Qt::ControlModifier) {
            m_model.SetSel(row, !m_model.GetSel(row));
            m_nAnchor = row;
        } else {
            m_model.SetSel(-1, false);
            m_model.SetSel(row, true);
            m_nAnchor = row;
        }
        m_model.SetCaretIndex(row);
        break;
    }
    EnsureVisible(row);
}

void CListBoxWidget::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!at.isValid())
        return;
    ClickAt(at.row(), event->modifiers());
    emit selChange();
}

void CListBoxWidget::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void CListBoxWidget::mouseReleaseEvent(QMouseEvent* event) {
    // The right button's release asks for the context menu, as on the form.
    QWidget::mouseReleaseEvent(event);
}

void CListBoxWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!at.isValid())
        return;
    // The second press of a double-click still counts as a click.
    if (m_kind == Multiple) {
        ClickAt(at.row(), event->modifiers());
        emit selChange();
    }
    emit dblClk();
}

void CListBoxWidget::MoveCaret(int row, Qt::KeyboardModifiers modifiers) {
    const int count = m_model.GetCount();
    if (count == 0)
        return;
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
        if (modifiers & Qt::ShiftModifier) {
            SelectRange(m_nAnchor < 0 ? row : m_nAnchor, row);
        } else {
            m_model.SetSel(-1, false);
            m_model.SetSel(row, true);
            m_nAnchor = row;
        }
        m_model.SetCaretIndex(row);
        break;
    }
    EnsureVisible(row);
    emit selChange();
}

void CListBoxWidget::keyPressEvent(QKeyEvent* event) {
    const int caret = m_model.GetCaretIndex();
    const int page = std::max(1, viewport()->height() / std::max(1, sizeHintForRow(0)) - 1);
    switch (event->key()) {
    case Qt::Key_Up: MoveCaret(caret - 1, event->modifiers()); return;
    case Qt::Key_Down: MoveCaret(caret + 1, event->modifiers()); return;
    case Qt::Key_PageUp: MoveCaret(caret - page, event->modifiers()); return;
    case Qt::Key_PageDown: MoveCaret(caret + page, event->modifiers()); return;
    case Qt::Key_Home: MoveCaret(0, event->modifiers()); return;
    case Qt::Key_End: MoveCaret(m_model.GetCount() - 1, event->modifiers()); return;
    case Qt::Key_Space:
        if (m_kind != Single && m_model.IsValid(caret)) {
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
