#include "SortedListModel.h"

#include "Collation.h"
#include "Text.h"

#include <QApplication>
#include <QPalette>
#include <tuple>

// collation::Less over the cached keys; entries otherwise equal keep the
// order in which they were added.
bool CSortedListModel::Key::operator<(const Key& o) const {
    return std::tie(sortKey, fold, text, sequence) <
           std::tie(o.sortKey, o.fold, o.text, o.sequence);
}

CSortedListModel::CSortedListModel(bool sorted, QObject* parent)
    : QAbstractListModel(parent), m_bSorted(sorted) {}

CSortedListModel::~CSortedListModel() = default;

int CSortedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : GetCount();
}

QVariant CSortedListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !IsValid(index.row()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return ToQString(GetText(index.row()));
    case Qt::AccessibleTextRole:
        return ToQString(GetText(index.row()));
    case CaretRole:
        return index.row() == GetCaretIndex();
    default:
        return {};
    }
}

CSortedListModel::Key CSortedListModel::MakeKey(const CString& text) {
    return Key{collation::SortKey(text), collation::FoldCase(text), text, m_nextSequence++};
}

int CSortedListModel::GetCount() const {
    return static_cast<int>(m_pinned.size() + m_tree.size());
}

const CSortedListModel::Key& CSortedListModel::KeyAt(int index) const {
    if (index < static_cast<int>(m_pinned.size()))
        return m_pinned[static_cast<std::size_t>(index)].key;
    return m_tree.find_by_order(static_cast<std::size_t>(index) - m_pinned.size())->first;
}

CSortedListModel::Entry& CSortedListModel::EntryAt(int index) {
    if (index < static_cast<int>(m_pinned.size()))
        return m_pinned[static_cast<std::size_t>(index)].entry;
    return m_tree.find_by_order(static_cast<std::size_t>(index) - m_pinned.size())->second;
}

const CSortedListModel::Entry& CSortedListModel::EntryAt(int index) const {
    return const_cast<CSortedListModel*>(this)->EntryAt(index);
}

int CSortedListModel::IndexOf(const Key& key) const {
    for (std::size_t i = 0; i < m_pinned.size(); ++i)
        if (m_pinned[i].key.sequence == key.sequence)
            return static_cast<int>(i);
    const auto it = m_tree.find(key);
    if (it == m_tree.end())
        return -1;
    return static_cast<int>(m_pinned.size() + m_tree.order_of_key(key));
}

void CSortedListModel::Changed(int index) {
    const QModelIndex at = this->index(index);
    emit dataChanged(at, at);
}

int CSortedListModel::AddString(const CString& text) {
    if (!m_bSorted)
        return InsertString(-1, text);
    Key key = MakeKey(text);
    const int row = static_cast<int>(m_pinned.size() + m_tree.order_of_key(key));
    beginInsertRows(QModelIndex(), row, row);
    m_tree.insert({std::move(key), Entry{}});
    endInsertRows();
    return row;
}

int CSortedListModel::InsertString(int index, const CString& text) {
    const int pinnedCount = static_cast<int>(m_pinned.size());
    // Inserting among the sorted entries of a sorted list keeps it sorted.
    if (m_bSorted && index > pinnedCount)
        return AddString(text);
    const int row = (index < 0 || index > pinnedCount) ? pinnedCount : index;
    beginInsertRows(QModelIndex(), row, row);
    m_pinned.insert(m_pinned.begin() + row, Pinned{MakeKey(text), Entry{}});
    endInsertRows();
    return row;
}

int CSortedListModel::DeleteString(int index) {
    if (!IsValid(index))
        return -1;
    const int caret = GetCaretIndex();
    beginRemoveRows(QModelIndex(), index, index);
    const Key key = KeyAt(index);
    if (EntryAt(index).selected)
        --m_nSelected;
    if (EntryAt(index).data && index >= static_cast<int>(m_pinned.size()))
        m_byData.erase(EntryAt(index).data);
    if (m_lastSelected && m_lastSelected->sequence == key.sequence)
        m_lastSelected.reset();
    if (index < static_cast<int>(m_pinned.size()))
        m_pinned.erase(m_pinned.begin() + index);
    else
        m_tree.erase(key);
    endRemoveRows();
    if (caret == index) {
        m_caret.reset();
        SetCaretIndex(std::min(index, GetCount() - 1));
    }
    return GetCount();
}

void CSortedListModel::ResetContent() {
    beginResetModel();
    m_pinned.clear();
    m_tree.clear();
    m_byData.clear();
    m_nSelected = 0;
    m_caret.reset();
    m_lastSelected.reset();
    endResetModel();
}

