#include "SurePhoneForm.h"

namespace phone {

namespace {

// The library reads 2 to 17 digits of a national number from at most 250
// characters; lines with fewer digits are no phone to the duplicate finder.
constexpr std::size_t kMinDigits = 6;
constexpr std::size_t kMaxDigits = 17;
constexpr std::size_t kMaxLength = 100;

bool IsSeparator(char c) {
    return c == ' ' || c == '-' || c == '.' || c == '/' || c == '(' || c == ')';
}

} // namespace

std::string SureForm(std::string_view line) {
    if (line.size() > kMaxLength)
        return {};
    const bool plus = !line.empty() && line[0] == '+';
    std::string form = plus ? "+" : "";
    for (std::size_t i = plus ? 1 : 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c >= '0' && c <= '9')
            form += c;
        else if (!IsSeparator(c))
            return {};
    }
    const std::size_t digits = form.size() - (plus ? 1 : 0);
    if (digits < kMinDigits || digits > kMaxDigits)
        return {};
    const char first = form[plus ? 1 : 0];
    const bool sure = plus ? first == '1' || first == '7' : first >= '2' && first <= '7';
    return sure ? form : std::string();
}

} // namespace phone
