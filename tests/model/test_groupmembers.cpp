// Who is in which group, as the group filter asks it.
#include "GroupMembers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ann, Bob, Cid, Dee and Eve; Eve names Work twice.
void MakeDocument(CQorDoc& doc) {
    const std::pair<const char*, CStringList> persons[] = {
        {"Ann", {"Work"}},
        {"Bob", {"Home"}},
        {"Cid", {"Club", "Work"}},
        {"Dee", {}},
        {"Eve", {"Work", "Home", "Work"}},
    };
    for (const auto& [name, groups] : persons) {
        auto* person = new CPerson;
        person->m_strName = name;
        person->m_groups = groups;
        doc.m_personList.AddTail(person);
    }
}

// Turns the result into names so that a failed comparison prints readable text; order and repeats
// survive, so a person listed twice would still show.
std::vector<std::string> Names(const std::vector<CPerson*>& persons) {
    std::vector<std::string> names;
    for (const CPerson* person : persons)
        names.push_back(person->m_strName);
    return names;
}

struct MembersCase {
    const char* label;
    std::vector<CString> groups;
    std::vector<std::string> members;
};

class MembersOfAny : public ::testing::TestWithParam<MembersCase> {};

// Expected members follow the document, not the order of the groups asked for. Asking for Club,
// Home and Work meets Cid through Club and Work, and Eve through Home and Work, yet each is listed
// once. Dee has no group and so appears in no row.
const MembersCase kMembers[] = {
    {"one_group_in_document_order", {"Work"}, {"Ann", "Cid", "Eve"}},
    {"a_person_in_two_groups_once", {"Club", "Home", "Work"}, {"Ann", "Bob", "Cid", "Eve"}},
    {"a_group_named_twice_once", {"Home", "Home"}, {"Bob", "Eve"}},
    {"names_compared_byte_for_byte", {"work", "Work "}, {}},
    {"a_group_nobody_is_in", {"Choir"}, {}},
    {"no_group_asked_for", {}, {}},
};

TEST_P(MembersOfAny, ListsEachMemberOnceInDocumentOrder) {
    CQorDoc doc;
    MakeDocument(doc);
    const CGroupMembers members(doc.m_personList);
    EXPECT_EQ(Names(members.MembersOfAny(GetParam().groups)), GetParam().members);
}

// The labels become part of the test names, so they must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(GroupMembers, MembersOfAny, ::testing::ValuesIn(kMembers),
                         [](const auto& row) { return std::string(row.param.label); });

TEST(GroupMembers, ThousandsOfGroupNamesEachKeepTheirMembers) {
    CQorDoc doc;
    constexpr int kGroups = 3000;
    // Persons i and i + 3000 share a group: 0 and 3000 are both in "Group 0", 2999 and 5999 in
    // "Group 2999".
    for (int i = 0; i < 2 * kGroups; ++i) {
        auto* person = new CPerson;
        person->m_strName = std::to_string(i);
        person->m_groups = {"Group " + std::to_string(i % kGroups), "All of them"};
        doc.m_personList.AddTail(person);
    }
    const CGroupMembers members(doc.m_personList);
    // ASSERT stops at the first wrong group and prints its number, instead of reporting thousands
    // of failures.
    for (int g = 0; g < kGroups; ++g)
        ASSERT_EQ(Names(members.MembersOfAny({"Group " + std::to_string(g)})),
                  std::vector<std::string>({std::to_string(g), std::to_string(g + kGroups)}))
            << g;
    // The one group that everyone shares must list all 6000 persons.
    EXPECT_EQ(members.MembersOfAny({"All of them"}).size(), std::size_t(2 * kGroups));
}

} // namespace
