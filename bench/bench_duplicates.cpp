// Finding duplicates among 65,535 persons, 2% of them copies of others under
// another spelling (names reordered, in capitals, without accents, with a
// typing error, a nickname or a title; phones written otherwise; a new name
// with the same e-mail), among 500 households that share a phone and an
// address and 300 namesakes in other cities. Prints recall over the planted
// pairs, precision over the suggested pairs, and the time against a baseline
// measured in the same run: one pass that computes every person's name and
// phone keys and groups equal keys in a hash map.
#include "DuplicateFinder.h"
#include "PhoneNumberLibrary.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <random>
#include <sched.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The median times of runs of each, taken in turns so that both meet the
// same load of a shared machine.
template <typename F, typename G> std::pair<double, double> MediansInTurns(int runs, F f, G g) {
    // Needs at least one run. nth_element moves only the middle value into place, which is enough
    // for a median: with 11 runs it is index 5, the sixth smallest.
    std::vector<double> first, second;
    const auto time = [](auto& work, std::vector<double>& seconds) {
        const auto start = Clock::now();
        // The result is destroyed when the lambda ends, after the time was stored, so freeing it
        // is not counted.
        [[maybe_unused]] auto result = work();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    };
    for (int i = 0; i < runs; ++i) {
        time(f, first);
        time(g, second);
    }
    const auto median = [](std::vector<double>& seconds) {
        std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
        return seconds[seconds.size() / 2];
    };
    return {median(first), median(second)};
}

// The library's reading alone, without the sure forms of lines with the
// same digits, counting the lines it reads.
class CReadEveryLine : public CPhoneNumbers {
public:
    // Keeps a reference, so the library must outlive this object. SureForm is not overridden here,
    // so the search gets the base class's answer for it.
    explicit CReadEveryLine(const CPhoneNumbers& library) : m_library(library) {}
    std::string Canonical(std::string_view line) const override {
        ++m_read;
        return m_library.Canonical(line);
    }
    mutable std::size_t m_read = 0;

private:
    const CPhoneNumbers& m_library;
};

// The same, with the library's sure forms.
class CReadWhereDigitsDoNotTell : public CReadEveryLine {
public:
    explicit CReadWhereDigitsDoNotTell(const CPhoneNumbers& library)
        : CReadEveryLine(library), m_sure(library) {}
    std::string SureForm(std::string_view line) const override { return m_sure.SureForm(line); }

private:
    const CPhoneNumbers& m_sure;
};

