/*
 * Lists the persons a search found and hands back the user's pick. The caller fills m_resultList
 * before the dialog opens; after OK, m_bListChosen tells whether the answer is in m_pChosenPerson
 * (0) or in m_chosenList (1). Each row carries its person as item data, so the order in which the
 * list sorts the names does not matter.
 */
#include "FindResultsDlg.h"

#include "HelpService.h"
#include "Resource.h"

CFindResultsDlg::CFindResultsDlg(QWidget* parent) : CDialog(IDD_FINDRESULTS, parent) {}

void CFindResultsDlg::DoDataExchange(CDataExchange* pDX) {
    CExchange x(Page(), *pDX);
    x.Control(IDOK, m_btnOK);
    x.Control(IDCANCEL, m_btnCancel);
    x.Control(IDC_RESULTS, m_lbResults);
    x.Control(IDC_GOTOPERSON, m_btnGoToPerson);
    x.Radio(IDC_ADDCHOICE, m_nAction);
}

bool CFindResultsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    std::vector<CSortedListModel::Item> results;
    results.reserve(m_resultList.size());
    for (CPerson* person : m_resultList)
        results.push_back({person->m_strName, person});
    m_lbResults.Model().AddStrings(results);
    if (m_lbResults.GetCount() > 0)
        m_lbResults.SetSel(0, true);
    return true;
}

void CFindResultsDlg::OnSelchangeResults() {
    const int n = m_lbResults.GetSelCount();
    m_btnOK.EnableWindow(n >= 1);
    m_btnGoToPerson.EnableWindow(n == 1);
}

// Takes the first selected row and ends the dialog without passing through OnOK. A double click in
// the list comes here too.
void CFindResultsDlg::OnGoToPerson() {
    const auto selected = m_lbResults.GetSelItems();
    if (selected.empty())
        return;
    m_pChosenPerson = static_cast<CPerson*>(m_lbResults.GetItemDataPtr(selected.front()));
    m_bListChosen = 0;
    EndDialog(IDOK);
}

// One selected row gives a single person, the same result as OnGoToPerson; any other number fills
// m_chosenList.
void CFindResultsDlg::OnOK() {
    const auto selected = m_lbResults.GetSelItems();
    if (selected.size() == 1) {
        m_pChosenPerson = static_cast<CPerson*>(m_lbResults.GetItemDataPtr(selected.front()));
        m_bListChosen = 0;
    } else {
        // Every selected entry is taken.
        for (int index : selected)
            m_chosenList.push_back(static_cast<CPerson*>(m_lbResults.GetItemDataPtr(index)));
        m_bListChosen = 1;
    }
    CDialog::OnOK();
}

void CFindResultsDlg::OnResultsHelp() {
    AfxWinHelp(HID_SEARCH_RESULTS, HELP_CONTEXT);
}

void CFindResultsDlg::OnNotify(int id, int code) {
    if (id == IDC_RESULTS && code == LBN_SELCHANGE)
        OnSelchangeResults();
    else if ((id == IDC_RESULTS && code == LBN_DBLCLK) ||
             (id == IDC_GOTOPERSON && code == BN_CLICKED))
        OnGoToPerson();
    else if (id == IDC_RESULTSHELP && code == BN_CLICKED)
        OnResultsHelp();
}
