#include "ListedPeople.h"

#include "Collation.h"
#include "PersonsAhead.h"
#include "WhiteSpace.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A listed person with the first sixteen bytes of its name's sort key, as two
// numbers that compare as those bytes do.
struct Listed {
    std::uint64_t high;
    std::uint64_t low;
    CPerson* person;
};

bool PrefixLess(const Listed& a, const Listed& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

bool SamePrefix(const Listed& a, const Listed& b) {
    return a.high == b.high && a.low == b.low;
}

constexpr unsigned kPrefixBytes = 16;

unsigned PrefixByte(const Listed& entry, unsigned at) {
    const std::uint64_t half = at < 8 ? entry.high : entry.low;
    return static_cast<unsigned>(half >> (56 - 8 * (at % 8))) & 0xFFu;
}

// The first byte in which some entry's prefix differs from the first entry's;
// kPrefixBytes when all are equal.
unsigned FirstDifferingByte(const Listed* entries, std::size_t count) {
    std::uint64_t high = 0, low = 0;
    for (std::size_t i = 1; i < count; ++i) {
        high |= entries[i].high ^ entries[0].high;
        low |= entries[i].low ^ entries[0].low;
    }
    if (high != 0)
        return static_cast<unsigned>(std::countl_zero(high)) / 8;
    if (low != 0)
        return 8 + static_cast<unsigned>(std::countl_zero(low)) / 8;
    return kPrefixBytes;
}

// Below this many entries moving each into place beats counting bytes.
constexpr std::size_t kFewEntries = 32;

void InsertionSortByPrefix(Listed* entries, std::size_t count) {
    for (std::size_t i = 1; i < count; ++i) {
        const Listed entry = entries[i];
        std::size_t at = i;
        for (; at > 0 && PrefixLess(entry, entries[at - 1]); --at)
            entries[at] = entries[at - 1];
        entries[at] = entry;
    }
}

// Sorts the entries by prefix, keeping the order of equal ones, whose prefixes
// are known to agree before byte from: one counting pass parts them by a byte
// in which they differ, then each part is sorted the same way on its own.
// scratch has room for as many entries.
void SortByPrefix(Listed* entries, Listed* scratch, std::size_t count, unsigned from) {
    if (count <= kFewEntries) {
        InsertionSortByPrefix(entries, count);
        return;
    }
    std::array<std::size_t, 256> inPart{};
    for (std::size_t i = 0; i < count; ++i)
        ++inPart[PrefixByte(entries[i], from)];
    // All in one part: skip the bytes all share at once.
    if (inPart[PrefixByte(entries[0], from)] == count) {
        from = FirstDifferingByte(entries, count);
        if (from == kPrefixBytes)
            return;
        inPart.fill(0);
        for (std::size_t i = 0; i < count; ++i)
            ++inPart[PrefixByte(entries[i], from)];
    }
    std::array<std::size_t, 256> next;
    std::size_t begin = 0;
    for (std::size_t part = 0; part < inPart.size(); ++part) {
        next[part] = begin;
        begin += inPart[part];
    }
    for (std::size_t i = 0; i < count; ++i)
        scratch[next[PrefixByte(entries[i], from)]++] = entries[i];
    std::copy_n(scratch, count, entries);
    begin = 0;
    for (const std::size_t size : inPart) {
        if (size > 1)
            SortByPrefix(entries + begin, scratch + begin, size, from + 1);
        begin += size;
    }
}

// A person whose prefix another shares, with its name's whole order key and
// its place in the document's order among them.
struct Tied {
    std::string_view key;
    std::size_t place;
    CPerson* person;
};

// Entries [begin, end) of the sorted list whose prefixes are equal.
struct Run {
    std::size_t begin;
    std::size_t end;
};

// Orders each run of equal prefixes, which lie in document order, by the
// names' whole order keys; equal names keep their document order. The tied
// persons lie anywhere, so their names are fetched some persons ahead.
void OrderEqualPrefixes(std::vector<Listed>& listed) {
    std::vector<Run> runs;
    std::vector<CPerson*> tiedPersons;
    for (std::size_t begin = 0; begin < listed.size();) {
        std::size_t end = begin + 1;
        while (end < listed.size() && SamePrefix(listed[end], listed[begin]))
            ++end;
        if (end - begin > 1) {
            runs.push_back({begin, end});
            for (std::size_t i = begin; i < end; ++i)
                tiedPersons.push_back(listed[i].person);
        }
        begin = end;
    }
    std::string keys;
    std::vector<std::size_t> keyEnds;
    keyEnds.reserve(tiedPersons.size());
    VisitPersonsAhead(
        tiedPersons, [](const CPerson* person) { return &person->m_strName; },
        [](const CPerson* person) {
            return FetchedBytes{person->m_strName.data(), person->m_strName.size()};
        },
        [&](const CPerson* person) {
            collation::AppendOrderKey(keys, person->m_strName);
            keyEnds.push_back(keys.size());
        });
    std::vector<Tied> tied;
    std::size_t next = 0;
    for (const Run& run : runs) {
        tied.clear();
        for (std::size_t i = run.begin; i < run.end; ++i, ++next) {
            const std::size_t keyBegin = next == 0 ? 0 : keyEnds[next - 1];
            tied.push_back({std::string_view(keys).substr(keyBegin, keyEnds[next] - keyBegin),
                            i - run.begin, listed[i].person});
        }
        std::sort(tied.begin(), tied.end(), [](const Tied& a, const Tied& b) {
            const int order = collation::CompareOrderKeys(a.key, b.key);
            return order != 0 ? order < 0 : a.place < b.place;
        });
        for (std::size_t i = run.begin; i < run.end; ++i)
            listed[i].person = tied[i - run.begin].person;
    }
}

} // namespace

std::vector<CPerson*> ListedPersons(CQorDoc& doc) {
    // Each name's prefix in one pass over the persons, in document order; the
    // names are fetched some persons ahead.
    std::vector<Listed> listed;
    listed.reserve(static_cast<std::size_t>(doc.m_personList.GetCount()));
    std::string key;
    VisitPersonsAhead(
        doc.m_personList, [](const CPerson* person) { return &person->m_strName; },
        [](const CPerson* person) { return person->m_strName.data(); },
        [&](CPerson* person) {
            TrimLeadingWhiteSpace(person->m_strName);
            if (person->m_strName.empty())
                return;
            // One key byte a character: the prefix needs no more characters.
            key.clear();
            collation::AppendOrderKey(key,
                                      std::string_view(person->m_strName).substr(0, kPrefixBytes));
            const collation::OrderKeyPrefix prefix = collation::PrefixOfOrderKey(key);
            listed.push_back({prefix.high, prefix.low, person});
        });
    const auto scratch = std::make_unique_for_overwrite<Listed[]>(listed.size());
    SortByPrefix(listed.data(), scratch.get(), listed.size(), 0);
    OrderEqualPrefixes(listed);

    std::vector<CPerson*> persons;
    persons.reserve(listed.size());
    for (const Listed& entry : listed)
        persons.push_back(entry.person);
    return persons;
}
