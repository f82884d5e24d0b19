/*
 * Shows clusters of persons that look like duplicates and lets the user merge a cluster, dismiss
 * it or take one person out. FindClusters takes a snapshot of the document's person pointers, and
 * the clusters hold positions in that snapshot; until it has run, the list is empty. From there
 * FillClusters, ShowCluster and ShowPreview go from the whole list to one cluster to the merged
 * person. A row of the cluster list box is also an index into m_clusters, so both have to change
 * together. The owner hears of merges and separations through the callbacks.
 */
#include "DuplicatesDlg.h"

#include "HelpService.h"
#include "KeptPairs.h"
#include "PersonFields.h"
#include "PhoneNumberLibrary.h"
#include "Resource.h"
#include "SettingsFile.h"
#include "StringTable.h"
#include "Text.h"

#include <QComboBox>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QSettings>
#include <QShortcut>

#include <algorithm>
#include <unordered_map>

namespace {

// Names the entry that SavedRegion reads as section Duplicates and key PhoneRegion; the two have
// to be changed together.
const char* const kRegionKey = "Duplicates/PhoneRegion";

// One line of a field: line breaks shown as " / ".
CString OneLine(const CString& text) {
    CString line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The CR of a CR LF pair is skipped and its LF writes the separator, so "a\r\nb" becomes
        // "a / b" with one slash. A CR or LF on its own gives one separator too.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n' || text[i] == '\r')
            line += " / ";
        else
            line += text[i];
    }
    return line;
}

// The separator depends on the text built so far, not on the item: with ", " the items "", "x",
// "", "y" give "x, , y".
CString Joined(const CStringList& items, const char* separator) {
    CString text;
    for (const CString& item : items) {
        if (!text.empty())
            text += separator;
        text += item;
    }
    return text;
}

CString NameOf(const CPerson& person) {
    return person.m_strName.empty() ? CString("(no name)") : OneLine(person.m_strName);
}

// Two persons named Ann and Bob give "2: Ann; Bob".
CString ClusterText(const std::vector<const CPerson*>& persons) {
    CStringList names;
    for (const CPerson* person : persons)
        names.push_back(NameOf(*person));
    return std::to_string(persons.size()) + ": " + Joined(names, "; ");
}

CString PersonText(const CPerson& person) {
    const CStringList parts{NameOf(person), OneLine(person.m_strCity), OneLine(person.m_strPhone),
                            Joined(person.m_groups, ", ")};
    return Joined(parts, "  |  ");
}

// The person as stored, a field a line, each further line of a field indented.
CString PreviewText(const CPerson& person) {
    CString text;
    for (const PersonField& field : kPersonFields) {
        const CString& value = person.*field.member;
        if (value.empty())
            continue;
        CString indented;
        for (const char c : value) {
            indented += c;
            if (c == '\n')
                indented += "    ";
        }
        text += CString(field.label) + ": " + indented + "\r\n";
    }
    if (!person.m_groups.empty())
        text += "Groups: " + Joined(person.m_groups, ", ") + "\r\n";
    return text;
}

} // namespace

// The region is settled here, so FindClusters can already be called before the dialog is shown. F1
// leads to the same handler as the Help button.
CDuplicatesDlg::CDuplicatesDlg(CQorDoc* pDocument, QWidget* parent)
    : CDialog(IDD_DUPLICATES, parent), m_strRegion(SavedRegion()), m_pDocument(pDocument) {
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { OnDuplicatesHelp(); });
}

CString CDuplicatesDlg::SavedRegion() {
    // Upper-cased before the check, so "us" in the settings is tested as "US". Text that IsRegion
    // refuses gives way to the locale's region.
    const std::string saved = SettingsText("Duplicates", "PhoneRegion").toUpper().toStdString();
    return CPhoneNumberLibrary::IsRegion(saved) ? saved : CPhoneNumberLibrary::RegionFromLocale();
}

