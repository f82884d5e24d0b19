/*
 * Keeps the rows of a list in two runs: pinned entries in the order they were placed, then entries
 * sorted by collation key. An unsorted list has the pinned run alone. Entries hold no text of
 * their own but an offset into the shared string m_keys, from which the text is read back. Single
 * changes signal their row, while bulk changes reset the model and carry the caret and the last
 * selected row over. Sequence numbers rank entries with equal keys, which lets a search by item
 * data find its row by bisection.
 */
#include "SortedListModel.h"

#include "Collation.h"
#include "Text.h"
#include "TextNumbering.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// The first 16 bytes of an order key's sort key, as the entries keep them.
std::array<std::uint64_t, 2> PrefixOf(std::string_view orderKey) {
    const collation::OrderKeyPrefix prefix = collation::PrefixOfOrderKey(orderKey);
    return {prefix.high, prefix.low};
}

// Compares two prefixes word by word, as their bytes compare.
int ComparePrefixes(const std::array<std::uint64_t, 2>& a, const std::array<std::uint64_t, 2>& b) {
    if (a[0] != b[0])
        return a[0] < b[0] ? -1 : 1;
    if (a[1] != b[1])
        return a[1] < b[1] ? -1 : 1;
    return 0;
}

} // namespace

CSortedListModel::CSortedListModel(bool sorted, QObject* parent)
    : QAbstractListModel(parent), m_bSorted(sorted) {}

int CSortedListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : GetCount();
}

QVariant CSortedListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !IsValid(index.row()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return ToQString(GetText(index.row()));
    default:
        return {};
    }
}

CSortedListModel::Entry CSortedListModel::MakeEntry(std::string_view text, void* data) {
    // The offset is taken before the append. An offset stays good when m_keys grows and moves,
    // which a pointer would not.
    const std::size_t at = m_keys.size();
    collation::AppendOrderKey(m_keys, text);
    return EntryOfKeyAt(at, data);
}

CSortedListModel::Entry CSortedListModel::CopyEntry(std::string_view orderKey, void* data) {
    const std::size_t at = m_keys.size();
    m_keys.append(orderKey);
    return EntryOfKeyAt(at, data);
}

// Takes everything from at to the end of m_keys as the entry's key, so it must run right after
// that key was appended and before another one is. Offset and length are stored in 32 bits, which
// bounds the size of m_keys.
CSortedListModel::Entry CSortedListModel::EntryOfKeyAt(std::size_t at, void* data) {
    const std::size_t length = m_keys.size() - at;
    return Entry{PrefixOf(std::string_view(m_keys).substr(at, length)),
                 static_cast<std::uint32_t>(at),
                 static_cast<std::uint32_t>(length),
                 m_nextSequence++,
                 data,
                 false};
}

// The prefix held in the entry is compared first; the whole keys in m_keys are read only when the
// prefixes are equal.
int CSortedListModel::KeyCompare(const Entry& a, const Entry& b) const {
    if (const int order = ComparePrefixes(a.prefix, b.prefix); order != 0)
        return order;
    return collation::CompareOrderKeys(KeyOf(a), KeyOf(b));
}

// Ranks equal keys by sequence number, the older one first. This agrees with the rows because new
// entries are placed behind existing ones of the same key; IndexOf relies on it.
bool CSortedListModel::Before(const Entry& a, const Entry& b) const {
    const int order = KeyCompare(a, b);
    return order != 0 ? order < 0 : a.sequence < b.sequence;
}

// The index after every sorted entry that does not come after entry.
int CSortedListModel::SortedEnd(const Entry& entry) const {
    const auto it =
        std::upper_bound(m_entries.begin() + m_nPinned, m_entries.end(), entry,
                         [this](const Entry& a, const Entry& b) { return KeyCompare(a, b) < 0; });
    return static_cast<int>(it - m_entries.begin());
}

// Rebuilds a probe from the locator and bisects the sorted run for it. The key bytes must still
// stand at the locator's offset, and the comparison of sequence numbers turns down a neighbour
// found in place of an entry that is gone.
int CSortedListModel::IndexOf(const Locator& where) const {
    const Entry probe{PrefixOf(KeyOf(where.key, where.length)),
                      where.key,
                      where.length,
                      where.sequence,
                      nullptr,
                      false};
    const auto it =
        std::lower_bound(m_entries.begin() + m_nPinned, m_entries.end(), probe,
                         [this](const Entry& a, const Entry& b) { return Before(a, b); });
    if (it == m_entries.end() || it->sequence != where.sequence)
        return -1;
    return static_cast<int>(it - m_entries.begin());
}

