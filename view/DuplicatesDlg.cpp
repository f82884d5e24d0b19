#include "DuplicatesDlg.h"

#include "HelpService.h"
#include "PersonMerge.h"
#include "Resource.h"
#include "StringTable.h"
#include "Text.h"

#include <QComboBox>
#include <QKeySequence>
#include <QShortcut>

namespace {

constexpr const char* kEmptyValue = "(empty)";

// One line of a field: line breaks shown as " / ".
CString OneLine(const CString& text) {
    CString line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n' || text[i] == '\r')
            line += " / ";
        else
            line += text[i];
    }
    return line;
}

CString Joined(const CStringList& items, const char* separator) {
    CString text;
    for (const CString& item : items) {
        if (!text.empty())
            text += separator;
        text += item;
    }
    return text;
}

CString ClusterText(const std::vector<CPerson*>& persons,
                    const std::vector<DuplicateReason>& reasons) {
    CStringList names, why;
    for (const CPerson* person : persons)
        names.push_back(person->m_strName.empty() ? "(no name)" : OneLine(person->m_strName));
    for (const DuplicateReason reason : reasons)
        why.push_back(DuplicateReasonName(reason));
    return std::to_string(persons.size()) + " (" + Joined(why, ", ") + "): " + Joined(names, "; ");
}

CString PersonText(const CPerson& person) {
    const CStringList parts{person.m_strName.empty() ? "(no name)" : OneLine(person.m_strName),
                            OneLine(person.m_strCity), OneLine(person.m_strPhone),
                            Joined(person.m_groups, ", ")};
    return Joined(parts, "  |  ");
}

} // namespace

CDuplicatesDlg::CDuplicatesDlg(CQorDoc* pDocument, QWidget* parent)
    : CDialog(IDD_DUPLICATES, parent), m_pDocument(pDocument) {
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { OnDuplicatesHelp(); });
}

bool CDuplicatesDlg::FindClusters() {
    const std::vector<CPerson*> persons(m_pDocument->m_personList.begin(),
                                        m_pDocument->m_personList.end());
    m_clusters.clear();
    for (const DuplicateCluster& found : FindDuplicates({persons.begin(), persons.end()})) {
        Cluster cluster{{}, found.reasons};
        for (const std::size_t position : found.persons)
            cluster.persons.push_back(persons[position]);
        m_clusters.push_back(std::move(cluster));
    }
    return !m_clusters.empty();
}

void CDuplicatesDlg::DoDataExchange(CDataExchange* pDX) {
    CExchange x(Page(), *pDX);
    x.Control(IDC_DUP_CLUSTERS, m_lbClusters);
    x.Control(IDC_DUP_PERSONS, m_lbPersons);
    x.Control(IDC_DUP_MERGE, m_btnMerge);
    x.Control(IDC_DUP_NOTSAME, m_btnNotSame);
    x.Control(IDC_DUP_HELP, m_btnHelp);
    for (std::size_t i = 0; i < m_cbFields.size(); ++i)
        x.Control(IDC_DUP_FIELD_FIRST + static_cast<int>(i), m_cbFields[i]);
    x.Text(IDC_DUP_GROUPS, m_strGroups);
}

bool CDuplicatesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (const Cluster& cluster : m_clusters)
        m_lbClusters.AddString(ClusterText(cluster.persons, cluster.reasons));
    ShowCluster(m_clusters.empty() ? -1 : 0);
    GetDlgItem(IDC_DUP_CLUSTERS)->setFocus(Qt::OtherFocusReason);
    return true;
}

