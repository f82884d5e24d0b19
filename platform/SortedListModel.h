#pragma once
// The entries of a list box or a combo box's list: sorted by order keys
// computed once per entry, exact search without regard to case, an item value
// and a selection flag per entry, and the caret. Entries inserted at a fixed
// index stand above the sorted ones.
//
// The entries are one flat array, their keys one buffer: a single insertion
// or removal is a binary search and a move of the array, a batch is sorted
// once and merged in one pass, and emptying frees no entry one by one.
#include "Strings.h"

#include <QAbstractListModel>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CSortedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // One entry of a batch: its text and its item value.
    struct Item {
        std::string_view text;
        void* data = nullptr;
    };

    explicit CSortedListModel(bool sorted, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Adds in sorted order (at the end when unsorted); returns the index.
    int AddString(const CString& text);
    // Adds every item, each where AddString would have put it had the items
    // been added one after another, and sets its item value.
    void AddStrings(const std::vector<Item>& items);
    // Adds each text that no entry and no earlier text equals without regard
    // to case: what an exact search before each AddString would add.
    void AddDistinctStrings(const std::vector<std::string_view>& texts);
    // Inserts at index (-1: the end) without sorting.
    int InsertString(int index, const CString& text);
    // Removes the entry; returns the remaining count, or -1 for a bad index.
    int DeleteString(int index);
    // Removes every entry for which remove(index) holds, as DeleteString would
    // have removed them one after another.
    void DeleteStrings(const std::function<bool(int)>& remove);
    void ResetContent();
    int GetCount() const { return static_cast<int>(m_entries.size()); }

    bool IsValid(int index) const { return index >= 0 && index < GetCount(); }
    CString GetText(int index) const;
    void* GetItemData(int index) const;
    void SetItemData(int index, void* data);
    // The first entry after start equal to text without regard to case, the
    // search going on from the top up to start; -1 searches the whole list.
    // Returns -1 when no entry matches.
    int FindStringExact(const CString& text, int start = -1) const;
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
    struct Entry {
        // The first 16 bytes of the sort key, for most comparisons.
        std::array<std::uint64_t, 2> prefix;
        std::uint32_t key;    // offset of the order key in m_keys
        std::uint32_t length; // of the order key
        std::uint64_t sequence;
        void* data;
        bool selected;
    };
    // Where an item value's entry is found again after indexes have shifted.
    struct Locator {
        std::uint32_t key;
        std::uint32_t length;
        std::uint64_t sequence;
    };

    Entry MakeEntry(std::string_view text, void* data);
    // An entry of an order key made before.
    Entry CopyEntry(std::string_view orderKey, void* data);
    // The entry whose order key ends m_keys from at.
    Entry EntryOfKeyAt(std::size_t at, void* data);
    // Sorts added by key, merges it into the sorted entries and resets the view.
    void MergeSorted(std::vector<Entry>& added);
    std::string_view KeyOf(const Entry& entry) const { return KeyOf(entry.key, entry.length); }
    std::string_view KeyOf(std::uint32_t key, std::uint32_t length) const {
        return std::string_view(m_keys).substr(key, length);
    }
    // Orders sorted entries by key; equal keys stand in the order of adding.
    bool Before(const Entry& a, const Entry& b) const;
    int KeyCompare(const Entry& a, const Entry& b) const;
    int SortedEnd(const Entry& entry) const;
    int IndexOf(const Locator& where) const;
    void IndexItemData() const;
    void ReclaimKeys();
    void Changed(int index);

    bool m_bSorted;
    std::vector<Entry> m_entries;
    // The first m_nPinned entries keep their places; all of them when unsorted.
    int m_nPinned = 0;
    std::string m_keys;
    std::size_t m_nDeadKeyBytes = 0;
    std::uint64_t m_nextSequence = 0;
    int m_nSelected = 0;
    // The caret (-1: none set, the first entry counts) and the last entry selected.
    int m_nCaret = -1;
    int m_nLastSelected = -1;
    // Item values of the sorted entries, built when first asked for.
    mutable std::unordered_map<const void*, Locator> m_byData;
    mutable bool m_bByDataValid = true;
};
