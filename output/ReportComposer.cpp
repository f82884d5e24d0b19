#include "ReportComposer.h"

#include "WhiteSpace.h"

namespace {

constexpr const char* kRecordEnd = " \n";

void TrimFields(CPerson& person) {
    for (CString* field :
         {&person.m_strName, &person.m_strAddress, &person.m_strCity, &person.m_strState,
          &person.m_strZip, &person.m_strCountry, &person.m_strPhone, &person.m_strNotes})
        TrimWhiteSpace(*field);
}

// The place line of the items that are on, trimmed.
CString ReportPlaceLine(const CPerson& person, const CReportOptions& options) {
    const CString none;
    CString line = PlaceLine(options.m_bCity ? person.m_strCity : none,
                             options.m_bState ? person.m_strState : none,
                             options.m_bZip ? person.m_strZip : none);
    TrimWhiteSpace(line);
    return line;
}

// One field per line, each written only when it is on and not empty.
void AppendLineBreakRecord(std::string& out, const CPerson& person, const CReportOptions& options) {
    auto line = [&out](bool on, const CString& value) {
        if (on && !value.empty())
            out.append(value).append("\n");
    };
    line(true, person.m_strName);
    line(options.m_bAddress, person.m_strAddress);
    line(true, ReportPlaceLine(person, options));
    line(options.m_bCountry, person.m_strCountry);
    line(options.m_bPhone, person.m_strPhone);
    line(options.m_bNotes, person.m_strNotes);
    out.append(kRecordEnd);
}

std::string TabHeader(const CReportOptions& options) {
    std::string header = "Name\t";
    if (options.m_bAddress)
        header += "Address\t";
    if (options.m_bCity)
        header += "City\t";
    if (options.m_bState)
        header += "State\t";
    if (options.m_bZip)
        header += "ZIP\t";
    if (options.m_bCountry)
        header += "Country\t";
    if (options.m_bPhone)
        header += "Phone\t";
    if (options.m_bNotes)
        header += "Notes";
    return header + "\n";
}

// Every column that is on, empty or not; line breaks inside become spaces.
void AppendTabRow(std::string& out, const CPerson& person, const CReportOptions& options) {
    auto column = [&out](bool on, const CString& value, const char* after) {
        if (on)
            out.append(value).append(after);
    };
    column(true, person.m_strName, "\t");
    column(options.m_bAddress, LineBreaksToSpaces(person.m_strAddress), "\t");
    column(options.m_bCity, person.m_strCity, "\t");
    column(options.m_bState, person.m_strState, "\t");
    column(options.m_bZip, person.m_strZip, "\t");
    column(options.m_bCountry, person.m_strCountry, "\t");
    column(options.m_bPhone, LineBreaksToSpaces(person.m_strPhone), "\t");
    column(options.m_bNotes, LineBreaksToSpaces(person.m_strNotes), "");
    out.append(kRecordEnd);
}

} // namespace

CString LineBreaksToSpaces(CString text) {
    for (auto pos = text.find("\r\n"); pos != CString::npos; pos = text.find("\r\n", pos))
        text.replace(pos, 2, "  ");
    return text;
}

CString PlaceLine(const CString& city, const CString& state, const CString& zip) {
    CString line;
    if (!city.empty() && !state.empty())
        line = city + ", " + state + " ";
    else if (!state.empty())
        line = state + " ";
    else if (!city.empty())
        line = city + " ";
    if (!zip.empty())
        line += zip + " ";
    return line;
}

std::string ComposeReport(const std::vector<CPerson*>& persons, const CReportOptions& options) {
    std::string out;
    if (persons.empty())
        return out;
    if (options.m_nFormat == CReportOptions::tabStops)
        out = TabHeader(options);
    for (CPerson* person : persons) {
        TrimFields(*person);
        if (options.m_nFormat == CReportOptions::tabStops)
            AppendTabRow(out, *person, options);
        else
            AppendLineBreakRecord(out, *person, options);
    }
    return out;
}