// Replaces both the snapshot and the clusters, because positions from an earlier call mean nothing
// in a new m_persons. The region has to be set before the call, since the phone library is built
// from it.
bool CDuplicatesDlg::FindClusters() {
    m_persons.assign(m_pDocument->m_personList.begin(), m_pDocument->m_personList.end());
    const CPhoneNumberLibrary phones(m_strRegion);
    m_clusters = FindDuplicates({m_persons.begin(), m_persons.end()}, &phones);
    // m_keptBoth names persons by pointer while the clusters use positions, so this map translates
    // one into the other.
    std::unordered_map<const CPerson*, std::size_t> positions;
    for (std::size_t p = 0; p < m_persons.size(); ++p)
        positions.emplace(m_persons[p], p);
    std::vector<std::pair<std::size_t, std::size_t>> kept;
    // The pointers are looked up here but not followed, so a pair that names a person no longer in
    // the document is passed over.
    for (const auto& [first, second] : m_keptBoth)
        if (positions.count(first) && positions.count(second))
            kept.emplace_back(positions[first], positions[second]);
    // Has to follow the search, whose result replaces the whole of m_clusters.
    AddKeptPairs(m_clusters, kept);
    return !m_clusters.empty();
}

void CDuplicatesDlg::DoDataExchange(CDataExchange* pDX) {
    CExchange x(Page(), *pDX);
    x.Control(IDC_DUP_CLUSTERS, m_lbClusters);
    x.Control(IDC_DUP_PERSONS, m_lbPersons);
    x.Control(IDC_DUP_REASONS, m_lbReasons);
    x.Control(IDC_DUP_NAME, m_cbName);
    x.Control(IDC_DUP_ADDRESS, m_cbAddress);
    x.Control(IDC_DUP_REGION, m_cbRegion);
    x.Control(IDC_DUP_MERGE, m_btnMerge);
    x.Control(IDC_DUP_NOTSAME, m_btnNotSame);
    x.Control(IDC_DUP_NOTTHISONE, m_btnNotThisOne);
    x.Control(IDC_DUP_HELP, m_btnHelp);
    x.Text(IDC_DUP_PREVIEW, m_strPreview);
}

bool CDuplicatesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (auto* preview = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_DUP_PREVIEW)))
        preview->setReadOnly(true);
    for (const std::string& region : CPhoneNumberLibrary::Regions())
        m_cbRegion.AddString(region);
    m_cbRegion.SetCurSel(m_cbRegion.FindStringExact(-1, m_strRegion));
    // Shows what FindClusters left in m_clusters; the search itself is not started here.
    FillClusters(0);
    GetDlgItem(IDC_DUP_CLUSTERS)->setFocus(Qt::OtherFocusReason);
    return true;
}

// select is cut down to the last cluster. Without clusters ShowCluster gets -1, which empties and
// disables the controls of the details.
void CDuplicatesDlg::FillClusters(int select) {
    m_lbClusters.ResetContent();
    for (int i = 0; i < static_cast<int>(m_clusters.size()); ++i)
        m_lbClusters.AddString(ClusterText(ClusterPersons(i)));
    ShowCluster(m_clusters.empty() ? -1
                                   : std::min(select, static_cast<int>(m_clusters.size()) - 1));
}

// An index out of range, such as the -1 of a list without a selection, gives an empty vector,
// which ShowPreview takes as nothing to show. The order is that of the cluster, so a row of the
// persons list is also a place in its persons; OnNotThisOne relies on that.
std::vector<const CPerson*> CDuplicatesDlg::ClusterPersons(int index) const {
    std::vector<const CPerson*> persons;
    if (index >= 0 && index < static_cast<int>(m_clusters.size()))
        for (const std::size_t position : m_clusters[index].persons)
            persons.push_back(m_persons[position]);
    return persons;
}

