#pragma once
// Context help (Shift+F1): the "What's this" cursor until the next mouse
// press, which asks for the help topic of the control under it; Esc ends the
// mode without help. Nothing else reaches the program's windows meanwhile.
//
// A control's context is its "helpId" property (0x8065xxxx, a uint), looked
// up on the control and then on its parents; CDialogPage sets "helpId" and
// "controlId" on every control it builds. A control without one, or a press
// outside the window, asks for the index. The menu bar opens its menus; a
// click on a menu item asks for its action's "helpId" and runs no command.
#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

class CContextHelpMode : public QObject {
    Q_OBJECT
public:
    static CContextHelpMode& Instance();
    // Enters the mode over window; does nothing while the mode is on.
    static void Enter(QWidget* window);
    static void Leave();
    static bool IsActive();
    // The help context of widget or of its nearest parent that has one; 0 for none.
    static unsigned ContextOf(const QWidget* widget);

signals:
    // String 57346 on entering, an empty text on leaving: the frame shows it
    // in the message pane of its status bar.
    void statusTextChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CContextHelpMode() = default;
    void Choose(QWidget* widget);
    void ChooseMenuItem(class QMenu* menu, QPoint pos);

    QPointer<QWidget> m_pWindow;
    QMetaObject::Connection m_windowGone;
    bool m_bActive = false;
    // The release that follows the chosen press is not delivered either.
    bool m_bSwallowRelease = false;
};
