#include "PersonMerge.h"

#include "PersonFields.h"
#include "WhiteSpace.h"

#include <string_view>
#include <unordered_set>

namespace {

void AddOnce(CStringList& list, std::unordered_set<std::string_view>& seen, std::string_view item) {
    if (!item.empty() && seen.insert(item).second)
        list.emplace_back(item);
}

// A text's length with each run of white space counted once and none at its ends,
// so stray blanks make no value longer.
std::size_t ContentLength(std::string_view text) {
    std::size_t length = 0;
    bool blank = false;
    for (const char c : text) {
        if (kWhiteSpace.find(c) != std::string_view::npos) {
            blank = length > 0;
        } else {
            length += blank ? 2 : 1;
            blank = false;
        }
    }
    return length;
}

} // namespace

CStringList FieldValues(const std::vector<const CPerson*>& persons, CString CPerson::*field) {
    CStringList values;
    std::unordered_set<std::string_view> seen;
    for (const CPerson* person : persons)
        AddOnce(values, seen, person->*field);
    return values;
}

CString AllLines(const std::vector<const CPerson*>& persons, CString CPerson::*field) {
    CStringList lines;
    std::unordered_set<std::string_view> seen;
    for (const CPerson* person : persons) {
        const std::string_view text = person->*field;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            AddOnce(lines, seen, line);
            start = end + 1;
        }
    }
    CString joined;
    for (const CString& line : lines) {
        if (!joined.empty())
            joined += "\r\n";
        joined += line;
    }
    return joined;
}

CString DefaultFieldValue(const std::vector<const CPerson*>& persons, CString CPerson::*field) {
    if (field == &CPerson::m_strNotes)
        return AllLines(persons, field);
    const CString* longest = nullptr;
    std::size_t longestLength = 0;
    for (const CPerson* person : persons) {
        const std::size_t length = ContentLength(person->*field);
        if (length > longestLength) {
            longest = &(person->*field);
            longestLength = length;
        }
    }
    return longest ? *longest : CString();
}

CStringList MergedGroups(const std::vector<const CPerson*>& persons) {
    CStringList groups;
    std::unordered_set<std::string_view> seen;
    for (const CPerson* person : persons)
        for (const CString& group : person->m_groups)
            AddOnce(groups, seen, group);
    return groups;
}

CPerson DefaultMerge(const std::vector<const CPerson*>& persons) {
    CPerson merged;
    for (const PersonField& field : kPersonFields)
        merged.*field.member = DefaultFieldValue(persons, field.member);
    merged.m_groups = MergedGroups(persons);
    return merged;
}

CPerson* MergePersons(CQorDoc& doc, const std::vector<CPerson*>& cluster, const CPerson& merged) {
    if (cluster.empty())
        return nullptr;
    CPerson* kept = cluster.front();
    *kept = merged;
    for (std::size_t i = 1; i < cluster.size(); ++i) {
        if (cluster[i] == kept || !doc.m_personList.Contains(cluster[i]))
            continue;
        doc.m_personList.RemoveAt(doc.m_personList.Find(cluster[i]));
        delete cluster[i];
    }
    doc.SetModifiedFlag(true);
    return kept;
}
