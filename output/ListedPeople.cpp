#include "ListedPeople.h"

#include "Collation.h"
#include "WhiteSpace.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

std::vector<CPerson*> ListedPersons(CQorDoc& doc) {
    // Persons of the same name share one entry: its order key, computed once
    // into one buffer, and the key's prefix, which settles most comparisons
    // without reading the buffer. Only the distinct names are sorted.
    struct Name {
        collation::OrderKeyPrefix prefix;
        std::size_t key;
        std::size_t length;
        std::size_t persons;
        std::uint32_t index;
    };
    struct Named {
        CPerson* person;
        std::uint32_t name;
    };
    const auto count = static_cast<std::size_t>(doc.m_personList.GetCount());
    std::unordered_map<std::string_view, std::uint32_t> indexOf;
    indexOf.reserve(count);
    std::string keys;
    std::vector<Name> names;
    std::vector<Named> named;
    named.reserve(count);
    for (CPerson* person : doc.m_personList) {
        TrimLeadingWhiteSpace(person->m_strName);
        if (person->m_strName.empty())
            continue;
        const auto [entry, added] =
            indexOf.try_emplace(person->m_strName, static_cast<std::uint32_t>(names.size()));
        if (added) {
            const std::size_t at = keys.size();
            collation::AppendOrderKey(keys, person->m_strName);
            const std::size_t length = keys.size() - at;
            names.push_back({collation::PrefixOfOrderKey(std::string_view(keys).substr(at, length)),
                             at, length, 0, entry->second});
        }
        ++names[entry->second].persons;
        named.push_back({person, entry->second});
    }

    const std::string_view all = keys;
    std::sort(names.begin(), names.end(), [all](const Name& a, const Name& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return collation::CompareOrderKeys(all.substr(a.key, a.length),
                                           all.substr(b.key, b.length)) < 0;
    });
    // Where each name's persons begin in the list; they follow in document order.
    std::vector<std::size_t> next(names.size());
    std::size_t at = 0;
    for (const Name& name : names) {
        next[name.index] = at;
        at += name.persons;
    }
    std::vector<CPerson*> persons(named.size());
    for (const Named& entry : named)
        persons[next[entry.name]++] = entry.person;
    return persons;
}
