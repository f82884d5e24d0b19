#include "ListedPeople.h"

#include "Collation.h"
#include "PersonsAhead.h"
#include "WhiteSpaceEnds.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>

namespace {

// A listed person with its name's order key, which lies in a buffer shared by
// all, and the key's prefix.
struct Listed {
    collation::OrderKeyPrefix prefix;
    std::size_t key;
    std::size_t length;
    CPerson* person;
};

// The first byte of the name's sort key.
std::size_t FirstByte(const Listed& entry) {
    return static_cast<std::size_t>(entry.prefix.high >> 56);
}

// Sorts entries by less, which orders smaller first bytes first: one counting
// pass parts them by that byte, then each part is sorted on its own, with
// fewer comparisons and more often within the cache.
template <typename Less> void SortByFirstByteThen(std::vector<Listed>& entries, Less less) {
    constexpr std::size_t kBytes = 256;
    std::array<std::size_t, kBytes + 1> begin{};
    for (const Listed& entry : entries)
        ++begin[FirstByte(entry) + 1];
    std::partial_sum(begin.begin(), begin.end(), begin.begin());
    std::array<std::size_t, kBytes> next;
    std::copy_n(begin.begin(), kBytes, next.begin());
    std::vector<Listed> parted(entries.size());
    for (const Listed& entry : entries)
        parted[next[FirstByte(entry)]++] = entry;
    for (std::size_t byte = 0; byte < kBytes; ++byte)
        std::sort(parted.begin() + static_cast<std::ptrdiff_t>(begin[byte]),
                  parted.begin() + static_cast<std::ptrdiff_t>(begin[byte + 1]), less);
    entries.swap(parted);
}

} // namespace

std::vector<CPerson*> ListedPersons(CQorDoc& doc) {
    // Every name's order key, computed once into one buffer, in one pass over
    // the persons; the key's prefix, kept beside it, settles most comparisons
    // without reading the buffer. The names are fetched some persons ahead.
    std::string keys;
    std::vector<Listed> listed;
    listed.reserve(static_cast<std::size_t>(doc.m_personList.GetCount()));
    VisitPersonsAhead(
        doc.m_personList, [](const CPerson* person) { return &person->m_strName; },
        [](const CPerson* person) { return person->m_strName.data(); },
        [&](CPerson* person) {
            if (BeginsWithWhiteSpace(person->m_strName))
                TrimLeadingWhiteSpace(person->m_strName);
            if (person->m_strName.empty())
                return;
            const std::size_t at = keys.size();
            collation::AppendOrderKey(keys, person->m_strName);
            const std::size_t length = keys.size() - at;
            listed.push_back(
                {collation::PrefixOfOrderKey(std::string_view(keys).substr(at, length)), at, length,
                 person});
        });
    // Keys lie in document order, so their offsets keep equal names in it.
    const std::string_view all = keys;
    SortByFirstByteThen(listed, [all](const Listed& a, const Listed& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int order =
            collation::CompareOrderKeys(all.substr(a.key, a.length), all.substr(b.key, b.length));
        return order != 0 ? order < 0 : a.key < b.key;
    });

    std::vector<CPerson*> persons;
    persons.reserve(listed.size());
    for (const Listed& entry : listed)
        persons.push_back(entry.person);
    return persons;
}
