/*
 * Gives Qt accessibility its own interface for menu items whose text holds a tab. InstallFactory
 * registers Factory, which chooses the actions to serve. The interface then reads text, state and
 * geometry from the live QAction and QMenu on each call, so changes show at once. Both are held
 * weakly, and a query whose menu or action is gone gets an empty or invalid answer.
 */
#include "MenuItemAccessible.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QWindow>

namespace {

// A null result leaves the object to whatever other factory handles it. Items that open a submenu
// are declined, as is an action that no menu holds.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* action = qobject_cast<QAction*>(object);
    if (!action || !action->text().contains(QLatin1Char('\t')) || action->menu())
        return nullptr;
    // An action can also sit in a toolbar or in several menus; the first menu found becomes the
    // parent and supplies the geometry.
    for (QObject* owner : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(owner))
            return new CMenuItemAccessible(menu, action);
    return nullptr;
}

} // namespace

CMenuItemAccessible::CMenuItemAccessible(QMenu* menu, QAction* action)
    : m_menu(menu), m_action(action) {}

void CMenuItemAccessible::InstallFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

// The pattern drops an ampersand unless another one follows it, so "Save && E&xit\tAlt+X" becomes
// "Save & Exit".
QString CMenuItemAccessible::NameOf(const QString& text) {
    return text.section(QLatin1Char('\t'), 0, 0).remove(QRegularExpression("&(?!&)"));
}

QString CMenuItemAccessible::ShortcutOf(const QString& text) {
    return text.section(QLatin1Char('\t'), 1);
}

bool CMenuItemAccessible::isValid() const {
    return m_menu && m_action;
}

QObject* CMenuItemAccessible::object() const {
    return m_action;
}

QWindow* CMenuItemAccessible::window() const {
    return m_menu ? m_menu->windowHandle() : nullptr;
}

QAccessibleInterface* CMenuItemAccessible::parent() const {
    return m_menu ? QAccessible::queryAccessibleInterface(m_menu) : nullptr;
}

QString CMenuItemAccessible::text(QAccessible::Text kind) const {
    if (!isValid())
        return QString();
    switch (kind) {
    case QAccessible::Name:
        return NameOf(m_action->text());
    case QAccessible::Accelerator:
        return ShortcutOf(m_action->text());
    case QAccessible::Description:
        return m_action->statusTip();
    default:
        return QString();
    }
}

QRect CMenuItemAccessible::rect() const {
    if (!isValid())
        return QRect();
    const QRect local = m_menu->actionGeometry(m_action);
    return QRect(m_menu->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State CMenuItemAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.disabled = !m_action->isEnabled();
    state.invisible = !m_action->isVisible() || !m_menu->isVisible();
    state.offscreen = state.invisible;
    state.focusable = true;
    state.focused = m_menu->activeAction() == m_action;
    state.hotTracked = state.focused;
    state.checkable = m_action->isCheckable();
    state.checked = m_action->isChecked();
    return state;
}

void* CMenuItemAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList CMenuItemAccessible::actionNames() const {
    if (!isValid() || !m_action->isEnabled())
        return {};
    return {pressAction()};
}

void CMenuItemAccessible::doAction(const QString& name) {
    if (!isValid() || !m_action->isEnabled() || name != pressAction())
        return;
    // The menu closes first, as it does after a click, so that a dialog opened by the action does
    // not compete with an open popup.
    m_menu->hide();
    m_action->trigger();
}

// A disabled item still reports its shortcut, although actionNames offers no action for it.
QStringList CMenuItemAccessible::keyBindingsForAction(const QString& name) const {
    if (!isValid() || name != pressAction())
        return {};
    return {ShortcutOf(m_action->text())};
}
