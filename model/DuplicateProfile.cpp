#include "DuplicateProfile.h"

#include "Collation.h"
#include "TextLines.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace {

// Letters and digits of Windows-1252, after the sort key's folding.
bool IsWordByte(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    if (c >= 0xC0)
        return c != 0xD7 && c != 0xF7;
    switch (c) {
    case 0x83: // f hook
    case 0x9A: // s caron
    case 0x9C: // oe
    case 0x9E: // z caron
    case 0xAA: // feminine ordinal
    case 0xB5: // micro
    case 0xBA: // masculine ordinal
        return true;
    default:
        return false;
    }
}

// Apostrophes and accents standing alone join the letters around them.
bool IsApostrophe(unsigned char c) {
    return c == '\'' || c == '`' || c == 0x91 || c == 0x92 || c == 0xB4;
}

// How a folded letter is written in a name key: ß, æ, œ, þ and ð as the
// letters they stand for; with spelled, also the umlauts and ø.
std::string_view Spelling(unsigned char original, bool spelled) {
    const unsigned char lower = original >= 0xC0 && original <= 0xDE && original != 0xD7
                                    ? static_cast<unsigned char>(original + 32)
                                    : original;
    switch (lower) {
    case 0xDF:
        return "ss";
    case 0xE6:
        return "ae";
    case 0x8C:
    case 0x9C:
        return "oe";
    case 0xFE:
        return "th";
    case 0xF0:
        return "d";
    case 0xE4:
        return spelled ? "ae" : "a";
    case 0xF6:
    case 0xF8:
        return spelled ? "oe" : "o";
    case 0xFC:
        return spelled ? "ue" : "u";
    default:
        break;
    }
    return {};
}

// Titles before a name and suffixes after it, as folded words.
constexpr std::array<std::string_view, 30> kTitles{
    "mr",   "mrs", "ms",   "miss",   "mx",       "dr",  "prof", "herr", "frau", "sir",
    "dame", "mme", "mlle", "madame", "monsieur", "sig", "sra",  "sr",   "jr",   "jnr",
    "snr",  "ii",  "iii",  "iv",     "phd",      "md",  "esq",  "dipl", "ing",  "rev"};

// Short names and the full names they stand for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 64> kNicknames{{
    {"abby", "abigail"},        {"al", "albert"},         {"alex", "alexander"},
    {"andy", "andrew"},         {"bert", "albert"},       {"beth", "elizabeth"},
    {"betty", "elizabeth"},     {"bill", "william"},      {"billy", "william"},
    {"bob", "robert"},          {"bobby", "robert"},      {"cathy", "katherine"},
    {"catherine", "katherine"}, {"chris", "christopher"}, {"chuck", "charles"},
    {"dan", "daniel"},          {"danny", "daniel"},      {"dave", "david"},
    {"dick", "richard"},        {"ed", "edward"},         {"eddie", "edward"},
    {"fred", "frederick"},      {"fritz", "friedrich"},   {"greg", "gregory"},
    {"hank", "henry"},          {"hans", "johannes"},     {"jack", "john"},
    {"jeff", "jeffrey"},        {"jenny", "jennifer"},    {"jim", "james"},
    {"jimmy", "james"},         {"joe", "joseph"},        {"johann", "johannes"},
    {"johnny", "john"},         {"jon", "john"},          {"kate", "katherine"},
    {"kathy", "katherine"},     {"katie", "katherine"},   {"katharina", "katherine"},
    {"kathryn", "katherine"},   {"ken", "kenneth"},       {"larry", "lawrence"},
    {"liz", "elizabeth"},       {"lizzie", "elizabeth"},  {"maggie", "margaret"},
    {"matt", "matthew"},        {"meg", "margaret"},      {"mike", "michael"},
    {"nick", "nicholas"},       {"pat", "patrick"},       {"peggy", "margaret"},
    {"rick", "richard"},        {"rob", "robert"},        {"sam", "samuel"},
    {"sandy", "alexandra"},     {"sasha", "alexander"},   {"sepp", "josef"},
    {"steve", "stephen"},       {"sue", "susan"},         {"ted", "edward"},
    {"tom", "thomas"},          {"tommy", "thomas"},      {"tony", "anthony"},
    {"will", "william"},
}};

template <std::size_t N>
constexpr std::array<std::string_view, N> Sorted(std::array<std::string_view, N> words) {
    std::sort(words.begin(), words.end());
    return words;
}
constexpr auto kSortedTitles = Sorted(kTitles);

