#pragma once
// What screen readers see of a combo box on a form: named by its label, with
// its text as the value, its dropped list and its edit as children. Qt's own
// combo box names itself by its current text.
#include <QAccessibleWidget>

class QComboBox;

class CComboBoxAccessible : public QAccessibleWidget {
public:
    explicit CComboBoxAccessible(QComboBox* combo);

    // Makes Qt's accessibility find this interface for every combo box on a
    // dialog page; each page calls it as it is made.
    static void InstallFactory();

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

private:
    QComboBox* Combo() const;
};
