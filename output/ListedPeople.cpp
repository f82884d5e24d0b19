#include "ListedPeople.h"

#include "Collation.h"

#include <algorithm>

std::vector<CPerson*> ListedPersons(CQorDoc& doc) {
    std::vector<CPerson*> listed;
    for (CPerson* person : doc.m_personList) {
        CString& name = person->m_strName;
        name.erase(0, name.find_first_not_of(" \t\r\n\v\f"));
        if (!name.empty())
            listed.push_back(person);
    }
    std::stable_sort(listed.begin(), listed.end(), [](const CPerson* a, const CPerson* b) {
        return collation::Less(a->m_strName, b->m_strName);
    });
    return listed;
}
