// A pass over persons, in a vector or in the document's list, that fetches
// what it reads some persons ahead: it visits every person once, in order, and
// asks ahead only for persons of the pass that it has yet to visit.
#include "PersonsAhead.h"
#include "QorDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

struct Pass {
    std::vector<CPerson*> visited;
    std::vector<const CPerson*> fieldsAsked;
    std::vector<const CPerson*> reachedAsked;
};

template <typename Persons> Pass RunPass(const Persons& persons) {
    Pass pass;
    std::set<const CPerson*> visited;
    auto askedAhead = [&](std::vector<const CPerson*>& asked, const CPerson* person) {
        EXPECT_EQ(visited.count(person), 0u) << "asked for after its visit";
        asked.push_back(person);
    };
    VisitPersonsAhead(
        persons,
        [&](const CPerson* person) {
            askedAhead(pass.fieldsAsked, person);
            return TextMembersOf(person);
        },
        [&](const CPerson* person) {
            askedAhead(pass.reachedAsked, person);
            return TextCharactersOf(person);
        },
        [&](CPerson* person) {
            pass.visited.push_back(person);
            visited.insert(person);
        });
    return pass;
}

// The persons asked for are persons of the pass, each once, in the pass's order.
void ExpectInOrderAmong(const std::vector<const CPerson*>& asked,
                        const std::vector<CPerson*>& persons) {
    std::vector<std::size_t> positions;
    for (const CPerson* person : asked) {
        const auto at = std::find(persons.begin(), persons.end(), person);
        ASSERT_NE(at, persons.end());
        positions.push_back(static_cast<std::size_t>(at - persons.begin()));
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end());
}

TEST(PersonsAhead, VisitsEveryPersonOnceInOrderAndAsksOnlyForPersonsStillAhead) {
    for (std::size_t count : {0, 1, 2, 7, 8, 9, 15, 16, 17, 18, 33, 200}) {
        SCOPED_TRACE(count);
        std::vector<CPerson> records(count);
        std::vector<CPerson*> persons;
        for (std::size_t i = 0; i < count; ++i) {
            // Texts inside the record, and texts of several cache lines.
            records[i].m_strName = std::string(i % 40, 'n');
            records[i].m_strNotes = std::string(i * 37 % 300, 'x');
            persons.push_back(&records[i]);
        }
        CPersonList list;
        for (CPerson* person : persons)
            list.AddTail(person);
        for (const Pass& pass : {RunPass(persons), RunPass(list)}) {
            EXPECT_EQ(pass.visited, persons);
            ExpectInOrderAmong(pass.fieldsAsked, persons);
            ExpectInOrderAmong(pass.reachedAsked, persons);
            if (count == 200) {
                EXPECT_FALSE(pass.fieldsAsked.empty());
                EXPECT_FALSE(pass.reachedAsked.empty());
            }
        }
    }
}

} // namespace
