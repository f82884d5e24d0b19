// Finding duplicates among 1,000 and 65,535 persons, about 2% of them copies of others
// under another spelling, against a baseline measured in the same run: one
// pass that computes every person's name and phone keys and groups equal keys
// in a hash map.
#include "BenchDocument.h"
#include "DuplicateFinder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

template <typename F> double Best(int runs, F f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        [[maybe_unused]] auto result = f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

const char* const kFirst[] = {"Anna",  "Ben",   "Carla", "Dmitri", "Eve",  "Farid", "Greta",
                              "Hiro",  "Ines",  "Jamal", "Kofi",   "Lena", "Mateo", "Nadia",
                              "Oskar", "Priya", "Quinn", "Rosa",   "Sven", "Tomas"};
const char* const kLast[] = {"Smith",
                             "Okafor",
                             "Lindqvist",
                             "Moreau",
                             "Tanaka",
                             "M\xFCller",
                             ("Garc\xED"
                              "a"), // one name: the hex escape ends before the a
                             "Novak",
                             "Kowalski",
                             "Rossi",
                             "Nguyen",
                             "Haddad"};
const char* const kSyllables[] = {"ka",  "lo",  "mi", "ner", "sa",  "tu",  "vin", "dor",
                                  "bel", "rin", "ga", "shi", "ton", "ber", "el",  "wick",
                                  "ham", "ley", "ov", "ski", "ra",  "den", "fo",  "quist"};
const char* const kCities[] = {"Dayton", "Springfield", "Lyon", "Osaka", "Malm\xF6", "Porto"};

// Another spelling of the same person: words swapped with a comma, case and
// spacing changed, accents dropped, one letter wrong, or the phone reformatted.
CPerson Respelled(const CPerson& original, std::mt19937& random) {
    CPerson copy = original;
    std::string& name = copy.m_strName;
    switch (random() % 5) {
    case 0: {
        const auto space = name.find(' ');
        name = name.substr(space + 1) + ", " + name.substr(0, space);
        break;
    }
    case 1:
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        name.insert(name.find(' '), "  ");
        break;
    case 2:
        for (char& c : name)
            if (static_cast<unsigned char>(c) == 0xFC || static_cast<unsigned char>(c) == 0xED)
                c = static_cast<unsigned char>(c) == 0xFC ? 'u' : 'i';
        copy.m_strPhone.clear();
        break;
    case 3:
        name[1 + random() % (name.size() - 2)] = 'x';
        copy.m_strPhone.clear();
        break;
    default:
        copy.m_strPhone =
            "+1 (" + original.m_strPhone.substr(0, 3) + ") " + original.m_strPhone.substr(4);
        copy.m_strName = original.m_strName + " Jr";
        break;
    }
    return copy;
}

std::vector<CPerson> MakePersons(std::size_t count,
                                 std::vector<std::pair<std::size_t, std::size_t>>& planted) {
    const std::size_t copies = count / 50;
    std::mt19937 random(65535);
    std::vector<CPerson> persons;
    persons.reserve(count);
    while (persons.size() < count - copies) {
        CPerson p;
        // Surnames of four syllables, now and then a common one, keep most names apart.
        std::string last = kLast[random() % 12];
        if (random() % 50 != 0) {
            last.clear();
            for (int s = 0; s < 4; ++s)
                last += kSyllables[random() % 24];
            last[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(last[0])));
        }
        p.m_strName = std::string(kFirst[random() % 20]) + " " + last;
        p.m_strCity = kCities[random() % 6];
        p.m_strZip = std::to_string(10000 + random() % 90000);
        p.m_strPhone = std::to_string(200 + random() % 800) + "-" +
                       std::to_string(1000000 + random() % 9000000);
        p.m_strNotes = "Met at the club.";
        persons.push_back(std::move(p));
    }
    while (persons.size() < count) {
        const std::size_t original = random() % (count - copies);
        planted.emplace_back(original, persons.size());
        persons.push_back(Respelled(persons[original], random));
    }
    return persons;
}

// The baseline: keys computed with the C library's character classes.
std::string BaselineNameKey(const std::string& name) {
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
    return digits.size() >= 7 ? digits.substr(digits.size() - 7) : std::string();
}

std::size_t Baseline(const std::vector<const CPerson*>& persons) {
    std::unordered_map<std::string, std::vector<std::uint32_t>> groups;
    groups.reserve(persons.size() * 2);
    for (std::uint32_t i = 0; i < persons.size(); ++i) {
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

// Times finding duplicates among count persons against the baseline and prints
// the row.
void Measure(std::size_t count) {
    std::vector<std::pair<std::size_t, std::size_t>> planted;
    const std::vector<CPerson> persons = MakePersons(count, planted);
    std::vector<const CPerson*> pointers;
    for (const CPerson& p : persons)
        pointers.push_back(&p);

    const double find = Best(9, [&] { return FindDuplicates(pointers); });
    const double base = Best(9, [&] { return Baseline(pointers); });

    const auto clusters = FindDuplicates(pointers);
    std::vector<std::size_t> clusterOf(persons.size(), SIZE_MAX);
    std::size_t clustered = 0;
    for (std::size_t c = 0; c < clusters.size(); ++c)
        for (const std::size_t p : clusters[c].persons) {
            clusterOf[p] = c;
            ++clustered;
        }
    std::size_t found = 0;
    for (const auto& [original, copy] : planted)
        found += clusterOf[original] != SIZE_MAX && clusterOf[original] == clusterOf[copy];

    std::printf("persons: %zu, of them %zu copies under another spelling\n", persons.size(),
                planted.size());
    std::printf("found: %zu clusters holding %zu persons; %zu of the %zu copies found with "
                "their original\n",
                clusters.size(), clustered, found, planted.size());
    std::printf("find duplicates: %.1f ms, baseline (name and phone keys in a hash map) %.1f ms, "
                "ratio %.2f (goal 2: %s; under 1000 ms: %s)\n",
                find * 1e3, base * 1e3, find / base, bench::Verdict(find / base <= 2),
                bench::Verdict(find < 1.0));
}

} // namespace

int main() {
    for (const std::size_t count : {std::size_t{1000}, std::size_t{65535}})
        Measure(count);
    return 0;
}
