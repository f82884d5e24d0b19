#pragma once
// An ordered list of pointers, like the framework's pointer list, that also
// finds an entry by pointer in constant time. Each pointer is in it at most
// once. Nodes come from a pool of the list's own, as the framework's lists
// allocate theirs in blocks. The index of pointers is made when first asked
// for, so filling a list costs no hashing.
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
        // Whether index holds every item; once made it follows each change.
        bool indexed = false;
    };

public:
    using Node = typename std::pmr::list<T*>::iterator;
    using const_iterator = typename std::pmr::list<T*>::const_iterator;

    CPtrList() : m(std::make_unique<Storage>()) {}
    CPtrList(const CPtrList&) = delete;
    CPtrList& operator=(const CPtrList&) = delete;

    Node AddTail(T* item) {
        auto pos = m->items.insert(m->items.end(), item);
        if (m->indexed)
            m->index.emplace(item, pos);
        return pos;
    }
    // The position of an item, or end() when it is not in the list.
    Node Find(const T* item) {
        const auto& index = Index();
        auto it = index.find(const_cast<T*>(item));
        return it == index.end() ? m->items.end() : it->second;
    }
    bool Contains(const T* item) const { return Index().count(const_cast<T*>(item)) != 0; }
    // Room for count items in the index, once it is made.
    void Reserve(std::size_t count) {
        if (m->indexed)
            m->index.reserve(count);
    }
    void RemoveAt(Node pos) {
        if (m->indexed)
            m->index.erase(*pos);
        m->items.erase(pos);
    }
    // Takes the last item out; allocates nothing. The list must not be empty.
    T* RemoveTail() {
        T* item = m->items.back();
        if (m->indexed)
            m->index.erase(item);
        m->items.pop_back();
        return item;
    }
    void RemoveAll() { m = std::make_unique<Storage>(); }
    void Swap(CPtrList& other) { m.swap(other.m); }
    std::size_t GetCount() const { return m->items.size(); }
    bool IsEmpty() const { return m->items.empty(); }

    const_iterator begin() const { return m->items.begin(); }
    const_iterator end() const { return m->items.end(); }

private:
    const auto& Index() const {
        if (!m->indexed) {
            m->index.reserve(m->items.size());
            for (auto it = m->items.begin(); it != m->items.end(); ++it)
                m->index.emplace(*it, it);
            m->indexed = true;
        }
        return m->index;
    }

    std::unique_ptr<Storage> m;
};
