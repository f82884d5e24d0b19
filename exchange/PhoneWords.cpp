#include "PhoneWords.h"

#include <algorithm>
#include <array>
#include <utility>

namespace phonewords {
namespace {

constexpr std::string_view kSeparator = ", ";

// The words the import writes and wrote, and the TYPE each stands for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kTypes{{
    {"mobile", "cell"},   {"home", "home"},   {"work", "work"},
    {"main", "main"},     {"fax", "fax"},     {"pager", "pager"},
    {"cell", "cell"},     {"voice", "voice"}, {"pref", "pref"},
    {"msg", "msg"},       {"video", "video"}, {"bbs", "bbs"},
    {"modem", "modem"},   {"car", "car"},     {"isdn", "isdn"},
    {"pcs", "pcs"},       {"text", "text"},   {"textphone", "textphone"},
    {"iphone", "iphone"},
}};

constexpr std::string_view kOther = "other";
constexpr std::string_view kAppleOther = "_$!<Other>!$_";

// A type word of the import's old form: lower-case ASCII, digits and hyphens.
bool IsTypeWord(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

} // namespace

bool Read(std::string_view words, Written& written) {
    written = {};
    if (words.empty())
        return false;
    std::vector<std::string_view> labels;
    for (;;) {
        const std::size_t end = std::min(words.find(kSeparator), words.size());
        const std::string_view word = words.substr(0, end);
        if (word.empty() || word.front() == ' ' || word.back() == ' ')
            return false;
        const auto type = std::find_if(kTypes.begin(), kTypes.end(),
                                       [word](const auto& known) { return known.first == word; });
        if (type != kTypes.end()) {
            written.types.emplace_back(type->second);
        } else if (word == kOther) {
            labels.push_back(kAppleOther);
        } else if (IsTypeWord(word)) {
            // Any other type the import wrote before: "x-car", "isdn".
            written.types.emplace_back(word);
        } else {
            // A label is words; digits or brackets belong to the number.
            if (word.find_first_of("0123456789()") != std::string_view::npos)
                return false;
            labels.push_back(word);
        }
        if (end == words.size())
            break;
        words.remove_prefix(end + kSeparator.size());
    }
    for (const std::string_view label : labels) {
        if (!written.label.empty())
            written.label += kSeparator;
        written.label += label;
    }
    return true;
}

} // namespace phonewords
