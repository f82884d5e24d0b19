/*
 * Runs the main form and keeps its people list, group lists and fields in step with the document.
 * Rows of the people list carry pointers to the document's persons. An edit goes from the controls
 * to the members by UpdateData(true) and on to a person by FieldsToPerson; PersonToFields and
 * UpdateData(false) lead back. m_bChanged marks unsaved edits and m_nShownIndex the row they
 * belong to, which the list's own selection may already have left. Code that adds, changes or
 * deletes a person also calls ForgetGroupMembers and sets the document's modified flag.
 */
#include "QorView.h"

#include "Lists.h"
#include "PersonsAhead.h"
#include "PromptService.h"
#include "Resource.h"
#include "StringTable.h"
#include "Text.h"
#include "WhiteSpace.h"

#include <QComboBox>
#include <QMainWindow>
#include <algorithm>

namespace {

CString LoadText(int id) {
    const char* text = res::LoadString(static_cast<unsigned>(id));
    return text ? text : "";
}

// Texts copied together into one block, each seen as a view into it.
class CopiedTexts {
public:
    explicit CopiedTexts(std::size_t most) { m_ends.reserve(most); }
    void Add(std::string_view text) {
        m_bytes.append(text);
        m_ends.push_back(m_bytes.size());
    }
    std::size_t Count() const { return m_ends.size(); }
    // Text i ends at m_ends[i] and starts where the one before it ends: "Ann" and "Bo" are stored
    // as "AnnBo" with the ends 3 and 5, so Text(1) is the 2 bytes from 3.
    std::string_view Text(std::size_t i) const {
        const std::size_t start = i == 0 ? 0 : m_ends[i - 1];
        return std::string_view(m_bytes).substr(start, m_ends[i] - start);
    }

private:
    std::string m_bytes;
    std::vector<std::size_t> m_ends;
};

// Adds every distinct non-empty value of the field once, spelled as first met
// in document order: what searching the list before each add would give. The
// values are copied while each person's record is at hand, so the list reads
// them from one block.
void AddDistinctValues(CComboBox& combo, const std::vector<CPerson*>& persons,
                       CString CPerson::*field) {
    CopiedTexts copied(persons.size());
    // The first function gives the address of the string object, the second the extent of its
    // characters, and the third does the work for that person.
    VisitPersonsAhead(
        persons, [&](const CPerson* person) { return &(person->*field); },
        [&](const CPerson* person) {
            return FetchedBytes{(person->*field).data(), (person->*field).size()};
        },
        [&](const CPerson* person) {
            if (!(person->*field).empty())
                copied.Add(person->*field);
        });
    // The views are taken after the last Add, because a growing block may move its bytes and leave
    // earlier views dangling.
    std::vector<std::string_view> values;
    values.reserve(copied.Count());
    for (std::size_t i = 0; i < copied.Count(); ++i)
        values.push_back(copied.Text(i));
    combo.Model().AddDistinctStrings(values);
}

// A string of the table with a person's name for its %1.
QString NamedText(int id, const CString& name) {
    const char* text = res::LoadString(static_cast<unsigned>(id));
    return QString::fromLatin1(text ? text : "").arg(ToQString(name));
}

} // namespace

// Pairs a field of the person with the form member that shows it, for the loops of ClearFields,
// FieldsToPerson and PersonToFields. The rows follow the order of kPersonFields, which the
// static_assert in ClearFields checks. A row left out would leave null member pointers at the end,
// and the same check stops the build.
constexpr std::array<CQorView::BoundField, kPersonFields.size()> CQorView::kBoundFields{{
    {&CPerson::m_strName, &CQorView::m_strName},
    {&CPerson::m_strAddress, &CQorView::m_strAddress},
    {&CPerson::m_strCity, &CQorView::m_strCity},
    {&CPerson::m_strState, &CQorView::m_strState},
    {&CPerson::m_strZip, &CQorView::m_strZip},
    {&CPerson::m_strCountry, &CQorView::m_strCountry},
    {&CPerson::m_strPhone, &CQorView::m_strPhone},
    {&CPerson::m_strNotes, &CQorView::m_strNotes},
}};

