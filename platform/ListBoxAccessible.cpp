/*
 * Presents a list box to screen readers as a list and as a table of one column. The factory makes
 * the list's interface on demand, and its constructor starts an announcer. Row interfaces are made
 * when first asked for and kept by row number; they read the model live, so each stands for a
 * position and not for a particular entry. The announcer gathers model changes until the event
 * loop runs, then compares selection and caret with those of its last pass and sends events for
 * the difference.
 */
#include "ListBoxAccessible.h"

#include "AtSpiSignals.h"
#include "ListBoxWidget.h"
#include "Text.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QWindow>

#include <algorithm>
#include <iterator>

namespace {

// One row of the list; it reads the row's text and state as they are now.
class CListBoxRowAccessible : public QAccessibleInterface,
                              public QAccessibleTableCellInterface,
                              public QAccessibleActionInterface {
public:
    CListBoxRowAccessible(CListBoxWidget* list, int row) : m_list(list), m_row(row) {}

    int Row() const { return m_row; }

    // Only the number is kept, so a row past the end after a removal is invalid and becomes valid
    // again when the list grows back.
    bool isValid() const override { return m_list && m_list->Model().IsValid(m_row); }
    // A row is no QObject, so events name it as a child index of the list widget.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_list);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !isValid())
            return QString();
        // This is the text without RowText's replacement of line breaks by blanks.
        return ToQString(m_list->Model().GetText(m_row));
    }

    QRect rect() const override {
        if (!isValid())
            return QRect();
        const QRect row = m_list->RowRect(m_row);
        // RowRect is relative to the viewport while tools expect screen coordinates. A row that is
        // scrolled out still gets a rectangle, above or below the viewport.
        return QRect(m_list->viewport()->mapToGlobal(row.topLeft()), row.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const CSortedListModel& model = m_list->Model();
        state.selectable = true;
        state.selected = model.GetSel(m_row);
        state.focusable = true;
        state.focused = m_list->hasFocus() && model.GetCaretIndex() == m_row;
        // A row cut by the viewport's edge still intersects it and counts as on screen.
        state.offscreen = !m_list->viewport()->rect().intersects(m_list->RowRect(m_row));
        state.disabled = !m_list->isEnabled();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The class has several bases, so the cast has to choose the right one before the pointer
        // becomes a void pointer.
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // The cell of the one column.
    int columnExtent() const override { return 1; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int rowIndex() const override { return m_row; }
    bool isSelected() const override { return isValid() && m_list->Model().GetSel(m_row); }
    QAccessibleInterface* table() const override { return parent(); }

    // Press is a click on the row; Toggle flips its selection in a list of
    // several.
    QStringList actionNames() const override {
        // The same condition guards doAction, so no action is offered that would then be ignored.
        if (!isValid() || !m_list->isEnabled())
            return {};
        if (m_list->Kind() == CListBoxWidget::Single)
            return {pressAction()};
        return {pressAction(), toggleAction()};
    }
    void doAction(const QString& name) override {
        if (!isValid() || !m_list->isEnabled())
            return;
        // ClickRow and SelectRow emit selChange as the user's own input does, so the form reacts
        // to a tool in the same way.
        if (name == pressAction())
            m_list->ClickRow(m_row);
        else if (name == toggleAction() && m_list->Kind() != CListBoxWidget::Single)
            m_list->SelectRow(m_row, !m_list->Model().GetSel(m_row));
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == toggleAction())
            return {QStringLiteral("Space")};
        return {};
    }

private:
    // A tool may hold a row longer than the list lives; the pointer is null from then on and
    // isValid returns false.
    QPointer<CListBoxWidget> m_list;
    int m_row;
};

// A caption as read aloud: without the mnemonic's marker ("&&" is one "&").
QString WithoutMnemonic(const QString& caption) {
    // In "R&&D" the first ampersand is followed by another and stays, while the second is removed,
    // which leaves "R&D".
    return QString(caption).remove(QRegularExpression("&(?!&)"));
}

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // Qt asks with the class names up the inheritance chain, so a class derived from the list box
    // is matched too. A null result leaves the object to other factories.
    if (className == QLatin1String(CListBoxWidget::staticMetaObject.className()) &&
        object->isWidgetType())
        return new CListBoxAccessible(static_cast<CListBoxWidget*>(object));
    return nullptr;
}

} // namespace

CListBoxAccessible::CListBoxAccessible(CListBoxWidget* list)
    : QAccessibleWidget(list, QAccessible::List) {
    // The list owns the announcer as its QObject parent, so nothing here keeps or deletes it.
    new CListBoxAnnouncer(list);
}

CListBoxAccessible::~CListBoxAccessible() {
    // Registration handed the row interfaces to Qt's cache, so they have to be deleted by id
    // through it.
    for (const auto& [row, id] : m_rows)
        QAccessible::deleteAccessibleInterface(id);
}

void CListBoxAccessible::InstallFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

CListBoxWidget* CListBoxAccessible::List() const {
    return static_cast<CListBoxWidget*>(widget());
}

