/*
 * Embeds a page built from a dialog template in a frameless scroll area and routes the page's
 * notifications and data exchange to the two virtual methods that a derived form implements.
 */
#include "FormView.h"

CFormView::CFormView(int templateId, QWidget* parent)
    : QScrollArea(parent), m_page(new CDialogPage(CDialogPage::LoadTemplate(templateId), this)) {
    setWidget(m_page);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    // The focus belongs to the form's controls, never to the view itself.
    setFocusPolicy(Qt::NoFocus);
    m_page->setFocusPolicy(Qt::NoFocus);
    m_page->SetHandler([this](int id, int code) { OnNotify(id, code); });
}

bool CFormView::UpdateData(bool bSaveAndValidate) {
    m_page->ExchangeData(bSaveAndValidate, [this](CDataExchange* pDX) { DoDataExchange(pDX); });
    return true;
}

QSize CFormView::FormSize() const {
    return m_page->TemplateSize();
}
