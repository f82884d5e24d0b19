// Finding persons that seem the same from the evidence about each pair, and
// merging them without losing a value.
#include "DuplicateFinder.h"
#include "PersonMerge.h"
#include "PhoneNumberLibrary.h"
#include "SurePhoneForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

// Rows fill these members by position, so their order is part of every table below; adding one in
// the middle would shift the values of existing rows. All but the name default to "", which lets a
// row stop at its last useful value. The members are bare pointers, so an Entry built from a
// temporary string is valid only within that statement.
struct Entry {
    const char* name;
    const char* city = "";
    const char* zip = "";
    const char* phone = "";
    const char* notes = "";
    const char* address = "";
    const char* country = "";
};

// Assigning to the person's strings copies the text, which is why callers may pass c_str() of a
// temporary. State and groups have no member in Entry, so a test that needs them sets them
// afterwards.
CPerson Make(const Entry& e) {
    CPerson p;
    p.m_strName = e.name;
    p.m_strCity = e.city;
    p.m_strZip = e.zip;
    p.m_strPhone = e.phone;
    p.m_strNotes = e.notes;
    p.m_strAddress = e.address;
    p.m_strCountry = e.country;
    return p;
}

// Numbers written without a country code are read as United States ones, so "(212) 555-0187" and
// "+1 212 555 0187" come out the same.
const CPhoneNumberLibrary kUnitedStates("US");

// The result names persons by their position in this vector, so the order in which a test lists
// them is what its expected numbers refer to. The pointers are only needed during the call.
std::vector<DuplicateCluster> Find(const std::vector<CPerson>& persons) {
    std::vector<const CPerson*> pointers;
    for (const CPerson& p : persons)
        pointers.push_back(&p);
    return FindDuplicates(pointers, &kUnitedStates);
}

struct PairCase {
    const char* label;
    Entry a, b;
    const char* reasons; // nullptr: different persons
};

class LabelledPair : public ::testing::TestWithParam<PairCase> {};