CQorView::CQorView(CQorDoc* pDocument, QWidget* parent)
    : CFormView(IDD_QOR_FORM, parent), m_pDocument(pDocument) {
    FillFixedLists();
    // Without a position the menu was asked for from the keyboard, and KeyboardMenuPoint supplies
    // the place.
    Page().SetContextMenuHandler([this](std::optional<QPoint> screenPos) {
        OnContextMenu(screenPos ? *screenPos : KeyboardMenuPoint());
    });
}

// The State and Country lists receive their fixed entries when the form is created.
void CQorView::FillFixedLists() {
    CComboBox state, country;
    state.Attach(GetDlgItem(IDC_STATE));
    country.Attach(GetDlgItem(IDC_COUNTRY));
    for (const char* code : res::StateList())
        state.AddString(code);
    for (const char* name : res::CountryList())
        country.AddString(name);
    // Qt's combo box makes the first item added to an empty list the current one, so the edit
    // texts are emptied after the filling.
    state.Combo()->setEditText(QString());
    country.Combo()->setEditText(QString());
}

void CQorView::DoDataExchange(CDataExchange* pDX) {
    CExchange x(Page(), *pDX);
    x.Control(IDC_SEARCH, m_btnSearch);
    x.Control(IDC_CLEARFIELDS, m_btnClearFields);
    x.Control(IDC_DELETEGROUP, m_btnDeleteGroup);
    x.Control(IDC_CREATEGROUP, m_btnCreateGroup);
    x.Control(IDC_GROUPS, m_lbGroups);
    x.Control(IDC_MEMBEROF, m_lbMemberOf);
    x.Control(IDC_UPDATE, m_btnUpdate);
    x.Control(IDC_DELETE, m_btnDelete);
    x.Control(IDC_ADD, m_btnAdd);
    x.Control(IDC_PEOPLE, m_lbPeople);
    x.CBString(IDC_CITY, m_strCity);
    x.CBString(IDC_STATE, m_strState);
    x.Text(IDC_ADDRESS, m_strAddress);
    x.Text(IDC_NAME, m_strName);
    x.Text(IDC_PHONE, m_strPhone);
    x.CBString(IDC_COUNTRY, m_strCountry);
    x.Text(IDC_NOTES, m_strNotes);
    x.CBString(IDC_ZIP, m_strZip);
    x.Text(IDC_PEOPLETOTAL, m_strPeopleTotal);
    x.Text(IDC_PEOPLESHOWN, m_strPeopleShown);
    x.Text(IDC_GROUPSTOTAL, m_strGroupsTotal);
    x.Text(IDC_GROUPSSELECTED, m_strGroupsSelected);
}

void CQorView::OnInitialUpdate() {
    // The first exchange ties the control members to their windows, and OnUpdate works through
    // those members.
    UpdateData(false);
    OnUpdate();
    if (auto* frame = qobject_cast<QMainWindow*>(window())) {
        frame->adjustSize();
    }
    // With persons in the document, OnUpdate has enabled Delete and remembered the first person's
    // place and phone. Both are undone here, so that a fresh form offers no value from a person
    // the user did not choose.
    m_btnAdd.EnableWindow(false);
    m_btnDelete.EnableWindow(false);
    m_btnDeleteGroup.EnableWindow(false);
    m_strLastCity.clear();
    m_strLastState.clear();
    m_strLastZip.clear();
    m_strLastCountry.clear();
    m_strLastPhone.clear();
}

