#pragma once
// Asks for the name of an address book to create on the server.
#include "Dialog.h"

#include <QString>

class CSyncNewBookDlg : public CDialog {
    Q_OBJECT
public:
    explicit CSyncNewBookDlg(QWidget* parent = nullptr);

    // The name typed, once OK was pressed.
    QString Name() const { return m_name; }

protected:
    void OnOK() override;

private:
    QString m_name;
};
