// The entries of the list controls: a batch lands exactly where one add after
// another would put it, a batch removal leaves what one removal after another
// would, and the exact search goes on after its start.
#include "SortedListModel.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Names that differ by case and accents only, and repeat.
std::vector<std::string> MixedNames(std::mt19937& random, int count) {
    const char* stems[] = {"ann",    "Ann", "ANN",       "\xC9mile",  "emile", "Bob",   "bob ", "",
                           "Zo\xEB", "zoe", "ann smith", "Ann Smith", "a",     "A\xE8", "A\xC9"};
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(std::string(stems[random() % std::size(stems)]) +
                        (random() % 3 == 0 ? std::to_string(random() % 5) : ""));
    return names;
}

// Pinned entries, some already sorted ones, a selection and a caret.
void Prepare(CSortedListModel& model, std::mt19937& random, int caret) {
    // The addresses serve as item data. They are static so that both models of a test get the same
    // pointers, which ExpectSameEntries() compares. The size has to match the 20 names drawn
    // below.
    static int values[20];
    // InsertString() puts the entry at the given index without sorting it in, so it stays above
    // the sorted ones. The model ends up with 21 entries, 0 to 20.
    model.InsertString(0, "***Top***");
    int* value = values;
    for (const std::string& name : MixedNames(random, 20))
        model.SetItemData(model.AddString(name), value++);
    model.SetSel(3, true);
    model.SetSel(7, true);
    model.SetSel(5, true);
    if (caret >= 0)
        model.SetCaretIndex(caret);
}

void ExpectSameEntries(const CSortedListModel& a, const CSortedListModel& b) {
    // Ends the comparison when the counts differ, since the loop would otherwise ask for entries
    // that one model does not have.
    ASSERT_EQ(a.GetCount(), b.GetCount());
    for (int i = 0; i < a.GetCount(); ++i) {
        EXPECT_EQ(a.GetText(i), b.GetText(i)) << "entry " << i;
        EXPECT_EQ(a.GetItemData(i), b.GetItemData(i)) << "entry " << i;
        EXPECT_EQ(a.GetSel(i), b.GetSel(i)) << "entry " << i;
        // Entries without data are left out, as several can share the null pointer. Other pointers
        // belong to one entry each, so the search must lead back to it.
        if (a.GetItemData(i)) {
            EXPECT_EQ(a.FindItemData(a.GetItemData(i)), i);
        }
    }
    EXPECT_EQ(a.GetSelCount(), b.GetSelCount());
    EXPECT_EQ(a.GetCurSel(), b.GetCurSel());
    EXPECT_EQ(a.GetCaretIndex(), b.GetCaretIndex());
}

} // namespace

TEST(SortedListModel, ABatchLandsWhereOneAddAfterAnotherWould) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        for (bool sorted : {true, false}) {
            // Two engines with one seed give both models the same start. The names to add are then
            // drawn once, from r1, and used for both.
            std::mt19937 r1(seed), r2(seed);
            CSortedListModel batch(sorted), single(sorted);
            // Runs from -1, which leaves the caret unset, to 6: seed 8 gives -1 and seed 7 gives
            // 6.
            const int caret = static_cast<int>(seed % 8) - 1;
            Prepare(batch, r1, caret);
            Prepare(single, r2, caret);
            const std::vector<std::string> names = MixedNames(r1, 60);
            // Sized once and never grown, so the addresses handed out as data stay valid. Where
            // texts repeat, the data shows which of the equal entries landed where.
            std::vector<int> values(names.size());
            std::vector<CSortedListModel::Item> items;
            for (std::size_t i = 0; i < names.size(); ++i) {
                items.push_back({names[i], &values[i]});
                single.SetItemData(single.AddString(names[i]), &values[i]);
            }
            batch.AddStrings(items);
            SCOPED_TRACE("seed " + std::to_string(seed) + (sorted ? " sorted" : " unsorted"));
            ExpectSameEntries(batch, single);
        }
    }
}

TEST(SortedListModel, ABatchRemovalLeavesWhatOneRemovalAfterAnotherWould) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 r1(seed), r2(seed);
        CSortedListModel batch(true), single(true);
        // Every caret place: unset, on a removed entry, on a kept one, at the end.
        const int caret = static_cast<int>(seed % 22) - 1;
        Prepare(batch, r1, caret);
        Prepare(single, r2, caret);
        std::mt19937 pick(seed * 7);
        std::vector<bool> remove(static_cast<std::size_t>(batch.GetCount()));
        // Every fifth seed keeps just the first five entries and drops the whole tail. The others
        // drop about two in three, scattered over the list.
        for (std::size_t i = 0; i < remove.size(); ++i)
            remove[i] = seed % 5 == 0 ? i > 4 : pick() % 3 != 0;
        batch.DeleteStrings([&](int i) { return remove[static_cast<std::size_t>(i)]; });
        // After a removal the next entry moves up to the same index, so the place advances only
        // past a kept entry. For keep, remove, remove, keep it deletes at 1 twice and ends at 2.
        int at = 0;
        for (bool gone : remove)
            gone ? static_cast<void>(single.DeleteString(at)) : static_cast<void>(++at);
        SCOPED_TRACE("seed " + std::to_string(seed));
        ExpectSameEntries(batch, single);
    }
}