// Rebuilds the lists and fields from the document and gives up unsaved edits. The flags are reset
// first; otherwise ShowSelectedPerson below would ask about edits that belong to what was shown
// before.
void CQorView::OnUpdate() {
    ForgetGroupMembers();
    m_bChanged = false;
    m_bUpdatePrevious = false;

    CComboBox city, zip;
    city.Attach(GetDlgItem(IDC_CITY));
    zip.Attach(GetDlgItem(IDC_ZIP));
    m_lbPeople.ResetContent();
    city.ResetContent();
    zip.ResetContent();
    const CPersonList& list = m_pDocument->m_personList;
    const std::vector<CPerson*> persons(list.begin(), list.end());
    AddPersonsToList(persons);
    AddDistinctValues(city, persons, &CPerson::m_strCity);
    AddDistinctValues(zip, persons, &CPerson::m_strZip);

    m_lbMemberOf.ResetContent();
    m_lbGroups.ResetContent();
    for (const CString& name : m_pDocument->m_groupList) {
        m_lbMemberOf.AddString(name);
        m_lbGroups.AddString(name);
    }
    // Inserted by position after the groups are in, so these two entries stand at rows 0 and 1
    // ahead of the document's own groups.
    m_lbGroups.InsertString(0, kAllGroups);
    m_lbGroups.InsertString(1, kNotCategorized);
    m_lbGroups.SetSel(0, true);
    m_lbGroups.SetCaretIndex(0, false);

    if (!m_pDocument->m_personList.IsEmpty()) {
        // With nobody listed, the fields must not keep another document's person.
        if (m_lbPeople.GetCount() == 0)
            ClearFields();
        m_lbPeople.SetCurSel(0);
        ShowSelectedPerson();
        m_btnDelete.EnableWindow(true);
        m_btnUpdate.EnableWindow(true);
        RememberShownPlace();
        m_strLastPhone = m_strPhone;
    } else {
        ClearFields();
        m_btnDelete.EnableWindow(false);
        m_btnUpdate.EnableWindow(false);
    }
    // Comes after the lists are filled and the caret is set, since the counts are read from them;
    // the exchange that follows puts the counts on the form.
    UpdateCounts();
    UpdateData(false);
}

void CQorView::RememberShownPlace() {
    m_strLastCity = m_strCity;
    m_strLastState = m_strState;
    m_strLastZip = m_strZip;
    m_strLastCountry = m_strCountry;
}

// Trims the name in the person's own record, not in a copy. Returns the row the entry got, or -1
// when nothing is left of the name; such a person is not listed.
int CQorView::AddPersonToList(CPerson* pPerson) {
    TrimLeadingWhiteSpace(pPerson->m_strName);
    if (pPerson->m_strName.empty())
        return -1;
    const int index = m_lbPeople.AddString(pPerson->m_strName);
    if (index < 0)
        return -1;
    m_lbPeople.SetItemDataPtr(index, pPerson);
    return index;
}

// Applies the rule of AddPersonToList to many persons at once: names are trimmed in the records,
// and a person whose name ends up empty gets no row.
void CQorView::AddPersonsToList(const std::vector<CPerson*>& persons) {
    // The names are copied while each person's record is at hand, so the
    // list reads them from one block.
    CopiedTexts names(persons.size());
    std::vector<CPerson*> named;
    named.reserve(persons.size());
    VisitPersonsAhead(
        persons, [](const CPerson* person) { return &person->m_strName; },
        [](const CPerson* person) {
            return FetchedBytes{person->m_strName.data(), person->m_strName.size()};
        },
        [&](CPerson* person) {
            TrimLeadingWhiteSpace(person->m_strName);
            if (!person->m_strName.empty()) {
                names.Add(person->m_strName);
                named.push_back(person);
            }
        });
    // Views into names are taken only now that the block is complete. names and named were filled
    // together, so entry i of one belongs to entry i of the other.
    std::vector<CSortedListModel::Item> entries;
    entries.reserve(named.size());
    for (std::size_t i = 0; i < named.size(); ++i)
        entries.push_back({names.Text(i), named[i]});
    m_lbPeople.Model().AddStrings(entries);
}

// Empties the members and the group selection but not the edit controls, so a caller has to follow
// with UpdateData(false) for the user to see it.
void CQorView::ClearFields() {
    static_assert(
        [] {
            for (std::size_t i = 0; i < kPersonFields.size(); ++i)
                if (kBoundFields[i].person != kPersonFields[i].member)
                    return false;
            return true;
        }(),
        "the form binds every field of a person, in the table's order");
    for (const BoundField& field : kBoundFields)
        (this->*field.form).clear();
    // Index -1 addresses all rows at once.
    m_lbMemberOf.SetSel(-1, false);
}

// Takes the fields from the members, so UpdateData(true) has to come before it; the groups are
// read straight from the list box.
void CQorView::FieldsToPerson(CPerson* pPerson) {
    for (const BoundField& field : kBoundFields)
        pPerson->*field.person = this->*field.form;
    pPerson->m_groups.clear();
    // Every selected entry counts: no membership is dropped.
    for (int index : m_lbMemberOf.GetSelItems())
        pPerson->m_groups.push_back(m_lbMemberOf.GetText(index));
}

