// The view's search and what it does with the chosen results.
#include "FindResultsDlg.h"
#include "PromptService.h"
#include "QorView.h"
#include "StringTable.h"

#include <unordered_set>

namespace {

// An empty fragment is found in every text, so a blank field of the form limits nothing. Upper and
// lower case count as different.
bool Contains(const CString& field, const CString& fragment) {
    return field.find(fragment) != CString::npos;
}

} // namespace

// Each field compared has to contain the form's text; a single miss rules the person out.
bool CQorView::MatchesSearchFields(const CPerson& person) const {
    for (const BoundField& field : kBoundFields) {
        // Country is not a criterion.
        if (field.person != &CPerson::m_strCountry &&
            !Contains(person.*field.person, this->*field.form))
            return false;
    }
    return true;
}

void CQorView::OnSearch() {
    UpdateData(true);
    // One shared group is enough: with Family and Friends selected, a member of Friends alone
    // passes. With none selected, groups are no criterion.
    std::unordered_set<CString> groups;
    for (int index : m_lbMemberOf.GetSelItems())
        groups.insert(m_lbMemberOf.GetText(index));

    CFindResultsDlg dialog(window());
    for (CPerson* p : m_pDocument->m_personList) {
        if (!MatchesSearchFields(*p))
            continue;
        if (!groups.empty()) {
            bool member = false;
            for (const CString& g : p->m_groups)
                member = member || groups.count(g) != 0;
            if (!member)
                continue;
        }
        dialog.m_resultList.push_back(p);
    }
    // Up to here the people list is untouched, so it stays as it was when nothing matches or the
    // dialog is cancelled.
    if (dialog.m_resultList.empty()) {
        AfxMessageBox(res::kNoEntriesMatched, MB_OK);
        return;
    }
    if (dialog.DoModal() != IDOK)
        return;

    m_bChanged = false;
    // Emptied before the lookups below, so with action 1 nobody counts as already listed;
    // otherwise the results join the rows there.
    if (dialog.m_nAction == 1)
        m_lbPeople.ResetContent();
    // "Already listed" means that same person, so a namesake never hides it.
    if (dialog.m_bListChosen == 0) {
        CPerson* chosen = dialog.m_pChosenPerson;
        // Stays -1 when the dialog gives no person; the selection is then left alone.
        int index = chosen ? m_lbPeople.FindItemDataPtr(chosen) : -1;
        if (index == -1 && chosen)
            index = AddPersonToList(chosen);
        if (index != -1) {
            m_lbPeople.SetCaretIndex(index, true);
            m_lbPeople.SetCurSel(index);
        }
    } else {
        std::vector<CPerson*> listed;
        for (CPerson* person : dialog.m_chosenList)
            if (m_lbPeople.FindItemDataPtr(person) == -1)
                listed.push_back(person);
        AddPersonsToList(listed);
        m_lbPeople.SetCurSel(0);
    }
    if (m_lbPeople.GetCurSel() == -1) {
        // Nothing selectable: the fields must not show a missing entry.
        ClearFields();
        m_btnDelete.EnableWindow(false);
        m_btnUpdate.EnableWindow(false);
    } else {
        ShowSelectedPerson();
    }
    UpdateCounts();
    UpdateData(false);
}
