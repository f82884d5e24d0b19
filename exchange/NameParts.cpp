/*
 * Takes a name apart by its commas and a few fixed word lists. Closing pieces made up of suffixes
 * come off first; if a comma still parts the rest, the first piece is the family name, otherwise
 * the family name is sought at the end of the words. The work is done on views into the caller's
 * text, and only the results are copied into strings.
 */
#include "NameParts.h"

#include "AsciiCase.h"

#include <algorithm>
#include <array>

namespace {

using Words = std::vector<std::string_view>;

// Blanks, tabs, line breaks and no-break spaces part words.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\xA0';
}

Words WordsOf(std::string_view text) {
    Words words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        // Blanks at the end of the text leave nothing after start, so no empty word is added.
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The word is one of the list, in any case, with or without a closing full stop.
template <std::size_t N>
bool IsOneOf(std::string_view word, const std::array<std::string_view, N>& list) {
    // "Jr." is compared as "Jr" and "Ph.D." as "Ph.D"; a word that is only a full stop stays
    // whole.
    if (word.size() > 1 && word.back() == '.')
        word.remove_suffix(1);
    return std::any_of(list.begin(), list.end(), [word](std::string_view known) {
        return EqualsIgnoringAsciiCase(word, known);
    });
}

constexpr std::array<std::string_view, 9> kPrefixes = {"Mr", "Mrs",  "Ms",   "Miss", "Mx",
                                                       "Dr", "Prof", "Herr", "Frau"};
constexpr std::array<std::string_view, 7> kSuffixes = {"Jr", "Sr",  "II",  "III",
                                                       "IV", "PhD", "Ph.D"};
// Lower-case words that begin a family name: "van Gogh", "de la Cruz".
constexpr std::array<std::string_view, 14> kParticles = {
    "van", "von", "der", "den", "de", "del", "della", "di", "da", "dos", "du", "la", "le", "ter"};

bool IsPrefix(std::string_view word) {
    return IsOneOf(word, kPrefixes);
}
bool IsSuffix(std::string_view word) {
    return IsOneOf(word, kSuffixes);
}
// Case counts here, unlike for titles: "van" is a particle, "Van" is an ordinary name word.
bool IsParticle(std::string_view word) {
    return std::find(kParticles.begin(), kParticles.end(), word) != kParticles.end();
}

std::string Joined(const Words& words, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        if (!text.empty())
            text += ' ';
        text += words[i];
    }
    return text;
}

// Leading prefixes and closing suffixes off the words into parts, as long
// as a word is left that is neither.
void TakeTitles(Words& words, CNameParts& parts) {
    // Suffixes come off from the back and go in at the front, which keeps their written order:
    // "John Smith Jr. III" gives Jr., then III. The last word left stays even if it is a title, so
    // "Dr. Jr." keeps "Dr." as the name.
    while (words.size() > 1 && IsSuffix(words.back())) {
        parts.suffixes.insert(parts.suffixes.begin(), std::string(words.back()));
        words.pop_back();
    }
    std::size_t first = 0;
    while (first + 1 < words.size() && IsPrefix(words[first]))
        parts.prefixes.emplace_back(words[first++]);
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(first));
}

// The given name first, then additional names.
void TakeGiven(const Words& words, std::size_t from, std::size_t to, CNameParts& parts) {
    if (from >= to)
        return;
    parts.given = words[from];
    for (std::size_t i = from + 1; i < to; ++i)
        parts.additional.emplace_back(words[i]);
}

} // namespace

CNameParts CNameParts::Of(std::string_view name) {
    CNameParts parts;
    // "Smith, John Q." and "John Smith, Jr.": after a comma, either the
    // given names or suffixes.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t comma = name.find(','); comma != std::string_view::npos;
         comma = name.find(',', start)) {
        pieces.push_back(Trimmed(name.substr(start, comma - start)));
        start = comma + 1;
    }
    pieces.push_back(Trimmed(name.substr(start)));
    // Without the empty pieces, "Smith," is read like "Smith", as a name without a comma.
    std::erase_if(pieces, [](std::string_view piece) { return piece.empty(); });
    // "Smith, John, Jr., III" loses III, then Jr., and goes on as "Smith, John". The first piece
    // is never taken, so a name that is only "Jr" remains a name.
    while (pieces.size() > 1) {
        const Words last = WordsOf(pieces.back());
        if (!std::all_of(last.begin(), last.end(), IsSuffix))
            break;
        for (auto it = last.rbegin(); it != last.rend(); ++it)
            parts.suffixes.insert(parts.suffixes.begin(), std::string(*it));
        pieces.pop_back();
    }
    // An empty name, or one of blanks and commas alone, gives empty parts.
    if (pieces.empty())
        return parts;
    if (pieces.size() > 1) {
        Words family = WordsOf(pieces.front());
        Words given;
        for (std::size_t i = 1; i < pieces.size(); ++i)
            for (const std::string_view word : WordsOf(pieces[i]))
                given.push_back(word);
        // A suffix among the given names goes before those already taken from later pieces:
        // "Smith, John Jr., III" still gives Jr., then III.
        TakeTitles(given, parts);
        // At most one prefix is taken here, and only if a word remains for the family name: "Dr.
        // van Gogh, Vincent" gives Dr. and "van Gogh".
        if (!family.empty() && IsPrefix(family.front()) && family.size() > 1) {
            parts.prefixes.emplace_back(family.front());
            family.erase(family.begin());
        }
        parts.family = Joined(family, 0, family.size());
        TakeGiven(given, 0, given.size(), parts);
        return parts;
    }
    Words words = WordsOf(pieces.front());
    TakeTitles(words, parts);
    if (words.empty())
        return parts;
    // The family name is the last word, with the particles before it.
    std::size_t family = words.size() - 1;
    // For "Ludwig van Beethoven" family starts at 2, steps back over "van" to 1 and stops at
    // "Ludwig". In "de la Cruz" it reaches 0, and no given name is left.
    while (family > 0 && IsParticle(words[family - 1]))
        --family;
    parts.family = Joined(words, family, words.size());
    TakeGiven(words, 0, family, parts);
    return parts;
}
