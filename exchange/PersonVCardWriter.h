#pragma once
// A person as a vCard, written from the person's bytes: FN and N from the
// name (a company's name, the same as its "Organization:" line, as an
// organization: KIND:org in 4.0, X-ABShowAs:COMPANY in 3.0, N empty), ADR
// from the address fields, a TEL per phone line with its types and label back
// from the words in "(…)" (PhoneWords.h), NOTE without the closing labelled
// lines, which go back to their own properties, CATEGORIES from the groups,
// and a given UID.
#include "Person.h"
#include "PersonLabels.h"
#include "VCardWriter.h"

#include <string_view>
#include <vector>

class CPersonVCardWriter {
public:
    explicit CPersonVCardWriter(vcard::Version version) : m_version(version) {}

    void Write(const CPerson& person, std::string_view uid);
    vcard::Version Version() const { return m_version; }
    // The cards written.
    COutputBuffer& Output() { return m_lines.Output(); }

private:
    struct LabelledLine {
        personlabels::Label label;
        std::string_view value;
    };

    bool NamesOrganization(std::string_view name) const;
    void WriteName(std::string_view name);
    std::size_t SplitNotes(std::string_view notes, bool hasMainAddress);
    void WritePhones(std::string_view phone);
    void WriteLabelledLines();

    vcard::Version m_version;
    CVCardWriter m_lines;
    std::vector<LabelledLine> m_labelled; // the person's, last first
    std::string m_head;                   // a TEL line's name and types
};
