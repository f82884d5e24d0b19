#pragma once
// A pass over many persons, whose records and texts lie scattered in memory:
// what each visit reads is asked for some persons ahead, so the waits overlap.
#include "Person.h"
#include "PersonFields.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ranges>

// Memory a visit reads that may span several cache lines.
struct FetchedBytes {
    const void* data;
    std::size_t size;
};

namespace persons_ahead {

// Always inlined: GCC takes a function of nothing but prefetches for one
// without effects and drops the calls to it.
[[gnu::always_inline]] inline void Fetch(const void* address) {
    __builtin_prefetch(address);
}

[[gnu::always_inline]] inline void Fetch(FetchedBytes bytes) {
    constexpr std::uintptr_t kCacheLine = 64;
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data);
    for (auto line = begin & ~(kCacheLine - 1); line < begin + bytes.size; line += kCacheLine)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

template <std::ranges::range Parts> [[gnu::always_inline]] inline void Fetch(const Parts& parts) {
    for (const auto& part : parts)
        Fetch(part);
}

} // namespace persons_ahead

// The members holding a person's texts: the record but its groups.
inline FetchedBytes TextMembersOf(const CPerson* person) {
    const auto* first = reinterpret_cast<const char*>(&(person->*kPersonFields.front().member));
    const auto* end = reinterpret_cast<const char*>(&(person->*kPersonFields.back().member) + 1);
    return {first, static_cast<std::size_t>(end - first)};
}

// The characters of a person's texts, wherever they lie.
inline std::array<FetchedBytes, kPersonFields.size()> TextCharactersOf(const CPerson* person) {
    std::array<FetchedBytes, kPersonFields.size()> characters;
    for (std::size_t i = 0; i < kPersonFields.size(); ++i) {
        const CString& text = person->*kPersonFields[i].member;
        characters[i] = {text.data(), text.size()};
    }
    return characters;
}

// Visits the persons, a range of CPerson pointers such as a vector or the
// document's list, in order. field(person) names memory inside the record,
// fetched first; reached(person) memory the record points to, fetched once
// the record is there. Each names an address (its cache line), FetchedBytes or
// a range of those.
template <typename Persons, typename Field, typename Reached, typename Visit>
void VisitPersonsAhead(const Persons& persons, Field field, Reached reached, Visit visit) {
    constexpr std::size_t kAhead = 8;
    const auto end = persons.end();
    auto fieldAhead = persons.begin();
    auto reachedAhead = persons.begin();
    for (std::size_t i = 0; i < 2 * kAhead && fieldAhead != end; ++i, ++fieldAhead)
        if (i < kAhead)
            ++reachedAhead;
    for (auto person = persons.begin(); person != end; ++person) {
        if (fieldAhead != end)
            persons_ahead::Fetch(field(*fieldAhead++));
        if (reachedAhead != end)
            persons_ahead::Fetch(reached(*reachedAhead++));
        visit(*person);
    }
}
