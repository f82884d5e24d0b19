// Finding persons that seem the same, and merging them.
#include "DuplicateFinder.h"
#include "PersonMerge.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Entry {
    const char* name;
    const char* city = "";
    const char* zip = "";
    const char* phone = "";
};

CPerson Make(const Entry& e) {
    CPerson p;
    p.m_strName = e.name;
    p.m_strCity = e.city;
    p.m_strZip = e.zip;
    p.m_strPhone = e.phone;
    return p;
}

std::vector<DuplicateCluster> Find(const std::vector<CPerson>& persons) {
    std::vector<const CPerson*> pointers;
    for (const CPerson& p : persons)
        pointers.push_back(&p);
    return FindDuplicates(pointers);
}

struct PairCase {
    const char* label;
    Entry a, b;
    bool match;
    DuplicateReason reason;
};

class MatchingPair : public ::testing::TestWithParam<PairCase> {};

const PairCase kPairs[] = {
    {"word_order_and_comma", {"Smith, Ann"}, {"Ann Smith"}, true, DuplicateReason::Name},
    {"case_and_spacing", {"ann  smith"}, {"Ann Smith"}, true, DuplicateReason::Name},
    {"accents", {"Ren\xE9 M\xFCller"}, {"RENE MULLER"}, true, DuplicateReason::Name},
    {"punctuation", {"O'Brien-Smith, J."}, {"J OBrien Smith"}, true, DuplicateReason::Name},
    {"blank_ends_and_tabs", {" \tAnn\tSmith "}, {"Ann Smith"}, true, DuplicateReason::Name},
    {"one_typo_same_city",
     {"Jon Smith", "Springfield"},
     {"John Smith", "springfield"},
     true,
     DuplicateReason::SimilarName},
    {"one_typo_same_zip",
     {"Ann Smyth", "", "12345"},
     {"Ann Smith", "Other", "12345"},
     true,
     DuplicateReason::SimilarName},
    {"one_letter_missing_at_front",
     {"nn Smith", "Rome"},
     {"Ann Smith", "Rome"},
     true,
     DuplicateReason::SimilarName},
    {"one_letter_added_at_end",
     {"Ann Smiths", "Rome"},
     {"Ann Smith", "Rome"},
     true,
     DuplicateReason::SimilarName},
    {"one_typo_without_place", {"Jon Smith"}, {"John Smith"}, false, DuplicateReason::Name},
    {"one_typo_other_city",
     {"Jon Smith", "Springfield"},
     {"John Smith", "Shelbyville"},
     false,
     DuplicateReason::Name},
    {"two_typos_same_city",
     {"Jon Smyth", "Rome"},
     {"John Smith", "Rome"},
     false,
     DuplicateReason::Name},
    {"surname_and_city_shared",
     {"Ann Smith", "Rome"},
     {"Bob Smith", "Rome"},
     false,
     DuplicateReason::Name},
    {"empty_names", {"", "Rome"}, {"", "Rome"}, false, DuplicateReason::Name},
    {"punctuation_only_names", {"--", "Rome"}, {"?", "Rome"}, false, DuplicateReason::Name},
    {"phone_formats",
     {"Ann", "", "", "+1 (555) 010-0100"},
     {"Bob", "", "", "555 010 0100"},
     true,
     DuplicateReason::Phone},
    {"phone_on_second_line",
     {"Ann", "", "", "work 1\r\n0100100"},
     {"Bob", "", "", "010 0100"},
     true,
     DuplicateReason::Phone},
    {"phone_of_unnamed",
     {"", "", "", "555-123-4567"},
     {"Ann", "", "", "(555) 1234567"},
     true,
     DuplicateReason::Phone},
    {"phone_six_digits",
     {"Ann", "", "", "123456"},
     {"Bob", "", "", "123456"},
     false,
     DuplicateReason::Phone},
    {"phone_digits_across_lines",
     {"Ann", "", "", "555\r\n0100100"},
     {"Bob", "", "", "5550100"},
     false,
     DuplicateReason::Phone},
    {"phone_last_seven_differ",
     {"Ann", "", "", "555 010 0100"},
     {"Bob", "", "", "555 010 0101"},
     false,
     DuplicateReason::Phone},
};

TEST_P(MatchingPair, MatchesOrNot) {
    const PairCase& c = GetParam();
    const auto clusters = Find({Make(c.a), Make(c.b)});
    if (!c.match) {
        EXPECT_TRUE(clusters.empty());
        return;
    }
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].persons, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(clusters[0].reasons, std::vector<DuplicateReason>{c.reason});
}

INSTANTIATE_TEST_SUITE_P(Pairs, MatchingPair, ::testing::ValuesIn(kPairs),
                         [](const auto& row) { return std::string(row.param.label); });

TEST(DuplicateNameKey, FoldsSortsAndDropsPunctuation) {
    EXPECT_EQ(DuplicateNameKey("Smith,  Ann-Marie"), "ann marie smith");
    EXPECT_EQ(DuplicateNameKey("\xC9LODIE d'Arc"), "darc elodie");
    EXPECT_EQ(DuplicateNameKey(" ,.; "), "");
}

