// The form's fields against the code page of the file: a character it lacks
// is never stored as '?' without a word.
#include "CodePageFit.h"
#include "PersonFields.h"
#include "PromptService.h"
#include "QorView.h"
#include "Resource.h"
#include "StringTable.h"
#include "Text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <array>

namespace {

// The fields' controls, in the order of the person's fields.
constexpr std::array kFieldControls{IDC_NAME, IDC_ADDRESS, IDC_CITY,  IDC_STATE,
                                    IDC_ZIP,  IDC_COUNTRY, IDC_PHONE, IDC_NOTES};
static_assert(kFieldControls.size() == kPersonFields.size());

// A question shows this much of a long text.
constexpr qsizetype kShownLength = 200;

QString FieldText(const QWidget* control) {
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(control))
        return text->toPlainText();
    return {};
}

void SetFieldText(QWidget* control, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setEditText(text);
    else if (auto* multiLine = qobject_cast<QPlainTextEdit*>(control))
        multiLine->setPlainText(text);
}

CString FitQuestion(const char* field, const QString& fitted) {
    QString shown = fitted;
    if (shown.size() > kShownLength)
        shown = shown.left(kShownLength) + QStringLiteral("...");
    return FromQString(
        QString::fromLatin1(res::kFieldNotStorable).arg(QString::fromLatin1(field), shown));
}

} // namespace

bool CQorView::FitFieldsToCodePage() {
    for (std::size_t i = 0; i < kFieldControls.size(); ++i) {
        QWidget* control = GetDlgItem(kFieldControls[i]);
        const QString text = FieldText(control);
        if (codepage::Holds(text))
            continue;
        const QString fitted = codepage::Fit(text);
        if (AfxMessageBox(FitQuestion(kPersonFields[i].label, fitted), MB_YESNO) != IDYES) {
            control->setFocus(Qt::OtherFocusReason);
            return false;
        }
        // What is stored is what the field then shows.
        const CDialogPage::NotificationsBlocked blocked(Page());
        SetFieldText(control, fitted);
    }
    return true;
}
