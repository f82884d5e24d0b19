#include "ThreeWayMerge.h"

#include "PersonFields.h"
#include "PersonLabels.h"

#include <algorithm>

namespace {
constexpr std::string_view kLineBreak = "\r\n";

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(kLineBreak, start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + kLineBreak.size();
    }
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty() || &line != &lines.front())
            text += kLineBreak;
        text += line;
    }
    return text;
}

bool Holds(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Mine's entries that theirs did not take away, then what theirs added.
std::vector<std::string> MergedSets(const std::vector<std::string>& base,
                                    const std::vector<std::string>& mine,
                                    const std::vector<std::string>& theirs) {
    std::vector<std::string> merged;
    for (const std::string& item : mine)
        if (!(Holds(base, item) && !Holds(theirs, item)) && !Holds(merged, item))
            merged.push_back(item);
    for (const std::string& item : theirs)
        if (!Holds(base, item) && !Holds(merged, item))
            merged.push_back(item);
    return merged;
}

// The notes taken apart: the free text (index 0), then the lines of each label.
std::vector<std::vector<std::string>> NotesParts(const std::string& notes) {
    std::vector<std::vector<std::string>> parts(1 + personlabels::kLabels.size());
    for (std::string& line : LinesOf(notes)) {
        std::size_t part = 0;
        for (std::size_t i = 0; i < personlabels::kLabels.size(); ++i)
            if (line.starts_with(personlabels::kLabels[i].prefix))
                part = i + 1;
        parts[part].push_back(std::move(line));
    }
    return parts;
}

bool MergesLineByLine(personlabels::Label label) {
    using personlabels::Label;
    return label == Label::Email || label == Label::WebPage || label == Label::OtherAddress;
}
} // namespace

CThreeWayMerge::CThreeWayMerge(const CPerson& base, const CPerson& mine, const CPerson& theirs) {
    for (const PersonField& field : kPersonFields) {
        if (field.member == &CPerson::m_strNotes)
            continue;
        AddPart({field.label, base.*field.member, mine.*field.member, theirs.*field.member});
    }
    const bool notesHere = mine.m_strNotes != base.m_strNotes;
    const bool notesThere = theirs.m_strNotes != base.m_strNotes;
    m_notesSplit = notesHere && notesThere && mine.m_strNotes != theirs.m_strNotes;
    if (!m_notesSplit) {
        m_notes = {"Notes", base.m_strNotes, mine.m_strNotes, theirs.m_strNotes};
    } else {
        const auto baseParts = NotesParts(base.m_strNotes);
        const auto mineParts = NotesParts(mine.m_strNotes);
        const auto theirParts = NotesParts(theirs.m_strNotes);
        for (std::size_t i = 0; i < baseParts.size(); ++i) {
            Part part{i == 0 ? std::string("Notes")
                             : std::string(personlabels::kLabels[i - 1].prefix),
                      Joined(baseParts[i]), Joined(mineParts[i]), Joined(theirParts[i])};
            if (i > 0) {
                part.what.erase(part.what.find_last_not_of(": ") + 1);
                part.lineByLine = MergesLineByLine(personlabels::kLabels[i - 1].label);
            }
            m_notesParts.push_back(std::move(part));
            const Part& added = m_notesParts.back();
            if (!added.lineByLine && added.mine != added.base && added.theirs != added.base &&
                added.mine != added.theirs)
                m_conflicts.push_back({added.what, added.mine, added.theirs});
        }
    }
    m_groups = MergedSets(base.m_groups, mine.m_groups, theirs.m_groups);
}

void CThreeWayMerge::AddPart(Part part) {
    if (part.mine != part.base && part.theirs != part.base && part.mine != part.theirs)
        m_conflicts.push_back({part.what, part.mine, part.theirs});
    m_fields.push_back(std::move(part));
}

std::string CThreeWayMerge::Resolved(const Part& part, Side prefer) const {
    if (part.lineByLine)
        return Joined(MergedSets(LinesOf(part.base), LinesOf(part.mine), LinesOf(part.theirs)));
    if (part.mine == part.base)
        return part.theirs;
    if (part.theirs == part.base)
        return part.mine;
    return prefer == Side::Mine ? part.mine : part.theirs;
}

CPerson CThreeWayMerge::Result(Side prefer) const {
    CPerson merged;
    std::size_t next = 0;
    for (const PersonField& field : kPersonFields)
        if (field.member != &CPerson::m_strNotes)
            merged.*field.member = Resolved(m_fields[next++], prefer);
    if (!m_notesSplit) {
        merged.m_strNotes = Resolved(m_notes, prefer);
    } else {
        std::vector<std::string> lines;
        for (const Part& part : m_notesParts)
            for (std::string& line : LinesOf(Resolved(part, prefer)))
                lines.push_back(std::move(line));
        merged.m_strNotes = Joined(lines);
    }
    merged.m_groups = m_groups;
    return merged;
}