void CDuplicatesDlg::ShowCluster(int index) {
    const bool any = index >= 0 && index < static_cast<int>(m_clusters.size());
    m_lbClusters.SetCurSel(any ? index : -1);
    m_lbPersons.ResetContent();
    m_strGroups.clear();
    std::vector<const CPerson*> persons;
    if (any)
        persons.assign(m_clusters[index].persons.begin(), m_clusters[index].persons.end());
    for (const CPerson* person : persons)
        m_lbPersons.AddString(PersonText(*person));
    if (any)
        m_lbPersons.SetCurSel(0);
    for (std::size_t i = 0; i < kPersonFields.size(); ++i) {
        CString CPerson::*field = kPersonFields[i].member;
        CStringList& values = m_fieldValues[i];
        values.clear();
        if (field == &CPerson::m_strNotes) {
            const CString all = AllLines(persons, field);
            if (!all.empty())
                values.push_back(all);
        }
        for (const CString& value : FieldValues(persons, field))
            if (values.empty() || value != values.front())
                values.push_back(value);
        if (any)
            values.push_back(CString());
        const CString chosen = DefaultFieldValue(persons, field);
        m_cbFields[i].ResetContent();
        int current = -1;
        for (std::size_t v = 0; v < values.size(); ++v) {
            m_cbFields[i].AddString(values[v].empty() ? kEmptyValue : OneLine(values[v]));
            if (current == -1 && values[v] == chosen)
                current = static_cast<int>(v);
        }
        m_cbFields[i].Combo()->setCurrentIndex(current);
        m_cbFields[i].EnableWindow(any);
    }
    if (any)
        m_strGroups = Joined(MergedGroups(persons), ", ");
    m_lbPersons.EnableWindow(any);
    m_btnMerge.EnableWindow(any);
    m_btnNotSame.EnableWindow(any);
    UpdateData(false);
}

void CDuplicatesDlg::RemoveCluster(int index) {
    m_clusters.erase(m_clusters.begin() + index);
    m_lbClusters.DeleteString(index);
    const int next = std::min(index, static_cast<int>(m_clusters.size()) - 1);
    ShowCluster(next);
    if (next < 0)
        GetDlgItem(IDCANCEL)->setFocus(Qt::OtherFocusReason);
}

void CDuplicatesDlg::OnSelchangeClusters() {
    ShowCluster(m_lbClusters.GetCurSel());
}

void CDuplicatesDlg::OnMerge() {
    const int index = m_lbClusters.GetCurSel();
    if (index < 0 || index >= static_cast<int>(m_clusters.size()))
        return;
    const std::vector<CPerson*>& cluster = m_clusters[index].persons;
    CPerson merged;
    for (std::size_t i = 0; i < kPersonFields.size(); ++i) {
        const int chosen = m_cbFields[i].Combo()->currentIndex();
        if (chosen >= 0 && chosen < static_cast<int>(m_fieldValues[i].size()))
            merged.*kPersonFields[i].member = m_fieldValues[i][static_cast<std::size_t>(chosen)];
    }
    merged.m_groups = MergedGroups({cluster.begin(), cluster.end()});
    const std::size_t count = cluster.size();
    CPerson* kept = MergePersons(*m_pDocument, cluster, merged);
    const char* said = res::LoadString(IDS_PERSONS_MERGED);
    if (kept)
        Page().Announce(
            QString::fromLatin1(said ? said : "").arg(count).arg(ToQString(kept->m_strName)));
    RemoveCluster(index);
    if (m_onMerged)
        m_onMerged(kept);
}

void CDuplicatesDlg::OnNotSame() {
    const int index = m_lbClusters.GetCurSel();
    if (index >= 0 && index < static_cast<int>(m_clusters.size()))
        RemoveCluster(index);
}

void CDuplicatesDlg::OnDuplicatesHelp() {
    AfxWinHelp(HID_DUPLICATES, HELP_CONTEXT);
}

void CDuplicatesDlg::OnNotify(int id, int code) {
    if (id == IDC_DUP_CLUSTERS && code == LBN_SELCHANGE)
        OnSelchangeClusters();
    else if (id == IDC_DUP_MERGE && code == BN_CLICKED)
        OnMerge();
    else if (id == IDC_DUP_NOTSAME && code == BN_CLICKED)
        OnNotSame();
    else if (id == IDC_DUP_HELP && code == BN_CLICKED)
        OnDuplicatesHelp();
}
