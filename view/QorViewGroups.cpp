// The view's group commands and the filter of the people list by group.
#include "AddGroupDlg.h"
#include "PromptService.h"
#include "QorView.h"
#include "Resource.h"
#include "StringTable.h"
#include "WhiteSpace.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Whether any of groups is one of names, names sorted. A few names are
// compared one by one, the length first (most differ in it), more by a
// binary search; no group name is hashed.
bool HasAnyOf(const CStringList& groups, const std::vector<CString>& names) {
    if (names.size() > 8)
        return std::any_of(groups.begin(), groups.end(), [&](const CString& group) {
            // This is right only for sorted names; in unsorted ones a name that is there could be
            // missed.
            return std::binary_search(names.begin(), names.end(), group);
        });
    for (const CString& group : groups)
        for (const CString& name : names)
            if (group.size() == name.size() &&
                std::memcmp(group.data(), name.data(), name.size()) == 0)
                return true;
    return false;
}

// Erases at most one entry and keeps the order of the rest; a name not in the list changes
// nothing.
void RemoveFirst(CStringList& list, const CString& name) {
    const auto it = std::find(list.begin(), list.end(), name);
    if (it != list.end())
        list.erase(it);
}

} // namespace

const CGroupMembers& CQorView::GroupMembers() {
    // Built from the person list on first use, then kept. The test sees only whether it exists,
    // not whether persons or their groups have changed since, so code that changes them has to
    // drop it, as OnDeleteGroup does through ForgetGroupMembers.
    if (!m_groupMembers)
        m_groupMembers.emplace(m_pDocument->m_personList);
    return *m_groupMembers;
}

void CQorView::OnCreateGroup() {
    // Text typed since the controls were last read is kept.
    UpdateData(true);
    CAddGroupDlg dialog(window());
    if (dialog.DoModal() != IDOK)
        return;
    CString name = dialog.m_strGroupName;
    // Trimmed before the empty test, so a name of blanks alone adds nothing. Blanks at the end
    // stay part of the name.
    TrimLeadingWhiteSpace(name);
    if (name.empty())
        return;
    // This list also holds the two special entries, so their texts are refused as group names too.
    if (m_lbGroups.FindStringExact(-1, name) != -1) {
        AfxMessageBox(res::LoadString(IDS_GROUP_EXISTS), MB_OK);
        return;
    }
    const int index = m_lbGroups.AddString(name);
    m_lbMemberOf.AddString(name);
    m_lbGroups.SetCaretIndex(index, true);
    m_lbGroups.SetSel(index, true);
    // Entries 0 and 1 are the special ones; they do not stay selected beside a real group.
    m_lbGroups.SetSel(0, false);
    m_lbGroups.SetSel(1, false);
    m_btnDeleteGroup.EnableWindow(true);
    m_pDocument->m_groupList.push_back(name);
    m_pDocument->SetModifiedFlag(true);
    // The two special entries are not counted: 7 entries give a total of 5.
    m_strGroupsTotal = std::to_string(m_lbGroups.GetCount() - 2);
    m_strGroupsSelected = std::to_string(m_lbGroups.GetSelCount());
    UpdateData(false);
}

void CQorView::OnDeleteGroup() {
    const int caret = m_lbGroups.GetCaretIndex();
    // The two special entries are no groups and are never removed.
    if (caret < 2)
        return;
    if (AfxMessageBox(res::LoadString(IDS_CONFIRM_DELETEGROUP), MB_YESNO) != IDYES)
        return;
    UpdateData(true);
    // Taken while caret still points at the group; after DeleteString the same index is another
    // entry or none.
    const CString name = m_lbGroups.GetText(caret);
    RemoveFirst(m_pDocument->m_groupList, name);
    for (CPerson* person : m_pDocument->m_personList)
        RemoveFirst(person->m_groups, name);
    // What GroupMembers built before still reflects the memberships just removed, so the next
    // filtering must not use it.
    ForgetGroupMembers();
    if (m_lbGroups.GetSelCount() == 1)
        m_btnDeleteGroup.EnableWindow(false);
    m_lbGroups.DeleteString(caret);
    if (m_lbGroups.GetCaretIndex() < 2)
        m_btnDeleteGroup.EnableWindow(false);
    // Looked up by name, because a position in the group list, with its special entries, need not
    // be the same here.
    const int member = m_lbMemberOf.FindStringExact(-1, name);
    if (member != -1)
        m_lbMemberOf.DeleteString(member);
    m_pDocument->SetModifiedFlag(true);
    m_strGroupsTotal = std::to_string(m_lbGroups.GetCount() - 2);
    m_strGroupsSelected = std::to_string(m_lbGroups.GetSelCount());
    UpdateData(false);
}