// Builds the map from item data to locator when a search needs it and it is out of date. A locator
// names the key and the sequence number, not the row, so single insertions and removals of other
// rows leave it valid. Only sorted entries with non-null data are entered; of several with the
// same data, the last one is kept.
void CSortedListModel::IndexItemData() const {
    if (m_bByDataValid)
        return;
    m_byData.clear();
    m_byData.reserve(m_entries.size());
    for (std::size_t i = static_cast<std::size_t>(m_nPinned); i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (e.data)
            m_byData.insert_or_assign(e.data, Locator{e.key, e.length, e.sequence});
    }
    m_bByDataValid = true;
}

void CSortedListModel::Changed(int index) {
    const QModelIndex at = this->index(index);
    emit dataChanged(at, at);
}

int CSortedListModel::AddString(const CString& text) {
    if (!m_bSorted)
        return InsertString(-1, text);
    const Entry entry = MakeEntry(text, nullptr);
    // The row lies behind all equal keys, so equal texts stay in the order they were added.
    const int row = SortedEnd(entry);
    beginInsertRows(QModelIndex(), row, row);
    m_entries.insert(m_entries.begin() + row, entry);
    // An insertion at or above the caret pushes it down: with the caret on row 3, a new row 3
    // makes it 4. An unset caret, -1, is below every row and stays.
    if (m_nCaret >= row)
        ++m_nCaret;
    if (m_nLastSelected >= row)
        ++m_nLastSelected;
    endInsertRows();
    return row;
}

void CSortedListModel::AddStrings(const std::vector<Item>& items) {
    if (items.empty())
        return;
    std::vector<Entry> added;
    added.reserve(items.size());
    if (!m_bSorted) {
        for (const Item& item : items)
            added.push_back(MakeEntry(item.text, item.data));
        MergeSorted(added);
        return;
    }
    // Each distinct text is keyed and sorted once; the items of one text
    // follow each other in the order given, so no two equal keys are compared.
    CTextNumbering numbering(items.size());
    std::vector<std::uint32_t> numberOf;
    numberOf.reserve(items.size());
    std::size_t keyBytes = 0;
    for (const Item& item : items) {
        // Equal texts get the same number, and a new text gets the next free one, so the numbers
        // can index the vectors below.
        numberOf.push_back(numbering.Number(item.text));
        keyBytes += 3 * item.text.size();
    }
    std::string keys;
    std::vector<std::uint32_t> keyAt;
    keyAt.reserve(numbering.Count() + 1);
    for (std::uint32_t n = 0; n < numbering.Count(); ++n) {
        keyAt.push_back(static_cast<std::uint32_t>(keys.size()));
        collation::AppendOrderKey(keys, numbering.Text(n));
    }
    // One closing offset more than there are texts, so that the last key's length comes out of the
    // same subtraction as the others.
    keyAt.push_back(static_cast<std::uint32_t>(keys.size()));
    auto keyOf = [&](std::uint32_t n) {
        return std::string_view(keys).substr(keyAt[n], keyAt[n + 1] - keyAt[n]);
    };
    // By the sort key's first bytes, the whole key where they are equal.
    struct Distinct {
        std::array<std::uint64_t, 2> prefix;
        std::uint32_t number;
    };
    std::vector<Distinct> distinct;
    distinct.reserve(numbering.Count());
    for (std::uint32_t n = 0; n < numbering.Count(); ++n)
        distinct.push_back({PrefixOf(keyOf(n)), n});
    std::sort(distinct.begin(), distinct.end(), [&](const Distinct& a, const Distinct& b) {
        if (const int order = ComparePrefixes(a.prefix, b.prefix); order != 0)
            return order < 0;
        return collation::CompareOrderKeys(keyOf(a.number), keyOf(b.number)) < 0;
    });
    // Where the first item of each text goes.
    std::vector<std::uint32_t> place(numbering.Count() + 1, 0);
    for (std::uint32_t n : numberOf)
        ++place[n];
    // Turns the counts into starting places, in sorted order. For b, a, b the texts are numbered
    // 0, 1, 0 and the counts are 2 and 1; a comes first and starts at 0, b starts at 1.
    std::uint32_t start = 0;
    for (const Distinct& d : distinct)
        start += std::exchange(place[d.number], start);
    std::vector<std::size_t> order(items.size());
    // Each item takes its text's next place. In the example, order becomes 1, 0, 2: the a, then
    // the two b in the order given.
    for (std::size_t i = 0; i < items.size(); ++i)
        order[place[numberOf[i]]++] = i;
    // Equal texts stand in the order given, and so do their sequence numbers.
    const std::uint64_t first = m_nextSequence;
    m_keys.reserve(m_keys.size() + keyBytes);
    // The keys are copied from the local string rather than computed again for each item. The
    // sequence number that CopyEntry gave is replaced by one that follows the item's position in
    // items, and the batch uses each number from first to first + size - 1 once.
    for (std::size_t i : order) {
        added.push_back(CopyEntry(keyOf(numberOf[i]), items[i].data));
        added.back().sequence = first + i;
    }
    m_nextSequence = first + items.size();
    MergeSorted(added);
}

