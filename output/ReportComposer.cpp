#include "ReportComposer.h"

#include "PersonFields.h"
#include "PersonsAhead.h"
#include "WhiteSpace.h"

#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kRecordEnd = " \n";

void TrimFields(CPerson& person) {
    for (const PersonField& field : kPersonFields) {
        TrimWhiteSpace(person.*field.member);
    }
}

bool IsOn(const CReportOptions& options, const PersonField& field) {
    const auto option = ItemOption(field.member);
    return !option || options.*option;
}

// After each column a tab, none after the last.
const char* ColumnEnd(const PersonField& field) {
    return &field == &kPersonFields.back() ? "" : "\t";
}

// Appends city, state and ZIP code as the place line joins them, without
// the blank after the last.
void AppendPlaceParts(std::string& out, std::string_view city, std::string_view state,
                      std::string_view zip) {
    const std::size_t at = out.size();
    if (!city.empty() && !state.empty())
        out.append(city).append(", ").append(state);
    else if (!state.empty())
        out.append(state);
    else if (!city.empty())
        out.append(city);
    if (!zip.empty())
        out.append(out.size() == at ? "" : " ").append(zip);
}

// One field per line, each written only when it is on and not empty. The
// fields are trimmed, so the place line's parts need no trimming.
void AppendLineBreakRecord(std::string& out, const CPerson& person, const CReportOptions& options) {
    auto line = [&out](bool on, const CString& value) {
        if (on && !value.empty())
            out.append(value).append("\n");
    };
    line(true, person.m_strName);
    line(options.m_bAddress, person.m_strAddress);
    const std::size_t place = out.size();
    AppendPlaceParts(out, options.m_bCity ? person.m_strCity : std::string_view(),
                     options.m_bState ? person.m_strState : std::string_view(),
                     options.m_bZip ? person.m_strZip : std::string_view());
    if (out.size() != place)
        out.append("\n");
    line(options.m_bCountry, person.m_strCountry);
    line(options.m_bPhone, person.m_strPhone);
    line(options.m_bNotes, person.m_strNotes);
    out.append(kRecordEnd);
}

// Appends text with every CR LF pair as two spaces.
void AppendLineBreaksAsSpaces(std::string& out, std::string_view text) {
    for (auto pos = text.find("\r\n"); pos != std::string_view::npos; pos = text.find("\r\n")) {
        out.append(text.substr(0, pos)).append("  ");
        text.remove_prefix(pos + 2);
    }
    out.append(text);
}

// The columns of the tab-stop format: the fields that are on.
std::vector<const PersonField*> TabColumns(const CReportOptions& options) {
    std::vector<const PersonField*> columns;
    for (const PersonField& field : kPersonFields)
        if (IsOn(options, field))
            columns.push_back(&field);
    return columns;
}

std::string TabHeader(const std::vector<const PersonField*>& columns) {
    std::string header;
    for (const PersonField* field : columns)
        header.append(field->label).append(ColumnEnd(*field));
    return header + "\n";
}

// Every column, empty or not; line breaks inside become spaces.
void AppendTabRow(std::string& out, const CPerson& person,
                  const std::vector<const PersonField*>& columns) {
    for (const PersonField* field : columns) {
        const CString& value = person.*field->member;
        if (field->multiLine)
            AppendLineBreaksAsSpaces(out, value);
        else
            out.append(value);
        out.append(ColumnEnd(*field));
    }
    out.append(kRecordEnd);
}

// What the report writer hands over at a time.
constexpr std::size_t kChunkSize = 1 << 16;

// A report composed in one piece takes room for all of it once this share of
// the persons is in, rather than being copied each time it doubles.
constexpr std::size_t kForeseeingShare = 16;

// The room for the whole report when composed bytes hold done of all persons:
// at the same rate, and an eighth more.
std::size_t ForeseenSize(std::size_t composed, std::size_t done, std::size_t all) {
    const std::size_t atRate = composed * all / done;
    return atRate + atRate / 8;
}

// The room is only foreseen, and far too large when the first persons' texts
// are far longer than the rest's: without it the text grows as it must.
void ReserveIfPossible(std::string& text, std::size_t room) {
    try {
        text.reserve(room);
    } catch (const std::bad_alloc&) {
    }
}

// Appends the report to out, trimming each person first. With a sink, out
// goes to it whenever it has grown to a chunk. The persons come in name order,
// scattered in memory, so each one's texts are fetched some persons ahead.
void AppendReport(std::string& out, const std::vector<CPerson*>& persons,
                  const CReportOptions& options, COutputSink* sink) {
    if (persons.empty())
        return;
    const bool tabs = options.m_nFormat == CReportOptions::tabStops;
    const std::vector<const PersonField*> columns = TabColumns(options);
    if (tabs)
        out.append(TabHeader(columns));
    const std::size_t foreseeing = persons.size() / kForeseeingShare;
    std::size_t done = 0;
    VisitPersonsAhead(persons, TextMembersOf, TextCharactersOf, [&](CPerson* person) {
        TrimFields(*person);
        if (tabs)
            AppendTabRow(out, *person, columns);
        else
            AppendLineBreakRecord(out, *person, options);
        if (!sink) {
            if (++done == foreseeing)
                ReserveIfPossible(out, ForeseenSize(out.size(), done, persons.size()));
        } else if (out.size() >= kChunkSize) {
            sink->Write(out.data(), out.size());
            out.clear();
        }
    });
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

CString LineBreaksToSpaces(const CString& text) {
    CString spaced;
    spaced.reserve(text.size());
    AppendLineBreaksAsSpaces(spaced, text);
    return spaced;
}

CString PlaceLine(const CString& city, const CString& state, const CString& zip) {
    CString line;
    AppendPlaceParts(line, city, state, zip);
    if (!line.empty())
        line += ' ';
    return line;
}

std::string ComposeReport(const std::vector<CPerson*>& persons, const CReportOptions& options) {
    std::string out;
    AppendReport(out, persons, options, nullptr);
    return out;
}

void WriteReport(const std::vector<CPerson*>& persons, const CReportOptions& options,
                 COutputSink& sink) {
    std::string chunk;
    chunk.reserve(2 * kChunkSize);
    AppendReport(chunk, persons, options, &sink);
    sink.Write(chunk.data(), chunk.size());
}