// Rows mostly come in twos that differ in one piece of evidence. Bob and Robert Miller are a pair
// in the same city, but not by the nickname alone. Smyth and Smith need a ZIP or a street, since
// the city isn't enough. An identical name is enough until a city, ZIP or country contradicts it,
// and a shared phone can outweigh a different city. The text in reasons must match exactly,
// including the order of the signs. Bytes such as \xFC are single-byte letters, not UTF-8.
const PairCase kPairs[] = {
    // Names: folding, titles, suffixes, order.
    {"reordered_name", {"Smith, Ann"}, {"Ann Smith"}, "same name"},
    {"case_spacing_punctuation", {"O'Brien-Smith,  J."}, {"j obrien smith"}, "same name"},
    {"honorific_in_same_city",
     {"Dr. Robert Smith", "Boston"},
     {"Robert Smith", "boston"},
     "same name, same city"},
    {"herr_and_sharp_s", {"Herr J\xFCrgen Wei\xDF"}, {"J\xFCrgen Wei\xDF"}, "same name"},
    {"sharp_s_as_ss", {"Jurgen Weiss"}, {"J\xFCrgen Wei\xDF"}, "same name"},
    {"umlaut_written_out",
     {"M\xFCller, Anna", "Bern"},
     {"Anna Mueller", "Bern"},
     "same name, same city"},
    {"o_slash_and_ae", {"S\xF8ren K\xE6r"}, {"Soeren Kaer"}, "same name"},
    {"suffixes",
     {"John Smith Jr.", "", "", "", "", "", "USA"},
     {"Mr John Smith III", "", "", "", "", "", "United States"},
     "same name"},
    {"zip_with_extension",
     {"Ann Smith", "", "02134"},
     {"Ann Smith", "", "02134-1234"},
     "same name, same ZIP"},
    // Nicknames and typing errors need more than the name.
    {"nickname_same_city",
     {"Bob Miller", "Dayton"},
     {"Robert Miller", "Dayton"},
     "known nickname, same city"},
    {"nickname_same_phone",
     {"Bill Turner", "", "", "(212) 555-0187"},
     {"William Turner", "", "", "+1 212 555 0187"},
     "known nickname, same phone"},
    {"nickname_alone", {"Bob Miller"}, {"Robert Miller"}, nullptr},
    {"typo_same_zip",
     {"Ann Smyth", "", "12345"},
     {"Ann Smith", "Rome", "12345"},
     "similar name, same ZIP"},
    {"typo_same_street",
     {"Karl Lindqvist", "", "", "", "", "1 Main St"},
     {"Karl Lindquist", "", "", "", "", "1 Main St."},
     "similar name, same street"},
    {"typo_other_city", {"Ann Smyth", "Springfield"}, {"Ann Smith", "Shelbyville"}, nullptr},
    {"typo_city_alone", {"Ann Smyth", "Rome"}, {"Ann Smith", "Rome"}, nullptr},
    {"two_typos", {"Jon Smyth", "Rome", "00100"}, {"John Smith", "Rome", "00100"}, nullptr},
    {"short_names_one_edit_apart",
     {"Li Wei", "Beijing", "100000"},
     {"Li Wen", "Beijing", "100000"},
     nullptr},
    {"first_letters_differ",
     {"Wang Ming", "Beijing", "100000"},
     {"Wang Ning", "Beijing", "100000"},
     nullptr},
    // E-mail.
    {"same_email_two_names",
     {"Linda Chen", "", "", "", "E-mail: linda@example.org"},
     {"Linda Chen-Wagner", "", "", "", "met 2019\r\ne-mail: Linda@Example.ORG"},
     "same e-mail"},
    {"household_sharing_email",
     {"David Lee", "", "", "", "E-mail: home@example.org"},
     {"Ewa Kowalczyk", "", "", "", "E-mail: home@example.org"},
     "same e-mail"},
    {"email_word_in_text_only",
     {"Ann", "", "", "", "wrote e-mail: a@b.c"},
     {"Bob", "", "", "", "E-mail: a@b.c"},
     nullptr},
    // Households and namesakes.
    {"household_phone_and_street",
     {"David Lee", "Leeds", "", "0113 496 0000", "", "1 Park Row"},
     {"Ewa Kowalczyk", "Leeds", "", "0113 496 0000", "", "1 Park Row"},
     nullptr},
    {"namesakes_other_city",
     {"John Smith", "Boston", "02134", "+1 617 555 0100", "", "", "USA"},
     {"John Smith", "Leeds", "LS1 4AB", "+44 113 496 0000", "", "", "United Kingdom"},
     nullptr},
    {"namesakes_same_city_other_zip",
     {"Maria Garcia", "Madrid", "28001"},
     {"Maria Garcia", "Madrid", "28013"},
     nullptr},
    {"namesakes_other_country",
     {"Maria Garcia", "", "", "", "", "", "Spain"},
     {"Maria Garcia", "", "", "", "", "", "Mexico"},
     nullptr},
    {"same_name_moved_kept_phone",
     {"Ann Smith", "Boston", "", "617 555 0100"},
     {"Ann Smith", "Chicago", "", "+1 (617) 555-0100"},
     "same name, same phone, different city"},
    // Phones are whole numbers.
    {"area_codes_differ",
     {"Bob Jones", "", "", "+1 212 555 0187"},
     {"Robert Jones", "", "", "+1 312 555 0187"},
     nullptr},
    {"country_codes_differ",
     {"Bob Jones", "", "", "+44 800 555 0100"},
     {"Robert Jones", "", "", "+1 800 555 0100"},
     nullptr},
    {"default_region_code",
     {"Bob Jones", "", "", "work: 212.555.0187"},
     {"Robert Jones", "", "", "mobile\r\n+1-212-555-0187 (home)"},
     "known nickname, same phone"},
    {"unnamed_same_phone",
     {"", "", "", "555-123-4567"},
     {"Ann", "", "", "(555) 1234567"},
     "same phone"},
    {"empty_names", {"", "Rome"}, {"", "Rome"}, nullptr},
};

TEST_P(LabelledPair, SuggestedOrNot) {
    const PairCase& c = GetParam();
    const auto clusters = Find({Make(c.a), Make(c.b)});
    if (!c.reasons) {
        // The text after << is only evaluated when the check fails, so clusters[0] isn't touched
        // while the list is empty, as it should be here.
        EXPECT_TRUE(clusters.empty()) << DuplicateSignsText(clusters[0].pairs[0].signs);
        return;
    }
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].persons, (std::vector<std::size_t>{0, 1}));
    ASSERT_EQ(clusters[0].pairs.size(), 1u);
    EXPECT_EQ(DuplicateSignsText(clusters[0].pairs[0].signs), c.reasons);
}

// The label becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pairs, LabelledPair, ::testing::ValuesIn(kPairs),
                         [](const auto& row) { return std::string(row.param.label); });

