/*
 * Stands in for Qt's own accessibility interface on combo boxes whose direct parent is a dialog
 * page. A factory hands Qt the interface when it asks for one, and each answer is then read afresh
 * from the widget, so nothing here can go stale. The dropped list is child 0 and the edit, when
 * there is one, child 1; counting, lookup by index and lookup by object must agree on that order.
 */
#include "ComboBoxAccessible.h"

#include "DialogPage.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace {

QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* combo = qobject_cast<QComboBox*>(object);
    if (combo && qobject_cast<CDialogPage*>(combo->parentWidget()))
        return new CComboBoxAccessible(combo);
    // Null tells Qt to try its other factories, so combo boxes elsewhere keep their usual
    // interface.
    return nullptr;
}

} // namespace

CComboBoxAccessible::CComboBoxAccessible(QComboBox* combo)
    : QAccessibleWidget(combo, QAccessible::ComboBox) {}

void CComboBoxAccessible::InstallFactory() {
    // The static's initializer runs once, so making many pages still registers a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

QComboBox* CComboBoxAccessible::Combo() const {
    return static_cast<QComboBox*>(widget());
}

QString CComboBoxAccessible::text(QAccessible::Text kind) const {
    // The name is the widget's own or its label's, as for any other field.
    if (kind == QAccessible::Value)
        return Combo()->currentText();
    return QAccessibleWidget::text(kind);
}

QAccessible::State CComboBoxAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = Combo()->isEditable();
    state.expandable = true;
    state.expanded = Combo()->view()->isVisible();
    state.collapsed = !state.expanded;
    return state;
}

int CComboBoxAccessible::childCount() const {
    return Combo()->lineEdit() ? 2 : 1;
}

QAccessibleInterface* CComboBoxAccessible::child(int index) const {
    if (index == 0)
        return QAccessible::queryAccessibleInterface(Combo()->view());
    if (index == 1 && Combo()->lineEdit())
        return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
    return nullptr;
}

int CComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child)
        return -1;
    if (child->object() == Combo()->view())
        return 0;
    if (Combo()->lineEdit() && child->object() == Combo()->lineEdit())
        return 1;
    return -1;
}

QStringList CComboBoxAccessible::actionNames() const {
    QStringList names = QAccessibleWidget::actionNames();
    if (Combo()->isEnabled())
        names.prepend(showMenuAction());
    return names;
}

void CComboBoxAccessible::doAction(const QString& name) {
    if (name == showMenuAction()) {
        // Checked again although actionNames leaves the action out for a disabled combo box: a
        // client may ask by name, or the state may have changed since it read the names.
        if (Combo()->isEnabled())
            Combo()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(name);
}

QStringList CComboBoxAccessible::keyBindingsForAction(const QString& name) const {
    if (name == showMenuAction())
        return {QStringLiteral("Alt+Down")};
    return QAccessibleWidget::keyBindingsForAction(name);
}
