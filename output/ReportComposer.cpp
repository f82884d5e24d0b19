#include "ReportComposer.h"

#include "PersonFields.h"
#include "WhiteSpace.h"

#include <utility>

namespace {

constexpr const char* kRecordEnd = " \n";

void TrimFields(CPerson& person) {
    for (const PersonField& field : kPersonFields)
        TrimWhiteSpace(person.*field.member);
}

bool IsOn(const CReportOptions& options, const PersonField& field) {
    const auto option = ItemOption(field.member);
    return !option || options.*option;
}

// After each column a tab, none after the last.
const char* ColumnEnd(const PersonField& field) {
    return &field == &kPersonFields.back() ? "" : "\t";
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
    std::string header;
    for (const PersonField& field : kPersonFields)
        if (IsOn(options, field))
            header.append(field.label).append(ColumnEnd(field));
    return header + "\n";
}

// Every column that is on, empty or not; line breaks inside become spaces.
void AppendTabRow(std::string& out, const CPerson& person, const CReportOptions& options) {
    for (const PersonField& field : kPersonFields) {
        if (!IsOn(options, field))
            continue;
        const CString& value = person.*field.member;
        out.append(field.multiLine ? LineBreaksToSpaces(value) : value).append(ColumnEnd(field));
    }
    out.append(kRecordEnd);
}

} // namespace

bool CReportOptions::*ItemOption(CString CPerson::*member) {
    static constexpr std::pair<CString CPerson::*, bool CReportOptions::*> kItems[] = {
        {&CPerson::m_strAddress, &CReportOptions::m_bAddress},
        {&CPerson::m_strCity, &CReportOptions::m_bCity},
        {&CPerson::m_strState, &CReportOptions::m_bState},
        {&CPerson::m_strZip, &CReportOptions::m_bZip},
        {&CPerson::m_strCountry, &CReportOptions::m_bCountry},
        {&CPerson::m_strPhone, &CReportOptions::m_bPhone},
        {&CPerson::m_strNotes, &CReportOptions::m_bNotes},
    };
    for (const auto& [field, option] : kItems)
        if (field == member)
            return option;
    return nullptr;
}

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