// Person 1 has neither city nor ZIP, so nothing speaks against pairing it with either neighbour.
// Joining both links would put Rome and Milan into one cluster; person 2 is left out instead.
TEST(Clusters, OneWeakLinkChainsNothing) {
    // 0 and 1 the same, 1 and 2 the same name, but 0 and 2 live in different cities.
    const auto clusters = Find({Make({"Ann Smith", "Rome", "00100"}), Make({"ann smith"}),
                                Make({"Smith, Ann", "Milan", "20100"})});
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].persons, (std::vector<std::size_t>{0, 1}));
}

// All three end in 5550100, and the last two even share the ten digits 8005550100, but read in
// full they are +14155550100, +18005550100 and +448005550100. With no phone in common only the
// nicknames remain, and those don't make a pair alone.
TEST(Clusters, PhonesThatShareTheirLastDigitsDoNotChain) {
    const auto clusters = Find({Make({"Bob Jones", "", "", "(415) 555-0100"}),
                                Make({"Robert Jones", "", "", "+1 800 555 0100"}),
                                Make({"Rob Jones", "", "", "+44 800 555 0100"})});
    EXPECT_TRUE(clusters.empty());
}

TEST(Clusters, TypingErrorsDoNotChainAcrossACity) {
    // Each name is one letter from the next; all share a ZIP.
    std::vector<CPerson> persons;
    // Kowalski becomes Kowalsky, Kowelsky, Kowelsly and Kuwelsly by one letter each time, so the
    // first and last are four letters apart although every step looks like a typing error.
    for (const char* surname : {"Kowalski", "Kowalsky", "Kowelsky", "Kowelsly", "Kuwelsly"})
        persons.push_back(Make({("Anna " + std::string(surname)).c_str(), "Lodz", "90001"}));
    const auto clusters = Find(persons);
    for (const DuplicateCluster& cluster : clusters) {
        EXPECT_LE(cluster.persons.size(), 3u);
        // Neighbours in the list are one letter apart and others two or more, so a distance of
        // exactly 1 means that no pair was reached by way of a third name. The positions are
        // unsigned: a pair with its larger position first would wrap to a huge number and fail
        // too.
        for (const DuplicatePair& pair : cluster.pairs)
            EXPECT_EQ(pair.second - pair.first, 1u);
    }
}

// Ten surnames times twenty given names make 200 different persons who share city and ZIP, so only
// the names keep them apart. Many are a single letter from another, such as "Li Min" and "Li
// Ming", and the evidence that supports a typing error in a longer name must not do so here.
TEST(Clusters, CommonShortNamesOfOneCityStayApart) {
    const char* const surnames[] = {"Li",   "Wang",  "Zhang", "Liu", "Chen",
                                    "Yang", "Huang", "Zhao",  "Wu",  "Zhou"};
    const char* const given[] = {"Wei",   "Fang", "Na",  "Min",  "Jing", "Jiang", "Li",
                                 "Qiang", "Lei",  "Jun", "Yan",  "Hua",  "Ping",  "Ming",
                                 "Xin",   "Ling", "Tao", "Hong", "Yu",   "Bin"};
    std::vector<CPerson> persons;
    for (const char* s : surnames)
        for (const char* g : given)
            persons.push_back(Make({(std::string(s) + " " + g).c_str(), "Shanghai", "200000"}));
    const auto clusters = Find(persons);
    // There should be nothing to loop over; each cluster found becomes a failure of its own that
    // prints the first pair and the reason for it.
    for (const DuplicateCluster& cluster : clusters)
        ADD_FAILURE() << DuplicateSignsText(cluster.pairs[0].signs) << ": "
                      << persons[cluster.pairs[0].first].m_strName << " / "
                      << persons[cluster.pairs[0].second].m_strName;
}

// All 3000 would match each other, some 4.5 million pairs, so clusters are capped at 64 persons
// and at least 47 of them are needed. The sizes must still add up to 3000, which a person dropped
// at the cap or placed in a second cluster would upset.
TEST(Clusters, ManyCopiesOfOnePersonStayInBoundedClusters) {
    std::vector<CPerson> persons(3000, Make({"Ann Smith", "Rome", "12345"}));
    const auto clusters = Find(persons);
    ASSERT_FALSE(clusters.empty());
    std::size_t clustered = 0;
    for (const DuplicateCluster& cluster : clusters) {
        EXPECT_LE(cluster.persons.size(), 64u);
        clustered += cluster.persons.size();
    }
    EXPECT_EQ(clustered, 3000u);
}

