/*
 * Carries calls on control members over to the Qt widgets attached to them. The widget is cast to
 * its expected type at each call, and list contents stay in the CSortedListModel behind it, so the
 * members keep no copy. A list box's selection and caret belong to that model, while a combo box's
 * selection is the widget's own current index. Calls that go through Model() need an attached
 * widget of the matching kind.
 */
#include "Controls.h"

#include "ListBoxWidget.h"
#include "Text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

void CWnd::EnableWindow(bool enable) {
    if (m_widget)
        m_widget->setEnabled(enable);
}

// A control that has no window yet counts as disabled.
bool CWnd::IsWindowEnabled() const {
    return m_widget && m_widget->isEnabled();
}

QPushButton* CButton::Button() const {
    return qobject_cast<QPushButton*>(m_widget);
}

void CButton::Click() {
    if (auto* button = Button())
        button->click();
}

CListBoxWidget* CListBox::List() const {
    return qobject_cast<CListBoxWidget*>(m_widget);
}
CSortedListModel& CListBox::Model() const {
    return List()->Model();
}

int CListBox::AddString(const CString& text) {
    return Model().AddString(text);
}
int CListBox::InsertString(int index, const CString& text) {
    return Model().InsertString(index, text);
}
int CListBox::DeleteString(int index) {
    return Model().DeleteString(index);
}
void CListBox::ResetContent() {
    Model().ResetContent();
}
int CListBox::GetCount() const {
    return Model().GetCount();
}
void CListBox::GetText(int index, CString& text) const {
    text = GetText(index);
}
CString CListBox::GetText(int index) const {
    // An index outside the list gives an empty text, which a caller cannot tell from an empty
    // entry.
    return Model().IsValid(index) ? Model().GetText(index) : CString();
}
void* CListBox::GetItemDataPtr(int index) const {
    return Model().GetItemData(index);
}
void CListBox::SetItemDataPtr(int index, void* data) {
    Model().SetItemData(index, data);
}
// The start index is ignored; the model is asked for the text alone.
int CListBox::FindStringExact(int, const CString& text) const {
    return Model().FindStringExact(text);
}
int CListBox::GetCurSel() const {
    return Model().GetCurSel();
}
int CListBox::SetCurSel(int index) {
    // The model is given an invalid index too; only the scrolling and the result depend on whether
    // the index exists.
    Model().SetCurSel(index);
    if (Model().IsValid(index))
        List()->EnsureVisible(index);
    return Model().IsValid(index) ? index : -1;
}
int CListBox::GetSel(int index) const {
    return Model().GetSel(index) ? 1 : 0;
}
void CListBox::SetSel(int index, bool select) {
    Model().SetSel(index, select);
}
int CListBox::GetSelCount() const {
    return Model().GetSelCount();
}
int CListBox::GetSelItems(int capacity, int* items) const {
    const auto selected = Model().GetSelItems();
    // With entries 1, 4 and 7 selected and a capacity of 2, items receives 1 and 4 and the result
    // is 2.
    const int n = std::min(capacity, static_cast<int>(selected.size()));
    std::copy_n(selected.begin(), n, items);
    return n;
}
std::vector<int> CListBox::GetSelItems() const {
    return Model().GetSelItems();
}
int CListBox::GetCaretIndex() const {
    return Model().GetCaretIndex();
}
void CListBox::SetCaretIndex(int index, bool scroll) {
    Model().SetCaretIndex(index);
    if (scroll)
        List()->EnsureVisible(index);
}

QComboBox* CComboBox::Combo() const {
    return qobject_cast<QComboBox*>(m_widget);
}
CSortedListModel& CComboBox::Model() const {
    // The cast is unchecked and relies on CDialogPage::Create having given the combo box this kind
    // of model.
    return *static_cast<CSortedListModel*>(Combo()->model());
}
int CComboBox::AddString(const CString& text) {
    return Model().AddString(text);
}
int CComboBox::FindStringExact(int, const CString& text) const {
    return Model().FindStringExact(text);
}
void CComboBox::ResetContent() {
    // The list empties; the edit text stays until the next refresh.
    const QString text = Combo()->currentText();
    Model().ResetContent();
    Combo()->setEditText(text);
}
int CComboBox::GetCount() const {
    return Model().GetCount();
}
CString CComboBox::GetLBText(int index) const {
    return Model().IsValid(index) ? Model().GetText(index) : CString();
}
int CComboBox::GetCurSel() const {
    return Combo()->currentIndex();
}
int CComboBox::SetCurSel(int index) {
    // Any index outside the list clears the selection: with three entries, 5 becomes -1 and the
    // result is -1.
    Combo()->setCurrentIndex(Model().IsValid(index) ? index : -1);
    return Combo()->currentIndex() == index ? index : -1;
}

void CEdit::SetSel(int start, int end) {
    if (auto* line = qobject_cast<QLineEdit*>(m_widget)) {
        // QLineEdit wants a length where the caller gives an end position: 2 to 5 selects three
        // characters.
        line->setSelection(start, end - start);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(m_widget)) {
        QTextCursor cursor = text->textCursor();
        // Placing the cursor first drops the old selection and sets the anchor; the second move,
        // keeping the anchor, selects up to end.
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
        text->ensureCursorVisible();
    }
}
