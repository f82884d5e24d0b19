#pragma once
// Who is in which group: for each group name the persons carry, its members
// in document order, found in one pass over the persons. It tells of the
// persons as they were when it was made: once a person is added or removed
// or a person's groups change, it needs making again.
#include "QorDoc.h"
#include "TextNumbering.h"

#include <cstdint>
#include <vector>

class CGroupMembers {
public:
    explicit CGroupMembers(const CPersonList& persons);

    // The persons with any of names among their groups, each once, in document order.
    std::vector<CPerson*> MembersOfAny(const std::vector<CString>& names) const;

private:
    std::vector<CPerson*> m_persons;
    // The group names met, numbered.
    CTextNumbering m_names;
    // The places in m_persons of each name's members, name after name in the
    // order of their numbers, each name's ascending from m_starts[number].
    std::vector<std::uint32_t> m_places;
    std::vector<std::size_t> m_starts;
};