void CQorView::PersonToFields(CPerson* pPerson) {
    for (const BoundField& field : kBoundFields)
        this->*field.form = pPerson->*field.person;
    m_lbMemberOf.SetSel(-1, false);
    for (const CString& name : pPerson->m_groups) {
        const int index = m_lbMemberOf.FindStringExact(-1, name);
        // A group that is not in the list gives -1, and passing that on to SetSel would select all
        // rows.
        if (index != -1)
            m_lbMemberOf.SetSel(index, true);
    }
    UpdateData(false);
    // Reset after the exchange, because filling the controls can be reported as changes that set
    // the flag.
    m_bChanged = false;
}

// Without a selection it tells the user and returns null, leaving position unset, so a caller has
// to test the result before using position.
CPerson* CQorView::GetSelectedPerson(int& nIndex, CPersonList::Node& position) {
    nIndex = m_lbPeople.GetCurSel();
    if (nIndex == -1) {
        AfxMessageBox(res::kNoEntrySelected, MB_OK);
        return nullptr;
    }
    auto* person = static_cast<CPerson*>(m_lbPeople.GetItemDataPtr(nIndex));
    position = m_pDocument->m_personList.Find(person);
    return person;
}

// The caret's row decides how the selection is counted: on kAllGroups all groups count, on
// kNotCategorized none, elsewhere the selected rows. With 5 groups and the caret on kAllGroups the
// form shows 5, although one row is selected. This sets members only; the caller shows them with
// UpdateData(false).
void CQorView::UpdateCounts() {
    m_strPeopleTotal = std::to_string(m_pDocument->m_personList.GetCount());
    m_strPeopleShown = std::to_string(m_lbPeople.GetCount());
    const std::size_t total = m_pDocument->m_groupList.size();
    const CString caret = m_lbGroups.GetText(m_lbGroups.GetCaretIndex());
    std::size_t selected = 0;
    if (caret == kAllGroups)
        selected = total;
    else if (caret == kNotCategorized)
        selected = 0;
    else
        selected = static_cast<std::size_t>(m_lbGroups.GetSelCount());
    m_strGroupsTotal = std::to_string(total);
    m_strGroupsSelected = std::to_string(selected);
}

// Decides by m_strName, the selected row and m_bChanged. With a name and a selected row but no
// changes, Update is left as it stands.
void CQorView::UpdateButtonStates() {
    // Change notifications may arrive before the buttons are tied to their windows.
    if (!m_btnDelete.HasWindow())
        return;
    if (m_strName.empty()) {
        m_btnDelete.EnableWindow(false);
        m_btnAdd.EnableWindow(false);
        m_btnUpdate.EnableWindow(false);
    } else if (m_lbPeople.GetCurSel() != -1) {
        m_btnDelete.EnableWindow(true);
        if (m_bChanged)
            m_btnUpdate.EnableWindow(true);
        m_btnAdd.EnableWindow(true);
    } else {
        m_btnDelete.EnableWindow(false);
        m_btnUpdate.EnableWindow(false);
        m_btnAdd.EnableWindow(true);
    }
}

// Called once the selection has moved, so the unsaved edits belong to m_nShownIndex and not to row
// i. After a No they are overwritten by the person of the new row.
void CQorView::ShowSelectedPerson() {
    const int i = m_lbPeople.GetCurSel();
    if (i == -1)
        return;
    if (m_bChanged) {
        if (AfxMessageBox(LoadText(IDS_UNSAVED_CHANGES), MB_YESNO) == IDYES) {
            // Makes UpdatePerson store into the row the edits came from instead of the one just
            // selected.
            m_bUpdatePrevious = true;
            if (UpdatePerson() == StoreResult::BackToField) {
                // The edits stay, with the entry they belong to.
                m_lbPeople.SetCurSel(m_nShownIndex);
                return;
            }
            m_lbPeople.SetCurSel(i);
        }
    }
    if (i >= m_lbPeople.GetCount())
        return;
    PersonToFields(static_cast<CPerson*>(m_lbPeople.GetItemDataPtr(i)));
    m_btnDelete.EnableWindow(true);
    m_btnUpdate.EnableWindow(false);
    UpdateData(false);
    m_nShownIndex = i;
}

void CQorView::OnAddPerson() {
    AddPerson();
}