TEST(SortedListModel, EmptyingKeepsNothingAndTheListFillsAgain) {
    CSortedListModel model(true);
    int value = 0;
    // The first round empties a list that is already empty, the later ones a list with two
    // entries.
    for (int round = 0; round < 3; ++round) {
        model.ResetContent();
        EXPECT_EQ(model.GetCount(), 0);
        EXPECT_EQ(model.GetCaretIndex(), -1);
        // Data of a removed entry must not be found any more, though the same pointer is added
        // again right after.
        EXPECT_EQ(model.FindItemData(&value), -1);
        model.AddStrings({{"b", nullptr}, {"a", &value}});
        EXPECT_EQ(model.GetText(0), "a");
        EXPECT_EQ(model.FindItemData(&value), 0);
    }
}

// Sorted: "ANN", "Ann", "ann", "Bob"; above them the pinned "bob".
TEST(SortedListModel, ExactSearchGoesOnAfterItsStartAndWraps) {
    CSortedListModel model(true);
    for (const char* name : {"ann", "Bob", "Ann", "ANN"})
        model.AddString(name);
    model.InsertString(0, "bob");
    ASSERT_EQ(model.GetText(1), "ANN");
    struct Case {
        const char* text;
        int start;
        int found;
    };
    // The list is bob 0, ANN 1, Ann 2, ann 3, Bob 4. The search ignores case and begins after the
    // start index: "Ann" after 3 passes 4, wraps and finds 1. A start past the end, such as 9,
    // searches from the top. A mere prefix like "an" does not match, nor does a text that differs
    // by an accent.
    const Case cases[] = {
        {"Ann", -1, 1}, {"Ann", 0, 1}, {"Ann", 1, 2},  {"Ann", 2, 3},
        {"Ann", 3, 1},  {"Ann", 4, 1}, {"bob", -1, 0}, {"bob", 0, 4},
        {"BOB", 4, 0},  {"bob", 9, 0}, {"an", -1, -1}, {"\xC1nn", -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.FindStringExact(c.text, c.start), c.found)
            << c.text << " after " << c.start;
}

TEST(SortedListModel, DistinctTextsAreWhatASearchBeforeEachAddLeaves) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        for (bool sorted : {true, false}) {
            std::mt19937 r1(seed), r2(seed);
            CSortedListModel batch(sorted), single(sorted);
            // An entry already there, for some seeds.
            if (seed % 2 == 0) {
                // With "ANN" already there, the batch may not add "ann" or "Ann" either, as the
                // exact search ignores case.
                batch.AddString("ANN");
                single.AddString("ANN");
            }
            const std::vector<std::string> names = MixedNames(r1, 80);
            // The views point into names, which must stay unchanged until the batch is done.
            std::vector<std::string_view> texts(names.begin(), names.end());
            // The first spelling that turns up is the one that stays: after "Ann" a later "ANN" is
            // found and not added.
            for (const std::string& name : names)
                if (single.FindStringExact(name) == -1)
                    single.AddString(name);
            batch.AddDistinctStrings(texts);
            SCOPED_TRACE("seed " + std::to_string(seed) + (sorted ? " sorted" : " unsorted"));
            ExpectSameEntries(batch, single);
        }
    }
}

// Thousands of texts, most of them repeated: batches land as single adds would.
TEST(SortedListModel, LargeBatchesOfRepeatedTextsLandAsSingleAddsWould) {
    std::mt19937 r1(99), r2(99);
    CSortedListModel batch(true), single(true);
    Prepare(batch, r1, 4);
    Prepare(single, r2, 4);
    // Fifteen stems, each bare or with one of five digits, make at most 90 different texts, so
    // 3000 names repeat heavily.
    const std::vector<std::string> names = MixedNames(r1, 3000);
    std::vector<int> values(names.size());
    std::vector<CSortedListModel::Item> items;
    for (std::size_t i = 0; i < names.size(); ++i)
        items.push_back({names[i], &values[i]});
    for (const CSortedListModel::Item& item : items)
        single.SetItemData(single.AddString(CString(item.text)), item.data);
    batch.AddStrings(items);
    ExpectSameEntries(batch, single);

    CSortedListModel distinctBatch(true), distinctSingle(true);
    // Already there in lower case, so no "zoe" from the names may be added to either model.
    distinctBatch.AddString("zoe");
    distinctSingle.AddString("zoe");
    std::vector<std::string_view> texts(names.begin(), names.end());
    for (const std::string& name : names)
        if (distinctSingle.FindStringExact(name) == -1)
            distinctSingle.AddString(name);
    distinctBatch.AddDistinctStrings(texts);
    ExpectSameEntries(distinctBatch, distinctSingle);
}
