// The view's search for duplicate persons and the form after each merge.
#include "DuplicatesDlg.h"
#include "PromptService.h"
#include "QorView.h"
#include "StringTable.h"

void CQorView::OnFindDuplicates() {
    CDuplicatesDlg dialog(m_pDocument, window());
    dialog.m_keptBoth = m_cards.KeptBoth();
    if (!dialog.FindClusters()) {
        AfxMessageBox(res::kNoDuplicatesFound, MB_OK);
        return;
    }
    // The three callbacks hold this view. The dialog is local and DoModal returns before the
    // function does, so none of them outlives the call.
    dialog.m_onMerged = [this](CPerson* kept) { ShowMergedPerson(kept); };
    dialog.m_beforeMerge = [this](const std::vector<CPerson*>& cluster) { m_cards.Merge(cluster); };
    dialog.m_onSetApart = [this](const std::vector<const CPerson*>& some,
                                 const std::vector<const CPerson*>& others) {
        if (const std::string problem = m_cards.SetApart(some, others); !problem.empty())
            AfxMessageBox(problem);
    };
    dialog.DoModal();
}

void CQorView::ShowMergedPerson(CPerson* pPerson) {
    OnUpdate();
    // Looked up only after OnUpdate, since rebuilding the list can move the rows. At -1 the person
    // is not listed, and the form stays as OnUpdate left it.
    const int index = m_lbPeople.FindItemDataPtr(pPerson);
    if (index == -1)
        return;
    m_lbPeople.SetCurSel(index);
    m_lbPeople.SetCaretIndex(index, true);
    ShowSelectedPerson();
    UpdateData(false);
}
