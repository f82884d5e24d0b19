#include "ListedPeople.h"

#include "Collation.h"
#include "WhiteSpace.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

std::vector<CPerson*> ListedPersons(CQorDoc& doc) {
    // Every name's order key, computed once into one buffer.
    struct Listed {
        std::uint32_t key;
        std::uint32_t length;
        CPerson* person;
    };
    std::string keys;
    std::vector<Listed> listed;
    listed.reserve(static_cast<std::size_t>(doc.m_personList.GetCount()));
    for (CPerson* person : doc.m_personList) {
        TrimLeadingWhiteSpace(person->m_strName);
        if (person->m_strName.empty())
            continue;
        const std::size_t at = keys.size();
        collation::AppendOrderKey(keys, person->m_strName);
        listed.push_back(
            {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(keys.size() - at), person});
    }
    const std::string_view all = keys;
    std::stable_sort(listed.begin(), listed.end(), [all](const Listed& a, const Listed& b) {
        return collation::CompareOrderKeys(all.substr(a.key, a.length),
                                           all.substr(b.key, b.length)) < 0;
    });
    std::vector<CPerson*> persons;
    persons.reserve(listed.size());
    for (const Listed& entry : listed)
        persons.push_back(entry.person);
    return persons;
}
