/*
 * Runs the list printing dialog and turns its raw choices into what the list pages need. The
 * exchange moves check boxes and the order radio into int members; Columns and Ordered then
 * translate those into column and order values. Preview accepts the dialog just as OK does, with a
 * flag set to tell them apart.
 */
#include "PrintListDlg.h"

#include "HelpService.h"
#include "Resource.h"

#include <QCheckBox>
#include <algorithm>

CPrintListDlg::CPrintListDlg(QWidget* parent) : CDialog(IDD_PRINTLIST, parent) {}

bool CPrintListDlg::OnInitDialog() {
    // The name is always printed.
    if (auto* name = qobject_cast<QCheckBox*>(GetDlgItem(IDC_PL_NAME))) {
        // Checked and greyed out, since Columns puts the name in without asking this box.
        name->setChecked(true);
        name->setEnabled(false);
    }
    return CDialog::OnInitDialog();
}

void CPrintListDlg::DoDataExchange(CDataExchange* pDX) {
    CExchange x(Page(), *pDX);
    x.Control(IDOK, m_btnOK);
    x.Control(IDC_PRINT_PREVIEW, m_btnPreview);
    x.Check(IDC_PL_PHONE, m_bPhone);
    x.Check(IDC_PL_ADDRESS, m_bAddress);
    x.Check(IDC_PL_PLACE, m_bPlace);
    x.Check(IDC_PL_COUNTRY, m_bCountry);
    x.Check(IDC_PL_GROUPS, m_bGroups);
    x.Check(IDC_PL_NOTES, m_bNotes);
    x.Radio(IDC_PL_BYNAME, m_nOrder);
}

void CPrintListDlg::OnNotify(int id, int code) {
    if (code != BN_CLICKED)
        return;
    if (id == IDC_PRINT_PREVIEW) {
        m_bPreview = true;
        OnOK();
    } else if (id == IDC_PRINT_HELP) {
        AfxWinHelp(HID_BASE_COMMAND + ID_FILE_PRINTLIST, HELP_CONTEXT);
    }
}

std::vector<ListColumn> CPrintListDlg::Columns() const {
    std::vector<ListColumn> columns{ListColumn::name};
    // This table fixes the printed order: with address and notes checked, the result is name,
    // address, notes.
    const std::pair<int, ListColumn> checks[] = {
        {m_bPhone, ListColumn::phone},   {m_bAddress, ListColumn::address},
        {m_bPlace, ListColumn::place},   {m_bCountry, ListColumn::country},
        {m_bGroups, ListColumn::groups}, {m_bNotes, ListColumn::notes},
    };
    for (const auto& [checked, column] : checks)
        if (checked)
            columns.push_back(column);
    return columns;
}

std::vector<const CPerson*> CPrintListDlg::Ordered(std::vector<const CPerson*> persons) const {
    // byName maps to listed, because the persons already come in the list's order; so does a value
    // outside the enum.
    const PrintOrder order = m_nOrder == byCity  ? PrintOrder::city
                             : m_nOrder == byZip ? PrintOrder::zip
                                                 : PrintOrder::listed;
    // The :: is needed: inside the class, the member of the same name hides the free function.
    return ::Ordered(std::move(persons), order);
}
