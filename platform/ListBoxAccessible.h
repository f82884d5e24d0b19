#pragma once
// What screen readers see of a CListBoxWidget: a list whose children are its
// rows, with their text and selected state, the caret row as the focus, and
// events when the caret, the selection or the rows change.
#include <QAccessibleWidget>
#include <QObject>

#include <unordered_map>
#include <vector>

class CListBoxWidget;

class CListBoxAccessible : public QAccessibleWidget {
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
    // Entering the list focuses its caret row.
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
    std::vector<int> m_selected;
};
