#pragma once
// What screen readers see of a menu item whose text carries its shortcut
// after a tab ("&New\tCtrl+N"): the name before the tab, the shortcut as the
// item's key binding. Qt's own item speaks the whole text as its name.
#include <QAccessibleInterface>
#include <QPointer>

class QAction;
class QMenu;

class CMenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CMenuItemAccessible(QMenu* menu, QAction* action);

    // Makes Qt's accessibility find this interface for such items.
    static void InstallFactory();
    // The text before the tab, without the mnemonic's marker.
    static QString NameOf(const QString& text);
    // The text after the tab.
    static QString ShortcutOf(const QString& text);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

private:
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
};
