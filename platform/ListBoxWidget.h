#pragma once
// A list box: a QListView over a CSortedListModel that keeps the selection
// and caret itself, with the list box's mouse and keyboard rules. A user action
// raises exactly one selChange; programmatic changes raise none.
#include "SortedListModel.h"

#include <QListView>

class CListBoxWidget : public QListView {
    Q_OBJECT
public:
    enum SelectionKind { Single, Multiple, Extended };

    CListBoxWidget(SelectionKind kind, bool sorted, QWidget* parent = nullptr);

    CSortedListModel& Model() { return m_model; }
    SelectionKind Kind() const { return m_kind; }
    // Scrolls the entry into view.
    void EnsureVisible(int index);

signals:
    void selChange();
    void dblClk();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ClickAt(int row, Qt::KeyboardModifiers modifiers);
    void MoveCaret(int row, Qt::KeyboardModifiers modifiers);
    void SelectRange(int from, int to);

    CSortedListModel m_model;
    SelectionKind m_kind;
    int m_nAnchor = -1;
};