// C is held by 3, 5 and 6 and comes first by size. The other two clusters both have two persons,
// so the lower first position decides: {0, 4} goes before {1, 2}, although A would come before B
// by name.
TEST(Clusters, LargestFirstThenByFirstPosition) {
    const auto clusters = Find({Make({"B"}), Make({"A"}), Make({"A"}), Make({"C"}), Make({"b"}),
                                Make({"C"}), Make({"c"})});
    ASSERT_EQ(clusters.size(), 3u);
    EXPECT_EQ(clusters[0].persons, (std::vector<std::size_t>{3, 5, 6}));
    EXPECT_EQ(clusters[1].persons, (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(clusters[2].persons, (std::vector<std::size_t>{1, 2}));
}

// Persons 0 and 1 share name and phone, while 2 shares only the name with each, which gives three
// pairs. Without 2 just the pair of 0 and 1 is left. Taking out 0 as well would leave a single
// person with no pair, so the cluster becomes empty and doesn't keep person 1.
TEST(Clusters, TakingOnePersonOutKeepsOnlyThoseStillHeld) {
    auto clusters = Find({Make({"Ann Smith", "", "", "555 0100 100"}),
                          Make({"Smith, Ann", "", "", "5550100100"}), Make({"Ann  Smith"})});
    ASSERT_EQ(clusters.size(), 1u);
    DuplicateCluster cluster = clusters[0];
    EXPECT_EQ(cluster.pairs.size(), 3u);
    RemoveFromCluster(cluster, 2);
    EXPECT_EQ(cluster.persons, (std::vector<std::size_t>{0, 1}));
    ASSERT_EQ(cluster.pairs.size(), 1u);
    EXPECT_EQ(DuplicateSignsText(cluster.pairs[0].signs), "same name, same phone");
    RemoveFromCluster(cluster, 0);
    EXPECT_TRUE(cluster.persons.empty());
    EXPECT_TRUE(cluster.pairs.empty());
}

// The lines read, through the real library, so a test sees which are.
class CCountedPhones : public CPhoneNumbers {
public:
    // Records the line and then gives the real answer, so counting doesn't change which clusters
    // are found. SureForm is left to the base class here; CCountedSurePhones below adds it.
    std::string Canonical(std::string_view line) const override {
        // Makes a string of its own from the view, whose text need not exist any more when the
        // test looks at the list.
        m_read.emplace_back(line);
        return kUnitedStates.Canonical(line);
    }
    // Mutable because Canonical is const, and it also lets a test sort the list of a const object.
    mutable std::vector<std::string> m_read;
};

// libphonenumber takes longer to start than listing a thousand persons: a
// phone is read only where it can make a pair, and each text once.
TEST(Clusters, PhonesAreReadOnlyWhereTheyCanMakeAPair) {
    // The three named Moss share city and phone but have different names, so their phone could not
    // make them a pair and must not be read. The Kerr in Leeds and the two in York have one name
    // and different cities, where the phone decides. Persons 4 and 5 have the same text, so two
    // reads cover all three.
    const std::vector<CPerson> persons = {
        Make({"Ann Moss", "Leeds", "", "+1 212 555 0187"}),
        Make({"Bea Moss", "Leeds", "", "+1 212 555 0187"}), // her household
        Make({"Cy Moss", "Leeds", "", "+1 212 555 0187"}),
        Make({"Dan Kerr", "Leeds", "", "(212) 555-0100"}),
        Make({"Dan Kerr", "York", "", "+1 212 555 0100"}), // a namesake elsewhere, same phone
        Make({"Dan Kerr", "York", "", "+1 212 555 0100"}),
    };
    std::vector<const CPerson*> pointers;
    for (const CPerson& p : persons)
        pointers.push_back(&p);
    const CCountedPhones counted;
    const auto clusters = FindDuplicates(pointers, &counted);
    // Sorted so that the check doesn't depend on the order in which the finder reads the lines.
    std::sort(counted.m_read.begin(), counted.m_read.end());
    EXPECT_EQ(counted.m_read, (std::vector<std::string>{"(212) 555-0100", "+1 212 555 0100"}));
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].persons, (std::vector<std::size_t>{3, 4, 5}));
}