const CString& CSortedListModel::GetText(int index) const {
    return KeyAt(index).text;
}

void* CSortedListModel::GetItemData(int index) const {
    return IsValid(index) ? EntryAt(index).data : nullptr;
}

void CSortedListModel::SetItemData(int index, void* data) {
    if (!IsValid(index))
        return;
    Entry& entry = EntryAt(index);
    const bool sorted = index >= static_cast<int>(m_pinned.size());
    if (entry.data && sorted)
        m_byData.erase(entry.data);
    entry.data = data;
    if (data && sorted)
        m_byData.insert_or_assign(data, &KeyAt(index));
}

int CSortedListModel::FindItemData(const void* data) const {
    for (std::size_t i = 0; i < m_pinned.size(); ++i)
        if (m_pinned[i].entry.data == data)
            return static_cast<int>(i);
    const auto it = m_byData.find(data);
    return it == m_byData.end() ? -1 : IndexOf(*it->second);
}

int CSortedListModel::FindStringExact(const CString& text) const {
    const std::string fold = collation::FoldCase(text);
    for (std::size_t i = 0; i < m_pinned.size(); ++i)
        if (m_pinned[i].key.fold == fold)
            return static_cast<int>(i);
    // Equal folds share their sort key and stand together in the tree.
    const Key probe{collation::SortKey(text), fold, CString(), 0};
    const auto it = m_tree.lower_bound(probe);
    if (it == m_tree.end() || it->first.fold != fold || it->first.sortKey != probe.sortKey)
        return -1;
    return static_cast<int>(m_pinned.size() + m_tree.order_of_key(it->first));
}

bool CSortedListModel::GetSel(int index) const {
    return IsValid(index) && EntryAt(index).selected;
}

void CSortedListModel::SetSel(int index, bool select) {
    if (index == -1) {
        if (!select && m_nSelected == 0)
            return;
        for (auto& pinned : m_pinned)
            pinned.entry.selected = select;
        for (auto& entry : m_tree)
            entry.second.selected = select;
        m_nSelected = select ? GetCount() : 0;
        m_lastSelected.reset();
        if (GetCount() > 0)
            emit dataChanged(this->index(0), this->index(GetCount() - 1));
        return;
    }
    if (!IsValid(index))
        return;
    Entry& entry = EntryAt(index);
    if (entry.selected != select) {
        entry.selected = select;
        m_nSelected += select ? 1 : -1;
        Changed(index);
    }
    if (select)
        m_lastSelected = std::make_unique<Key>(KeyAt(index));
}

std::vector<int> CSortedListModel::GetSelItems() const {
    std::vector<int> items;
    if (m_nSelected == 0)
        return items;
    items.reserve(static_cast<std::size_t>(m_nSelected));
    int i = 0;
    for (const auto& pinned : m_pinned) {
        if (pinned.entry.selected)
            items.push_back(i);
        ++i;
    }
    for (const auto& entry : m_tree) {
        if (entry.second.selected)
            items.push_back(i);
        ++i;
    }
    return items;
}

int CSortedListModel::GetCurSel() const {
    if (m_nSelected == 0)
        return -1;
    if (m_lastSelected) {
        const int index = IndexOf(*m_lastSelected);
        if (index >= 0 && EntryAt(index).selected)
            return index;
    }
    const auto items = GetSelItems();
    return items.empty() ? -1 : items.front();
}

void CSortedListModel::SetCurSel(int index) {
    const int current = GetCurSel();
    if (m_nSelected == 1 && current == index)
        return;
    if (m_nSelected == 1 && current >= 0)
        SetSel(current, false);
    else if (m_nSelected > 0)
        SetSel(-1, false);
    if (IsValid(index)) {
        SetSel(index, true);
        SetCaretIndex(index);
    }
}

int CSortedListModel::GetCaretIndex() const {
    if (!m_caret)
        return GetCount() > 0 ? 0 : -1;
    const int index = IndexOf(*m_caret);
    return index >= 0 ? index : (GetCount() > 0 ? 0 : -1);
}

void CSortedListModel::SetCaretIndex(int index) {
    const int old = GetCaretIndex();
    if (IsValid(index))
        m_caret = std::make_unique<Key>(KeyAt(index));
    else
        m_caret.reset();
    if (old != index) {
        if (IsValid(old))
            Changed(old);
        if (IsValid(index))
            Changed(index);
    }
}
