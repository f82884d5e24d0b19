#pragma once
// What the benchmarks share: a document of realistic size (about 210 bytes a
// person, mostly distinct names, 200 groups, two or three groups each, some
// none), the median of several timed rounds, the baselines' plain reading of a
// .PNX file, and the verdict on a goal.
#include "QorDoc.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of rounds timings of f; prepare runs untimed before each.
template <typename Prepare, typename F> double Median(int rounds, Prepare prepare, F f) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        const auto start = Clock::now();
        f();
        times.push_back(MsSince(start));
    }
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return times[static_cast<std::size_t>(rounds / 2)];
}

inline std::string GroupName(int g) {
    static const char* kinds[] = {"Club",   "Project", "Team",      "Class",
                                  "Family", "Choir",   "Suppliers", "Neighbours"};
    return std::string(kinds[g % 8]) + " " + std::to_string(1 + g / 8);
}

// The text "evening" is in the notes of about 46% of the persons, for a
// search that finds some 30,000 of 65,535.
inline void MakeDocument(CQorDoc& doc, int persons) {
    std::mt19937 random(static_cast<unsigned>(persons));
    auto pick = [&](std::initializer_list<const char*> words) {
        return std::string(*(words.begin() + random() % words.size()));
    };
    // Mostly distinct names, as in a real list: a common surname for one person
    // in ten, otherwise one made of three syllables.
    auto surname = [&]() {
        if (random() % 10 == 0)
            return pick({"Smith", "Okafor", "Lindqvist", "Moreau", "Tanaka", "Rossi", "M\xFCller",
                         "Garc\xED"
                         "a",
                         "Nowak", "O'Brien", "Jensen", "Kim"});
        static const char* syllables[] = {"ba", "ker", "lin", "do",  "ma", "ris",  "ton", "vel",
                                          "sa", "gru", "ne",  "hol", "fi", "stra", "mon", "d\xE9"};
        std::string made;
        for (int k = 0; k < 3; ++k)
            made += syllables[random() % 16];
        made[0] = static_cast<char>(made[0] - 'a' + 'A');
        return made;
    };
    for (int g = 0; g < 200; ++g)
        doc.m_groupList.push_back(GroupName(g));
    for (int i = 0; i < persons; ++i) {
        auto* p = new CPerson;
        p->m_strName = pick({"Anna", "Ben", "Carla", "Dmitri", "\xC9milie", "Farid", "Grete",
                             "Hugo", "Ines", "Jonas", "Kenji", "Lena", "Mateo", "Nora"}) +
                       " " + static_cast<char>('A' + random() % 26) + ". " + surname() +
                       (random() % 4 == 0 ? " Jr" : "");
        p->m_strAddress =
            std::to_string(1 + random() % 9999) + " " +
            pick({"Elm Street", "High Road", "Rue de la Paix", "Main Street", "Station Road"}) +
            "\r\nApartment " + std::to_string(random() % 80);
        p->m_strCity = "City " + std::to_string(random() % 3000);
        p->m_strState = pick({"OH", "IL", "CA", "", "NY", "TX"});
        p->m_strZip = std::to_string(10000 + random() % 90000);
        p->m_strCountry = pick({"United States", "France", "Japan", "Sweden ", "Canada"});
        p->m_strPhone = "555-" + std::to_string(1000 + random() % 9000) + "\r\n555-" +
                        std::to_string(1000 + random() % 9000);
        p->m_strNotes =
            std::string("Met at the ") + pick({"conference", "club", "market"}) + " in " +
            std::to_string(1990 + random() % 35) +
            (random() % 100 < 46 ? ". Prefers calls in the evening" : ". Prefers calls at noon") +
            "; birthday in spring.\r\nLikes tea.";
        const int groups = random() % 20 == 0 ? 0 : 2 + static_cast<int>(random() % 2);
        for (int k = 0; k < groups; ++k)
            p->m_groups.push_back(doc.m_groupList[random() % 200]);
        doc.m_personList.AddTail(p);
    }
}

// The verdict printed beside a goal.
inline const char* Verdict(bool met) {
    return met ? "met" : "NOT met";
}

// A whole file's bytes as a plain program reads them.
inline std::string PlainReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

// A person as a plain program would read it: eight strings and its groups.
struct PlainPerson {
    std::string fields[8];
    std::vector<std::string> groups;
};

struct PlainDocument {
    std::vector<std::string> groups;
    std::vector<PlainPerson> persons;
};

// Reads the file format with a plain loop; no checks beyond the buffer's end.
inline PlainDocument PlainRead(const std::string& bytes) {
    std::size_t at = 0;
    auto byte = [&]() -> std::uint32_t {
        return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : 0;
    };
    auto word = [&]() { return byte() | (byte() << 8); };
    auto text = [&]() {
        std::uint32_t length = byte();
        if (length == 0xFF) {
            length = word();
            if (length == 0xFFFF)
                length = word() | (word() << 16);
        }
        std::string s = bytes.substr(std::min(at, bytes.size()), length);
        at += length;
        return s;
    };
    auto list = [&](std::vector<std::string>& names) {
        std::uint32_t n = word();
        if (n == 0xFFFF)
            n = word() | (word() << 16);
        names.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i)
            names.push_back(text());
    };
    PlainDocument doc;
    list(doc.groups);
    const std::uint32_t n = word();
    doc.persons.resize(n);
    for (PlainPerson& p : doc.persons) {
        for (std::string& field : p.fields)
            field = text();
        list(p.groups);
    }
    return doc;
}

} // namespace bench