// The lines read, and the sure forms the library gives, so a test sees
// which lines their digits settle.
class CCountedSurePhones : public CCountedPhones {
public:
    // Passed on without being recorded: m_read keeps listing only the lines that went to
    // Canonical, which is the costly step these tests count.
    std::string SureForm(std::string_view line) const override {
        return kUnitedStates.SureForm(line);
    }
};

// Does the same as Find but takes the phone reader from the caller, so that one set of persons can
// be run through two readers and the results compared.
std::vector<DuplicateCluster> FindWith(const std::vector<CPerson>& persons,
                                       const CPhoneNumbers& phones) {
    std::vector<const CPerson*> pointers;
    for (const CPerson& p : persons)
        pointers.push_back(&p);
    return FindDuplicates(pointers, &phones);
}

// Order counts: clusters and pairs are compared position by position, along with the signs of each
// pair. The sizes are checked before the inner loops, which index both sides with one counter.
bool SameClusters(const std::vector<DuplicateCluster>& a, const std::vector<DuplicateCluster>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t c = 0; c < a.size(); ++c) {
        if (a[c].persons != b[c].persons || a[c].pairs.size() != b[c].pairs.size())
            return false;
        for (std::size_t p = 0; p < a[c].pairs.size(); ++p)
            if (a[c].pairs[p].first != b[c].pairs[p].first ||
                a[c].pairs[p].second != b[c].pairs[p].second ||
                a[c].pairs[p].signs != b[c].pairs[p].signs)
                return false;
    }
    return true;
}

// Lines with the same digits need no library; the others are read as before,
// and the clusters are the same either way.
TEST(Clusters, PhonesWithTheSameDigitsAreNotRead) {
    // Each two persons share a name but not a city, so their phones must be compared. Both Kerr
    // lines reduce to 2125550100 and both Holt lines to +12125550111, which settles them. The Lund
    // lines give 2125550122 and +12125550122, and only the library can tell that these are one
    // number. The Berg line has no sure form, so it is read even though both texts are identical,
    // but only once.
    const std::vector<CPerson> persons = {
        Make({"Dan Kerr", "Leeds", "", "(212) 555-0100"}),
        Make({"Dan Kerr", "York", "", "212.555.0100"}), // the same digits
        Make({"Eve Holt", "Leeds", "", "+1 212 555 0111"}),
        Make({"Eve Holt", "York", "", "+1 (212) 555-0111"}),
        Make({"Fay Lund", "Leeds", "", "(212) 555-0122"}),
        Make({"Fay Lund", "York", "", "+1 212 555 0122"}),  // other digits, one number
        Make({"Gus Berg", "Leeds", "", "0049 30 1234567"}), // dialled abroad: the library
        Make({"Gus Berg", "York", "", "0049 30 1234567"}),
    };
    const CCountedSurePhones sure;
    const auto clusters = FindWith(persons, sure);
    std::sort(sure.m_read.begin(), sure.m_read.end());
    EXPECT_EQ(sure.m_read,
              (std::vector<std::string>{"(212) 555-0122", "+1 212 555 0122", "0049 30 1234567"}));
    ASSERT_EQ(clusters.size(), 4u);
    // The second run uses a reader without the library's sure forms. Equal results show that the
    // shortcut only saves reads and doesn't alter a cluster, a pair or a sign.
    EXPECT_TRUE(SameClusters(clusters, FindWith(persons, CCountedPhones())));
}

