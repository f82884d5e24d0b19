/*
 * Fills the box's menu bar from the menu resource and sends the authors command to the help
 * service.
 */
#include "AboutDlg.h"

#include "HelpService.h"
#include "Menus.h"
#include "Resource.h"

#include <QLabel>
#include <QLayout>
#include <QMenuBar>

CAboutDlg::CAboutDlg(QWidget* pParent) : CDialog(IDD_ABOUTBOX, pParent) {
    // Menu 146 holds command items only, straight on the bar.
    auto* menuBar = new QMenuBar(this);
    for (const res::MenuItemTemplate& item : res::LoadMenu(IDR_ABOUTMENU)) {
        QAction* action = menuBar->addAction(QString::fromLatin1(item.text));
        if (item.id == ID_ABOUT_AUTHORS)
            connect(action, &QAction::triggered, this, &CAboutDlg::OnAboutAuthors);
    }
    layout()->setMenuBar(menuBar);
}

void CAboutDlg::OnShowAbout(QWidget* pParent) {
    // The dialog lives on the stack: DoModal returns when the box closes, and the object goes with
    // it.
    CAboutDlg dlg(pParent);
    dlg.DoModal();
}

void CAboutDlg::OnAboutAuthors() {
    AfxWinHelp(HID_ABOUT_AUTHORS, HELP_CONTEXT);
}
