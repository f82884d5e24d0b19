#pragma once
// An ordered list of pointers, like the framework's pointer list, that also
// finds an entry by pointer in constant time. Each pointer is in it at most
// once. Nodes come from a pool of the list's own, as the framework's lists
// allocate theirs in blocks.
#include <cstddef>
#include <list>
#include <memory>
#include <memory_resource>
#include <unordered_map>

template <typename T> class CPtrList {
    struct Storage {
        std::pmr::unsynchronized_pool_resource pool;
        std::pmr::list<T*> items{&pool};
        std::pmr::unordered_map<T*, typename std::pmr::list<T*>::iterator> index{&pool};
    };

public:
    using Node = typename std::pmr::list<T*>::iterator;
    using const_iterator = typename std::pmr::list<T*>::const_iterator;

    CPtrList() : m(std::make_unique<Storage>()) {}
    CPtrList(const CPtrList&) = delete;
    CPtrList& operator=(const CPtrList&) = delete;

    Node AddTail(T* item) {
        auto pos = m->items.insert(m->items.end(), item);
        m->index.emplace(item, pos);
        return pos;
    }
    // The position of an item, or end() when it is not in the list.
    Node Find(const T* item) {
        auto it = m->index.find(const_cast<T*>(item));
        return it == m->index.end() ? m->items.end() : it->second;
    }
    bool Contains(const T* item) const { return m->index.count(const_cast<T*>(item)) != 0; }
    void Reserve(std::size_t count) { m->index.reserve(count); }
    void RemoveAt(Node pos) {
        m->index.erase(*pos);
        m->items.erase(pos);
    }
    void RemoveAll() { m = std::make_unique<Storage>(); }
    void Swap(CPtrList& other) { m.swap(other.m); }
    std::size_t GetCount() const { return m->items.size(); }
    bool IsEmpty() const { return m->items.empty(); }

    const_iterator begin() const { return m->items.begin(); }
    const_iterator end() const { return m->items.end(); }

private:
    std::unique_ptr<Storage> m;
};
