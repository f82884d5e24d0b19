#pragma once
// A list box: rows of a CSortedListModel drawn directly, so a change costs the
// same with 65,535 entries as with ten. It keeps the list box's mouse and
// keyboard rules; a user action raises exactly one selChange, programmatic
// changes raise none.
#include "SortedListModel.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>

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
    // What a click on the row does, asked for by an assistive tool.
    void ClickRow(int row);
    // Selects or deselects one row as the user would, with its notification.
    void SelectRow(int row, bool select);
    // The entry at or after the caret whose text starts with prefix, without
    // regard to case, wrapping around; -1 for none.
    int FindPrefix(const QString& prefix, int start) const;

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
    // Letters typed in quick succession jump to the entry they begin.
    bool TypeAhead(const QString& text);
    // The notification of a type-ahead move, once the typing has paused,
    // or at once when anything else happens in the list.
    void SettleTypeAhead();

    // How long typed letters go on one prefix, and how long the selection
    // waits for more before it is reported.
    static constexpr int kTypeAheadMs = 1000;
    static constexpr int kSettleMs = 500;

    CSortedListModel m_model;
    SelectionKind m_kind;
    int m_nAnchor = -1;
    // The scroll range follows the entries once per batch of changes.
    bool m_bRangeDirty = false;
    QString m_strTyped;
    QElapsedTimer m_sinceTyped;
    QTimer m_settle;
};
