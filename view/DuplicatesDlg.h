#pragma once
// "Duplicates": the clusters of persons that seem the same, each shown field
// by field with the value to keep; Merge makes one person of a cluster, Not
// the Same hides it until the dialog is opened again.
#include "Controls.h"
#include "Dialog.h"
#include "DuplicateFinder.h"
#include "PersonFields.h"
#include "QorDoc.h"

#include <array>
#include <functional>
#include <vector>

class CDuplicatesDlg : public CDialog {
    Q_OBJECT
public:
    explicit CDuplicatesDlg(CQorDoc* pDocument, QWidget* parent = nullptr);

    // Looks for the clusters; false when there are none.
    bool FindClusters();

    CListBox m_lbClusters;
    CListBox m_lbPersons;
    CButton m_btnMerge;
    CButton m_btnNotSame;
    CButton m_btnHelp;
    std::array<CComboBox, kPersonFields.size()> m_cbFields;
    CString m_strGroups;
    // Called after each merge with the person that remains.
    std::function<void(CPerson*)> m_onMerged;
    // Before the persons of a cluster are merged into its first one.
    std::function<void(const std::vector<CPerson*>&)> m_beforeMerge;

    void OnSelchangeClusters();
    void OnMerge();
    void OnNotSame();
    void OnDuplicatesHelp();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnNotify(int id, int code) override;

private:
    struct Cluster {
        std::vector<CPerson*> persons;
        std::vector<DuplicateReason> reasons;
    };
    void ShowCluster(int index);
    void RemoveCluster(int index);

    CQorDoc* m_pDocument;
    std::vector<Cluster> m_clusters; // in the order of the list
    // The value behind each item of each field's list.
    std::array<CStringList, kPersonFields.size()> m_fieldValues;
};
