#pragma once

#include "Person.h"

#include <string>
#include <vector>

// Merges what was changed here (mine) and on the server (theirs) since both
// were last the same (base): per field; in Notes, the free text as one unit and
// the labelled lines ("E-mail: ...") per label, where several e-mails, web
// pages or other addresses merge line by line; groups as a set. A side that
// left a value as it was takes the other side's; both sides changing one value
// differently is a conflict, settled by the side the caller prefers.
class CThreeWayMerge {
public:
    enum class Side { Mine, Theirs };

    struct Conflict {
        std::string what; // the field's name, or the label of the notes' lines
        std::string mine;
        std::string theirs;
    };

    CThreeWayMerge(const CPerson& base, const CPerson& mine, const CPerson& theirs);

    const std::vector<Conflict>& Conflicts() const { return m_conflicts; }
    CPerson Result(Side prefer) const;

private:
    struct Part {
        std::string what;
        std::string base, mine, theirs;
        bool lineByLine = false;
    };

    void AddPart(Part part);
    std::string Resolved(const Part& part, Side prefer) const;

    std::vector<Part> m_fields; // Name to Phone
    bool m_notesSplit = false;  // both sides changed Notes: merged in parts
    Part m_notes;               // the whole notes, when not split
    std::vector<Part> m_notesParts;
    CStringList m_groups;
    std::vector<Conflict> m_conflicts;
};
