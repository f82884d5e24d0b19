/*
 * Exchanges the report dialog's check boxes and format choice with plain int members, and turns
 * those into the options the report composer takes.
 */
#include "PrintInfoDlg.h"

#include "Resource.h"

CPrintInfoDlg::CPrintInfoDlg(QWidget* parent) : CDialog(IDD_PRINTINFO, parent) {}

void CPrintInfoDlg::DoDataExchange(CDataExchange* pDX) {
    CExchange x(Page(), *pDX);
    x.Control(IDOK, m_btnOK);
    x.Check(IDC_PI_ADDRESS, m_bAddress);
    x.Check(IDC_PI_CITY, m_bCity);
    x.Check(IDC_PI_COUNTRY, m_bCountry);
    x.Check(IDC_PI_NOTES, m_bNotes);
    x.Check(IDC_PI_PHONE, m_bPhone);
    x.Check(IDC_PI_STATE, m_bState);
    x.Check(IDC_PI_ZIP, m_bZip);
    x.Radio(IDC_PI_LINEBREAKS, m_nFormat);
    x.Check(IDC_PI_SHOWINVIEWER, m_bShowInViewer);
}

CReportOptions CPrintInfoDlg::ReportOptions() const {
    // The flags are ints for the exchange; each nonzero value counts as on.
    CReportOptions options;
    options.m_bAddress = m_bAddress != 0;
    options.m_bCity = m_bCity != 0;
    options.m_bState = m_bState != 0;
    options.m_bZip = m_bZip != 0;
    options.m_bCountry = m_bCountry != 0;
    options.m_bPhone = m_bPhone != 0;
    options.m_bNotes = m_bNotes != 0;
    // Values other than tabStops, such as -1 or 2, fall back to lineBreaks, so the options hold
    // one of the two formats.
    options.m_nFormat = m_nFormat == CReportOptions::tabStops ? CReportOptions::tabStops
                                                              : CReportOptions::lineBreaks;
    return options;
}
