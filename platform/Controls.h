#pragma once
// Control members of a form or dialog, attached to their widgets by the data
// exchange (DDX_Control). Before that they have no window.
#include "ListBoxWidget.h"
#include "Strings.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QComboBox;
class QPushButton;

class CWnd {
public:
    virtual ~CWnd() = default;
    bool HasWindow() const { return !m_widget.isNull(); }
    QWidget* Widget() const { return m_widget; }
    void Attach(QWidget* widget) { m_widget = widget; }
    void EnableWindow(bool enable = true);
    bool IsWindowEnabled() const;
    // Moves the keyboard focus here; the focus handlers run before it returns.

protected:
    QPointer<QWidget> m_widget;
};

class CButton : public CWnd {
public:
    QPushButton* Button() const;
    void Click();
};

class CListBox : public CWnd {
public:
    CListBoxWidget* List() const;
    CSortedListModel& Model() const;

    int AddString(const CString& text);
    int InsertString(int index, const CString& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    void GetText(int index, CString& text) const;
    CString GetText(int index) const;
    void* GetItemDataPtr(int index) const;
    void SetItemDataPtr(int index, void* data);
    int FindStringExact(int start, const CString& text) const;
    int FindItemDataPtr(const void* data) const { return Model().FindItemData(data); }
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetSel(int index) const;
    void SetSel(int index, bool select = true);
    int GetSelCount() const;
    // The selected indexes in ascending order, at most capacity of them.
    int GetSelItems(int capacity, int* items) const;
    std::vector<int> GetSelItems() const;
    int GetCaretIndex() const;
    void SetCaretIndex(int index, bool scroll = true);
};

class CComboBox : public CWnd {
public:
    QComboBox* Combo() const;
    CSortedListModel& Model() const;
    int AddString(const CString& text);
    int FindStringExact(int start, const CString& text) const;
    void ResetContent();
    int GetCount() const;
    CString GetLBText(int index) const;
    int GetCurSel() const;
    int SetCurSel(int index);
};

class CEdit : public CWnd {
public:
    void SetSel(int start, int end);
};