QString CListBoxAccessible::text(QAccessible::Text kind) const {
    const QString text = QAccessibleWidget::text(kind);
    return kind == QAccessible::Name && text.isEmpty() ? CaptionAround() : text;
}

QString CListBoxAccessible::CaptionAround() const {
    const QWidget* parent = List()->parentWidget();
    if (!parent)
        return QString();
    // The geometries compared here are all in the parent's coordinates, which holds only for its
    // direct children.
    const QRect own = List()->geometry();
    const int reach = 2 * List()->fontMetrics().height();
    const QLabel* above = nullptr;
    for (const QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        // With a font 16 pixels high and the list's top at y 100, a label qualifies if its bottom
        // edge lies from 68 to 99 and it overlaps the list horizontally. Of several, the lowest
        // one wins, being nearest to the list.
        const QRect rect = label->geometry();
        if (!label->text().isEmpty() && rect.bottom() < own.top() &&
            rect.bottom() >= own.top() - reach && rect.left() <= own.right() &&
            rect.right() >= own.left() && (!above || rect.bottom() > above->geometry().bottom()))
            above = label;
    }
    if (above)
        return WithoutMnemonic(above->text());
    const QGroupBox* around = nullptr;
    for (const QGroupBox* box : parent->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
        const QRect rect = box->geometry();
        // Of nested boxes the innermost wins: a later box replaces the one found only if it lies
        // inside it.
        if (rect.contains(own) && (!around || around->geometry().contains(rect)))
            around = box;
    }
    return around ? WithoutMnemonic(around->title()) : QString();
}

QAccessible::State CListBoxAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.multiSelectable = List()->Kind() == CListBoxWidget::Multiple;
    state.extSelectable = List()->Kind() == CListBoxWidget::Extended;
    return state;
}

int CListBoxAccessible::childCount() const {
    return List()->Model().GetCount();
}

QAccessibleInterface* CListBoxAccessible::child(int index) const {
    // Entries in m_rows stay when rows are removed, so this test has to come before the lookup.
    if (!List()->Model().IsValid(index))
        return nullptr;
    const auto found = m_rows.find(index);
    // Handing out the same registered interface again keeps a row's id stable for the tools that
    // hold it.
    if (found != m_rows.end())
        return QAccessible::accessibleInterface(found->second);
    auto* row = new CListBoxRowAccessible(List(), index);
    m_rows.emplace(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int CListBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* row = dynamic_cast<const CListBoxRowAccessible*>(child);
    // A row of another list box has a different parent and gives -1, as does a row past the end.
    return row && row->isValid() && row->parent() == this ? row->Row() : -1;
}

QAccessibleInterface* CListBoxAccessible::childAt(int x, int y) const {
    const QPoint point = List()->viewport()->mapFromGlobal(QPoint(x, y));
    // The frame and the scroll bar lie outside the viewport and belong to no row. In the blank
    // space below the last row RowAt gives -1, which child() turns into null.
    if (!List()->viewport()->rect().contains(point))
        return nullptr;
    return child(List()->RowAt(point));
}

QAccessibleInterface* CListBoxAccessible::focusChild() const {
    // The widget keeps the keyboard focus itself; to tools, the caret row stands for it.
    return List()->hasFocus() ? child(List()->Model().GetCaretIndex()) : nullptr;
}

void* CListBoxAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    // The base class doesn't know of the table, but it still has to answer for the other
    // interfaces.
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* CListBoxAccessible::cellAt(int row, int column) const {
    return column == 0 ? child(row) : nullptr;
}

int CListBoxAccessible::selectedCellCount() const {
    return selectedRowCount();
}

QList<QAccessibleInterface*> CListBoxAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (int row : List()->Model().GetSelItems())
        cells.append(child(row));
    return cells;
}

int CListBoxAccessible::selectedRowCount() const {
    return List()->Model().GetSelCount();
}

QList<int> CListBoxAccessible::selectedRows() const {
    const std::vector<int> rows = List()->Model().GetSelItems();
    return QList<int>(rows.begin(), rows.end());
}

bool CListBoxAccessible::isRowSelected(int row) const {
    return List()->Model().IsValid(row) && List()->Model().GetSel(row);
}

bool CListBoxAccessible::selectRow(int row) {
    if (!List()->isEnabled() || !List()->Model().IsValid(row))
        return false;
    // In a single-selection list this replaces the row selected before.
    List()->SelectRow(row, true);
    return true;
}

bool CListBoxAccessible::unselectRow(int row) {
    if (!List()->isEnabled() || !List()->Model().IsValid(row))
        return false;
    // In a single-selection list SelectRow leaves the selection alone if this row isn't selected;
    // the result is true all the same, as the row is unselected either way.
    List()->SelectRow(row, false);
    return true;
}

