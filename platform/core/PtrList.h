#pragma once
// An ordered list of pointers, like the framework's pointer list, that also
// finds an entry by pointer in constant time. Each pointer is in it at most once.
#include <cstddef>
#include <list>
#include <unordered_map>

template <typename T> class CPtrList {
public:
    using Node = typename std::list<T*>::iterator;
    using const_iterator = typename std::list<T*>::const_iterator;

    Node AddTail(T* item) {
        auto pos = m_items.insert(m_items.end(), item);
        m_index.emplace(item, pos);
        return pos;
    }
    // The position of an item, or End() when it is not in the list.
    Node Find(const T* item) {
        auto it = m_index.find(const_cast<T*>(item));
        return it == m_index.end() ? m_items.end() : it->second;
    }
    void Reserve(std::size_t count) { m_index.reserve(count); }
    bool Contains(const T* item) const { return m_index.count(const_cast<T*>(item)) != 0; }
    void RemoveAt(Node pos) {
        m_index.erase(*pos);
        m_items.erase(pos);
    }
    void RemoveAll() {
        m_items.clear();
        m_index.clear();
    }
    void Swap(CPtrList& other) {
        m_items.swap(other.m_items);
        m_index.swap(other.m_index);
    }
    std::size_t GetCount() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    Node End() { return m_items.end(); }

    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    std::list<T*> m_items;
    std::unordered_map<T*, Node> m_index;
};
