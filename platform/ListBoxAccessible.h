#pragma once
// What screen readers see of a CListBoxWidget: a list whose children are its
// rows, with their text and selected state, the caret row as the focus, and
// events when the caret, the selection or the rows change. As a table of one
// column it answers how many rows are selected and selects rows; its rows can
// be pressed.
#include <QAccessibleWidget>
#include <QObject>

#include <unordered_map>
#include <vector>

class CListBoxWidget;

class CListBoxAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit CListBoxAccessible(CListBoxWidget* list);
    ~CListBoxAccessible() override;

    // Makes Qt's accessibility find this interface for every list box;
    // each list box calls it as it is made.
    static void InstallFactory();

    // The name is the label just above the list, else the caption of the
    // group box around it, unless the list has one of its own.
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // The table of one column.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int) const override { return QString(); }
    QString rowDescription(int) const override { return QString(); }
    int columnCount() const override { return 1; }
    int rowCount() const override { return childCount(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    // The rows read the list as it is now: nothing to forget.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    CListBoxWidget* List() const;
    QString CaptionAround() const;

    // Row interfaces by row, made as tools ask for them.
    mutable std::unordered_map<int, QAccessible::Id> m_rows;
};

// Sends the accessibility events for one list box, once per batch of model
// changes; made with the list's interface, so only lists a tool has asked
// for do this work.
class CListBoxAnnouncer : public QObject {
    Q_OBJECT
public:
    explicit CListBoxAnnouncer(CListBoxWidget* list);

protected:
    // Entering the list focuses its caret row, after the list itself.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Schedule();
    void AnnounceFocus(int caret);
    void RowsChanged();
    void Announce();
    void AnnounceSelection(const std::vector<int>& selected);

    CListBoxWidget* m_list;
    bool m_bScheduled = false;
    bool m_bRowsChanged = false;
    int m_nCaret;
    // The row last announced as the focus since the list took it.
    int m_nFocusAnnounced = -1;
    std::vector<int> m_selected;
};
