#pragma once
// "Search Results": the matches of a search, to add to the people list,
// replace it with, or go to one person.
#include "Controls.h"
#include "Dialog.h"
#include "Person.h"
#include "Resource.h"

#include <vector>

class CFindResultsDlg : public CDialog {
    Q_OBJECT
public:
    explicit CFindResultsDlg(QWidget* parent = nullptr);

    CButton m_btnOK;
    CButton m_btnCancel;
    CListBox m_lbResults;
    CButton m_btnGoToPerson;
    int m_nAction = 0; // 0 add, 1 replace
    std::vector<CPerson*> m_resultList;
    std::vector<CPerson*> m_chosenList;
    CPerson* m_pChosenPerson = nullptr;
    int m_bListChosen = 0;

    void OnGoToPerson();
    void OnSelchangeResults();
    void OnResultsHelp();

protected:
    // F1 opens the topic that Help does.
    unsigned HelpContext() const override { return HID_SEARCH_RESULTS; }
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnNotify(int id, int code) override;
};
