/*
 * Fills two combo boxes, the label sheets and the start positions on the chosen sheet, and
 * exchanges their selections as indexes. A change of sheet rebuilds the positions, since each
 * sheet has its own number of labels. Preview closes the dialog the same way as OK, and only
 * m_bPreview tells the caller which it was.
 */
#include "PrintLabelsDlg.h"

#include "HelpService.h"
#include "Resource.h"

#include <cstdio>

namespace {

// "Avery 5160 (Letter, 3 x 10, 2.625 x 1 in)"; sizes in the unit of the paper.
CString SheetText(const CLabelSheet& sheet) {
    const bool inches = std::string_view(sheet.paperName) == "Letter";
    // Sizes are held in millimetres, so Letter sheets are divided by one inch and the others by 1.
    const double unit = inches ? Inches(1) : 1.0;
    char text[128];
    std::snprintf(text, sizeof text, "%s (%s, %d x %d, %g x %g %s)", sheet.name, sheet.paperName,
                  sheet.columns, sheet.rows, sheet.labelWidth / unit, sheet.labelHeight / unit,
                  inches ? "in" : "mm");
    return text;
}

} // namespace

CPrintLabelsDlg::CPrintLabelsDlg(QWidget* parent) : CDialog(IDD_PRINTLABELS, parent) {}

const CLabelSheet& CPrintLabelsDlg::Sheet() const {
    const auto sheets = LabelSheets();
    // The cast turns a negative index into a huge one, so -1 fails the same test as an index past
    // the end and gives the first sheet.
    return sheets[static_cast<std::size_t>(m_nSheet) < sheets.size() ? m_nSheet : 0];
}

bool CPrintLabelsDlg::OnInitDialog() {
    m_cbSheet.Attach(GetDlgItem(IDC_LB_SHEET));
    m_cbStart.Attach(GetDlgItem(IDC_LB_START));
    for (const CLabelSheet& sheet : LabelSheets())
        m_cbSheet.AddString(SheetText(sheet));
    m_cbSheet.SetCurSel(m_nSheet);
    // Needs the sheet selected first, as the positions are built from that selection.
    FillStartPositions();
    return CDialog::OnInitDialog();
}

void CPrintLabelsDlg::FillStartPositions() {
    // Read before the list is emptied. While nothing is selected, as on the first filling,
    // m_nStart decides.
    const int chosen = m_cbStart.GetCurSel() >= 0 ? m_cbStart.GetCurSel() : m_nStart;
    const CLabelSheet& sheet =
        LabelSheets()[static_cast<std::size_t>(std::max(0, m_cbSheet.GetCurSel()))];
    m_cbStart.ResetContent();
    // Positions run along the rows: with 3 columns, position 4 reads "5 (row 2, column 2)", from 4
    // / 3 + 1 and 4 % 3 + 1.
    for (int position = 0; position < sheet.LabelsPerSheet(); ++position)
        m_cbStart.AddString(std::to_string(position + 1) + " (row " +
                            std::to_string(position / sheet.columns + 1) + ", column " +
                            std::to_string(position % sheet.columns + 1) + ")");
    // Position 25 survives a change to a sheet of 30 labels, but on one of 21 it goes back to 0.
    m_cbStart.SetCurSel(chosen < sheet.LabelsPerSheet() ? chosen : 0);
}

void CPrintLabelsDlg::DoDataExchange(CDataExchange* pDX) {
    CExchange x(Page(), *pDX);
    x.Control(IDOK, m_btnOK);
    x.Control(IDC_PRINT_PREVIEW, m_btnPreview);
    x.CBIndex(IDC_LB_SHEET, m_nSheet);
    x.CBIndex(IDC_LB_START, m_nStart);
}

void CPrintLabelsDlg::OnNotify(int id, int code) {
    if (id == IDC_LB_SHEET && code == CBN_SELCHANGE) {
        FillStartPositions();
    } else if (id == IDC_PRINT_PREVIEW && code == BN_CLICKED) {
        // Set before OnOK, so it already stands when the dialog closes.
        m_bPreview = true;
        OnOK();
    } else if (id == IDC_PRINT_HELP && code == BN_CLICKED) {
        AfxWinHelp(HID_BASE_COMMAND + ID_FILE_PRINTLABELS, HELP_CONTEXT);
    }
}
