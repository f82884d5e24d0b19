/*
 * Grows, joins and compares lists of separately allocated persons. Only the owning pointers move,
 * so a person's address stays valid when lists are joined.
 */
#include "ImportedPersons.h"

#include <algorithm>

void CImportedPersons::resize(std::size_t count) {
    if (count < m_persons.size()) {
        m_persons.resize(count);
        return;
    }
    m_persons.reserve(count);
    while (m_persons.size() < count)
        emplace_back();
}

void CImportedPersons::Append(CImportedPersons&& other) {
    if (m_persons.empty()) {
        m_persons.swap(other.m_persons);
        return;
    }
    m_persons.insert(m_persons.end(), std::make_move_iterator(other.m_persons.begin()),
                     std::make_move_iterator(other.m_persons.end()));
    // The moved-from pointers are null, and reading a person through one would dereference it.
    other.m_persons.clear();
}

bool CImportedPersons::operator==(const CImportedPersons& other) const {
    // With both ends given, lists of different lengths compare unequal.
    return std::equal(begin(), end(), other.begin(), other.end());
}

bool CImportedPersons::operator==(const std::vector<CPerson>& persons) const {
    return std::equal(begin(), end(), persons.begin(), persons.end());
}