TEST(Clusters, JoinThroughSharedPersonsWithAllTheirReasons) {
    // 0 and 2 share a phone, 2 and 4 a name, 4 and 5 a name one typo apart.
    const auto clusters = Find({
        Make({"Ann Smith", "", "", "555 0100 100"}),
        Make({"Zed Other"}),
        Make({"Annie Smith", "Rome", "", "0100100"}),
        Make({"Pat Lone", "", "", "999 9999"}),
        Make({"smith, annie", "Rome"}),
        Make({"Anie Smith", "rome"}),
        Make({"Zed  Other"}),
    });
    ASSERT_EQ(clusters.size(), 2u);
    EXPECT_EQ(clusters[0].persons, (std::vector<std::size_t>{0, 2, 4, 5}));
    EXPECT_EQ(clusters[0].reasons,
              (std::vector<DuplicateReason>{DuplicateReason::Name, DuplicateReason::Phone,
                                            DuplicateReason::SimilarName}));
    EXPECT_EQ(clusters[1].persons, (std::vector<std::size_t>{1, 6}));
}

TEST(Clusters, LargestFirstThenByFirstPosition) {
    const auto clusters = Find({Make({"B"}), Make({"A"}), Make({"A"}), Make({"C"}), Make({"b"}),
                                Make({"C"}), Make({"c"})});
    ASSERT_EQ(clusters.size(), 3u);
    EXPECT_EQ(clusters[0].persons, (std::vector<std::size_t>{3, 5, 6}));
    EXPECT_EQ(clusters[1].persons, (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(clusters[2].persons, (std::vector<std::size_t>{1, 2}));
}

TEST(Clusters, ManyEqualNamesMakeOneCluster) {
    std::vector<CPerson> persons(3000, Make({"Ann Smith", "Rome", "12345"}));
    persons.push_back(Make({"Ann Smyth", "Rome"}));
    const auto clusters = Find(persons);
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].persons.size(), 3001u);
}

class Merge : public ::testing::Test {
protected:
    CPerson* Add(const char* name) {
        auto* p = new CPerson;
        p->m_strName = name;
        doc.m_personList.AddTail(p);
        return p;
    }
    CQorDoc doc;
};

TEST_F(Merge, DefaultsAreLongestValueAllNoteLinesAndAllGroups) {
    CPerson a, b, c;
    a.m_strName = "Ann Smith";
    b.m_strName = "Smith, Ann";
    c.m_strName = "Ann Smyth";
    a.m_strCity = "Rome";
    b.m_strAddress = "1 Main St\r\nFlat 2";
    a.m_strNotes = "met 2020\r\nlikes tea";
    b.m_strNotes = "likes tea\r\ncall after 6";
    c.m_strNotes = "met 2020";
    a.m_groups = {"Work"};
    b.m_groups = {"Friends", "Work"};
    c.m_groups = {"Chess"};
    const CPerson merged = DefaultMerge({&a, &b, &c});
    EXPECT_EQ(merged.m_strName, "Smith, Ann"); // the longest
    EXPECT_EQ(merged.m_strAddress, "1 Main St\r\nFlat 2");
    EXPECT_EQ(merged.m_strCity, "Rome");
    EXPECT_EQ(merged.m_strState, "");
    EXPECT_EQ(merged.m_strNotes, "met 2020\r\nlikes tea\r\ncall after 6");
    EXPECT_EQ(merged.m_groups, (CStringList{"Work", "Friends", "Chess"}));
    EXPECT_EQ(DefaultFieldValue({&a, &c}, &CPerson::m_strName), "Ann Smith");
    c.m_strName = " ann   smith  ";
    EXPECT_EQ(DefaultFieldValue({&c, &a}, &CPerson::m_strName), " ann   smith  ");
    c.m_strName = " ann   smit  ";
    EXPECT_EQ(DefaultFieldValue({&c, &a}, &CPerson::m_strName), "Ann Smith");
    EXPECT_EQ(FieldValues({&a, &b, &c}, &CPerson::m_strCity), CStringList{"Rome"});
}

TEST_F(Merge, KeepsTheFirstInPlaceAndRemovesTheOthers) {
    CPerson* first = Add("Zed");
    CPerson* a = Add("Ann Smith");
    Add("Bob");
    CPerson* b = Add("ann smith");
    Add("Cy");
    CPerson values;
    values.m_strName = "Ann Smith";
    values.m_strPhone = "555";
    ASSERT_FALSE(doc.IsModified());
    CPerson* kept = MergePersons(doc, {a, b}, values);
    EXPECT_EQ(kept, a);
    EXPECT_EQ(*kept, values);
    EXPECT_TRUE(doc.IsModified());
    std::vector<std::string> names;
    for (const CPerson* p : doc.m_personList)
        names.push_back(p->m_strName);
    EXPECT_EQ(names, (std::vector<std::string>{"Zed", "Ann Smith", "Bob", "Cy"}));
    EXPECT_EQ(doc.m_personList.begin().operator*(), first);
}

} // namespace
