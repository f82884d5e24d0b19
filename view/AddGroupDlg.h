#pragma once
// "Create a Group": asks for the new group's name.
#include "Controls.h"
#include "Dialog.h"

class CAddGroupDlg : public CDialog {
    Q_OBJECT
public:
    explicit CAddGroupDlg(QWidget* parent = nullptr);

    CButton m_btnOK;
    CButton m_btnCancel;
    CString m_strGroupName;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