CQorView::StoreResult CQorView::AddPerson() {
    UpdateData(true);
    // Refused without a message; SaveModifiedEdits tests for the empty name itself so that it can
    // show one.
    if (m_strName.empty())
        return StoreResult::Refused;
    // A name of white space only would leave an unlisted person behind.
    if (IsWhiteSpaceOnly(m_strName)) {
        AfxMessageBox(LoadText(IDS_ADD_FAILED), MB_OK);
        return StoreResult::Refused;
    }
    if (!FitFieldsToCodePage())
        return StoreResult::BackToField;
    // Read again because FitFieldsToCodePage may have changed what the controls hold.
    UpdateData(true);
    auto* person = new CPerson;
    // The person is filled before it joins the document, from the members just read.
    FieldsToPerson(person);
    m_pDocument->m_personList.AddTail(person);
    ForgetGroupMembers();
    const int i = AddPersonToList(person);
    if (i == -1) {
        AfxMessageBox(LoadText(IDS_ADD_FAILED), MB_OK);
        return StoreResult::Refused;
    }
    m_btnDelete.EnableWindow(true);
    m_btnUpdate.EnableWindow(false);
    GetDlgItem(IDC_NAME)->setFocus(Qt::OtherFocusReason);
    ClearFields();
    m_lbPeople.SetCurSel(i);
    m_nShownIndex = i;
    // The name comes from the person, since ClearFields has already emptied m_strName.
    Page().Announce(NamedText(IDS_PERSON_ADDED, person->m_strName));
    UpdateCounts();
    UpdateData(false);
    // Cleared after the exchange, as emptying the controls can be reported as a change.
    m_bChanged = false;
    m_pDocument->SetModifiedFlag(true);
    return StoreResult::Stored;
}

void CQorView::OnUpdatePerson() {
    UpdatePerson();
}

// Stores the form into the selected row, or into m_nShownIndex when m_bUpdatePrevious asks for it.
CQorView::StoreResult CQorView::UpdatePerson() {
    UpdateData(true);
    int i = -1;
    if (m_bUpdatePrevious) {
        i = m_nShownIndex;
        // Used up before any of the returns below, so a refused update does not send the next one
        // to the old row.
        m_bUpdatePrevious = false;
    } else {
        i = m_lbPeople.GetCurSel();
    }
    if (i < 0 || i >= m_lbPeople.GetCount())
        return StoreResult::Refused;
    if (IsWhiteSpaceOnly(m_strName)) {
        AfxMessageBox(LoadText(IDS_UPDATE_FAILED), MB_OK);
        return StoreResult::Refused;
    }
    if (!FitFieldsToCodePage())
        return StoreResult::BackToField;
    UpdateData(true);
    auto* person = static_cast<CPerson*>(m_lbPeople.GetItemDataPtr(i));
    FieldsToPerson(person);
    ForgetGroupMembers();
    // The list is sorted by name, so the entry is taken out and added again, and j may differ from
    // i: with Ann, Bob and Cy, renaming Ann to Dan moves the row from 0 to 2. The row goes but the
    // person object stays.
    m_lbPeople.DeleteString(i);
    const int j = AddPersonToList(person);
    m_lbPeople.SetCurSel(j);
    m_nShownIndex = j;
    m_btnUpdate.EnableWindow(false);
    m_bChanged = false;
    m_pDocument->SetModifiedFlag(true);
    GetDlgItem(IDC_NAME)->setFocus(Qt::OtherFocusReason);
    Page().Announce(NamedText(IDS_PERSON_UPDATED, person->m_strName));
    return StoreResult::Stored;
}

// True means the caller may go on: there were no edits, they were stored, or the user answered No.
// False means Cancel, or that the storing did not succeed.
bool CQorView::SaveModifiedEdits() {
    if (!m_bChanged)
        return true;
    switch (AfxMessageBox(LoadText(IDS_UNSAVED_CHANGES), MB_YESNOCANCEL)) {
    case IDCANCEL:
        return false;
    case IDNO:
        return true;
    default:
        break;
    }
    // Stored as Update would into the entry the form is tied to, or as a new
    // person when it is tied to none.
    const bool tied =
        m_lbPeople.GetCurSel() != -1 && m_nShownIndex >= 0 && m_nShownIndex < m_lbPeople.GetCount();
    if (tied) {
        m_bUpdatePrevious = true;
        return UpdatePerson() == StoreResult::Stored;
    }
    UpdateData(true);
    // Add alone does nothing without a name; here the user asked for storing.
    if (m_strName.empty()) {
        AfxMessageBox(LoadText(IDS_ADD_FAILED), MB_OK);
        return false;
    }
    return AddPerson() == StoreResult::Stored;
}

