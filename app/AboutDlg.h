#pragma once
// The About box: dialog 100 with its menu bar from menu 146, whose one command
// "About the authors!" opens help topic 21 and leaves the box open.
#include "Dialog.h"

class CAboutDlg : public CDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* pParent = nullptr);

    // The application's About command (ID_APP_ABOUT): runs the box modally.
    static void OnShowAbout(QWidget* pParent = nullptr);

    void OnAboutAuthors();
};