constexpr auto kSortedNicknames = [] {
    auto table = kNicknames;
    std::sort(table.begin(), table.end());
    return table;
}();

bool IsTitle(std::string_view word) {
    return std::binary_search(kSortedTitles.begin(), kSortedTitles.end(), word);
}

std::string_view FullName(std::string_view word) {
    const auto found =
        std::lower_bound(kSortedNicknames.begin(), kSortedNicknames.end(), word,
                         [](const auto& entry, std::string_view w) { return entry.first < w; });
    return found != kSortedNicknames.end() && found->first == word ? found->second : word;
}

// Room reused from person to person, so a profile allocates little more
// than its own keys.
struct Scratch {
    std::string folded;
    // A name's words one after another, plain and spelled out, and where each is.
    std::string plain, spelled;
    std::vector<std::pair<std::size_t, std::size_t>> plainWords, spelledWords;
    std::vector<std::string_view> words;
};

Scratch& ScratchHere() {
    static thread_local Scratch scratch;
    return scratch;
}

// The folded words of a name, plain and spelled out, into the scratch room;
// titles and suffixes left out unless nothing else is left.
void WordsOf(std::string_view name, Scratch& s) {
    s.folded.clear();
    collation::AppendSortKey(s.folded, name);
    s.plain.clear();
    s.spelled.clear();
    s.plainWords.clear();
    s.spelledWords.clear();
    bool inWord = false;
    for (std::size_t i = 0; i < s.folded.size(); ++i) {
        const auto c = static_cast<unsigned char>(s.folded[i]);
        const auto original = static_cast<unsigned char>(name[i]);
        const std::string_view plain = Spelling(original, false);
        if (IsWordByte(c) || !plain.empty()) {
            if (!inWord) {
                s.plainWords.emplace_back(s.plain.size(), 0);
                s.spelledWords.emplace_back(s.spelled.size(), 0);
            }
            if (plain.empty()) {
                s.plain += static_cast<char>(c);
                s.spelled += static_cast<char>(c);
            } else {
                s.plain += plain;
                s.spelled += Spelling(original, true);
            }
            s.plainWords.back().second = s.plain.size() - s.plainWords.back().first;
            s.spelledWords.back().second = s.spelled.size() - s.spelledWords.back().first;
            inWord = true;
        } else if (!IsApostrophe(c)) {
            inWord = false;
        }
    }
    const auto word = [&s](std::size_t w) {
        return std::string_view(s.plain).substr(s.plainWords[w].first, s.plainWords[w].second);
    };
    std::size_t kept = 0;
    for (std::size_t w = 0; w < s.plainWords.size(); ++w)
        kept += !IsTitle(word(w));
    if (kept == 0 || kept == s.plainWords.size())
        return; // a name of titles alone is its own name
    std::size_t to = 0;
    for (std::size_t w = 0; w < s.plainWords.size(); ++w)
        if (!IsTitle(word(w))) {
            s.plainWords[to] = s.plainWords[w];
            s.spelledWords[to] = s.spelledWords[w];
            ++to;
        }
    s.plainWords.resize(to);
    s.spelledWords.resize(to);
}

// The words sorted and joined by blanks.
std::string Joined(std::vector<std::string_view>& words) {
    std::sort(words.begin(), words.end());
    std::size_t size = words.size();
    for (const std::string_view word : words)
        size += word.size();
    std::string key;
    key.reserve(size);
    for (const std::string_view word : words) {
        if (!key.empty())
            key += ' ';
        key += word;
    }
    return key;
}

std::string Joined(std::string_view text,
                   const std::vector<std::pair<std::size_t, std::size_t>>& spans,
                   std::vector<std::string_view>& words) {
    words.clear();
    for (const auto& [start, length] : spans)
        words.push_back(text.substr(start, length));
    return Joined(words);
}

// A text as matching sees it: folded, each run of other characters one blank.
std::string PlaceKey(std::string_view text) {
    std::string& folded = ScratchHere().folded;
    folded.clear();
    collation::AppendSortKey(folded, text);
    std::string key;
    key.reserve(folded.size());
    for (const char ch : folded) {
        if (IsWordByte(static_cast<unsigned char>(ch))) {
            key += ch;
        } else if (!key.empty() && key.back() != ' ') {
            key += ' ';
        }
    }
    if (!key.empty() && key.back() == ' ')
        key.pop_back();
    return key;
}

