/*
 * Merges two edited copies of a person against their common base and lists where the edits
 * collide. The constructor does the comparing: it cuts the persons into parts, records the
 * conflicts and merges the groups, so Result can be called for either side without comparing the
 * fields for conflicts again. Notes are cut up only when both sides changed them to different
 * texts. m_fields follows the order of kPersonFields with Notes left out, and Result walks the
 * same table to read it back.
 */
#include "ThreeWayMerge.h"

#include "NotesParts.h"
#include "PersonFields.h"
#include "PersonLabels.h"

#include <algorithm>

namespace {
using notesparts::Joined;
using notesparts::LinesOf;

bool Holds(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Mine's entries that theirs did not take away, then what theirs added.
std::vector<std::string> MergedSets(const std::vector<std::string>& base,
                                    const std::vector<std::string>& mine,
                                    const std::vector<std::string>& theirs) {
    std::vector<std::string> merged;
    // With base {a, b}, mine {a, b, c} and theirs {b, d}, a goes because theirs dropped it, b and
    // c stay, and d is appended below: {b, c, d}. Repeated items collapse to one.
    for (const std::string& item : mine)
        if (!(Holds(base, item) && !Holds(theirs, item)) && !Holds(merged, item))
            merged.push_back(item);
    // An item of the base that mine lacks was taken away here, so it is not brought back.
    for (const std::string& item : theirs)
        if (!Holds(base, item) && !Holds(merged, item))
            merged.push_back(item);
    return merged;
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
        const auto baseParts = notesparts::Split(base.m_strNotes);
        const auto mineParts = notesparts::Split(mine.m_strNotes);
        const auto theirParts = notesparts::Split(theirs.m_strNotes);
        for (std::size_t i = 0; i < baseParts.size(); ++i) {
            Part part{i == 0 ? std::string("Notes")
                             : std::string(personlabels::kLabels[i - 1].prefix),
                      Joined(baseParts[i]), Joined(mineParts[i]), Joined(theirParts[i])};
            // Part 0 is the free text, so part i belongs to kLabels[i - 1]. The colon and blanks
            // ending a prefix are cut for display: "E-mail: " is reported as "E-mail".
            if (i > 0) {
                part.what.erase(part.what.find_last_not_of(": ") + 1);
                part.lineByLine = MergesLineByLine(personlabels::kLabels[i - 1].label);
            }
            m_notesParts.push_back(std::move(part));
            // Parts merged line by line are left out, since both sides' changes to them can be
            // kept together.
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
    // Moves on only for fields that are not Notes, matching how the constructor filled m_fields.
    std::size_t next = 0;
    for (const PersonField& field : kPersonFields)
        if (field.member != &CPerson::m_strNotes)
            merged.*field.member = Resolved(m_fields[next++], prefer);
    if (!m_notesSplit) {
        merged.m_strNotes = Resolved(m_notes, prefer);
    } else {
        // The notes are put together in part order, so free text comes first and labelled lines
        // follow grouped by label, wherever they stood before.
        std::vector<std::string> lines;
        for (const Part& part : m_notesParts)
            for (std::string& line : LinesOf(Resolved(part, prefer)))
                lines.push_back(std::move(line));
        merged.m_strNotes = Joined(lines);
    }
    merged.m_groups = m_groups;
    return merged;
}
