/*
 * Builds one person out of several and puts it into the document in their place.
 * DefaultMergeChoice proposes whose name and address to take, MergedPerson computes the result
 * without touching its sources, and MergePersons alone changes the document. Phone and notes are
 * gathered through AllLines, which also keeps "Also:" lines from being listed twice.
 */
#include "PersonMerge.h"

#include "PersonFields.h"
#include "TextLines.h"
#include "WhiteSpace.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace {

// The set decides what is new and the list keeps the order of first sight; texts count as equal
// only if they match byte for byte.
void AddOnce(CStringList& list, std::unordered_set<std::string>& seen, std::string_view item) {
    if (!item.empty() && seen.emplace(item).second)
        list.emplace_back(item);
}

// A text's length with each run of white space counted once and none at its ends,
// so stray blanks make no value longer.
std::size_t ContentLength(std::string_view text) {
    std::size_t length = 0;
    bool blank = false;
    for (const char c : text) {
        if (IsWhiteSpace(c)) {
            blank = length > 0;
        } else {
            // A run of blanks counts only once another character follows it, so "  Ann   Lee "
            // gives 3 + 2 + 2 = 7.
            length += blank ? 2 : 1;
            blank = false;
        }
    }
    return length;
}

constexpr CString CPerson::*kAddressBlock[] = {&CPerson::m_strAddress, &CPerson::m_strCity,
                                               &CPerson::m_strState, &CPerson::m_strZip,
                                               &CPerson::m_strCountry};

bool SameAddress(const CPerson& a, const CPerson& b) {
    for (const auto field : kAddressBlock)
        if (a.*field != b.*field)
            return false;
    return true;
}

// One line of a single-line field: its line breaks as blanks.
CString OnOneLine(std::string_view text) {
    // Needed for the "Also:" lines: a line break inside one would make AllLines take the rest for
    // a notes line of its own.
    CString line;
    ForEachLine(text, [&line](std::string_view part) {
        if (!part.empty()) {
            if (!line.empty())
                line += ' ';
            line += part;
        }
    });
    return line;
}

} // namespace

CString AllLines(const std::vector<const CPerson*>& persons, CString CPerson::*field) {
    CStringList lines;
    std::unordered_set<std::string> seen;
    for (const CPerson* person : persons)
        ForEachLine(person->*field,
                    [&lines, &seen](std::string_view line) { AddOnce(lines, seen, line); });
    CString joined;
    for (const CString& line : lines) {
        if (!joined.empty())
            joined += "\r\n";
        joined += line;
    }
    return joined;
}

CStringList MergedGroups(const std::vector<const CPerson*>& persons) {
    CStringList groups;
    std::unordered_set<std::string> seen;
    for (const CPerson* person : persons)
        for (const CString& group : person->m_groups)
            AddOnce(groups, seen, group);
    return groups;
}

CString AddressLine(const CPerson& person) {
    CString line;
    const auto add = [&line](std::string_view part) {
        if (part.find_first_not_of(kWhiteSpace) == std::string_view::npos)
            return;
        if (!line.empty())
            line += ", ";
        line += part;
    };
    ForEachLine(person.m_strAddress, add);
    for (const auto field : kAddressBlock)
        if (field != &CPerson::m_strAddress)
            add(OnOneLine(person.*field));
    return line;
}

MergeChoice DefaultMergeChoice(const std::vector<const CPerson*>& persons) {
    MergeChoice choice;
    std::size_t longest = 0, fullest = 0;
    for (std::size_t i = 0; i < persons.size(); ++i) {
        const std::size_t length = ContentLength(persons[i]->m_strName);
        if (length > longest) {
            longest = length;
            choice.name = i;
        }
        std::size_t filled = 0;
        // Each filled field weighs 1000, so the number of fields decides before the address's
        // length does, as long as that stays under 1000: a 9-character address with a city scores
        // 2009 and beats a lone 40-character address with 1040.
        for (const auto field : kAddressBlock)
            filled += ContentLength(persons[i]->*field) > 0 ? 1000 : 0;
        filled += ContentLength(persons[i]->m_strAddress);
        if (filled > fullest) {
            fullest = filled;
            choice.address = i;
        }
    }
    return choice;
}

CPerson MergedPerson(const std::vector<const CPerson*>& persons, const MergeChoice& choice) {
    CPerson merged;
    if (persons.empty())
        return merged;
    // An index past the end falls back to the first person.
    const CPerson& named = *persons[choice.name < persons.size() ? choice.name : 0];
    const CPerson& placed = *persons[choice.address < persons.size() ? choice.address : 0];
    merged.m_strName = named.m_strName;
    for (const auto field : kAddressBlock)
        merged.*field = placed.*field;
    merged.m_strPhone = AllLines(persons, &CPerson::m_strPhone);

    CStringList also;
    // Both collections start with the chosen values, so these get no "Also:" line.
    std::unordered_set<std::string> names{named.m_strName};
    std::vector<const CPerson*> addresses{&placed};
    for (const CPerson* person : persons) {
        if (!person->m_strName.empty() && names.insert(person->m_strName).second)
            also.push_back("Also: Name: " + OnOneLine(person->m_strName));
        const bool known = std::any_of(addresses.begin(), addresses.end(), [person](auto* other) {
            return SameAddress(*person, *other);
        });
        if (!known) {
            addresses.push_back(person);
            // An all-empty address can differ from the chosen one too, but its line is empty and
            // is left out.
            if (const CString line = AddressLine(*person); !line.empty())
                also.push_back("Also: Address: " + line);
        }
    }
    // A helper person carries the lines in its notes, so that AllLines takes them last and skips
    // those an earlier merge already left in someone's notes.
    CPerson alsoLines;
    for (const CString& line : also)
        alsoLines.m_strNotes += (alsoLines.m_strNotes.empty() ? "" : "\r\n") + line;
    std::vector<const CPerson*> notes(persons.begin(), persons.end());
    notes.push_back(&alsoLines);
    merged.m_strNotes = AllLines(notes, &CPerson::m_strNotes);
    merged.m_groups = MergedGroups(persons);
    return merged;
}

CPerson* MergePersons(CQorDoc& doc, const std::vector<CPerson*>& cluster, const CPerson& merged) {
    if (cluster.empty())
        return nullptr;
    CPerson* kept = cluster.front();
    *kept = merged;
    // A pointer that occurs twice in cluster is no longer in the list the second time, so it is
    // not deleted again. Afterwards the pointers in cluster to the deleted persons dangle and must
    // not be used.
    for (std::size_t i = 1; i < cluster.size(); ++i) {
        if (cluster[i] == kept || !doc.m_personList.Contains(cluster[i]))
            continue;
        doc.m_personList.RemoveAt(doc.m_personList.Find(cluster[i]));
        delete cluster[i];
    }
    doc.SetModifiedFlag(true);
    return kept;
}
