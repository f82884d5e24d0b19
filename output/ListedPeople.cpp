#include "ListedPeople.h"

#include "Collation.h"
#include "WhiteSpace.h"

#include <algorithm>

std::vector<CPerson*> ListedPersons(CQorDoc& doc) {
    std::vector<CPerson*> listed;
    for (CPerson* person : doc.m_personList) {
        TrimLeadingWhiteSpace(person->m_strName);
        if (!person->m_strName.empty())
            listed.push_back(person);
    }
    std::stable_sort(listed.begin(), listed.end(), [](const CPerson* a, const CPerson* b) {
        return collation::Less(a->m_strName, b->m_strName);
    });
    return listed;
}
