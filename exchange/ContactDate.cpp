/*
 * Reads a date by trying one written form after another, and writes it as ISO 8601. The parsers
 * only cut the text into pieces; the number helpers turn these into ints, with -1 for a malformed
 * piece, and Checked alone decides whether year, month and day make a date. A year of 0 means an
 * unknown one throughout.
 */
#include "ContactDate.h"

#include "Utf8Text.h"

#include <algorithm>
#include <cstddef>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number the text is, of minDigits to maxDigits digits; -1 when it is not one.
int Number(std::string_view text, std::size_t minDigits, std::size_t maxDigits) {
    // The length is bounded before the sum; callers here ask for at most four digits, so the int
    // cannot overflow.
    if (text.size() < minDigits || text.size() > maxDigits ||
        !std::all_of(text.begin(), text.end(), IsDigit))
        return -1;
    int number = 0;
    for (const char c : text)
        number = number * 10 + (c - '0');
    return number;
}

// A year of four digits, 0001 on; -1 when the text is not one.
int FullYear(std::string_view text) {
    const int year = Number(text, 4, 4);
    // A written 0000 must fail, since Checked would take 0 as a year not given.
    return year == 0 ? -1 : year;
}

// The text's three parts between two separators.
bool SplitInThree(std::string_view text, char separator, std::string_view (&parts)[3]) {
    const std::size_t first = text.find(separator);
    if (first == std::string_view::npos)
        return false;
    const std::size_t second = text.find(separator, first + 1);
    // A third separator fails the split, so 1970-04-12-1 is no date. Empty parts pass here and are
    // refused later as numbers.
    if (second == std::string_view::npos ||
        text.find(separator, second + 1) != std::string_view::npos)
        return false;
    parts[0] = text.substr(0, first);
    parts[1] = text.substr(first + 1, second - first - 1);
    parts[2] = text.substr(second + 1);
    return true;
}

// The time that may follow a date: "T00:00:00Z", "T102200+0100", "T12:00:00.000Z".
bool IsTime(std::string_view text) {
    // Looks at the characters only, not at the hour they form, because Parse drops the time. A
    // lone T is not enough.
    return text.size() > 1 && text.front() == 'T' &&
           std::all_of(text.begin() + 1, text.end(), [](char c) {
               return IsDigit(c) || c == ':' || c == '.' || c == '+' || c == '-' || c == 'Z';
           });
}

void AppendTwoDigits(std::string& text, int number) {
    text += static_cast<char>('0' + number / 10);
    text += static_cast<char>('0' + number % 10);
}

} // namespace

std::optional<CContactDate> CContactDate::Checked(int year, int month, int day) {
    // Catches the -1 of a malformed piece, so callers pass their numbers on unchecked. It must
    // come before month indexes kDays.
    if (year < 0 || month < 1 || month > 12 || day < 1)
        return std::nullopt;
    // Without a year, 29 February is a day some year has.
    const bool leap = year == 0 || (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 29 February passes for 1996 and 2000 but not for 1900, which divides by 100 and not by 400.
    const int days = month == 2 && leap ? 29 : kDays[month - 1];
    if (day > days)
        return std::nullopt;
    return CContactDate(year, month, day);
}

std::optional<CContactDate> CContactDate::Parse(std::string_view text) {
    text = utf8text::Trimmed(text);
    // After the dashes, 0412 has its day at index 2 and 04-12 at index 3. Every path in this
    // branch returns, so such text never reaches the split at dashes.
    if (text.starts_with("--")) {
        const std::string_view monthDay = text.substr(2);
        if (monthDay.size() == 4)
            return Checked(0, Number(monthDay.substr(0, 2), 2, 2),
                           Number(monthDay.substr(2), 2, 2));
        if (monthDay.size() == 5 && monthDay[2] == '-')
            return Checked(0, Number(monthDay.substr(0, 2), 2, 2),
                           Number(monthDay.substr(3), 2, 2));
        return std::nullopt;
    }
    // The time is cut off first, as the forms below match the whole remaining text:
    // 19700412T102200 becomes 19700412, of exactly eight digits.
    if (const std::size_t t = text.find('T'); t != std::string_view::npos) {
        if (!IsTime(text.substr(t)))
            return std::nullopt;
        text = text.substr(0, t);
    }
    std::string_view parts[3];
    if (text.size() == 8 && std::all_of(text.begin(), text.end(), IsDigit))
        return Checked(FullYear(text.substr(0, 4)), Number(text.substr(4, 2), 2, 2),
                       Number(text.substr(6), 2, 2));
    if (SplitInThree(text, '-', parts))
        return Checked(FullYear(parts[0]), Number(parts[1], 2, 2), Number(parts[2], 2, 2));
    // The separator decides the order: slashes put the month first, dots the day, so 4/12/1970 and
    // 12.4.1970 are both 12 April.
    if (SplitInThree(text, '/', parts))
        return Checked(FullYear(parts[2]), Number(parts[0], 1, 2), Number(parts[1], 1, 2));
    if (SplitInThree(text, '.', parts))
        return Checked(FullYear(parts[2]), Number(parts[1], 1, 2), Number(parts[0], 1, 2));
    return std::nullopt;
}

std::optional<CContactDate> CContactDate::FromParts(std::string_view year, std::string_view month,
                                                    std::string_view day) {
    year = utf8text::Trimmed(year);
    // Only an empty year counts as unknown; one such as 70 gives -1, and with it no date.
    return Checked(year.empty() ? 0 : FullYear(year), Number(utf8text::Trimmed(month), 1, 2),
                   Number(utf8text::Trimmed(day), 1, 2));
}

std::string CContactDate::Normalised(std::string_view text) {
    if (const std::optional<CContactDate> date = Parse(text))
        return date->Iso();
    return std::string(utf8text::Trimmed(text));
}

std::string CContactDate::Iso() const {
    std::string text;
    if (m_year == 0) {
        text = "--";
    } else {
        // 1970 is written as 19 and 70. Each half must be 0 to 99, which holds because FullYear
        // takes four digits only.
        AppendTwoDigits(text, m_year / 100);
        AppendTwoDigits(text, m_year % 100);
        text += '-';
    }
    AppendTwoDigits(text, m_month);
    text += '-';
    AppendTwoDigits(text, m_day);
    return text;
}
