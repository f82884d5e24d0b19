#pragma once
// A birthday or anniversary: read from the forms contact files write it in,
// kept in the notes and written to BDAY as ISO 8601, "1970-04-12", or
// "--04-12" when the year is not known.
#include <optional>
#include <string>
#include <string_view>

class CContactDate {
public:
    // vCard's forms (19700412, 1970-04-12, with a time after "T", --0412,
    // --04-12), Outlook's US (4/12/1970) and German (12.4.1970) dates, blanks
    // around them allowed; none for other text or a day no calendar has.
    static std::optional<CContactDate> Parse(std::string_view text);
    // From numbers written apart, as Thunderbird's columns do; the year may
    // be empty.
    static std::optional<CContactDate> FromParts(std::string_view year, std::string_view month,
                                                 std::string_view day);
    // The text as the notes keep it: the date in ISO 8601 when the text is
    // one, else the text trimmed.
    static std::string Normalised(std::string_view text);

    // "1970-04-12", or "--04-12" without a year.
    std::string Iso() const;
    // 0 when not known.
    int Year() const { return m_year; }
    CContactDate WithoutYear() const { return {0, m_month, m_day}; }

private:
    CContactDate(int year, int month, int day) : m_year(year), m_month(month), m_day(day) {}
    static std::optional<CContactDate> Checked(int year, int month, int day);

    int m_year;
    int m_month;
    int m_day;
};
