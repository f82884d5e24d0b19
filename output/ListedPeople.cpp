#include "ListedPeople.h"

#include "Collation.h"
#include "PersonsAhead.h"
#include "WhiteSpace.h"

#include <algorithm>
#include <string_view>

std::vector<CPerson*> ListedPersons(CQorDoc& doc) {
    // Every name's order key, computed once into one buffer, in one pass over
    // the persons; the key's prefix, kept beside it, settles most comparisons
    // without reading the buffer. The names are fetched some persons ahead.
    struct Listed {
        collation::OrderKeyPrefix prefix;
        std::size_t key;
        std::size_t length;
        CPerson* person;
    };
    std::string keys;
    std::vector<Listed> listed;
    listed.reserve(static_cast<std::size_t>(doc.m_personList.GetCount()));
    VisitPersonsAhead(
        std::vector<CPerson*>(doc.m_personList.begin(), doc.m_personList.end()),
        [](const CPerson* person) { return &person->m_strName; },
        [](const CPerson* person) { return person->m_strName.data(); },
        [&](CPerson* person) {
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
    std::sort(listed.begin(), listed.end(), [all](const Listed& a, const Listed& b) {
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