// Order counts: the same clusters in another order compare as different. So do lists of unequal
// length, since std::equal is given both ends of both ranges.
bool SameClusters(const std::vector<DuplicateCluster>& a, const std::vector<DuplicateCluster>& b) {
    const auto same = [](const DuplicateCluster& x, const DuplicateCluster& y) {
        return x.persons == y.persons &&
               std::equal(x.pairs.begin(), x.pairs.end(), y.pairs.begin(), y.pairs.end(),
                          [](const DuplicatePair& p, const DuplicatePair& q) {
                              return p.first == q.first && p.second == q.second &&
                                     p.signs == q.signs;
                          });
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

// The processors this process may run on: 1 under taskset -c N.
int CoresHere() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

constexpr std::size_t kPersons = 65535;
constexpr std::size_t kCopies = kPersons / 50;
constexpr std::size_t kHouseholds = 500;
constexpr std::size_t kNamesakes = 300;

// A null nickname means there is none, and Respelled puts a title before the name instead. The
// full names must hold no space, because Respelled takes the first space as the end of the first
// name.
struct Nickname {
    const char* full;
    const char* nickname;
};
const Nickname kFirst[] = {
    {"Robert", "Bob"},    {"William", "Bill"}, {"Elizabeth", "Liz"}, {"Katherine", "Kate"},
    {"James", "Jim"},     {"Michael", "Mike"}, {"David", "Dave"},    {"Thomas", "Tom"},
    {"Johannes", "Hans"}, {"Anna", nullptr},   {"Greta", nullptr},   {"Hiro", nullptr},
    {"Ines", nullptr},    {"Jamal", nullptr},  {"Kofi", nullptr},    {"Lena", nullptr},
    {"Mateo", nullptr},   {"Nadia", nullptr},  {"Priya", nullptr},   {"Sven", nullptr}};
constexpr std::size_t kFirstCount = std::size(kFirst);
// Latin-1, one byte for each letter. The literal after Moreau, Tanaka and the umlaut name is cut
// in two because a hex escape takes in every hex digit that follows, and the letter a is one.
const char* const kLast[] = {"Smith",
                             "Okafor",
                             "Lindqvist",
                             "Moreau",
                             "Tanaka",
                             "M\xFCller",
                             "Garc\xED"
                             "a",
                             "Novak",
                             "Kowalski",
                             "Rossi",
                             "Nguyen",
                             "Haddad"};
const char* const kSyllables[] = {"ka",  "lo",  "mi", "ner", "sa",  "tu",  "vin", "dor",
                                  "bel", "rin", "ga", "shi", "ton", "ber", "el",  "wick",
                                  "ham", "ley", "ov", "ski", "ra",  "den", "fo",  "quist"};
const char* const kCities[] = {"Dayton", "Springfield", "Lyon", "Osaka", "Malm\xF6", "Porto"};

// persons and identity run in step, one entry for each index. copies holds index pairs, the
// original first and its respelling second.
struct Planted {
    std::vector<CPerson> persons;
    std::vector<std::size_t> identity; // persons of one identity are the same person
    std::vector<std::pair<std::size_t, std::size_t>> copies;
};

std::string Surname(std::mt19937& random) {
    if (random() % 50 == 0)
        return kLast[random() % std::size(kLast)];
    // Four of 24 syllables give up to 24^4 = 331,776 surnames. Two persons who still get the same
    // name by chance have different identities, so joining them counts as a wrong pair.
    std::string last;
    for (int s = 0; s < 4; ++s)
        last += kSyllables[random() % std::size(kSyllables)];
    last[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(last[0])));
    return last;
}

std::string Digits(std::mt19937& random, int count) {
    std::string digits;
    for (int i = 0; i < count; ++i)
        digits += static_cast<char>('0' + random() % 10);
    return digits;
}

CPerson MakePerson(std::mt19937& random, std::size_t first, const std::string& last) {
    CPerson p;
    p.m_strName = std::string(kFirst[first].full) + " " + last;
    p.m_strAddress = std::to_string(1 + random() % 200) + " " + Surname(random) + " Street";
    p.m_strCity = kCities[random() % std::size(kCities)];
    p.m_strZip = std::to_string(10000 + random() % 90000);
    // The layout is fixed at ddd-ddd-dddd, and Respelled cuts it at offsets 0, 4 and 8. The first
    // part runs from 200 to 999, so it always has three digits.
    p.m_strPhone =
        std::to_string(200 + random() % 800) + "-" + Digits(random, 3) + "-" + Digits(random, 4);
    p.m_strNotes = "Met at the club.";
    if (random() % 3 == 0)
        p.m_strNotes += "\r\nE-mail: " + Digits(random, 8) + "@example.org";
    return p;
}

// Another spelling of the same person.
CPerson Respelled(const CPerson& original, std::size_t first, std::mt19937& random) {
    CPerson copy = original;
    std::string& name = copy.m_strName;
    const auto space = name.find(' ');
    switch (random() % 8) {
    case 0:
        name = name.substr(space + 1) + ", " + name.substr(0, space);
        break;
    case 1:
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        name.insert(space, "  ");
        copy.m_strPhone.clear();
        break;
    case 2:
        // These two bytes are the accented letters used in kLast. A name with neither stays as it
        // is, and the copy then differs only by the missing phone and city.
        for (char& c : name)
            if (static_cast<unsigned char>(c) == 0xFC || static_cast<unsigned char>(c) == 0xED)
                c = static_cast<unsigned char>(c) == 0xFC ? 'u' : 'i';
        copy.m_strPhone.clear();
        copy.m_strCity.clear();
        break;
    case 3: // a typing error in the surname
        // The surname starts at space + 1, and its first and last letters are spared. In "Anna
        // Tanaka" space is 4 and the size 11, so the index is 6 + random() % 4, from 6 to 9. A
        // surname needs at least three letters, or the modulus is zero or wraps; the shortest one
        // made here has five. No surname holds an x, so the letter does change.
        name[space + 2 + random() % (name.size() - space - 3)] = 'x';
        copy.m_strPhone.clear();
        break;
    case 4:
        // "415-555-0123" becomes "+1 (415) 555 0123": the digits now differ by the country code,
        // not just the punctuation.
        copy.m_strPhone = "+1 (" + original.m_strPhone.substr(0, 3) + ") " +
                          original.m_strPhone.substr(4, 3) + " " + original.m_strPhone.substr(8);
        name += " Jr.";
        copy.m_strAddress.clear();
        copy.m_strZip.clear();
        break;
    case 5:
        if (kFirst[first].nickname)
            name = kFirst[first].nickname + name.substr(space);
        else
            name = "Dr. " + name;
        copy.m_strPhone =
            "(" + original.m_strPhone.substr(0, 3) + ") " + original.m_strPhone.substr(4);
        break;
    case 6: // married: another surname, the same e-mail
        name = name.substr(0, space) + " " + Surname(random);
        // The notes are cut down to the e-mail line. Without one, the new surname would leave only
        // the city and the zip in common, so the other branch goes back to the original name.
        if (const auto email = original.m_strNotes.find("E-mail"); email != std::string::npos)
            copy.m_strNotes = original.m_strNotes.substr(email);
        else
            name = original.m_strName + " Jr"; // no e-mail to share: a suffix instead
        copy.m_strAddress.clear();
        copy.m_strPhone.clear();
        break;
    default:
        name = "Herr " + name;
        copy.m_strCity.clear();
        break;
    }
    return copy;
}

Planted MakePersons() {
    std::mt19937 random(65535);
    Planted planted;
    std::vector<CPerson>& persons = planted.persons;
    std::vector<std::size_t> firstOf;
    // Keeps the three lists in step. For a new person, callers pass persons.size() as the
    // identity; it is evaluated before the push, so it is that person's own index.
    const auto add = [&](CPerson p, std::size_t identity, std::size_t first) {
        persons.push_back(std::move(p));
        planted.identity.push_back(identity);
        firstOf.push_back(first);
    };
    // Households: two to four persons of one surname, address and phone.
    for (std::size_t h = 0; h < kHouseholds; ++h) {
        const std::string last = Surname(random);
        const CPerson home = MakePerson(random, 0, last);
        const std::size_t members = 2 + random() % 3;
        const std::size_t start = random() % kFirstCount;
        for (std::size_t m = 0; m < members; ++m) {
            // Steps of 3 through 20 first names cannot repeat one within four members: from 19
            // they are 19, 2, 5 and 8. Each member has an identity of their own, so joining a
            // household costs precision.
            const std::size_t first = (start + m * 3) % kFirstCount;
            CPerson p = home;
            p.m_strName = std::string(kFirst[first].full) + " " + last;
            p.m_strNotes.clear();
            add(p, persons.size(), first);
        }
    }
    // Leaves room for the two groups added below: 65535 - 1310 - 300 = 63925 persons.
    while (persons.size() < kPersons - kCopies - kNamesakes) {
        const std::size_t first = random() % kFirstCount;
        add(MakePerson(random, first, Surname(random)), persons.size(), first);
    }
    const std::size_t originals = persons.size();
    // Namesakes: the same name in another city, with nothing else shared.
    for (std::size_t n = 0; n < kNamesakes; ++n) {
        // A household has at most four persons, so index 500 * 4 = 2000 lies past the last of
        // them. The draw therefore meets only persons made by the loop above, not household
        // members, namesakes or copies.
        const std::size_t of = kHouseholds * 4 + random() % (originals - kHouseholds * 4);
        CPerson p = MakePerson(random, firstOf[of], "x");
        p.m_strName = persons[of].m_strName;
        p.m_strCity = persons[of].m_strCity == kCities[0] ? kCities[1] : kCities[0];
        add(p, persons.size(), firstOf[of]);
    }
    while (persons.size() < kPersons) {
        const std::size_t original = kHouseholds * 4 + random() % (originals - kHouseholds * 4);
        // Noted before the add, while persons.size() is still the copy's index. An original can be
        // drawn more than once; its copies then share one identity, and a pair of two copies
        // counts as right.
        planted.copies.emplace_back(original, persons.size());
        add(Respelled(persons[original], firstOf[original], random), planted.identity[original],
            firstOf[original]);
    }
    return planted;
}

// The baseline: keys computed with the C library's character classes.
std::string BaselineNameKey(const std::string& name) {
    // The last word is the one being filled, and a separator opens a new one only if it is not
    // empty. In "Smith, Anna" the comma opens a word and the space adds none; after sorting, the
    // key is "anna smith ", the same as for "Anna Smith". Bytes from 0x80 count as letters, so
    // Latin-1 accents do not split a word.
    std::vector<std::string> words(1);
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c >= 0x80)
            words.back() += static_cast<char>(std::tolower(c));
        else if (!words.back().empty())
            words.emplace_back();
    }
    if (words.back().empty())
        words.pop_back();
    std::sort(words.begin(), words.end());
    std::string key;
    for (const std::string& word : words)
        key += word + ' ';
    return key;
}

