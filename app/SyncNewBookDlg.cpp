/*
 * Takes the name typed for a new address book, with outer spaces removed; an empty one brings a
 * message and leaves the dialog open.
 */
#include "SyncNewBookDlg.h"

#include "PromptService.h"
#include "Resource.h"
#include "StringTable.h"

#include <QLineEdit>

CSyncNewBookDlg::CSyncNewBookDlg(QWidget* parent) : CDialog(IDD_SYNCNEWBOOK, parent) {}

void CSyncNewBookDlg::OnOK() {
    const auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_SYNC_NEWBOOKNAME));
    m_name = edit ? edit->text().trimmed() : QString();
    if (m_name.isEmpty()) {
        AfxMessageBox(res::LoadString(IDS_SYNC_NAME_BOOK));
        return;
    }
    CDialog::OnOK();
}