// Brings the people list in line with the entry at the caret. A special entry replaces both the
// selection and the whole list; a group just selected adds its members, and one just deselected
// takes away the people who are in no group still selected.
void CQorView::OnSelchangeGroups() {
    const int caret = m_lbGroups.GetCaretIndex();
    const CString caretText = m_lbGroups.GetText(caret);
    const bool all = caretText == kAllGroups;
    const bool uncategorized = caretText == kNotCategorized;

    if (all || uncategorized) {
        m_lbGroups.SetSel(-1, false);
        m_lbGroups.SetSel(caret, true);
        m_lbPeople.ResetContent();
        m_btnDeleteGroup.EnableWindow(false);
        std::vector<CPerson*> listed;
        for (CPerson* person : m_pDocument->m_personList)
            if (all || person->m_groups.empty())
                listed.push_back(person);
        AddPersonsToList(listed);
    } else {
        const bool caretSelected = m_lbGroups.GetSel(caret) != 0;
        m_btnDeleteGroup.EnableWindow(true);
        std::vector<CString> selected;
        const auto items = m_lbGroups.GetSelItems();
        for (int index : items)
            selected.push_back(m_lbGroups.GetText(index));
        std::sort(selected.begin(), selected.end());
        // Counted before the special entries are deselected below, so one that was still selected
        // is included.
        const std::size_t k = items.size();
        if (caretSelected) {
            // Coming from a special entry, that entry and the new group make 2, and the rows it
            // listed must go. Two real groups also make 2; selected then holds both, so the
            // members of both are put in again. With 3 the rows stay and only missing members are
            // added.
            if (k == 2)
                m_lbPeople.ResetContent();
            m_lbGroups.SetSel(0, false);
            m_lbGroups.SetSel(1, false);
            std::vector<CPerson*> members = GroupMembers().MembersOfAny(selected);
            // A person is skipped only when that same person is listed.
            if (m_lbPeople.GetCount() != 0)
                std::erase_if(members, [&](const CPerson* person) {
                    return m_lbPeople.FindItemDataPtr(person) != -1;
                });
            AddPersonsToList(members);
        } else {
            if (k == 0)
                m_lbPeople.ResetContent();
            m_lbPeople.Model().DeleteStrings([&](int i) {
                const auto* person = static_cast<CPerson*>(m_lbPeople.GetItemDataPtr(i));
                const auto& groups = person->m_groups;
                // Someone whose one group is the caret's goes without a search in selected.
                // Someone in both Family and Friends stays when Friends is deselected while Family
                // is still selected.
                const bool onlyTheCaret =
                    groups.size() <= 1 &&
                    std::find(groups.begin(), groups.end(), caretText) != groups.end();
                return onlyTheCaret || !HasAnyOf(groups, selected);
            });
        }
    }

    if (m_lbPeople.GetCount() == 0) {
        ClearFields();
        m_btnDelete.EnableWindow(false);
        m_btnUpdate.EnableWindow(false);
    } else {
        m_bChanged = false;
        m_bUpdatePrevious = false;
        m_lbPeople.SetCurSel(0);
        ShowSelectedPerson();
        m_btnDelete.EnableWindow(true);
        m_btnUpdate.EnableWindow(true);
        RememberShownPlace();
    }
    UpdateCounts();
    UpdateData(false);
}