void CSortedListModel::AddDistinctStrings(const std::vector<std::string_view>& texts) {
    // Each text is added before the next is looked up, so repeats within texts are found by the
    // search as well.
    if (!m_bSorted) {
        for (std::string_view text : texts)
            if (FindStringExact(CString(text)) == -1)
                AddString(CString(text));
        return;
    }
    // Of the texts equal without regard to case, the one met first stays.
    std::size_t bytes = 0;
    for (std::string_view text : texts)
        bytes += text.size();
    std::string folds;
    folds.reserve(bytes);
    CTextNumbering numbering(texts.size());
    std::vector<std::string_view> firsts;
    for (std::string_view text : texts) {
        const std::size_t at = folds.size();
        collation::AppendFoldCase(folds, text);
        // Numbers are given out as 0, 1, 2 and so on, so a fold is new exactly when its number
        // equals the count of texts kept so far. "Ab", "AB", "c" get 0, 0, 1 and leave "Ab" and
        // "c".
        if (numbering.Number(std::string_view(folds).substr(at)) == firsts.size())
            firsts.push_back(text);
    }
    std::vector<Entry> added;
    added.reserve(firsts.size());
    // The search sees only what is already listed, not the entries waiting in added; that is why
    // repeats had to be dropped beforehand.
    for (std::string_view text : firsts)
        if (GetCount() == 0 || FindStringExact(CString(text)) == -1)
            added.push_back(MakeEntry(text, nullptr));
    // No two of them share a key.
    std::sort(added.begin(), added.end(),
              [this](const Entry& a, const Entry& b) { return KeyCompare(a, b) < 0; });
    MergeSorted(added);
}

// Puts a batch into the list with a single model reset. For a sorted list, added must already be
// in key order, since the merge and the searches below depend on it; an unsorted list takes the
// batch at its end as it comes.
void CSortedListModel::MergeSorted(std::vector<Entry>& added) {
    if (added.empty())
        return;
    beginResetModel();
    const auto oldEnd = m_entries.begin() + m_nPinned;
    if (!m_bSorted) {
        m_entries.insert(oldEnd, added.begin(), added.end());
        m_nPinned += static_cast<int>(added.size());
    } else if (oldEnd == m_entries.end()) {
        m_entries.insert(m_entries.end(), added.begin(), added.end());
    } else {
        auto byKey = [this](const Entry& a, const Entry& b) { return KeyCompare(a, b) < 0; };
        // An entry moves down by the number of added entries sorted before it.
        auto shifted = [&](int index) {
            if (index < m_nPinned)
                return index;
            const Entry& at = m_entries[static_cast<std::size_t>(index)];
            // The lower bound counts only added entries with smaller keys, because equal ones go
            // behind. A caret on "m" at row 2 moves to row 3 when "a", "m" and "z" are added.
            return index +
                   static_cast<int>(std::lower_bound(added.begin(), added.end(), at, byKey) -
                                    added.begin());
        };
        // Both positions are worked out while m_entries still has its old order, which the swap
        // below ends.
        m_nCaret = m_nCaret < 0 ? m_nCaret : shifted(m_nCaret);
        m_nLastSelected = m_nLastSelected < 0 ? m_nLastSelected : shifted(m_nLastSelected);
        std::vector<Entry> merged;
        merged.reserve(m_entries.size() + added.size());
        merged.insert(merged.end(), m_entries.begin(), oldEnd);
        // Equal keys: the entries already listed stay first.
        std::merge(oldEnd, m_entries.end(), added.begin(), added.end(), std::back_inserter(merged),
                   byKey);
        m_entries.swap(merged);
    }
    // The new entries may carry item data that the map does not know.
    m_bByDataValid = false;
    endResetModel();
}