// The caret and selection found now are the baseline, so what was selected before is not announced
// as new.
CListBoxAnnouncer::CListBoxAnnouncer(CListBoxWidget* list)
    : QObject(list), m_list(list), m_nCaret(list->Model().GetCaretIndex()),
      m_selected(list->Model().GetSelItems()) {
    CSortedListModel* model = &list->Model();
    // After dataChanged the row numbers still mean the same rows, so the saved selection can be
    // compared. The other three signals may shift them and go through RowsChanged.
    connect(model, &QAbstractItemModel::dataChanged, this, &CListBoxAnnouncer::Schedule);
    connect(model, &QAbstractItemModel::rowsInserted, this, &CListBoxAnnouncer::RowsChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &CListBoxAnnouncer::RowsChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &CListBoxAnnouncer::RowsChanged);
    list->installEventFilter(this);
}

bool CListBoxAnnouncer::eventFilter(QObject* watched, QEvent* event) {
    // The list's own focus event follows this one: the row's goes after it.
    if (event->type() == QEvent::FocusIn) {
        // Forgetting the last row makes the caret row be announced on each entry. If a queued
        // Announce gets there first, it stores the caret here and the test below prevents a second
        // event.
        m_nFocusAnnounced = -1;
        QMetaObject::invokeMethod(
            this,
            [this] {
                const int caret = m_list->Model().GetCaretIndex();
                if (m_list->hasFocus() && caret != m_nFocusAnnounced)
                    AnnounceFocus(caret);
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void CListBoxAnnouncer::AnnounceFocus(int caret) {
    if (!m_list->Model().IsValid(caret))
        return;
    QAccessibleEvent focus(m_list, QAccessible::Focus);
    focus.setChild(caret);
    QAccessible::updateAccessibility(&focus);
    m_nFocusAnnounced = caret;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_list);
    CAtSpiSignals::ActiveDescendantChanged(list, list->child(caret), caret);
}

void CListBoxAnnouncer::RowsChanged() {
    // The flag is set even when a pass is already queued, so that pass sends a reset instead of
    // comparing outdated row numbers.
    m_bRowsChanged = true;
    Schedule();
}

void CListBoxAnnouncer::Schedule() {
    // The first change queues the pass; later ones join it until the event loop gets to run it.
    if (m_bScheduled)
        return;
    m_bScheduled = true;
    QMetaObject::invokeMethod(this, &CListBoxAnnouncer::Announce, Qt::QueuedConnection);
}

void CListBoxAnnouncer::Announce() {
    // Cleared first, so a change made during the announcements queues another pass.
    m_bScheduled = false;
    const CSortedListModel& model = m_list->Model();
    std::vector<int> selected = model.GetSelItems();
    if (m_bRowsChanged) {
        // Rows moved: the old indexes compare with nothing. One reset for
        // the whole batch; a reorder would be passed on once per row.
        m_bRowsChanged = false;
        QAccessibleTableModelChangeEvent reset(m_list,
                                               QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
    } else {
        AnnounceSelection(selected);
    }
    // Stored after the comparison, and after a reset too, so the next pass starts from the current
    // rows.
    m_selected = std::move(selected);

    const int caret = model.GetCaretIndex();
    // Without the focus a caret move is only remembered; the row is announced when the list is
    // entered.
    if (caret != m_nCaret && m_list->hasFocus())
        AnnounceFocus(caret);
    m_nCaret = caret;
}

void CListBoxAnnouncer::AnnounceSelection(const std::vector<int>& selected) {
    std::vector<int> added, removed;
    // Both lists have to be in ascending order for set_difference. If rows 1, 2 and 3 were
    // selected and now 2, 3 and 4 are, added holds 4 and removed holds 1.
    std::set_difference(selected.begin(), selected.end(), m_selected.begin(), m_selected.end(),
                        std::back_inserter(added));
    std::set_difference(m_selected.begin(), m_selected.end(), selected.begin(), selected.end(),
                        std::back_inserter(removed));
    if (added.empty() && removed.empty())
        return;
    CAtSpiSignals::SelectionChanged(QAccessible::queryAccessibleInterface(m_list));
    // Row by row only where the user is: a list refilled or filtered while
    // another control has the focus says once that its selection changed.
    if (!m_list->hasFocus())
        return;
    if (m_list->Kind() == CListBoxWidget::Single) {
        QAccessibleEvent event(m_list, QAccessible::Selection);
        // If no row was added, the selection was cleared and the event concerns the list itself.
        if (!added.empty())
            event.setChild(added.front());
        QAccessible::updateAccessibility(&event);
        return;
    }
    // A long run of changes is one event for the whole list.
    constexpr std::size_t kSeparateEvents = 16;
    // Sixteen changes are still sent one by one; the seventeenth turns them into a single event.
    if (added.size() + removed.size() > kSeparateEvents) {
        QAccessibleEvent event(m_list, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&event);
        return;
    }
    // Additions go out before removals: when a plain click in an extended list moves the selection
    // from row 1 to row 4, row 4 is reported first.
    for (const auto& [rows, kind] :
         {std::pair{&added, QAccessible::SelectionAdd}, {&removed, QAccessible::SelectionRemove}})
        for (int row : *rows) {
            QAccessibleEvent event(m_list, kind);
            event.setChild(row);
            QAccessible::updateAccessibility(&event);
        }
}
