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

// A word of up to eight letters as a number of its own (the words of a name
// hold no zero bytes), so it is looked up without comparing texts.
constexpr std::uint64_t Packed(std::string_view word) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < word.size() && i < 8; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
    return value;
}

constexpr std::size_t kLongestTitle = 8;

constexpr auto kPackedTitles = [] {
    std::array<std::uint64_t, kTitles.size()> packed{};
    for (std::size_t i = 0; i < kTitles.size(); ++i)
        packed[i] = Packed(kTitles[i]);
    std::sort(packed.begin(), packed.end());
    return packed;
}();

// A short name by its first eight letters and its ninth.
struct PackedNickname {
    std::uint64_t front;
    unsigned char ninth;
    std::string_view full;
};

constexpr std::size_t kLongestNickname = 9;

constexpr PackedNickname PackedWord(std::string_view word, std::string_view full = {}) {
    return {Packed(word), static_cast<unsigned char>(word.size() > 8 ? word[8] : 0), full};
}

constexpr bool Before(const PackedNickname& a, const PackedNickname& b) {
    return a.front != b.front ? a.front < b.front : a.ninth < b.ninth;
}

constexpr auto kPackedNicknames = [] {
    std::array<PackedNickname, kNicknames.size()> packed{};
    for (std::size_t i = 0; i < kNicknames.size(); ++i)
        packed[i] = PackedWord(kNicknames[i].first, kNicknames[i].second);
    std::sort(packed.begin(), packed.end(), Before);
    return packed;
}();

bool IsTitle(std::string_view word) {
    return word.size() <= kLongestTitle &&
           std::binary_search(kPackedTitles.begin(), kPackedTitles.end(), Packed(word));
}

std::string_view FullName(std::string_view word) {
    if (word.size() > kLongestNickname)
        return word;
    const PackedNickname key = PackedWord(word);
    const auto found =
        std::lower_bound(kPackedNicknames.begin(), kPackedNicknames.end(), key, Before);
    return found != kPackedNicknames.end() && !Before(key, *found) ? found->full : word;
}

// What one byte of a name or a place becomes once folded, looked up by the
// byte itself.
struct ByteFold {
    char key;                 // the byte folded (case and accents)
    bool word;                // the folded byte is a letter or a digit
    bool inName;              // part of a name's word
    bool apostrophe;          // joins the letters around it
    std::uint8_t plainLength; // how the byte is written in a name key
    std::uint8_t spelledLength;
    char plain[2];
    char spelled[2];
};

std::array<ByteFold, 256> MakeFolds() {
    std::array<ByteFold, 256> folds{};
    for (int i = 0; i < 256; ++i) {
        const char byte = static_cast<char>(i);
        std::string key;
        collation::AppendSortKey(key, std::string_view(&byte, 1));
        const auto c = static_cast<unsigned char>(key[0]);
        ByteFold& f = folds[static_cast<std::size_t>(i)];
        f.key = key[0];
        f.word = IsWordByte(c);
        f.apostrophe = IsApostrophe(c);
        std::string_view plain = Spelling(static_cast<unsigned char>(i), false);
        std::string_view spelled = Spelling(static_cast<unsigned char>(i), true);
        f.inName = f.word || !plain.empty();
        if (plain.empty())
            plain = spelled = std::string_view(&f.key, 1);
        f.plainLength = static_cast<std::uint8_t>(plain.size());
        f.spelledLength = static_cast<std::uint8_t>(spelled.size());
        std::copy(plain.begin(), plain.end(), f.plain);
        std::copy(spelled.begin(), spelled.end(), f.spelled);
    }
    return folds;
}

const std::array<ByteFold, 256> kFolds = MakeFolds();

const ByteFold& FoldOf(char c) {
    return kFolds[static_cast<unsigned char>(c)];
}

struct Span {
    std::uint32_t start, length;
};

// Room reused from person to person, so a profile allocates little more
// than its own keys.
struct Scratch {
    // A name's words one after another, plain and spelled out, and where each is.
    std::string plain, spelled;
    std::vector<Span> plainWords, spelledWords;
    std::vector<std::string_view> words;
};

Scratch& ScratchHere() {
    static thread_local Scratch scratch;
    return scratch;
}

