#pragma once
// A list box: rows of a CSortedListModel drawn directly, so a change costs the
// same with 65,535 entries as with ten. It keeps the list box's mouse and
// keyboard rules; a user action raises exactly one selChange, programmatic
// changes raise none.
#include "SortedListModel.h"

#include <QAbstractScrollArea>

class CListBoxWidget : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum SelectionKind { Single, Multiple, Extended };

    CListBoxWidget(SelectionKind kind, bool sorted, QWidget* parent = nullptr);

    CSortedListModel& Model() { return m_model; }
    SelectionKind Kind() const { return m_kind; }
    // Scrolls the entry into view.
    void EnsureVisible(int index);
    // The row's rectangle in the viewport.
    QRect RowRect(int row) const;
    // The row at a viewport point, or -1.
    int RowAt(QPoint point) const;
    // What a row shows of an entry's text.
    static QString RowText(const CString& text);

signals:
    void selChange();
    void dblClk();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int RowHeight() const;
    void UpdateScrollRange();
    void RangeChanged();
    int VisibleRows() const;
    void ClickAt(int row, Qt::KeyboardModifiers modifiers);
    void MoveCaret(int row, Qt::KeyboardModifiers modifiers);
    void SelectRange(int from, int to);
    // Shift extends from the anchor, Control toggles, neither selects row alone.
    void ExtendedSelect(int row, Qt::KeyboardModifiers modifiers);

    CSortedListModel m_model;
    SelectionKind m_kind;
    int m_nAnchor = -1;
    // The scroll range follows the entries once per batch of changes.
    bool m_bRangeDirty = false;
};
