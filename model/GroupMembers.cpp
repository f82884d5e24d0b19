#include "GroupMembers.h"

#include "PersonsAhead.h"

#include <algorithm>
#include <numeric>
#include <utility>

CGroupMembers::CGroupMembers(const CPersonList& persons)
    : m_persons(persons.begin(), persons.end()), m_names(256) {
    // Each membership as the number of its name and the place of its person.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> memberships;
    memberships.reserve(3 * m_persons.size());
    std::uint32_t place = 0;
    VisitPersonsAhead(
        m_persons, [](const CPerson* person) { return &person->m_groups; },
        [](const CPerson* person) {
            return FetchedBytes{person->m_groups.data(), person->m_groups.size() * sizeof(CString)};
        },
        [&](const CPerson* person) {
            for (const CString& group : person->m_groups)
                memberships.emplace_back(m_names.Number(group), place);
            ++place;
        });
    // Sorted by name in one counting pass; each name's places stay ascending.
    m_starts.assign(m_names.Count() + 1, 0);
    for (const auto& [number, member] : memberships)
        ++m_starts[number + 1];
    std::partial_sum(m_starts.begin(), m_starts.end(), m_starts.begin());
    std::vector<std::size_t> next(m_starts.begin(), m_starts.end() - 1);
    m_places.resize(memberships.size());
    for (const auto& [number, member] : memberships)
        m_places[next[number]++] = member;
}

std::vector<CPerson*> CGroupMembers::MembersOfAny(const std::vector<CString>& names) const {
    std::vector<std::uint32_t> places;
    for (const CString& name : names) {
        const std::uint32_t number = m_names.Find(name);
        if (number != CTextNumbering::kNone)
            places.insert(places.end(), m_places.begin() + m_starts[number],
                          m_places.begin() + m_starts[number + 1]);
    }
    // A person in two of the groups, or named twice in one, is listed once.
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    std::vector<CPerson*> members;
    members.reserve(places.size());
    for (std::uint32_t member : places)
        members.push_back(m_persons[member]);
    return members;
}