void CDuplicatesDlg::ShowCluster(int index) {
    const bool any = index >= 0 && index < static_cast<int>(m_clusters.size());
    m_lbClusters.SetCurSel(any ? index : -1);
    const std::vector<const CPerson*> persons = ClusterPersons(index);
    m_lbPersons.ResetContent();
    m_lbReasons.ResetContent();
    m_cbName.ResetContent();
    m_cbAddress.ResetContent();
    // Cleared along with their combo boxes, because row n of a box has to match entry n of its
    // vector.
    m_nameChoices.clear();
    m_addressChoices.clear();
    for (const CPerson* person : persons)
        m_lbPersons.AddString(PersonText(*person));
    if (any) {
        m_lbPersons.SetCurSel(0);
        for (const DuplicatePair& pair : m_clusters[index].pairs)
            m_lbReasons.AddString(NameOf(*m_persons[pair.first]) + " and " +
                                  NameOf(*m_persons[pair.second]) + ": " +
                                  DuplicateSignsText(pair.signs));
        // The choices are places within this cluster, not positions in m_persons. Equal texts get
        // one row, standing for the first person who has them: the names Ann, Ann, Bob give the
        // rows Ann and Bob and the choices 0 and 2.
        CStringList names, addresses;
        for (std::size_t i = 0; i < persons.size(); ++i) {
            const CString name = OneLine(persons[i]->m_strName);
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
                m_nameChoices.push_back(i);
                m_cbName.AddString(name);
            }
            // An empty name gets no row, but an empty address gets one of its own, so that having
            // no address can be chosen.
            CString address = AddressLine(*persons[i]);
            if (address.empty())
                address = "(no address)";
            if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
                addresses.push_back(address);
                m_addressChoices.push_back(i);
                m_cbAddress.AddString(address);
            }
        }
        const MergeChoice choice = DefaultMergeChoice(persons);
        // Turns a place in the cluster into a row: with the choices 0 and 2, person 2 is row 1. A
        // person without a row gives row 0.
        const auto item = [](const std::vector<std::size_t>& choices, std::size_t person) {
            const auto found = std::find(choices.begin(), choices.end(), person);
            return found == choices.end() ? 0 : static_cast<int>(found - choices.begin());
        };
        m_cbName.SetCurSel(item(m_nameChoices, choice.name));
        m_cbAddress.SetCurSel(item(m_addressChoices, choice.address));
    }
    for (CWnd* control :
         std::initializer_list<CWnd*>{&m_lbPersons, &m_lbReasons, &m_cbName, &m_cbAddress,
                                      &m_btnMerge, &m_btnNotSame, &m_btnNotThisOne})
        control->EnableWindow(any);
    // Comes last because it reads the selections made above in the cluster list and the two combo
    // boxes.
    ShowPreview();
}

// A row outside its vector, for instance when no person of the cluster has a name, leaves that
// part of the choice as MergeChoice starts out.
MergeChoice CDuplicatesDlg::Choice() const {
    MergeChoice choice;
    const int name = m_cbName.GetCurSel();
    const int address = m_cbAddress.GetCurSel();
    if (name >= 0 && name < static_cast<int>(m_nameChoices.size()))
        choice.name = m_nameChoices[static_cast<std::size_t>(name)];
    if (address >= 0 && address < static_cast<int>(m_addressChoices.size()))
        choice.address = m_addressChoices[static_cast<std::size_t>(address)];
    return choice;
}

void CDuplicatesDlg::ShowPreview() {
    const std::vector<const CPerson*> persons = ClusterPersons(m_lbClusters.GetCurSel());
    m_strPreview = persons.empty() ? CString() : PreviewText(MergedPerson(persons, Choice()));
    UpdateData(false);
}

// The next cluster moves up into the freed index. Of three clusters, removing 1 shows the new 1,
// removing 2 also shows 1, and removing the last one left gives -1.
void CDuplicatesDlg::RemoveCluster(int index) {
    m_clusters.erase(m_clusters.begin() + index);
    m_lbClusters.DeleteString(index);
    const int next = std::min(index, static_cast<int>(m_clusters.size()) - 1);
    ShowCluster(next);
    // ShowCluster(-1) has disabled the buttons that led here, so the focus moves to one it leaves
    // alone.
    if (next < 0)
        GetDlgItem(IDCANCEL)->setFocus(Qt::OtherFocusReason);
}

void CDuplicatesDlg::OnSelchangeClusters() {
    ShowCluster(m_lbClusters.GetCurSel());
}

void CDuplicatesDlg::OnSelchangeChoice() {
    ShowPreview();
}

// The region decides how phones are read, so the clusters are searched for anew. Without a
// settings path the choice still holds for this dialog but is not saved.
void CDuplicatesDlg::OnSelchangeRegion() {
    const int index = m_cbRegion.GetCurSel();
    if (index < 0)
        return;
    m_strRegion = m_cbRegion.GetLBText(index);
    if (const QString path = SettingsFilePath(); !path.isEmpty())
        QSettings(path, QSettings::IniFormat)
            .setValue(kRegionKey, QString::fromStdString(m_strRegion));
    FindClusters();
    FillClusters(0);
}

