#pragma once
// "Duplicates": the clusters of persons that seem the same, each pair with
// the reasons, and the merged person as it will be stored. Merge makes one
// person of a cluster and keeps every value; Not the Same hides a cluster
// and Not this One takes a person out of it, until the dialog is opened
// again. Phones are read in the chosen Phone region, which the settings keep.
#include "Controls.h"
#include "Dialog.h"
#include "DuplicateFinder.h"
#include "PersonMerge.h"
#include "QorDoc.h"

#include <functional>
#include <utility>
#include <vector>

class CDuplicatesDlg : public CDialog {
    Q_OBJECT
public:
    explicit CDuplicatesDlg(CQorDoc* pDocument, QWidget* parent = nullptr);

    // Looks for the clusters in the Phone region; false when there are none.
    bool FindClusters();

    CListBox m_lbClusters;
    CListBox m_lbPersons;
    CListBox m_lbReasons;
    CComboBox m_cbName;
    CComboBox m_cbAddress;
    CComboBox m_cbRegion;
    CButton m_btnMerge;
    CButton m_btnNotSame;
    CButton m_btnNotThisOne;
    CButton m_btnHelp;
    CString m_strPreview;
    CString m_strRegion; // two letters, "US"
    // Called after each merge with the person that remains.
    std::function<void(CPerson*)> m_onMerged;
    // Before the persons of a cluster are merged into its first one.
    std::function<void(const std::vector<CPerson*>&)> m_beforeMerge;
    // Pairs listed whatever the evidence says: the two versions of a person a
    // sync kept both of.
    std::vector<std::pair<const CPerson*, const CPerson*>> m_keptBoth;
    // Persons set apart from others: a cluster from itself by Not the Same,
    // one person from the rest by Not this One.
    std::function<void(const std::vector<const CPerson*>&, const std::vector<const CPerson*>&)>
        m_onSetApart;

    void OnSelchangeClusters();
    void OnSelchangeChoice();
    void OnSelchangeRegion();
    void OnMerge();
    void OnNotSame();
    void OnNotThisOne();
    void OnDuplicatesHelp();

    // The region kept in the settings, else the locale's.
    static CString SavedRegion();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnNotify(int id, int code) override;

private:
    void FillClusters(int select);
    void ShowCluster(int index);
    void ShowPreview();
    void RemoveCluster(int index);
    // The kept pairs between some and others go, here and through m_onSetApart.
    void SetApart(const std::vector<const CPerson*>& some,
                  const std::vector<const CPerson*>& others);
    void ForgetKeptPairs(const std::vector<const CPerson*>& some,
                         const std::vector<const CPerson*>& others);
    std::vector<const CPerson*> ClusterPersons(int index) const;
    MergeChoice Choice() const;

    CQorDoc* m_pDocument;
    std::vector<CPerson*> m_persons;           // the document's persons when found
    std::vector<DuplicateCluster> m_clusters;  // in the order of the list, positions in m_persons
    std::vector<std::size_t> m_nameChoices;    // the person behind each item of Name
    std::vector<std::size_t> m_addressChoices; // the person behind each item of Address
};