// Places a pinned entry: a negative index, or in an unsorted list one past the end, means the end
// of the pinned run. In a sorted list an index up to m_nPinned pins the text there whatever its
// key, while a larger one is not honoured and the text goes to its sorted place.
int CSortedListModel::InsertString(int index, const CString& text) {
    // Inserting among the sorted entries of a sorted list keeps it sorted.
    if (m_bSorted && index > m_nPinned)
        return AddString(text);
    const int row = (index < 0 || index > m_nPinned) ? m_nPinned : index;
    const Entry entry = MakeEntry(text, nullptr);
    beginInsertRows(QModelIndex(), row, row);
    m_entries.insert(m_entries.begin() + row, entry);
    // The pinned run grows by one and the sorted run starts one row later.
    ++m_nPinned;
    if (m_nCaret >= row)
        ++m_nCaret;
    if (m_nLastSelected >= row)
        ++m_nLastSelected;
    endInsertRows();
    return row;
}

// Returns the number of rows left, or -1 for an invalid index.
int CSortedListModel::DeleteString(int index) {
    if (!IsValid(index))
        return -1;
    // Read before the removal, and through GetCaretIndex, so that an unset caret counts as being
    // on row 0.
    const int caret = GetCaretIndex();
    beginRemoveRows(QModelIndex(), index, index);
    const Entry& entry = m_entries[static_cast<std::size_t>(index)];
    if (entry.selected)
        --m_nSelected;
    if (entry.data && index >= m_nPinned && m_bByDataValid)
        m_byData.erase(entry.data);
    // The entry is a reference into m_entries, so its length has to be read before the erase.
    m_nDeadKeyBytes += entry.length;
    m_entries.erase(m_entries.begin() + index);
    if (index < m_nPinned)
        --m_nPinned;
    if (m_nLastSelected == index)
        m_nLastSelected = -1;
    else if (m_nLastSelected > index)
        --m_nLastSelected;
    if (m_nCaret > index)
        --m_nCaret;
    endRemoveRows();
    // The caret goes to the row that moved up into the gap, or to the new last row: removing row 4
    // of five gives min(4, 3), so 3. An emptied list gives -1. This waits for endRemoveRows
    // because SetCaretIndex signals changed rows itself.
    if (caret == index) {
        m_nCaret = -1;
        SetCaretIndex(std::min(index, GetCount() - 1));
    }
    ReclaimKeys();
    return GetCount();
}

// Asks remove once for each row, in ascending order and before anything changes, so the indexes it
// gets are those of the untouched list.
void CSortedListModel::DeleteStrings(const std::function<bool(int)>& remove) {
    const int count = GetCount();
    std::vector<bool> removed(static_cast<std::size_t>(count));
    int survivors = 0;
    for (int i = 0; i < count; ++i) {
        removed[static_cast<std::size_t>(i)] = remove(i);
        survivors += removed[static_cast<std::size_t>(i)] ? 0 : 1;
    }
    if (survivors == count)
        return;
    // A removed caret moves to the next entry that stays, else to the last one.
    const int caret = GetCaretIndex();
    int caretSurvivor = -1;
    if (caret >= 0 && removed[static_cast<std::size_t>(caret)]) {
        for (int i = caret + 1; i < count && caretSurvivor < 0; ++i)
            if (!removed[static_cast<std::size_t>(i)])
                caretSurvivor = i;
        for (int i = caret - 1; i >= 0 && caretSurvivor < 0; --i)
            if (!removed[static_cast<std::size_t>(i)])
                caretSurvivor = i;
    }
    const bool caretRemoved = caret >= 0 && removed[static_cast<std::size_t>(caret)];
    beginResetModel();
    int kept = 0, pinned = 0, newCaret = -1, newLast = -1;
    for (int i = 0; i < count; ++i) {
        const Entry& entry = m_entries[static_cast<std::size_t>(i)];
        if (removed[static_cast<std::size_t>(i)]) {
            m_nSelected -= entry.selected ? 1 : 0;
            m_nDeadKeyBytes += entry.length;
            continue;
        }
        // kept is the new row of entry i. With the caret on 2 and rows 2 and 3 removed, the
        // survivor is row 4, reached when kept is 2, so the caret stays on row 2.
        if (i == (caretRemoved ? caretSurvivor : m_nCaret))
            newCaret = kept;
        if (i == m_nLastSelected)
            newLast = kept;
        pinned += i < m_nPinned ? 1 : 0;
        // Entries close up in place; kept never passes i, so no entry is overwritten before it has
        // been looked at.
        m_entries[static_cast<std::size_t>(kept++)] = entry;
    }
    m_entries.resize(static_cast<std::size_t>(kept));
    m_nPinned = pinned;
    m_nCaret = newCaret;
    m_nLastSelected = newLast;
    m_bByDataValid = false;
    endResetModel();
    ReclaimKeys();
}

