#pragma once
// The form view: the people list, the fields of the selected person, the
// membership and groups lists and the counters, over the one document.
#include "Controls.h"
#include "DocumentCards.h"
#include "FormView.h"
#include "GroupMembers.h"
#include "PersonFields.h"
#include "QorDoc.h"

#include <array>
#include <optional>
#include <vector>

class CQorView : public CFormView {
    Q_OBJECT
public:
    explicit CQorView(CQorDoc* pDocument, QWidget* parent = nullptr);

    CQorDoc* GetDocument() const { return m_pDocument; }

    // Called each time a document has been created or opened.
    void OnInitialUpdate();
    void OnUpdate();
    // After the document changed under the form (a sync of its own accord):
    // the lists rebuilt with the groups chosen, the person shown and the focus
    // and text caret where they were.
    void OnUpdateKeepingPlace();
    // Text typed in the fields and not yet added or updated.
    bool HasUnstoredEdits() const { return m_bChanged; }

    // Operations the handlers build on.
    int AddPersonToList(CPerson* pPerson);
    // Lists the persons as AddPersonToList would one after another, sorting
    // the whole batch once.
    void AddPersonsToList(const std::vector<CPerson*>& persons);
    void ClearFields();
    void FieldsToPerson(CPerson* pPerson);
    void PersonToFields(CPerson* pPerson);
    CPerson* GetSelectedPerson(int& nIndex, CPersonList::Node& position);
    void UpdateCounts();
    void UpdateButtonStates();
    void ShowSelectedPerson();

    // Person editing.
    void OnAddPerson();
    void OnUpdatePerson();
    // Before the document goes: edits not yet stored are offered for storing
    // (string 61447, Yes, No, Cancel). False when the user cancels or the
    // edits could not be stored.
    bool SaveModifiedEdits();
    void OnDeletePerson();
    void OnClearFields();

    // Groups and search.
    void OnCreateGroup();
    void OnDeleteGroup();
    void OnSelchangeGroups();
    void OnSearch();

    // Tools: finding and merging duplicate persons.
    void OnFindDuplicates();

    // The context menu; the point is in screen coordinates.
    void OnContextMenu(QPoint screenPos);
    bool IsContextCommandEnabled(unsigned id) const;
    void OnContextCommand(unsigned id);
    QPoint KeyboardMenuPoint() const;

    // Contacts from and to vCard and CSV files. A lack of memory leaves
    // the document as it was, with a message.
    void OnFileImport();
    void ImportFiles(const std::vector<CString>& paths);
    void OnFileExport();
    // The cards kept beside the document, linked to its persons.
    CDocumentCards& Cards() { return m_cards; }
    // After an open or import: how many persons carry kept cards, in the
    // status bar, when there are any or the document has a store.
    void ShowKeptCards();

    // Output: the formatted report and printing.
    void OnFormattedReport();
    void OnPrintList();
    void OnPrintLabels();
    // The persons of the people list, in its order.
    std::vector<const CPerson*> ListedPeople() const;
    void OnFilePrint();
    void OnFilePrintPreview();
    bool OnPreparePrinting(class CPrintInfo* pInfo);
    void OnPrint(class CDC* pDC, class CPrintInfo* pInfo);

    // Controls.
    CButton m_btnSearch;
    CButton m_btnClearFields;
    CButton m_btnDeleteGroup;
    CButton m_btnCreateGroup;
    CListBox m_lbGroups;
    CListBox m_lbMemberOf;
    CButton m_btnUpdate;
    CButton m_btnDelete;
    CButton m_btnAdd;
    CListBox m_lbPeople;

    // Bound field strings.
    CString m_strCity;
    CString m_strState;
    CString m_strAddress;
    CString m_strName;
    CString m_strPhone;
    CString m_strCountry;
    CString m_strNotes;
    CString m_strZip;
    CString m_strPeopleTotal;
    CString m_strPeopleShown;
    CString m_strGroupsTotal;
    CString m_strGroupsSelected;

    // Remembered values.
    CString m_strLastCity;
    CString m_strLastCountry;
    CString m_strLastState;
    CString m_strLastZip;
    CString m_strLastPhone;

    bool m_bChanged = false;
    bool m_bUpdatePrevious = false;
    int m_nShownIndex = -1;

    static constexpr const char* kAllGroups = "***All Groups***";
    static constexpr const char* kNotCategorized = "***Not Categorized***";

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnNotify(int id, int code) override;

private:
    CDocumentCards m_cards;

    // A field of a person and the form string bound to it.
    struct BoundField {
        CString CPerson::*person;
        CString CQorView::*form;
    };
    // Every field, in the order of kPersonFields.
    static const std::array<BoundField, kPersonFields.size()> kBoundFields;
    // Whether every field but Country of the person holds what the form's
    // field holds.
    bool MatchesSearchFields(const CPerson& person) const;

    // What Add and Update come to: stored, refused with a message, or the
    // user went back to a field to edit it.
    enum class StoreResult { Stored, Refused, BackToField };
    StoreResult AddPerson();
    StoreResult UpdatePerson();
    // Fields holding characters the file cannot store: the user is told what
    // will be stored instead. Yes puts that text into the field; No puts the
    // focus in it and gives false.
    bool FitFieldsToCodePage();
    void FillFixedLists();
    // The shown City, State, ZIP and Country become the remembered values.
    void RememberShownPlace();
    void OnFieldChanged();
    void OnChangeName();
    void OnSetFocusRemembered(CString& field, const CString& remembered, bool selectFour);
    void OnKillFocusLearned(int comboId, const CString& field, CString& remembered);
    void OnKillFocusKept(const CString& field, CString& remembered);
    void OnKillFocusPhone();
    // After a merge: the lists rebuilt, the remaining person shown.
    void ShowMergedPerson(CPerson* pPerson);
    // Who is in which group, made when first asked for after a change.
    const CGroupMembers& GroupMembers();
    // Called on every change of the persons or of their groups.
    void ForgetGroupMembers() { m_groupMembers.reset(); }

    CQorDoc* m_pDocument;
    bool m_bAttached = false;
    std::optional<CGroupMembers> m_groupMembers;
};