// The folded words of a name, plain and spelled out, into the scratch room;
// titles and suffixes left out unless nothing else is left. Returns whether
// the spelled words differ from the plain ones.
bool WordsOf(std::string_view name, Scratch& s) {
    s.plain.resize(2 * name.size());
    s.spelled.resize(2 * name.size());
    s.plainWords.clear();
    s.spelledWords.clear();
    char* plain = s.plain.data();
    char* spelled = s.spelled.data();
    std::uint32_t plainAt = 0, spelledAt = 0;
    bool inWord = false, differs = false;
    for (const char ch : name) {
        const ByteFold& f = FoldOf(ch);
        if (f.inName) {
            if (!inWord) {
                s.plainWords.push_back({plainAt, 0});
                s.spelledWords.push_back({spelledAt, 0});
                inWord = true;
            }
            plain[plainAt] = f.plain[0];
            plain[plainAt + 1] = f.plain[1];
            plainAt += f.plainLength;
            spelled[spelledAt] = f.spelled[0];
            spelled[spelledAt + 1] = f.spelled[1];
            spelledAt += f.spelledLength;
            differs = differs || f.plainLength != f.spelledLength;
            s.plainWords.back().length = plainAt - s.plainWords.back().start;
            s.spelledWords.back().length = spelledAt - s.spelledWords.back().start;
        } else if (!f.apostrophe) {
            inWord = false;
        }
    }
    s.plain.resize(plainAt);
    s.spelled.resize(spelledAt);
    std::size_t to = 0;
    for (std::size_t w = 0; w < s.plainWords.size(); ++w)
        if (!IsTitle(
                std::string_view(s.plain).substr(s.plainWords[w].start, s.plainWords[w].length))) {
            s.plainWords[to] = s.plainWords[w];
            s.spelledWords[to] = s.spelledWords[w];
            ++to;
        }
    if (to != 0) { // a name of titles alone is its own name
        s.plainWords.resize(to);
        s.spelledWords.resize(to);
    }
    return differs;
}

// The words sorted and joined by blanks, into key.
void Join(std::vector<std::string_view>& words, std::string& key) {
    std::sort(words.begin(), words.end());
    std::size_t size = words.empty() ? 0 : words.size() - 1;
    for (const std::string_view word : words)
        size += word.size();
    key.resize(size);
    char* out = key.data();
    for (std::size_t w = 0; w < words.size(); ++w) {
        if (w != 0)
            *out++ = ' ';
        out = std::copy(words[w].begin(), words[w].end(), out);
    }
}

void Join(std::string_view text, const std::vector<Span>& spans,
          std::vector<std::string_view>& words, std::string& key) {
    words.clear();
    for (const Span span : spans)
        words.push_back(text.substr(span.start, span.length));
    Join(words, key);
}

// A text as matching sees it, into key: folded, each run of other characters
// one blank; with FirstLine, only up to the text's first line end.
template <bool FirstLine = false> void PlaceKey(std::string_view text, std::string& key) {
    key.resize(text.size());
    char* const begin = key.data();
    char* out = begin;
    bool blank = false;
    for (const char ch : text) {
        if (FirstLine && (ch == '\n' || ch == '\r'))
            break;
        const ByteFold& f = FoldOf(ch);
        if (f.word) {
            if (blank && out != begin)
                *out++ = ' ';
            *out++ = f.key;
            blank = false;
        } else {
            blank = true;
        }
    }
    key.resize(static_cast<std::size_t>(out - begin));
}

void ZipKey(std::string_view text, std::string& key) {
    key.resize(text.size());
    char* const begin = key.data();
    char* out = begin;
    for (const char ch : text) {
        const ByteFold& f = FoldOf(ch);
        if (f.word)
            *out++ = f.key;
    }
    key.resize(static_cast<std::size_t>(out - begin));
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

void CountryKey(std::string_view text, std::string& key) {
    PlaceKey(text, key);
    if (key.empty() || key.size() > 24)
        return;
    for (const auto& row : kCountries)
        for (const std::string_view name : row)
            if (!name.empty() && name == key) {
                key = row[0];
                return;
            }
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
    const bool spelled = WordsOf(person.m_strName, s);
    Join(s.plain, s.plainWords, s.words, m_name);
    if (spelled)
        Join(s.spelled, s.spelledWords, s.words, m_nameSpelled);
    s.words.clear();
    bool nickname = false;
    for (const Span span : s.plainWords) {
        const std::string_view word = std::string_view(s.plain).substr(span.start, span.length);
        s.words.push_back(FullName(word));
        nickname = nickname || s.words.back() != word;
    }
    if (nickname)
        Join(s.words, m_nameFull);

    PlaceKey<true>(person.m_strAddress, m_street); // its first line
    PlaceKey(person.m_strCity, m_city);
    ZipKey(person.m_strZip, m_zip);
    CountryKey(person.m_strCountry, m_country);

    ForEachLine(person.m_strNotes, [this](std::string_view line) {
        constexpr std::string_view kLabel = "e-mail:";
        std::size_t start = 0;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        if (line.size() - start < kLabel.size())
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

    if (!person.m_strPhone.empty())
        m_phones.reserve(1 + static_cast<std::size_t>(std::count(person.m_strPhone.begin(),
                                                                 person.m_strPhone.end(), '\n')));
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
