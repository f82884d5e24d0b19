/*
 * Asks for a password and hands back the typed text; the label saying whose it is gets filled from
 * the constructor's text once the base class has initialized the dialog.
 */
#include "SyncPasswordDlg.h"

#include "Resource.h"

#include <QLabel>
#include <QLineEdit>

CSyncPasswordDlg::CSyncPasswordDlg(const QString& who, QWidget* parent)
    : CDialog(IDD_SYNCPASSWORD, parent), m_who(who) {}

bool CSyncPasswordDlg::OnInitDialog() {
    const bool result = CDialog::OnInitDialog();
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_SYNCPASSWORDFOR)))
        label->setText(tr("The password of %1:").arg(m_who));
    return result;
}

QString CSyncPasswordDlg::Password() const {
    const auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_SYNCPASSWORD));
    return edit ? edit->text() : QString();
}
