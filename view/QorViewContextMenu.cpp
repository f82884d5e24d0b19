// The view's context menu: the form's seven commands, each enabled exactly
// when its button is, from the right mouse button, Shift+F10 or the menu key.
#include "Menus.h"
#include "QorView.h"
#include "Resource.h"
#include "Text.h"

#include <QMenu>

namespace {

// Ties a menu id to the button whose state decides it and the handler that runs it. Both are
// pointers to members, applied to the view at hand, so one constant table serves any view.
struct ContextCommand {
    unsigned id;
    CButton CQorView::*button;
    void (CQorView::*handler)();
};

const ContextCommand kCommands[] = {
    {ID_CONTEXT_ADDPERSON, &CQorView::m_btnAdd, &CQorView::OnAddPerson},
    {ID_CONTEXT_DELETEPERSON, &CQorView::m_btnDelete, &CQorView::OnDeletePerson},
    {ID_CONTEXT_UPDATEPERSON, &CQorView::m_btnUpdate, &CQorView::OnUpdatePerson},
    {ID_CONTEXT_CREATEGROUP, &CQorView::m_btnCreateGroup, &CQorView::OnCreateGroup},
    {ID_CONTEXT_DELETEGROUP, &CQorView::m_btnDeleteGroup, &CQorView::OnDeleteGroup},
    {ID_CONTEXT_CLEARFIELDS, &CQorView::m_btnClearFields, &CQorView::OnClearFields},
    {ID_CONTEXT_SEARCH, &CQorView::m_btnSearch, &CQorView::OnSearch},
};

// Gives null for an id not in the table. Both callers test for that, so an unknown id counts as
// disabled and runs nothing.
const ContextCommand* FindCommand(unsigned id) {
    for (const auto& command : kCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

} // namespace

bool CQorView::IsContextCommandEnabled(unsigned id) const {
    const ContextCommand* command = FindCommand(id);
    return command && (this->*(command->button)).IsWindowEnabled();
}

void CQorView::OnContextCommand(unsigned id) {
    const ContextCommand* command = FindCommand(id);
    // Asked again: a button disabled meanwhile does not run.
    if (command && IsContextCommandEnabled(id))
        (this->*(command->handler))();
}

QPoint CQorView::KeyboardMenuPoint() const {
    // Mapped to the screen, as OnContextMenu takes its point in screen coordinates.
    return viewport()->mapToGlobal(QPoint(5, 5));
}

void CQorView::OnContextMenu(QPoint screenPos) {
    const auto menus = res::LoadMenu(IDR_CONTEXTMENU);
    if (menus.empty())
        return;
    QMenu popup(window());
    popup.setObjectName("contextMenu");
    for (const auto& item : menus.front().items) {
        // An id of 0 marks a separator, not a command.
        if (item.id == 0) {
            popup.addSeparator();
            continue;
        }
        QAction* action = popup.addAction(QString::fromLatin1(item.text));
        // The id travels in the action, to be read back once exec has returned.
        action->setData(item.id);
        action->setEnabled(IsContextCommandEnabled(item.id));
    }
    QAction* chosen = popup.exec(screenPos);
    // Null when the menu was dismissed without a choice. The popup is still alive here, and with
    // it the chosen action.
    if (chosen)
        OnContextCommand(chosen->data().toUInt());
}
