#pragma once
// "Print List": the columns printed besides the name, the order of the rows,
// and whether the list goes to the printer or to the preview.
#include "Controls.h"
#include "Dialog.h"
#include "ListPages.h"

class CPrintListDlg : public CDialog {
    Q_OBJECT
public:
    enum Order { byName, byCity, byZip };

    explicit CPrintListDlg(QWidget* parent = nullptr);

    // The checked columns, the name first.
    std::vector<ListColumn> Columns() const;
    // The persons in the chosen order; those given are in the list's order,
    // which also decides between equal cities or ZIP codes.
    std::vector<const CPerson*> Ordered(std::vector<const CPerson*> persons) const;

    CButton m_btnOK;
    CButton m_btnPreview;
    int m_bPhone = 1;
    int m_bAddress = 0;
    int m_bPlace = 1;
    int m_bCountry = 0;
    int m_bGroups = 0;
    int m_bNotes = 0;
    int m_nOrder = byName;
    // Set when Preview closed the dialog.
    bool m_bPreview = false;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnNotify(int id, int code) override;
};
