#pragma once
// A pass over many persons, whose records and texts lie scattered in memory:
// what each visit reads is asked for some persons ahead, so the waits overlap.
#include "Person.h"

#include <cstddef>
#include <vector>

// Visits the persons in order. field(person) names memory inside the record,
// fetched first; reached(person) memory the record points to, whose first
// 128 bytes are fetched once the record is there.
template <typename Field, typename Reached, typename Visit>
void VisitPersonsAhead(const std::vector<CPerson*>& persons, Field field, Reached reached,
                       Visit visit) {
    constexpr std::size_t kAhead = 8;
    const std::size_t count = persons.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 2 * kAhead < count)
            __builtin_prefetch(field(persons[i + 2 * kAhead]));
        if (i + kAhead < count) {
            const auto* at = reinterpret_cast<const char*>(reached(persons[i + kAhead]));
            __builtin_prefetch(at);
            __builtin_prefetch(at + 64);
        }
        visit(persons[i]);
    }
}
