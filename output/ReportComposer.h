#pragma once
// The formatted report: the listed persons as text, one field per line or
// one tab-separated row per person. Standard library only.
#include "Archive.h"
#include "Person.h"
#include "Strings.h"

#include <string>
#include <vector>

// Which items the report holds besides the name, and its format.
struct CReportOptions {
    enum Format { lineBreaks = 0, tabStops = 1 };

    bool m_bAddress = true;
    bool m_bCity = true;
    bool m_bState = true;
    bool m_bZip = true;
    bool m_bCountry = true;
    bool m_bPhone = true;
    bool m_bNotes = true;
    int m_nFormat = lineBreaks;
};

// The option that puts a field in the report; null for the name, which is
// always there.
bool CReportOptions::*ItemOption(CString CPerson::*member);

// The text with every CR LF pair as two spaces; the length never changes.
CString LineBreaksToSpaces(const CString& text);

// The place line of whichever of city, state and ZIP code is not empty:
// "city, state ZIP ", "state ZIP ", "city ZIP ", "ZIP " and so on. Not trimmed.
CString PlaceLine(const CString& city, const CString& state, const CString& zip);

// The report of persons in the given order. Trims the eight fields of every
// person in place first. An empty list gives no bytes at all.
std::string ComposeReport(const std::vector<CPerson*>& persons, const CReportOptions& options);
// The same report written to sink piece by piece as it is composed.
void WriteReport(const std::vector<CPerson*>& persons, const CReportOptions& options,
                 COutputSink& sink);
