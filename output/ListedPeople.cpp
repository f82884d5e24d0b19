#include "ListedPeople.h"

#include "Collation.h"
#include "WhiteSpace.h"

#include <algorithm>

std::vector<CPerson*> ListedPersons(CQorDoc& doc) {
    struct Listed {
        collation::OrderKey key;
        CPerson* person;
    };
    std::vector<Listed> listed;
    listed.reserve(static_cast<std::size_t>(doc.m_personList.GetCount()));
    for (CPerson* person : doc.m_personList) {
        TrimLeadingWhiteSpace(person->m_strName);
        if (!person->m_strName.empty())
            listed.push_back({collation::OrderKey(person->m_strName), person});
    }
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Listed& a, const Listed& b) { return a.key < b.key; });
    std::vector<CPerson*> persons;
    persons.reserve(listed.size());
    for (const Listed& entry : listed)
        persons.push_back(entry.person);
    return persons;
}