std::string BaselinePhoneKey(const std::string& phone) {
    std::string digits;
    for (const char c : phone)
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits += c;
    return digits;
}

std::size_t Baseline(const std::vector<const CPerson*>& persons) {
    std::unordered_map<std::string, std::vector<std::uint32_t>> groups;
    groups.reserve(persons.size() * 2);
    for (std::uint32_t i = 0; i < persons.size(); ++i) {
        // The prefixes n and p keep name keys and phone keys apart in the one map.
        groups["n" + BaselineNameKey(persons[i]->m_strName)].push_back(i);
        const std::string phone = BaselinePhoneKey(persons[i]->m_strPhone);
        if (!phone.empty())
            groups["p" + phone].push_back(i);
    }
    std::size_t shared = 0;
    for (const auto& [key, members] : groups)
        shared += members.size() > 1;
    return shared;
}

const char* Met(bool met) {
    return met ? "met" : "NOT met";
}

} // namespace

int main() {
    const Planted planted = MakePersons();
    std::vector<const CPerson*> pointers;
    for (const CPerson& p : planted.persons)
        pointers.push_back(&p);
    const CPhoneNumberLibrary phones("US");

    const auto [find, base] = MediansInTurns(
        11, [&] { return FindDuplicates(pointers, &phones); }, [&] { return Baseline(pointers); });

    const auto clusters = FindDuplicates(pointers, &phones);
    // SIZE_MAX marks a person in no cluster. Two such persons would compare equal, hence the extra
    // test when the found copies are counted.
    std::vector<std::size_t> clusterOf(pointers.size(), SIZE_MAX);
    std::size_t pairs = 0, truePairs = 0;
    for (std::size_t c = 0; c < clusters.size(); ++c) {
        const auto& members = clusters[c].persons;
        for (std::size_t i = 0; i < members.size(); ++i) {
            clusterOf[members[i]] = c;
            // Starting at i + 1 counts each pair once. All members are paired, whether or not the
            // cluster lists that pair itself: a cluster of 4 gives 6.
            for (std::size_t j = i + 1; j < members.size(); ++j) {
                ++pairs;
                truePairs += planted.identity[members[i]] == planted.identity[members[j]];
            }
        }
    }
    std::size_t found = 0;
    for (const auto& [original, copy] : planted.copies)
        found += clusterOf[original] != SIZE_MAX && clusterOf[original] == clusterOf[copy];
    const double recall = static_cast<double>(found) / static_cast<double>(planted.copies.size());
    const double precision =
        pairs ? static_cast<double>(truePairs) / static_cast<double>(pairs) : 1;

    const CReadEveryLine everyLine(phones);
    const CReadWhereDigitsDoNotTell someLines(phones);
    // Each counter goes through one search, so its m_read is the count for a single one. If the
    // first comparison fails, && skips the second search and someLines.m_read stays 0.
    const bool same = SameClusters(FindDuplicates(pointers, &everyLine), clusters) &&
                      SameClusters(FindDuplicates(pointers, &someLines), clusters);

    std::printf("persons: %zu, of them %zu copies under another spelling, %zu households, %zu "
                "namesakes in other cities\n",
                pointers.size(), planted.copies.size(), kHouseholds, kNamesakes);
    std::printf("found: %zu clusters, %zu pairs in them, %zu of them the same person\n",
                clusters.size(), pairs, truePairs);
    std::printf("recall: %.2f%% of the planted pairs (goal 98%%): %s\n", recall * 100,
                Met(recall >= 0.98));
    std::printf("precision: %.2f%% of the suggested pairs (goal 99%%): %s\n", precision * 100,
                Met(precision >= 0.99));
    std::printf("phone lines read by the library: %zu, %zu without the sure forms of lines with "
                "the same digits; the same clusters either way: %s\n",
                someLines.m_read, everyLine.m_read, same ? "yes" : "NO");
    // The baseline runs on one thread, the search on as many as there are cores.
    const int cores = CoresHere();
    // The times are in seconds. Both parts of the goal must hold, so a slow baseline cannot excuse
    // a search of a second or more.
    std::printf("find duplicates on %d core%s: %.1f ms, baseline (name and phone keys in a hash "
                "map) %.1f ms, ratio %.2f (goal 2, and under 1000 ms): %s\n",
                cores, cores == 1 ? "" : "s", find * 1e3, base * 1e3, find / base,
                Met(find <= 2 * base && find < 1.0));
    return 0;
}
