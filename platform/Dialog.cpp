/*
 * Hosts a template's page in a modal dialog. The constructor routes the page's notifications,
 * DoModal fills the controls and runs the event loop, and EndDialog stops the loop with its
 * result. OK copies the controls into the members first; Cancel leaves the members alone.
 */
#include "Dialog.h"

#include "Resource.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace {
CDialog::Driver& ModalDriver() {
    static CDialog::Driver driver;
    return driver;
}
} // namespace

CDialog::CDialog(int templateId, QWidget* parent)
    : QDialog(parent ? parent : QApplication::activeWindow()),
      m_page(new CDialogPage(CDialogPage::LoadTemplate(templateId), this)) {
    const auto& t = m_page->Template();
    setWindowTitle(QString::fromLatin1(t.caption ? t.caption : ""));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   (t.systemMenu ? Qt::WindowCloseButtonHint : Qt::WindowType(0)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    // Ties the dialog to the page's fixed size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_page->SetHandler([this](int id, int code) {
        if (code == BN_CLICKED && id == IDOK)
            OnOK();
        else if (code == BN_CLICKED && id == IDCANCEL)
            OnCancel();
        else
            OnNotify(id, code);
    });
}

void CDialog::SetModalDriver(Driver driver) {
    ModalDriver() = std::move(driver);
}

int CDialog::DoModal() {
    setModal(true);
    // A false result means the dialog is never shown and counts as cancelled.
    if (!OnInitDialog())
        return IDCANCEL;
    // Queued beforehand because exec() returns only after closing; the timer fires inside its
    // loop.
    if (ModalDriver())
        QTimer::singleShot(0, this, [this] { ModalDriver()(*this); });
    return exec() == IDOK ? IDOK : IDCANCEL;
}

bool CDialog::OnInitDialog() {
    return UpdateData(false);
}

bool CDialog::UpdateData(bool bSaveAndValidate) {
    m_page->ExchangeData(bSaveAndValidate, [this](CDataExchange* pDX) { DoDataExchange(pDX); });
    return true;
}

void CDialog::OnOK() {
    UpdateData(true);
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result) {
    done(result);
}
