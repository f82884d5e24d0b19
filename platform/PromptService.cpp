/*
 * Shows a message with a set of buttons and turns the one pressed into an ID code. AfxMessageBox
 * hands each call to the installed service: by default one that builds a fresh QMessageBox, in
 * tests one that logs the call and takes its answer from a queue. The buttons argument is a base
 * set of buttons with modifier bits added for the warning icon and the default button.
 */
#include "PromptService.h"

#include "Resource.h"
#include "StringTable.h"
#include "Text.h"

#include <QApplication>
#include <QMessageBox>

template <> std::unique_ptr<CPromptService> CService<CPromptService>::MakeDefault() {
    return std::make_unique<CMessageBoxPrompts>();
}

int CMessageBoxPrompts::MessageBox(const CString& text, int buttons) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(ToQString(res::LoadString(AFX_IDS_APP_TITLE)));
    // File names and other outside text are never taken as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQString(text));
    // The modifier bits come off so that the base set alone picks the case: MB_YESNO |
    // MB_DEFBUTTON2 is 0x104, which leaves 4.
    switch (buttons & ~(MB_ICONWARNING | MB_DEFBUTTON2)) {
    case MB_YESNO:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MB_YESNOCANCEL:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    default:
        box.setIcon((buttons & MB_ICONWARNING) != 0 ? QMessageBox::Warning
                                                    : QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    if ((buttons & MB_DEFBUTTON2) != 0)
        box.setDefaultButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Cancel:
        return IDCANCEL;
    default:
        // A box with just OK yields IDOK however it was closed; a question that ended without one
        // of its answers counts as cancelled.
        return (buttons & ~(MB_ICONWARNING | MB_DEFBUTTON2)) == MB_OK ? IDOK : IDCANCEL;
    }
}

int CScriptedPrompts::MessageBox(const CString& text, int buttons) {
    m_texts.push_back(text);
    m_buttons.push_back(buttons);
    if (!m_answers.empty()) {
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    // Without the warning bit, MB_OK | MB_ICONWARNING (0x30) is plain MB_OK and yields IDOK.
    return (buttons & ~MB_ICONWARNING) == MB_OK ? IDOK : IDNO;
}

int AfxMessageBox(const CString& text, int buttons) {
    return CPromptService::Instance().MessageBox(text, buttons);
}
