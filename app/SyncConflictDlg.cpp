/*
 * Puts the two versions of a conflicting person next to each other and records which to keep.
 * Version turns the conflict list into one text per side, and OnInitDialog fills two read-only
 * boxes with them. A button press, or Enter through OnOK, ends in Choose, which stores the answer
 * and closes the dialog with IDOK.
 */
#include "SyncConflictDlg.h"

#include "DocumentText.h"
#include "Resource.h"
#include "StringTable.h"
#include "Text.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace {
// Each field as "Phone:" and its lines below it, indented.
QString Version(const std::vector<CThreeWayMerge::Conflict>& conflicts,
                std::string CThreeWayMerge::Conflict::*side) {
    QStringList blocks;
    for (const CThreeWayMerge::Conflict& conflict : conflicts) {
        // A phone of two lines gives the heading and then both lines, each indented by four
        // spaces. Splitting at \r?\n takes CRLF and bare LF alike, so no stray \r is left at a
        // line's end.
        QString block = documenttext::ToUnicode(conflict.what) + ':';
        const QString value = documenttext::ToUnicode(conflict.*side);
        if (value.isEmpty())
            block += QStringLiteral("\n    (empty)");
        else
            for (const QString& line : value.split(QRegularExpression(QStringLiteral("\r?\n"))))
                block += QStringLiteral("\n    ") + line;
        blocks << block;
    }
    return blocks.join('\n');
}
} // namespace

CSyncConflictDlg::CSyncConflictDlg(const QString& name,
                                   const std::vector<CThreeWayMerge::Conflict>& conflicts,
                                   QWidget* parent)
    : CDialog(IDD_SYNCCONFLICT, parent), m_name(name), m_conflicts(conflicts) {}

bool CSyncConflictDlg::OnInitDialog() {
    const bool result = CDialog::OnInitDialog();
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_SYNCCONFLICT_WHO))) {
        label->setWordWrap(true);
        label->setText(ToQString(res::LoadString(IDS_SYNC_CONFLICT_WHO)).arg(m_name));
    }
    const std::pair<int, std::string CThreeWayMerge::Conflict::*> sides[] = {
        {IDC_SYNCCONFLICT_MINE, &CThreeWayMerge::Conflict::mine},
        {IDC_SYNCCONFLICT_THEIRS, &CThreeWayMerge::Conflict::theirs}};
    // The member pointer picks the side, so both boxes list the same fields in the same order.
    for (const auto& [id, side] : sides)
        if (auto* edit = qobject_cast<QPlainTextEdit*>(GetDlgItem(id))) {
            edit->setReadOnly(true);
            edit->setPlainText(Version(m_conflicts, side));
        }
    GetDlgItem(IDC_SYNCCONFLICT_KEEPBOTH)->setFocus(Qt::OtherFocusReason);
    return result;
}

void CSyncConflictDlg::OnNotify(int id, int code) {
    if (code != BN_CLICKED)
        return;
    if (id == IDC_SYNCCONFLICT_TAKEMINE)
        Choose(CSyncPlan::Choice::Mine);
    else if (id == IDC_SYNCCONFLICT_TAKETHEIRS)
        Choose(CSyncPlan::Choice::Theirs);
    else if (id == IDC_SYNCCONFLICT_KEEPBOTH)
        Choose(CSyncPlan::Choice::Both);
}

// Enter without a button of its own keeps both: nothing is lost.
void CSyncConflictDlg::OnOK() {
    Choose(CSyncPlan::Choice::Both);
}

// The check box has to be read before the dialog ends; a missing one counts as not ticked. Without
// a call here m_choice keeps its initial Both, so the result means something only after IDOK.
void CSyncConflictDlg::Choose(CSyncPlan::Choice choice) {
    m_choice = choice;
    const auto* rest = qobject_cast<QCheckBox*>(GetDlgItem(IDC_SYNCCONFLICT_REST));
    m_sameForTheRest = rest && rest->isChecked();
    EndDialog(IDOK);
}