// A sure form holds in every region the library knows: lines with the same
// one name the same number, which the library reads; lines it cannot settle
// have none.
TEST(PhoneNumberLibrary, SureFormsAgreeWithTheLibraryInEveryRegion) {
    std::vector<std::string> lines = {
        "555-0187",          "(555) 0187",        "234567",           "212.555.0187",
        "(212) 555-0187",    "2125550187",        "30 1234567",       "4930 1234567",
        "7 495 123-45-67",   "44 20 7946 0000",   "600/123 456",      "23456789012345678",
        "+1 212 555 0187",   "+1 (212) 555-0187", "+12125550187",     "+ 1 212 555 0187",
        "+1 1 212 555 0187", "+7 495 123-45-67",  "+7 (495) 1234567", "-555-0187-",
        "( 555 ) 0187 .",
    };
    // The seed is fixed and the engine's sequence is set by the standard, so every run tests the
    // same lines. Plain remainders are used because the library's distributions may give different
    // values on different platforms.
    std::mt19937 random(26);
    const std::string separators = " -./()";
    for (int i = 0; i < 200; ++i) {
        // Every fourth line starts with a plus, alternately +1 and +7.
        const bool plus = i % 4 == 0;
        std::string line = plus ? (i % 8 == 0 ? "+1" : "+7") : "";
        // Gives 6 to 17 digits in all; the 1 or 7 after a plus is already one of them, so one
        // fewer is added. Outside that range a line has no sure form and the check on emptiness
        // below would fail.
        const int digits = 6 + static_cast<int>(random() % 12) - (plus ? 1 : 0);
        for (int d = 0; d < digits; ++d) {
            // Without a plus the first digit is drawn from 2 to 7, because lines that start with
            // 0, 1, 8 or 99 may carry a prefix that only the library can settle. It is drawn for
            // every digit, used or not, so moving this line would change all the generated
            // numbers.
            const char first = static_cast<char>('2' + random() % 6);
            line += !plus && d == 0 ? first : static_cast<char>('0' + random() % 10);
            if (random() % 3 == 0)
                line += separators[random() % separators.size()];
        }
        lines.push_back(line);
    }
    std::map<std::string, std::vector<std::string>> bySureForm;
    for (const std::string& line : lines) {
        const std::string sure = phone::SureForm(line);
        ASSERT_FALSE(sure.empty()) << line;
        bySureForm[sure].push_back(line);
    }
    // Lines spelt differently with the same digits.
    ASSERT_EQ(bySureForm["2125550187"].size(), 3u);
    ASSERT_EQ(bySureForm["+12125550187"].size(), 4u);
    for (const std::string& region : CPhoneNumberLibrary::Regions()) {
        const CPhoneNumberLibrary library(region);
        for (const auto& [sure, same] : bySureForm) {
            // The first line of a group is the yardstick for the rest. It must not be empty
            // either, because a sure form promises a number that the library can read in that
            // region.
            const std::string canonical = library.Canonical(same.front());
            ASSERT_FALSE(canonical.empty()) << same.front() << " in " << region;
            for (const std::string& line : same)
                ASSERT_EQ(library.Canonical(line), canonical) << line << " in " << region;
        }
    }
}

TEST(PhoneNumberLibrary, LinesOnlyTheLibraryCanSettleHaveNoSureForm) {
    // An empty sure form doesn't mean that the line has no number, only that its digits alone
    // don't settle which one. Compare "+44 20 7946 0000" here with "44 20 7946 0000" above:
    // without the plus the digits are kept as they stand and do have a sure form.
    for (const char* line : {
             "0171 1234567",        // a national prefix
             "00 49 30 1234567",    // dialled abroad
             "011 44 20 7946 0000", //
             "810 7 495 1234567",   //
             "1-800-555-0100",      // a leading 1 (a country code, or dialled abroad)
             "8 495 123 45 67",     // 8 (a trunk prefix, or 8~10 abroad)
             "99 123 4567",         // 99 dials abroad in some regions
             "+44 20 7946 0000",    // a country code the table does not hold
             "555-0187 ext. 12",    // an extension
             "555-0187 x12",        //
             "555-0187 #12",        //
             "1-800-FLOWERS",       // letters
             "call 555-0187",       //
             "555+0187",            //
             "55501",               // too few digits
             "234567890123456789",  // too many
             "\xEF\xBC\x95\xEF\xBC\x95\xEF\xBC\x95\xEF\xBC\x90\xEF\xBC\x91\xEF\xBC\x98\xEF\xBC"
             "\x97", // wide digits
         })
        EXPECT_EQ(phone::SureForm(line), "") << line;
    // 8 + 93 = 101 characters. The digits are those of "555-0187", which has a sure form, so it is
    // the length alone that rules this line out.
    EXPECT_EQ(phone::SureForm("555-0187" + std::string(93, ' ')), ""); // too long a line
}

TEST(PhoneNumberLibrary, ReadsNumbersWithTheDefaultRegion) {
    EXPECT_EQ(kUnitedStates.Canonical("(212) 555-0187"), "+12125550187");
    EXPECT_EQ(CPhoneNumberLibrary("GB").Canonical("020 7946 0000"), "+442079460000");
    // The bracketed 0 is only dialled inside the country, so it has to disappear once +49 is
    // given, just as the leading 0 of the British number above does.
    EXPECT_EQ(CPhoneNumberLibrary("DE").Canonical("+49 (0)30 1234567"), "+49301234567");
    EXPECT_EQ(kUnitedStates.Canonical("no number"), "");
    EXPECT_TRUE(CPhoneNumberLibrary::IsRegion("DE"));
    EXPECT_FALSE(CPhoneNumberLibrary::IsRegion("XX"));
}