void CDuplicatesDlg::OnMerge() {
    const int index = m_lbClusters.GetCurSel();
    if (index < 0 || index >= static_cast<int>(m_clusters.size()))
        return;
    const std::vector<const CPerson*> persons = ClusterPersons(index);
    // Built first, from the same persons and choice as the preview, while the records and
    // selections are still untouched.
    const CPerson merged = MergedPerson(persons, Choice());
    std::vector<CPerson*> cluster;
    for (const std::size_t position : m_clusters[index].persons)
        cluster.push_back(m_persons[position]);
    const std::size_t count = cluster.size();
    const std::vector<const CPerson*> merging(cluster.begin(), cluster.end());
    // Passing the cluster as both lists drops the kept pairs inside it, before MergePersons
    // changes the persons they point to.
    ForgetKeptPairs(merging, merging);
    if (m_beforeMerge)
        m_beforeMerge(cluster);
    CPerson* kept = MergePersons(*m_pDocument, cluster, merged);
    // The text takes the number of persons first and the name of the remaining one second.
    const char* said = res::LoadString(IDS_PERSONS_MERGED);
    if (kept)
        Page().Announce(
            QString::fromLatin1(said ? said : "").arg(count).arg(ToQString(kept->m_strName)));
    // m_persons keeps its entries, because the other clusters hold positions in it that would
    // shift if any were removed.
    RemoveCluster(index);
    if (m_onMerged)
        m_onMerged(kept);
}

// Drops a pair with one end in some and the other in others, whichever way round it is stored.
// With some = {A} and others = {A, B, C}, the pair (C, A) goes and (B, C) stays.
void CDuplicatesDlg::ForgetKeptPairs(const std::vector<const CPerson*>& some,
                                     const std::vector<const CPerson*>& others) {
    const auto in = [](const std::vector<const CPerson*>& persons, const CPerson* person) {
        return std::find(persons.begin(), persons.end(), person) != persons.end();
    };
    std::erase_if(m_keptBoth, [&](const auto& pair) {
        return (in(some, pair.first) && in(others, pair.second)) ||
               (in(some, pair.second) && in(others, pair.first));
    });
}

void CDuplicatesDlg::SetApart(const std::vector<const CPerson*>& some,
                              const std::vector<const CPerson*>& others) {
    ForgetKeptPairs(some, others);
    if (m_onSetApart)
        m_onSetApart(some, others);
}

void CDuplicatesDlg::OnNotSame() {
    const int index = m_lbClusters.GetCurSel();
    if (index < 0 || index >= static_cast<int>(m_clusters.size()))
        return;
    const std::vector<const CPerson*> persons = ClusterPersons(index);
    // The same list on both sides sets the persons apart from one another.
    SetApart(persons, persons);
    RemoveCluster(index);
}

void CDuplicatesDlg::OnNotThisOne() {
    const int index = m_lbClusters.GetCurSel();
    const int person = m_lbPersons.GetCurSel();
    if (index < 0 || index >= static_cast<int>(m_clusters.size()) || person < 0 ||
        person >= static_cast<int>(m_clusters[index].persons.size()))
        return;
    DuplicateCluster& cluster = m_clusters[index];
    // The row gives a place in the cluster, and that place holds the position in m_persons which
    // RemoveFromCluster takes.
    const std::size_t apart = cluster.persons[static_cast<std::size_t>(person)];
    // Runs before the removal, while ClusterPersons still returns the whole cluster.
    SetApart({m_persons[apart]}, ClusterPersons(index));
    RemoveFromCluster(cluster, apart);
    if (cluster.persons.empty()) {
        // Erases the element that cluster refers to, so the reference must not be used after this.
        RemoveCluster(index);
        return;
    }
    // The row is replaced at the same index, which keeps the list box in step with m_clusters.
    m_lbClusters.DeleteString(index);
    m_lbClusters.InsertString(index, ClusterText(ClusterPersons(index)));
    ShowCluster(index);
    GetDlgItem(IDC_DUP_PERSONS)->setFocus(Qt::OtherFocusReason);
}

void CDuplicatesDlg::OnDuplicatesHelp() {
    AfxWinHelp(HID_DUPLICATES, HELP_CONTEXT);
}

void CDuplicatesDlg::OnNotify(int id, int code) {
    if (id == IDC_DUP_CLUSTERS && code == LBN_SELCHANGE)
        OnSelchangeClusters();
    else if ((id == IDC_DUP_NAME || id == IDC_DUP_ADDRESS) && code == CBN_SELCHANGE)
        OnSelchangeChoice();
    else if (id == IDC_DUP_REGION && code == CBN_SELCHANGE)
        OnSelchangeRegion();
    else if (id == IDC_DUP_MERGE && code == BN_CLICKED)
        OnMerge();
    else if (id == IDC_DUP_NOTSAME && code == BN_CLICKED)
        OnNotSame();
    else if (id == IDC_DUP_NOTTHISONE && code == BN_CLICKED)
        OnNotThisOne();
    else if (id == IDC_DUP_HELP && code == BN_CLICKED)
        OnDuplicatesHelp();
}
