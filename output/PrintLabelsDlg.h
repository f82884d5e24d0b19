#pragma once
// "Print Labels": the sheet of labels and the position of the first label on
// it, and whether the labels go to the printer or to the preview.
#include "Controls.h"
#include "Dialog.h"
#include "LabelSheet.h"

class CPrintLabelsDlg : public CDialog {
    Q_OBJECT
public:
    explicit CPrintLabelsDlg(QWidget* parent = nullptr);

    const CLabelSheet& Sheet() const;

    CButton m_btnOK;
    CButton m_btnPreview;
    CComboBox m_cbSheet;
    CComboBox m_cbStart;
    int m_nSheet = 0; // into LabelSheets()
    int m_nStart = 0; // 0 is the top left label
    // Set when Preview closed the dialog.
    bool m_bPreview = false;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnNotify(int id, int code) override;

private:
    // The positions of the chosen sheet, keeping the chosen one where it exists.
    void FillStartPositions();
};