// Every value of every input person is in the merged person: the name or an
// "Also: Name:" line, the address block or an "Also: Address:" line, every
// phone and notes line, every group; and the address is one person's whole block.
struct MergeCase {
    const char* label;
    std::vector<Entry> persons;
};

class MergeKeepsEverything : public ::testing::TestWithParam<MergeCase> {};

// Empty text gives one empty line, and text that ends in a break gives an empty last line, so
// callers have to allow for empty entries. For "a\r\nb" the starts are 0 and 3; the last line ends
// at size 4, which moves start to 6 and ends the loop.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_P(MergeKeepsEverything, ForEveryChoice) {
    std::vector<CPerson> persons;
    for (const Entry& e : GetParam().persons)
        persons.push_back(Make(e));
    persons[0].m_groups = {"Work"};
    persons[1].m_groups = {"Family", "Work"};
    // Only the first person gets a state, so a merge that took the state from a person other than
    // the chosen one would show up.
    persons[0].m_strState = "MA";
    std::vector<const CPerson*> pointers;
    for (const CPerson& p : persons)
        pointers.push_back(&p);
    // Tries the default and then every combination of name and address, 5 choices for two persons
    // and 10 for three, because the name and the address may come from different persons.
    std::vector<MergeChoice> choices{DefaultMergeChoice(pointers)};
    for (std::size_t n = 0; n < persons.size(); ++n)
        for (std::size_t a = 0; a < persons.size(); ++a)
            choices.push_back({n, a});
    for (const MergeChoice& choice : choices) {
        SCOPED_TRACE("name " + std::to_string(choice.name) + ", address " +
                     std::to_string(choice.address));
        const CPerson merged = MergedPerson(pointers, choice);
        const auto notes = Lines(merged.m_strNotes);
        const auto phones = Lines(merged.m_strPhone);
        EXPECT_EQ(merged.m_strName, persons[choice.name].m_strName);
        EXPECT_EQ(merged.m_strAddress, persons[choice.address].m_strAddress);
        EXPECT_EQ(merged.m_strCity, persons[choice.address].m_strCity);
        EXPECT_EQ(merged.m_strState, persons[choice.address].m_strState);
        EXPECT_EQ(merged.m_strZip, persons[choice.address].m_strZip);
        EXPECT_EQ(merged.m_strCountry, persons[choice.address].m_strCountry);
        for (const CPerson& p : persons) {
            if (!p.m_strName.empty() && p.m_strName != merged.m_strName) {
                EXPECT_TRUE(Contains(notes, "Also: Name: " + p.m_strName)) << p.m_strName;
            }
            // Starts from the merged person and takes over this person's name, phone, notes and
            // groups, so the comparison with p depends on the address fields alone. Where they
            // agree nothing was lost, and an empty address has nothing to keep; in the other cases
            // an "Also: Address:" line is required.
            CPerson block = merged;
            block.m_strName = p.m_strName;
            block.m_strPhone = p.m_strPhone;
            block.m_strNotes = p.m_strNotes;
            block.m_groups = p.m_groups;
            if (!(block == p) && !AddressLine(p).empty()) {
                EXPECT_TRUE(Contains(notes, "Also: Address: " + AddressLine(p))) << AddressLine(p);
            }
            // Blank lines may be dropped in a merge, so only lines with text are looked for; the
            // notes below are treated the same way.
            for (const std::string& line : Lines(p.m_strPhone))
                EXPECT_TRUE(line.empty() || Contains(phones, line)) << line;
            for (const std::string& line : Lines(p.m_strNotes))
                EXPECT_TRUE(line.empty() || Contains(notes, line)) << line;
            for (const std::string& group : p.m_groups)
                EXPECT_NE(std::find(merged.m_groups.begin(), merged.m_groups.end(), group),
                          merged.m_groups.end());
        }
        // Groups keep the order in which they are first met, and the second "Work" isn't added
        // again, whichever name or address was chosen.
        EXPECT_EQ(merged.m_groups, (CStringList{"Work", "Family"}));
    }
}

