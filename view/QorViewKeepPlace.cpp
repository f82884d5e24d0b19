// Rebuilding the form after the document changed under it, keeping the
// user's place.
#include "QorView.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <vector>

namespace {

// Where the text caret of an edit is, or -1.
int CaretOf(QWidget* widget) {
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->cursorPosition();
    if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
        return text->textCursor().position();
    // Also the answer when nothing has the focus, as qobject_cast of a null pointer gives null.
    return -1;
}

void PutCaret(QWidget* widget, int caret) {
    if (caret < 0)
        return;
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setCursorPosition(std::min(caret, static_cast<int>(line->text().size())));
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
        QTextCursor cursor = text->textCursor();
        // characterCount includes the closing paragraph separator, so the last valid position is
        // one less: "abc" counts 4, and a caret of 10 is put at 3.
        cursor.setPosition(std::min(caret, text->document()->characterCount() - 1));
        text->setTextCursor(cursor);
    }
}

} // namespace

void CQorView::OnUpdateKeepingPlace() {
    const int row = m_lbPeople.GetCurSel();
    // Kept only to be compared with the rows later, not read through here, since the person may be
    // gone after OnUpdate.
    const void* shown = row >= 0 ? m_lbPeople.GetItemDataPtr(row) : nullptr;
    const CString caretGroup = m_lbGroups.GetText(m_lbGroups.GetCaretIndex());
    // Names instead of indices, because the groups can stand at other positions after the update.
    std::vector<CString> groups;
    for (const int index : m_lbGroups.GetSelItems())
        groups.push_back(m_lbGroups.GetText(index));
    // The window's focus, also while another program's window is active.
    QWidget* focus = window()->focusWidget();
    const int caret = CaretOf(focus);

    // Whatever is to be restored has to be read before this call.
    OnUpdate();

    // The group filter as it was, for the groups still there.
    const bool uncategorized = caretGroup == kNotCategorized;
    // Stays empty when just the entry for all groups was selected; the lists are then left as
    // OnUpdate filled them.
    std::vector<CString> still;
    for (const CString& group : groups)
        if (group != kAllGroups && group != kNotCategorized &&
            m_lbGroups.FindStringExact(-1, group) != -1)
            still.push_back(group);
    std::sort(still.begin(), still.end());
    if (uncategorized || !still.empty()) {
        m_lbGroups.SetSel(-1, false);
        std::vector<CPerson*> listed;
        if (uncategorized) {
            m_lbGroups.SetSel(1, true);
            for (CPerson* person : m_pDocument->m_personList)
                if (person->m_groups.empty())
                    listed.push_back(person);
        } else {
            for (const CString& group : still)
                m_lbGroups.SetSel(m_lbGroups.FindStringExact(-1, group), true);
            listed = GroupMembers().MembersOfAny(still);
        }
        const int caretIndex = m_lbGroups.FindStringExact(-1, caretGroup);
        // The group at the caret may itself be gone, even if others of the selection remain; the
        // caret then goes to the first entry.
        m_lbGroups.SetCaretIndex(caretIndex != -1 ? caretIndex : 0, false);
        m_btnDeleteGroup.EnableWindow(!uncategorized);
        m_lbPeople.ResetContent();
        AddPersonsToList(listed);
    }

    // The person shown, when still listed.
    const int again = shown ? m_lbPeople.FindItemDataPtr(shown) : -1;
    if (m_lbPeople.GetCount() == 0) {
        ClearFields();
        m_btnDelete.EnableWindow(false);
        m_btnUpdate.EnableWindow(false);
    } else {
        // The first row stands in when the person shown before is no longer listed.
        m_lbPeople.SetCurSel(again != -1 ? again : 0);
        ShowSelectedPerson();
        RememberShownPlace();
        m_strLastPhone = m_strPhone;
    }
    UpdateCounts();
    UpdateData(false);
    // This comes last because UpdateData(false) has filled the edits by now, and PutCaret limits
    // the caret to the length of the new text.
    if (focus && focus->isVisible()) {
        focus->setFocus();
        PutCaret(focus, caret);
    }
}
