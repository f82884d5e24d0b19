#pragma once
// A view laid out by a dialog template that fills the frame's client area.
// UpdateData(true) reads the controls into the members, UpdateData(false)
// refreshes the controls from them; the form's notifications are held back
// while it runs.
#include "DialogPage.h"

#include <QScrollArea>

class CFormView : public QScrollArea {
    Q_OBJECT
public:
    CFormView(int templateId, QWidget* parent);

    bool UpdateData(bool bSaveAndValidate = true);
    CDialogPage& Page() const { return *m_page; }
    QWidget* GetDlgItem(int id) const { return m_page->Control(id); }
    // The size the frame's client area needs to show the whole form.
    QSize FormSize() const;
    QSize sizeHint() const override { return FormSize(); }

protected:
    virtual void DoDataExchange(CDataExchange* pDX) = 0;
    // A control's notification, outside any data exchange.
    virtual void OnNotify(int id, int code) = 0;

private:
    CDialogPage* m_page;
};
