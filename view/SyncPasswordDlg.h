#pragma once
// Asks for the password of the address book a sync goes to.
#include "Dialog.h"

#include <QString>

class CSyncPasswordDlg : public CDialog {
    Q_OBJECT
public:
    // who names the user and the server, "ann on dav.example.org".
    CSyncPasswordDlg(const QString& who, QWidget* parent = nullptr);

    // The password typed, once OK was pressed.
    QString Password() const;

protected:
    bool OnInitDialog() override;

private:
    QString m_who;
};
