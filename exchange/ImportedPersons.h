#pragma once
// The persons a file gives, each made once where it is read and handed on to
// the document as it is: never copied or moved on the way.
#include "Person.h"

#include <iterator>
#include <memory>
#include <vector>

class CImportedPersons {
public:
    using Held = std::vector<std::unique_ptr<CPerson>>;

    // Reads the persons as values.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = CPerson;
        using difference_type = std::ptrdiff_t;
        using pointer = const CPerson*;
        using reference = const CPerson&;

        const_iterator() = default;
        explicit const_iterator(Held::const_iterator at) : m_at(at) {}
        reference operator*() const { return **m_at; }
        pointer operator->() const { return m_at->get(); }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        difference_type operator-(const const_iterator& other) const { return m_at - other.m_at; }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        Held::const_iterator m_at;
    };

    std::size_t size() const { return m_persons.size(); }
    bool empty() const { return m_persons.empty(); }
    CPerson& operator[](std::size_t i) { return *m_persons[i]; }
    const CPerson& operator[](std::size_t i) const { return *m_persons[i]; }
    const CPerson& front() const { return *m_persons.front(); }
    const CPerson& back() const { return *m_persons.back(); }
    const_iterator begin() const { return const_iterator(m_persons.begin()); }
    const_iterator end() const { return const_iterator(m_persons.end()); }

    void reserve(std::size_t count) { m_persons.reserve(count); }
    // A new empty person at the end.
    CPerson& emplace_back() { return *m_persons.emplace_back(std::make_unique<CPerson>()); }
    void pop_back() { m_persons.pop_back(); }
    // As many persons as count, empty ones added at the end.
    void resize(std::size_t count);
    void clear() { m_persons.clear(); }
    // Takes other's persons on at the end.
    void Append(CImportedPersons&& other);
    // Hands the persons over: none are left.
    Held Release() {
        Held persons;
        persons.swap(m_persons);
        return persons;
    }

    bool operator==(const CImportedPersons& other) const;
    // Equal to persons, one for one.
    bool operator==(const std::vector<CPerson>& persons) const;

private:
    Held m_persons;
};