void CQorView::OnDeletePerson() {
    if (AfxMessageBox(LoadText(IDS_CONFIRM_DELETE), MB_YESNO) != IDYES)
        return;
    UpdateData(true);
    // Taken before the row is deleted, so it is the index of the last row as the user sees it now.
    const int last = m_lbPeople.GetCount() - 1;
    int i = -1;
    CPersonList::Node position;
    CPerson* person = GetSelectedPerson(i, position);
    if (!person)
        return;
    // The text is made while the person still exists; it is announced after the deletion.
    const QString deleted = NamedText(IDS_PERSON_DELETED, person->m_strName);
    // The person leaves the document's list and m_cards before the delete, as Forget still needs
    // the object and the list must not keep a dangling pointer.
    m_pDocument->m_personList.RemoveAt(position);
    m_cards.Forget(*person);
    delete person;
    ForgetGroupMembers();
    m_lbPeople.DeleteString(i);
    // Cleared before ShowSelectedPerson runs, which would otherwise offer to store the edits of
    // the deleted person into whatever row now stands at m_nShownIndex.
    m_bChanged = false;
    QWidget* focus = nullptr;
    // The row that moves up into i is shown, or the one before when the last row was deleted. Of
    // the rows 0 to 2, deleting 1 shows the old row 2, now at 1; deleting 2 shows row 1. After the
    // only row the form is emptied and the focus goes to the name.
    if (i != last) {
        m_lbPeople.SetCurSel(i);
        ShowSelectedPerson();
        focus = GetDlgItem(IDC_ADD);
    } else if (i != 0) {
        m_lbPeople.SetCurSel(i - 1);
        ShowSelectedPerson();
        focus = GetDlgItem(IDC_ADD);
    } else {
        m_btnDelete.EnableWindow(false);
        m_btnUpdate.EnableWindow(false);
        ClearFields();
        focus = GetDlgItem(IDC_NAME);
    }
    focus->setFocus(Qt::OtherFocusReason);
    Page().Announce(deleted);
    UpdateCounts();
    UpdateData(false);
    m_pDocument->SetModifiedFlag(true);
}

// Empties the form alone; the person it showed stays in the document and in the list.
void CQorView::OnClearFields() {
    ClearFields();
    GetDlgItem(IDC_NAME)->setFocus(Qt::OtherFocusReason);
    m_btnUpdate.EnableWindow(false);
    m_btnDelete.EnableWindow(false);
    m_btnAdd.EnableWindow(false);
    UpdateData(false);
}

void CQorView::OnFieldChanged() {
    m_bChanged = true;
    UpdateButtonStates();
}

void CQorView::OnChangeName() {
    // The name is read first because UpdateButtonStates decides by m_strName, which OnFieldChanged
    // by itself would leave at the old text.
    UpdateData(true);
    OnFieldChanged();
}

// Offers the last value when an empty field gets the focus; a field with text is left alone. field
// refers to a member of the form, so the first exchange brings it up to date before the test and
// the last one shows the value put in.
void CQorView::OnSetFocusRemembered(CString& field, const CString& remembered, bool selectFour) {
    UpdateData(true);
    if (field.empty() && !remembered.empty()) {
        field = remembered;
        if (selectFour) {
            CEdit phone;
            phone.Attach(GetDlgItem(IDC_PHONE));
            phone.SetSel(0, 4);
        }
    }
    UpdateButtonStates();
    UpdateData(false);
}

// field refers to a member of the form, so the exchange refreshes it before it is tested. A value
// not yet in the list is added for later use. An empty value is not added but is remembered, which
// ends the offer for the next person.
void CQorView::OnKillFocusLearned(int comboId, const CString& field, CString& remembered) {
    UpdateData(true);
    CComboBox combo;
    combo.Attach(GetDlgItem(comboId));
    if (!field.empty() && combo.FindStringExact(-1, field) == -1)
        combo.AddString(field);
    remembered = field;
    UpdateButtonStates();
    UpdateData(false);
}

