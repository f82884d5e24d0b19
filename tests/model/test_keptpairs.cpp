// Pairs a sync kept both of join the clusters found, whatever the evidence.
#include "KeptPairs.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// Clusters as "0 1 2: 0-1 same name, 1-2 kept both in a sync | ...".
std::string Shown(const std::vector<DuplicateCluster>& clusters) {
    std::string text;
    for (const DuplicateCluster& cluster : clusters) {
        if (!text.empty())
            text += " | ";
        // Each person leaves a blank behind, and the last blank is then turned into the colon: "2
        // 5 " becomes "2 5:". This relies on a cluster having at least one person.
        for (const std::size_t person : cluster.persons)
            text += std::to_string(person) + ' ';
        text.back() = ':';
        // The first pair is set off from the colon by a blank, later ones from their predecessor
        // by a comma.
        for (std::size_t p = 0; p < cluster.pairs.size(); ++p)
            text += (p ? ", " : " ") + std::to_string(cluster.pairs[p].first) + '-' +
                    std::to_string(cluster.pairs[p].second) + ' ' +
                    DuplicateSignsText(cluster.pairs[p].signs);
    }
    return text;
}

// The kept pairs may name either person first; the expected text has the lower number first.
struct KeptCase {
    const char* label;
    std::vector<std::pair<std::size_t, std::size_t>> kept;
    std::string clusters;
};

class AddKept : public ::testing::TestWithParam<KeptCase> {};

TEST_P(AddKept, JoinsTheClustersFound) {
    // Found: 2 and 5 by name, 7 and 8 by e-mail.
    std::vector<DuplicateCluster> clusters{
        {{2, 5}, {{2, 5, {DuplicateSign::SameName}}}},
        {{7, 8}, {{7, 8, {DuplicateSign::SameEmail}}}},
    };
    // The clusters are changed in place. Keeping 8 and 2 links the two clusters found, leaving one
    // with persons 2 5 7 8 and the new pair 2-8 sorted between 2-5 and 7-8.
    AddKeptPairs(clusters, GetParam().kept);
    EXPECT_EQ(Shown(clusters), GetParam().clusters);
}

INSTANTIATE_TEST_SUITE_P(
    KeptPairs, AddKept,
    ::testing::Values(
        KeptCase{"none", {}, "2 5: 2-5 same name | 7 8: 7-8 same e-mail"},
        KeptCase{"a pair of its own, given either way round",
                 {{4, 0}},
                 "0 4: 0-4 kept both in a sync | 2 5: 2-5 same name | 7 8: 7-8 same e-mail"},
        KeptCase{"a pair already suggested",
                 {{5, 2}},
                 "2 5: 2-5 same name, kept both in a sync | 7 8: 7-8 same e-mail"},
        KeptCase{"one of them in a cluster",
                 {{5, 9}},
                 "2 5 9: 2-5 same name, 5-9 kept both in a sync | 7 8: 7-8 same e-mail"},
        KeptCase{"each in another cluster",
                 {{8, 2}},
                 "2 5 7 8: 2-5 same name, 2-8 kept both in a sync, 7-8 same e-mail"},
        KeptCase{"a person with itself", {{3, 3}}, "2 5: 2-5 same name | 7 8: 7-8 same e-mail"}),
    [](const ::testing::TestParamInfo<KeptCase>& row) {
        // Test names cannot hold the blanks and commas of these labels, so "a pair already
        // suggested" becomes "a_pair_already_suggested". Two labels that differ just in
        // punctuation would collide. The cast matters because isalnum is undefined for negative
        // char values.
        std::string name;
        for (const char c : std::string(row.param.label))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

} // namespace
