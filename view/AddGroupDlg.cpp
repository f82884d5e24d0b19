/*
 * Binds the dialog's two buttons and its name box to the members that hold them.
 */
#include "AddGroupDlg.h"

#include "Resource.h"

CAddGroupDlg::CAddGroupDlg(QWidget* parent) : CDialog(IDD_ADDGROUP, parent) {}

void CAddGroupDlg::DoDataExchange(CDataExchange* pDX) {
    CExchange x(Page(), *pDX);
    x.Control(IDOK, m_btnOK);
    x.Control(IDCANCEL, m_btnCancel);
    x.Text(IDC_GROUPNAME, m_strGroupName);
}
