#pragma once
// A modal dialog built from a template: OK (id 1) reads the controls and
// closes with IDOK, Cancel (id 2) and Esc close with IDCANCEL.
#include "DialogPage.h"

#include <QDialog>
#include <functional>

class CDialog : public QDialog {
    Q_OBJECT
public:
    explicit CDialog(int templateId, QWidget* parent = nullptr);

    // Runs the dialog modally over the main window; IDOK or IDCANCEL.
    int DoModal();
    bool UpdateData(bool bSaveAndValidate = true);
    CDialogPage& Page() const { return *m_page; }
    QWidget* GetDlgItem(int id) const { return m_page->Control(id); }
    void EndDialog(int result);

    // Tests drive the real dialog: called once it is showing, inside its loop.
    // A dialog still open when the driver returns ends with IDCANCEL.
    using Driver = std::function<void(CDialog&)>;
    static void SetModalDriver(Driver driver);

protected:
    // The topic that F1 opens: the template's dialog topic.
    virtual unsigned HelpContext() const;
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange*) {}
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnNotify(int /*id*/, int /*code*/) {}
    void reject() override { OnCancel(); }
    void keyPressEvent(QKeyEvent* event) override;

private:
    CDialogPage* m_page;
};