// Removed entries leave their keys behind; once they outweigh the living
// ones, the living keys move together.
void CSortedListModel::ReclaimKeys() {
    // Both limits must be reached. With 200000 bytes of keys, 90000 dead ones are left alone, and
    // 100000 set off the move.
    if (m_nDeadKeyBytes < 65536 || m_nDeadKeyBytes < m_keys.size() / 2)
        return;
    std::string keys;
    keys.reserve(m_keys.size() - m_nDeadKeyBytes);
    // KeyOf reads the old m_keys at the old offset, so an entry's offset changes only after its
    // key was copied, and the strings are swapped last. The prefixes stay right because the key
    // bytes are the same.
    for (Entry& entry : m_entries) {
        const std::size_t at = keys.size();
        keys.append(KeyOf(entry));
        entry.key = static_cast<std::uint32_t>(at);
    }
    m_keys.swap(keys);
    m_nDeadKeyBytes = 0;
    // The locators in the map still hold the old offsets.
    m_bByDataValid = false;
}

void CSortedListModel::ResetContent() {
    beginResetModel();
    m_entries.clear();
    m_nPinned = 0;
    m_keys.clear();
    m_nDeadKeyBytes = 0;
    m_byData.clear();
    // An empty map is correct for an empty list, so it need not be rebuilt.
    m_bByDataValid = true;
    m_nSelected = 0;
    m_nCaret = -1;
    m_nLastSelected = -1;
    endResetModel();
}

// The index is not checked here; callers must pass an existing row.
CString CSortedListModel::GetText(int index) const {
    return CString(collation::TextOfOrderKey(KeyOf(m_entries[static_cast<std::size_t>(index)])));
}

void* CSortedListModel::GetItemData(int index) const {
    return IsValid(index) ? m_entries[static_cast<std::size_t>(index)].data : nullptr;
}

void CSortedListModel::SetItemData(int index, void* data) {
    if (!IsValid(index))
        return;
    Entry& entry = m_entries[static_cast<std::size_t>(index)];
    const bool sorted = index >= m_nPinned;
    // Pinned entries are not in the map, so it is touched for sorted ones only. A map that is out
    // of date is left alone, as the next search rebuilds it.
    if (entry.data && sorted && m_bByDataValid)
        m_byData.erase(entry.data);
    entry.data = data;
    if (data && sorted && m_bByDataValid)
        m_byData.insert_or_assign(data, Locator{entry.key, entry.length, entry.sequence});
}

int CSortedListModel::FindItemData(const void* data) const {
    // Pinned entries come first in the list and have no map, so they are scanned one by one.
    for (int i = 0; i < m_nPinned; ++i)
        if (m_entries[static_cast<std::size_t>(i)].data == data)
            return i;
    IndexItemData();
    const auto it = m_byData.find(data);
    return it == m_byData.end() ? -1 : IndexOf(it->second);
}

