/*
 * Builds the whole application around one test: scripted message boxes go in first, then a
 * recent-file list kept in a temporary folder, then the document template, whose OnFileNew makes
 * the document, view and frame the helpers work on. A test calls SetUpForm, fills the document
 * with Add, and calls Show, which loads the form and activates the window; clicks and keys come
 * after that. The pointers m_doc, m_view, m_frame and m_prompts are borrowed, so use them between
 * SetUpForm and TearDownForm.
 */
#pragma once
// A fresh document and form in the real main window for every test, scripted
// message boxes, and helpers that act through the real widgets.
#include "MainFrame.h"
#include "PromptService.h"
#include "QorView.h"
#include "RecentFileList.h"
#include "Resource.h"
#include "SingleDocTemplate.h"
#include "Text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

class FormFixture : public QObject {
    Q_OBJECT
protected:
    CQorDoc* m_doc = nullptr;
    CQorView* m_view = nullptr;
    CMainFrame* m_frame = nullptr;
    CScriptedPrompts* m_prompts = nullptr;
    std::optional<CScopedService<CPromptService, CScriptedPrompts>> m_scriptedPrompts;
    std::unique_ptr<QTemporaryDir> m_settingsDir;
    std::unique_ptr<CRecentFileList> m_recentFiles;
    std::unique_ptr<CSingleDocTemplate> m_template;

    // The message boxes are replaced before the template exists, so a prompt raised while the
    // document is created is already answered by the script.
    void SetUpForm() {
        m_prompts = m_scriptedPrompts.emplace().get();
        m_settingsDir = std::make_unique<QTemporaryDir>();
        m_recentFiles =
            std::make_unique<CRecentFileList>(m_settingsDir->filePath("Zandrel.ini"), 4);
        m_template = std::make_unique<CSingleDocTemplate>(*m_recentFiles);
        m_template->OnFileNew();
        m_doc = m_template->GetDocument();
        m_view = m_template->GetView();
        m_frame = m_template->GetFrame();
    }
    // Runs against the order of SetUpForm: the template was given a reference to the recent-file
    // list, and the list a path inside the folder, so each goes before what it leans on.
    void TearDownForm() {
        m_template.reset();
        m_recentFiles.reset();
        m_settingsDir.reset();
        m_scriptedPrompts.reset();
        m_prompts = nullptr;
    }

    // Appends straight to the document's list without telling the view, so call it before Show.
    // The returned pointer lets a test fill further fields.
    CPerson* Add(const char* name, const char* city = "", CStringList groups = {}) {
        auto* p = new CPerson;
        p->m_strName = name;
        p->m_strCity = city;
        p->m_groups = std::move(groups);
        m_doc->m_personList.AddTail(p);
        return p;
    }
    template <typename T = QWidget> T* Item(int id) {
        return qobject_cast<T*>(m_view->GetDlgItem(id));
    }
    QString Label(int id) { return Item<QLabel>(id)->text(); }
    // Tries the three kinds of edit control in turn. The last cast is not checked, so the id must
    // belong to one of them.
    QString Text(int id) {
        if (auto* e = Item<QLineEdit>(id))
            return e->text();
        if (auto* c = Item<QComboBox>(id))
            return c->currentText();
        return Item<QPlainTextEdit>(id)->toPlainText();
    }
    static QStringList Entries(CListBox& list) {
        QStringList names;
        for (int i = 0; i < list.GetCount(); ++i)
            names << ToQString(list.GetText(i));
        return names;
    }
    QStringList People() { return Entries(m_view->m_lbPeople); }
    // Keys and focus checks need an active window, hence the wait. A failed QVERIFY leaves just
    // this helper; the test goes on, marked as failed.
    void Show() {
        m_view->OnInitialUpdate();
        m_frame->show();
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame));
    }
    void ClickRow(CListBox& list, int row, Qt::KeyboardModifiers modifiers = {}) {
        auto* widget = list.List();
        // Scroll before asking for the rectangle, since scrolling moves the row within the
        // viewport that receives the click.
        widget->EnsureVisible(row);
        const QRect rect = widget->RowRect(row);
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, modifiers, rect.center());
    }
    void ClickPerson(int row) { ClickRow(m_view->m_lbPeople, row); }
    void ClickGroup(const char* name) {
        // The -1 starts the search at the top. The result is used as a row unchecked, so the group
        // must be in the list.
        ClickRow(m_view->m_lbGroups, m_view->m_lbGroups.FindStringExact(-1, name));
    }
    void ClickButton(CButton& button) { QTest::mouseClick(button.Widget(), Qt::LeftButton); }
    // Sends real key presses, so the edit signals fire as they do for a user. It does not empty
    // the field first; ClearInto does that. A combo box must be editable, as the keys go to its
    // line edit.
    void TypeInto(int id, const QString& text) {
        QWidget* w = Item(id);
        w->setFocus();
        if (auto* c = qobject_cast<QComboBox*>(w))
            w = c->lineEdit();
        QTest::keyClicks(w, text);
    }
    void ClearInto(int id) {
        QWidget* w = Item(id);
        w->setFocus();
        if (auto* c = qobject_cast<QComboBox*>(w))
            w = c->lineEdit();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Delete);
    }
};