std::string ZipKey(std::string_view text) {
    std::string& folded = ScratchHere().folded;
    folded.clear();
    collation::AppendSortKey(folded, text);
    std::string key;
    key.reserve(folded.size());
    for (const char ch : folded)
        if (IsWordByte(static_cast<unsigned char>(ch)))
            key += ch;
    return key;
}

// Common names of one country, as the first of each row.
constexpr std::array<std::array<std::string_view, 6>, 8> kCountries{{
    {"united states", "us", "usa", "u s a", "u s", "united states of america"},
    {"united kingdom", "uk", "gb", "great britain", "england", "u k"},
    {"germany", "deutschland", "de", "d", "brd", ""},
    {"austria", "osterreich", "at", "a", "", ""},
    {"switzerland", "schweiz", "suisse", "ch", "", ""},
    {"spain", "espana", "es", "", "", ""},
    {"italy", "italia", "it", "", "", ""},
    {"netherlands", "nederland", "the netherlands", "nl", "holland", ""},
}};

std::string CountryKey(std::string_view text) {
    std::string key = PlaceKey(text);
    if (key.empty())
        return key;
    for (const auto& row : kCountries)
        for (const std::string_view name : row)
            if (!name.empty() && name == key)
                return std::string(row[0]);
    return key;
}

std::string_view FirstLine(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    return end == std::string_view::npos ? text : text.substr(0, end);
}

constexpr std::size_t kPhoneKeyDigits = 8;
constexpr std::size_t kPhoneMinDigits = 6;

} // namespace

bool OneEditApart(std::string_view a, std::string_view b) {
    if (a.size() > b.size())
        std::swap(a, b);
    if (b.size() - a.size() > 1 || a == b)
        return false;
    std::size_t front = 0;
    while (front < a.size() && a[front] == b[front])
        ++front;
    std::size_t back = 0;
    while (back < a.size() - front && a[a.size() - 1 - back] == b[b.size() - 1 - back])
        ++back;
    return a.size() - front - back <= 1 && b.size() - front - back <= 1;
}

CDuplicateProfile::CDuplicateProfile(const CPerson& person) {
    Scratch& s = ScratchHere();
    WordsOf(person.m_strName, s);
    m_name = Joined(s.plain, s.plainWords, s.words);
    if (s.spelled != s.plain)
        m_nameSpelled = Joined(s.spelled, s.spelledWords, s.words);
    s.words.clear();
    bool nickname = false;
    for (const auto& [start, length] : s.plainWords) {
        const std::string_view word = std::string_view(s.plain).substr(start, length);
        s.words.push_back(FullName(word));
        nickname = nickname || s.words.back() != word;
    }
    if (nickname)
        m_nameFull = Joined(s.words);

    m_street = PlaceKey(FirstLine(person.m_strAddress));
    m_city = PlaceKey(person.m_strCity);
    m_zip = ZipKey(person.m_strZip);
    m_country = CountryKey(person.m_strCountry);

    ForEachLine(person.m_strNotes, [this](std::string_view line) {
        constexpr std::string_view kLabel = "e-mail:";
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos || line.size() - start < kLabel.size())
            return;
        for (std::size_t i = 0; i < kLabel.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(line[start + i])) != kLabel[i])
                return;
        std::string address = collation::FoldCase(line.substr(start + kLabel.size()));
        address.erase(0, address.find_first_not_of(" \t<"));
        address.erase(address.find_last_not_of(" \t>") + 1);
        if (address.find('@') != std::string::npos &&
            std::find(m_emails.begin(), m_emails.end(), address) == m_emails.end())
            m_emails.push_back(std::move(address));
    });

    ForEachLine(person.m_strPhone, [this](std::string_view line) {
        std::size_t digits = 0;
        std::uint64_t last = 0, scale = 1;
        for (const char c : line) {
            if (c < '0' || c > '9')
                continue;
            last = (last * 10 + static_cast<std::uint64_t>(c - '0')) % 100'000'000u;
            ++digits;
        }
        if (digits < kPhoneMinDigits)
            return;
        // The types after a number ("555-0100 (home, fax)") are no part of it.
        if (const std::size_t open = line.rfind(" (");
            open != std::string_view::npos && line.back() == ')' &&
            line.find_first_of("0123456789", open) == std::string_view::npos)
            line = line.substr(0, open);
        for (std::size_t i = 0; i < std::min(digits, kPhoneKeyDigits); ++i)
            scale *= 10;
        // The count of digits kept is part of the key.
        m_phones.push_back({line, last + scale * 10});
    });
}