// Looks for a text equal without regard to case, beginning after start and wrapping round to start
// itself: with five rows and start 2 it tries 3, 4, then 0, 1, 2. An invalid start counts as -1,
// which searches the whole list once from the top.
int CSortedListModel::FindStringExact(const CString& text, int start) const {
    if (start < -1 || start >= GetCount())
        start = -1;
    const std::string fold = collation::FoldCase(text);
    auto matches = [&](int i) {
        return collation::FoldOfOrderKey(KeyOf(m_entries[static_cast<std::size_t>(i)])) == fold;
    };
    // Equal folds share their sort key and stand together among the sorted entries.
    const std::string sortKey = collation::SortKey(text);
    const auto first =
        std::partition_point(m_entries.begin() + m_nPinned, m_entries.end(), [&](const Entry& e) {
            const std::string_view key = KeyOf(e);
            // The first third of an order key is its sort key, the part that SortKey builds for
            // the text sought.
            const std::string_view primary = key.substr(0, key.size() / 3);
            return primary < std::string_view(sortKey) ||
                   (primary == sortKey && collation::FoldOfOrderKey(key) < fold);
        });
    const int lo = static_cast<int>(first - m_entries.begin());
    // The sorted matches are the rows from lo up to, but not including, hi.
    int hi = lo;
    while (hi < GetCount() && matches(hi))
        ++hi;
    // The first match in [from, to), or -1.
    auto firstIn = [&](int from, int to) {
        for (int i = from; i < std::min(to, m_nPinned); ++i)
            if (matches(i))
                return i;
        // The matches stand together, so the first one at or after from needs no scan: with lo 4,
        // hi 7 and from 5 it is row 5, and with from 7 there is none.
        const int sorted = std::max(from, lo);
        return sorted < std::min(to, hi) ? sorted : -1;
    };
    const int after = firstIn(start + 1, GetCount());
    return after != -1 ? after : firstIn(0, start + 1);
}

bool CSortedListModel::GetSel(int index) const {
    return IsValid(index) && m_entries[static_cast<std::size_t>(index)].selected;
}

// Index -1 stands for all rows. For a single row, the count and the signal follow only a real
// change, which keeps m_nSelected equal to the number of selected entries; selecting a row again
// still makes it the last selected one.
void CSortedListModel::SetSel(int index, bool select) {
    if (index == -1) {
        if (!select && m_nSelected == 0)
            return;
        for (Entry& entry : m_entries)
            entry.selected = select;
        m_nSelected = select ? GetCount() : 0;
        m_nLastSelected = -1;
        if (GetCount() > 0)
            emit dataChanged(this->index(0), this->index(GetCount() - 1));
        return;
    }
    if (!IsValid(index))
        return;
    Entry& entry = m_entries[static_cast<std::size_t>(index)];
    if (entry.selected != select) {
        entry.selected = select;
        m_nSelected += select ? 1 : -1;
        Changed(index);
    }
    if (select)
        m_nLastSelected = index;
}

std::vector<int> CSortedListModel::GetSelItems() const {
    std::vector<int> items;
    if (m_nSelected == 0)
        return items;
    items.reserve(static_cast<std::size_t>(m_nSelected));
    for (int i = 0; i < GetCount(); ++i)
        if (m_entries[static_cast<std::size_t>(i)].selected)
            items.push_back(i);
    return items;
}

// Prefers the row selected last. When that one has since been deselected or removed, the first
// selected row from the top takes its place.
int CSortedListModel::GetCurSel() const {
    if (m_nSelected == 0)
        return -1;
    if (GetSel(m_nLastSelected))
        return m_nLastSelected;
    for (int i = 0; i < GetCount(); ++i)
        if (m_entries[static_cast<std::size_t>(i)].selected)
            return i;
    return -1;
}

// Leaves index as the only selected row and moves the caret there. An invalid index, such as -1,
// clears the selection and leaves the caret where it is.
void CSortedListModel::SetCurSel(int index) {
    const int current = GetCurSel();
    if (m_nSelected == 1 && current == index)
        return;
    // Clearing a lone selected row by its index signals that row instead of the whole list.
    if (m_nSelected == 1 && current >= 0)
        SetSel(current, false);
    else if (m_nSelected > 0)
        SetSel(-1, false);
    if (IsValid(index)) {
        SetSel(index, true);
        SetCaretIndex(index);
    }
}

// An unset caret reads as row 0, or as -1 when the list is empty.
int CSortedListModel::GetCaretIndex() const {
    if (IsValid(m_nCaret))
        return m_nCaret;
    return GetCount() > 0 ? 0 : -1;
}

void CSortedListModel::SetCaretIndex(int index) {
    const int old = GetCaretIndex();
    m_nCaret = IsValid(index) ? index : -1;
    // The old and the new row are both signalled, since each looks different now. On an unset
    // caret, index 0 is stored without a signal because the caret already read as 0.
    if (old != index) {
        if (IsValid(old))
            Changed(old);
        if (IsValid(index))
            Changed(index);
    }
}
