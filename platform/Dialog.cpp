#include "Dialog.h"

#include "HelpService.h"
#include "Resource.h"

#include <QApplication>
#include <QKeyEvent>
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
    // A dialog frame with a close button only: a window manager offers
    // minimise and maximise unless the window names what it may do.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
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
    if (!OnInitDialog())
        return IDCANCEL;
    if (ModalDriver())
        QTimer::singleShot(0, this, [this] {
            // However the driver returns, even from a failed check, the
            // dialog ends with it and never keeps its caller waiting.
            struct EndDialogAfter {
                CDialog& dialog;
                ~EndDialogAfter() {
                    if (dialog.isVisible())
                        dialog.EndDialog(IDCANCEL);
                }
            } guard{*this};
            ModalDriver()(*this);
        });
    return exec() == IDOK ? IDOK : IDCANCEL;
}

void CDialog::keyPressEvent(QKeyEvent* event) {
    // F1 that no control of the dialog took.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        AfxWinHelp(HelpContext(), HELP_CONTEXT);
        return;
    }
    QDialog::keyPressEvent(event);
}

unsigned CDialog::HelpContext() const {
    return HID_BASE_DIALOG + static_cast<unsigned>(m_page->Template().id);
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