// Unlike OnKillFocusLearned, leaves the list as it is and keeps the older value when the field was
// left empty.
void CQorView::OnKillFocusKept(const CString& field, CString& remembered) {
    UpdateData(true);
    if (!field.empty())
        remembered = field;
    UpdateButtonStates();
    UpdateData(false);
}

void CQorView::OnKillFocusPhone() {
    UpdateData(true);
    // An emptied phone is remembered as empty too, so the next empty phone field is offered
    // nothing.
    m_strLastPhone = m_strPhone;
    UpdateButtonStates();
}

// Controls other than the four combo boxes are finished within the first switch; the combo boxes
// break out of it to share the code below.
void CQorView::OnNotify(int id, int code) {
    switch (id) {
    case IDC_ADD:
        if (code == BN_CLICKED)
            OnAddPerson();
        return;
    case IDC_UPDATE:
        if (code == BN_CLICKED)
            OnUpdatePerson();
        return;
    case IDC_DELETE:
        if (code == BN_CLICKED)
            OnDeletePerson();
        return;
    case IDC_CLEARFIELDS:
        if (code == BN_CLICKED)
            OnClearFields();
        return;
    case IDC_PEOPLE:
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK)
            ShowSelectedPerson();
        return;
    case IDC_GROUPS:
        if (code == LBN_SELCHANGE)
            OnSelchangeGroups();
        return;
    case IDC_CREATEGROUP:
        if (code == BN_CLICKED)
            OnCreateGroup();
        return;
    case IDC_DELETEGROUP:
        if (code == BN_CLICKED)
            OnDeleteGroup();
        return;
    case IDC_SEARCH:
        if (code == BN_CLICKED)
            OnSearch();
        return;
    case IDC_MEMBEROF:
        if (code == LBN_SELCHANGE)
            OnFieldChanged();
        return;
    case IDC_NAME:
        if (code == EN_CHANGE)
            OnChangeName();
        else if (code == EN_SETFOCUS)
            UpdateButtonStates();
        return;
    case IDC_ADDRESS:
    case IDC_NOTES:
        if (code == EN_CHANGE)
            OnFieldChanged();
        else if (code == EN_SETFOCUS)
            UpdateButtonStates();
        return;
    case IDC_PHONE:
        if (code == EN_CHANGE)
            OnFieldChanged();
        else if (code == EN_SETFOCUS)
            OnSetFocusRemembered(m_strPhone, m_strLastPhone, true);
        else if (code == EN_KILLFOCUS)
            OnKillFocusPhone();
        return;
    case IDC_CITY:
    case IDC_STATE:
    case IDC_ZIP:
    case IDC_COUNTRY:
        break;
    default:
        return;
    }
    // The four combo boxes.
    if (code == CBN_EDITCHANGE || code == CBN_SELCHANGE) {
        OnFieldChanged();
        return;
    }
    // Codes other than the two for focus end here, so in the switch below a false setFocus can
    // only mean that the focus was lost.
    const bool setFocus = code == CBN_SETFOCUS;
    if (!setFocus && code != CBN_KILLFOCUS)
        return;
    switch (id) {
    case IDC_CITY:
        setFocus ? OnSetFocusRemembered(m_strCity, m_strLastCity, false)
                 : OnKillFocusLearned(IDC_CITY, m_strCity, m_strLastCity);
        break;
    case IDC_ZIP:
        setFocus ? OnSetFocusRemembered(m_strZip, m_strLastZip, false)
                 : OnKillFocusLearned(IDC_ZIP, m_strZip, m_strLastZip);
        break;
    // State and Country have fixed lists from FillFixedLists, so a typed value is kept for the
    // next person but not added, as it is for City and Zip.
    case IDC_STATE:
        setFocus ? OnSetFocusRemembered(m_strState, m_strLastState, false)
                 : OnKillFocusKept(m_strState, m_strLastState);
        break;
    case IDC_COUNTRY:
        setFocus ? OnSetFocusRemembered(m_strCountry, m_strLastCountry, false)
                 : OnKillFocusKept(m_strCountry, m_strLastCountry);
        break;
    default:
        break;
    }
}