// In the third case no address block is complete: Miami has no street, and "2 Ocean Dr" has no
// city. Filling one from the other would make an address that nobody had, so choosing either must
// leave its gaps open. The name there is written as two literals because an a directly after \xED
// would be read as another hex digit.
const MergeCase kMerges[] = {
    {"namesakes_in_two_countries",
     {{"John Smith", "Boston", "02134", "+1 617 555 0100", "", "1 Main St", "USA"},
      {"John Smith", "Leeds", "LS1 4AB", "+44 113 496 0000\r\n0113 496 0001", "tall", "1 Park Row",
       "United Kingdom"}}},
    {"household_with_one_home_phone",
     {{"David Lee", "", "", "555 0100 100\r\n555 0100 200", "E-mail: home@example.org"},
      {"Ewa Kowalczyk", "", "", "555 0100 100\r\n555 0100 300", "E-mail: home@example.org"}}},
    {"one_block_never_mixed",
     {{"Maria Garcia", "Madrid", "28001", "", "", "Calle Mayor 1", "Spain"},
      {"Garcia, Maria", "Miami", "33101", "", "likes tea", "", ""},
      {"Maria Garc\xED"
       "a",
       "", "", "", "likes tea\r\ncall after 6", "2 Ocean Dr\r\nApt 4", ""}}},
    {"names_and_empty_values",
     {{"Petra Meier", "", "", "", "met 2020\r\n\r\nlikes tea"},
      {"", "Bonn", "", "0228 123456", ""},
      {"Peter Meier", "Bonn", "", "0228 123456", "met 2020"}}},
};

INSTANTIATE_TEST_SUITE_P(Merges, MergeKeepsEverything, ::testing::ValuesIn(kMerges),
                         [](const auto& row) { return std::string(row.param.label); });

TEST(Merge, DefaultsAndTheAlsoLinesInOrder) {
    const CPerson a = Make({"Ann Smith", "Rome", "", "555 0100\r\nwork 0200", "met 2020"});
    const CPerson b = Make({"Smith, Ann", "Leeds", "LS1 4AB", "555 0100\r\n0300", "likes tea",
                            "1 Park Row", "United Kingdom"});
    // "Smith, Ann" has ten characters against nine, and the second person fills street, city, ZIP
    // and country where the first has only a city.
    const MergeChoice choice = DefaultMergeChoice({&a, &b});
    EXPECT_EQ(choice.name, 1u);    // the longest name
    EXPECT_EQ(choice.address, 1u); // the fullest block
    const CPerson merged = MergedPerson({&a, &b}, choice);
    EXPECT_EQ(merged.m_strName, "Smith, Ann");
    EXPECT_EQ(merged.m_strCity, "Leeds");
    // Lines follow the order of the persons, and a line already present is skipped: "555 0100"
    // appears once, and only 0300 is added from the second person. In the notes, the "Also:" lines
    // for the values not chosen come after the notes of both.
    EXPECT_EQ(merged.m_strPhone, "555 0100\r\nwork 0200\r\n0300");
    EXPECT_EQ(merged.m_strNotes,
              "met 2020\r\nlikes tea\r\nAlso: Name: Ann Smith\r\nAlso: Address: Rome");
    EXPECT_EQ(AddressLine(b), "1 Park Row, Leeds, LS1 4AB, United Kingdom");
}

TEST(Merge, KeepsTheFirstInPlaceAndRemovesTheOthers) {
    CQorDoc doc;
    std::vector<CPerson*> added;
    for (const char* name : {"Zed", "Ann Smith", "Bob", "ann smith", "Cy"}) {
        // The list gets the same pointers that the vector keeps, so the test can name persons to
        // merge and later check which object was kept.
        added.push_back(new CPerson(Make({name})));
        doc.m_personList.AddTail(added.back());
    }
    CPerson values = Make({"Ann Smith", "", "", "555"});
    // Adding to the list directly doesn't set the flag, so the change seen below comes from
    // MergePersons.
    ASSERT_FALSE(doc.IsModified());
    CPerson* kept = MergePersons(doc, {added[1], added[3]}, values);
    // The first person passed in is changed in place and stays the same object at its old
    // position, between "Zed" and "Bob". The other one leaves the list, so added[3] isn't used
    // after the call.
    EXPECT_EQ(kept, added[1]);
    EXPECT_EQ(*kept, values);
    EXPECT_TRUE(doc.IsModified());
    std::vector<std::string> names;
    for (const CPerson* p : doc.m_personList)
        names.push_back(p->m_strName);
    EXPECT_EQ(names, (std::vector<std::string>{"Zed", "Ann Smith", "Bob", "Cy"}));
}

} // namespace
