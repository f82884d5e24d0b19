/*
 * Runs a one-shot mode through an event filter on the whole application. Enter installs the filter
 * and sets the cursor; the filter then holds back mouse and key input until a press picks a widget
 * or a menu item, and Leave ends the mode before the help topic is opened. The state lives in the
 * single instance. Leave does not remove the filter, because the release of the choosing press
 * still has to be caught; with the mode off, other events pass through.
 */
#include "ContextHelpMode.h"

#include "HelpService.h"
#include "Resource.h"
#include "StringTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWidget>

CContextHelpMode& CContextHelpMode::Instance() {
    static CContextHelpMode mode;
    return mode;
}

void CContextHelpMode::Enter(QWidget* window) {
    CContextHelpMode& mode = Instance();
    if (mode.m_bActive)
        return;
    mode.m_bActive = true;
    mode.m_pWindow = window ? window->window() : nullptr;
    if (mode.m_pWindow)
        mode.m_windowGone = connect(mode.m_pWindow, &QObject::destroyed, &mode, &Leave);
    // Qt moves a filter that is already installed to the front instead of adding it twice, so
    // entering again is harmless.
    qApp->installEventFilter(&mode);
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    emit mode.statusTextChanged(QString::fromLatin1(res::LoadString(AFX_IDS_HELPMODEMESSAGE)));
}

void CContextHelpMode::Leave() {
    CContextHelpMode& mode = Instance();
    if (!mode.m_bActive)
        return;
    mode.m_bActive = false;
    disconnect(mode.m_windowGone);
    mode.m_pWindow = nullptr;
    QApplication::restoreOverrideCursor();
    emit mode.statusTextChanged(QString());
}

bool CContextHelpMode::IsActive() {
    return Instance().m_bActive;
}

unsigned CContextHelpMode::ContextOf(const QWidget* widget) {
    // The window itself is still asked for its context, but the walk ends there and does not go on
    // to the window's owner.
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const unsigned context = w->property("helpId").toUInt();
        if (context != 0)
            return context;
    }
    return 0;
}

void CContextHelpMode::Choose(QWidget* widget) {
    // Worked out before Leave, which clears m_pWindow; afterwards a press in any window would
    // count as inside.
    const bool inWindow = !m_pWindow || widget->window() == m_pWindow;
    const unsigned context = inWindow ? ContextOf(widget) : 0;
    Leave();
    if (context != 0)
        AfxWinHelp(context, HELP_CONTEXT);
    else
        AfxWinHelp(0, HELP_INDEX);
}

void CContextHelpMode::ChooseMenuItem(QMenu* menu, QPoint pos) {
    QAction* action = menu->actionAt(pos);
    // A separator, a submenu or the space between items is no command.
    if (!action || action->isSeparator() || action->menu())
        return;
    const unsigned context = action->property("helpId").toUInt();
    m_bSwallowRelease = true;
    // The menu closes without running the command.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    Leave();
    if (context != 0)
        AfxWinHelp(context, HELP_CONTEXT);
    else
        AfxWinHelp(0, HELP_INDEX);
}

bool CContextHelpMode::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Tested before m_bActive, since the press that set this flag has already ended the mode when
    // its release arrives.
    if (type == QEvent::MouseButtonRelease && m_bSwallowRelease) {
        m_bSwallowRelease = false;
        return true;
    }
    if (!m_bActive)
        return false;
    // Events reach a widget's native window first and the widget itself after.
    auto* widget = qobject_cast<QWidget*>(watched);
    // The menu bar opens its menus as ever; a menu item opens its command's topic.
    if (qobject_cast<QMenuBar*>(widget) &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick))
        return false;
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick) {
            ChooseMenuItem(menu, static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        }
    }
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
        if (!widget)
            return false;
        m_bSwallowRelease = true;
        Choose(widget);
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
        // A release on a native window is let through, so that Qt passes it on to the widget,
        // where it is stopped.
        return widget != nullptr;
    case QEvent::ShortcutOverride:
        // Taken, so that no shortcut runs and the key arrives as a key press.
        event->accept();
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            Leave();
        return true;
    // Switching to another program ends the mode without help; the event itself goes on to the
    // application.
    case QEvent::ApplicationDeactivate:
        Leave();
        return false;
    default:
        return false;
    }
}
