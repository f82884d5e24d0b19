// The words a card's phone types and label show as, for the import.
#include "PhoneWords.h"

#include "Utf8Unicode.h"

#include <algorithm>
#include <array>
#include <utility>

namespace phonewords {
namespace {

constexpr std::string_view kSeparator = ", ";

// Types and Apple's built-in labels, in lower case, and the words they show as.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kShown{{
    {"cell", "mobile"},
    {"mobile", "mobile"},
    {"iphone", "mobile"},
    {"home", "home"},
    {"work", "work"},
    {"main", "main"},
    {"fax", "fax"},
    {"pager", "pager"},
    {"other", "other"},
    {"voice", ""},
    {"pref", ""},
    {"homefax", "home, fax"},
    {"home fax", "home, fax"},
    {"workfax", "work, fax"},
    {"work fax", "work, fax"},
    {"otherfax", "fax"},
}};

// The words shown for a type or built-in label, or nothing when it is none of them.
const std::string_view* ShownAs(std::string_view lower) {
    for (const auto& [name, shown] : kShown)
        if (name == lower)
            return &shown;
    return nullptr;
}

void Add(std::vector<std::string>& words, std::string_view shown) {
    // "home, fax" adds two words.
    while (!shown.empty()) {
        const std::size_t end = std::min(shown.find(kSeparator), shown.size());
        const std::string_view word = shown.substr(0, end);
        if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end())
            words.emplace_back(word);
        shown.remove_prefix(std::min(end + kSeparator.size(), shown.size()));
    }
}

// Apple's built-in label "_$!<Name>!$_", its name; else empty.
std::string_view BuiltIn(std::string_view label) {
    if (label.size() > 10 && label.starts_with("_$!<") && label.ends_with(">!$_"))
        return label.substr(4, label.size() - 8);
    return {};
}

// Printable ASCII without blanks: its own simplified form.
bool IsOneWord(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

} // namespace

std::vector<std::string> WordsOf(const CPhoneNumber& phone) {
    std::vector<std::string> words;
    for (const std::string& type : phone.types) {
        if (const std::string_view* shown = ShownAs(type)) {
            Add(words, *shown);
            continue;
        }
        const std::string simple = IsOneWord(type) ? type : utf8text::Simplified(type);
        if (!simple.empty() && std::find(words.begin(), words.end(), simple) == words.end())
            words.push_back(simple);
    }
    const std::string_view label = utf8text::Trimmed(phone.label);
    const std::string_view builtIn = BuiltIn(label);
    if (!builtIn.empty()) {
        const std::string lower = utf8text::Lower(builtIn);
        if (const std::string_view* shown = ShownAs(lower))
            Add(words, *shown);
        else
            Add(words, builtIn);
    } else if (!label.empty() && label.find_first_of("()\r\n") == std::string_view::npos) {
        Add(words, utf8text::Simplified(label));
    }
    return words;
}

} // namespace phonewords
