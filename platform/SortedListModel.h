#pragma once
// The entries of a list box or a combo box's list: sorted insertion by a
// binary search over cached collation keys, exact search without regard to
// case, an item value and a selection flag per entry, and the caret. Entries
// inserted at a fixed index stand above the sorted ones. Index look-ups and
// insertions cost O(log n), so 65,535 entries are no strain.
#include "Strings.h"

#include <QAbstractListModel>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CSortedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum { CaretRole = Qt::UserRole + 1 };

    explicit CSortedListModel(bool sorted, QObject* parent = nullptr);
    ~CSortedListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Adds in sorted order (at the end when unsorted); returns the index.
    int AddString(const CString& text);
    // Inserts at index (-1: the end) without sorting.
    int InsertString(int index, const CString& text);
    // Removes the entry; returns the remaining count, or -1 for a bad index.
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;

    bool IsValid(int index) const { return index >= 0 && index < GetCount(); }
    const CString& GetText(int index) const;
    void* GetItemData(int index) const;
    void SetItemData(int index, void* data);
    // The first entry equal to text without regard to case, or -1.
    int FindStringExact(const CString& text) const;
    // The entry whose item value is data, or -1; without a scan.
    int FindItemData(const void* data) const;

    bool GetSel(int index) const;
    // Selects or deselects one entry, or every entry when index is -1.
    void SetSel(int index, bool select);
    int GetSelCount() const { return m_nSelected; }
    std::vector<int> GetSelItems() const;
    // The single selection: its index, or -1.
    int GetCurSel() const;
    void SetCurSel(int index);

    int GetCaretIndex() const;
    void SetCaretIndex(int index);

private:
    struct Key {
        std::string sortKey;
        std::string fold;
        CString text;
        std::uint64_t sequence;
        bool operator<(const Key& other) const;
    };
    struct Entry {
        void* data = nullptr;
        bool selected = false;
    };
    using Tree = __gnu_pbds::tree<Key, Entry, std::less<Key>, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;
    struct Pinned {
        Key key;
        Entry entry;
    };

    Key MakeKey(const CString& text);
    const Key& KeyAt(int index) const;
    Entry& EntryAt(int index);
    const Entry& EntryAt(int index) const;
    int IndexOf(const Key& key) const;
    void Changed(int index);

    bool m_bSorted;
    std::vector<Pinned> m_pinned; // above the tree; all entries when unsorted
    Tree m_tree;
    std::uint64_t m_nextSequence = 0;
    int m_nSelected = 0;
    // The caret and the last entry selected, remembered by key as indexes shift.
    std::unique_ptr<Key> m_caret;
    std::unique_ptr<Key> m_lastSelected;
    // Item values of the sorted entries; tree nodes do not move.
    std::unordered_map<const void*, const Key*> m_byData;
};
