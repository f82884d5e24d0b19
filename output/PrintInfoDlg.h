#pragma once
// "Printing a Formatted Report": the report's format, the items it holds
// besides the name, and whether the finished file is shown in the viewer.
#include "Controls.h"
#include "Dialog.h"
#include "ReportComposer.h"

class CPrintInfoDlg : public CDialog {
    Q_OBJECT
public:
    explicit CPrintInfoDlg(QWidget* parent = nullptr);

    // The format and items as the flags stand.
    CReportOptions ReportOptions() const;

    CButton m_btnOK;
    int m_bAddress = 1;
    int m_bCity = 1;
    int m_bCountry = 1;
    int m_bNotes = 1;
    int m_bPhone = 1;
    int m_bState = 1;
    int m_bZip = 1;
    int m_nFormat = CReportOptions::lineBreaks;
    int m_bShowInViewer = 1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
