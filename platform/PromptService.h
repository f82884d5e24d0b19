#pragma once
// Modal message boxes with the application's title as caption. Tests install
// a scripted service that records every text and answers from a queue.
#include "Resource.h"
#include "Service.h"
#include "Strings.h"

#include <deque>
#include <vector>

class QWidget;

// Buttons, and MB_ICONWARNING added to MB_OK for a warning; MB_DEFBUTTON2
// makes the second button (No) the default.
enum PromptButtons {
    MB_OK = 0,
    MB_YESNOCANCEL = 3,
    MB_YESNO = 4,
    MB_ICONWARNING = 0x30,
    MB_DEFBUTTON2 = 0x100
};
// Answers: IDOK and IDCANCEL (as the dialog ids), IDYES, IDNO.
enum PromptAnswer { IDYES = 6, IDNO = 7 };

class CPromptService : public CService<CPromptService> {
public:
    virtual ~CPromptService() = default;
    virtual int MessageBox(const CString& text, int buttons) = 0;
};
template <> std::unique_ptr<CPromptService> CService<CPromptService>::MakeDefault();

// The real one: a QMessageBox over the active window.
class CMessageBoxPrompts : public CPromptService {
public:
    int MessageBox(const CString& text, int buttons) override;
};

// For tests: records the texts, answers from a queue (IDOK, or IDNO for a
// question, when the queue is empty).
class CScriptedPrompts : public CPromptService {
public:
    int MessageBox(const CString& text, int buttons) override;
    void setNextAnswer(int answer) { m_answers.push_back(answer); }
    const std::vector<CString>& Texts() const { return m_texts; }
    // The buttons asked for with each text.
    const std::vector<int>& Buttons() const { return m_buttons; }
    void Clear() {
        m_texts.clear();
        m_buttons.clear();
        m_answers.clear();
    }

private:
    std::deque<int> m_answers;
    std::vector<CString> m_texts;
    std::vector<int> m_buttons;
};

// The framework's message box call.
int AfxMessageBox(const CString& text, int buttons = MB_OK);
