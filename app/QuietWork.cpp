#include "QuietWork.h"

#include "ListBoxWidget.h"
#include "Resource.h"
#include "StringTable.h"
#include "Text.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStatusBar>
#include <QTextEdit>
#include <QThread>
#include <QToolBar>

namespace {

QString Text(int id) {
    return ToQString(res::LoadString(id));
}

// The menu bar, its menus and the toolbar hand their commands to Defer.
bool GivesCommands(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget())
        if (qobject_cast<const QMenuBar*>(widget) || qobject_cast<const QMenu*>(widget) ||
            qobject_cast<const QToolBar*>(widget))
            return true;
    return false;
}

CListBoxWidget* ListOf(QObject* watched) {
    auto* list = qobject_cast<CListBoxWidget*>(watched);
    return list ? list : qobject_cast<CListBoxWidget*>(watched->parent());
}

// A click there is a command: a button, or a choice in a list (its rows,
// not its scroll bar).
bool ClickGivesCommand(QObject* watched) {
    if (CListBoxWidget* list = ListOf(watched))
        return watched == list || watched == list->viewport();
    for (auto* widget = qobject_cast<QWidget*>(watched); widget; widget = widget->parentWidget())
        if (qobject_cast<QAbstractButton*>(widget))
            return true;
    return false;
}

} // namespace

CQuietWork::CQuietWork(QWidget* window) : m_window(window) {}

CQuietWork::~CQuietWork() = default;

void CQuietWork::Run(const std::function<void()>& work) {
    std::unique_ptr<QThread> worker(QThread::create(work));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    qApp->installEventFilter(this);
    CQuietWork* const outer = s_current;
    s_current = this;
    worker->start();
    loop.exec();
    worker->wait();
    s_current = outer;
    qApp->removeEventFilter(this);
    m_holding = false;
    m_clickHeld = false;
}

void CQuietWork::GiveWay(const QString& command) {
    if (GaveWay())
        return;
    m_gaveWayTo = command;
    if (m_giveWay)
        m_giveWay();
}

void CQuietWork::Defer(const QString& command, bool givesWay, std::function<void()> run) {
    m_held.push_back({nullptr, nullptr, std::move(run), {}});
    if (givesWay)
        GiveWay(command);
    Say(Text(GaveWay() ? IDS_SYNC_GIVING_WAY : IDS_SYNC_COMMAND_WAITS).arg(command));
}

void CQuietWork::Say(const QString& text) const {
    if (auto* main = qobject_cast<QMainWindow*>(m_window))
        main->statusBar()->showMessage(text);
}

void CQuietWork::Release() {
    // A command held may run a loop of its own, in which nothing more is held.
    std::vector<Held> held;
    held.swap(m_held);
    for (Held& each : held) {
        if (each.command)
            each.command();
        else if (each.receiver)
            Replay(each);
    }
}

void CQuietWork::Replay(Held& held) {
    // A click on a list row goes to the row of that text, wherever the
    // work's result put it; none if the row is gone.
    if (CListBoxWidget* list = ListOf(held.receiver); list && held.row) {
        auto* click = static_cast<QMouseEvent*>(held.event.get());
        const QPoint at = click->position().toPoint();
        const int row = list->RowAt(at);
        if (row < 0 || list->Model().GetText(row) != *held.row) {
            const int moved = list->Model().FindStringExact(*held.row);
            if (moved < 0)
                return;
            list->EnsureVisible(moved);
            const QPoint there(at.x(), list->RowRect(moved).center().y());
            QMouseEvent again(click->type(), there, list->viewport()->mapToGlobal(there),
                              click->button(), click->buttons(), click->modifiers());
            QCoreApplication::sendEvent(held.receiver, &again);
            return;
        }
    }
    QCoreApplication::sendEvent(held.receiver, held.event.get());
}

const QAbstractButton* CQuietWork::ButtonOf(const QShortcut* mnemonic) const {
    for (const QAbstractButton* button : m_window->findChildren<QAbstractButton*>())
        if (QKeySequence::mnemonic(button->text()) == mnemonic->key())
            return button;
    return nullptr;
}

QString CQuietWork::NameOf(QObject* watched) const {
    if (auto* shortcut = qobject_cast<QShortcut*>(watched))
        if (const QAbstractButton* button = ButtonOf(shortcut))
            return button->text().remove('&');
    for (auto* widget = qobject_cast<QWidget*>(watched); widget; widget = widget->parentWidget())
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            return button->text().remove('&');
    return Text(IDS_SYNC_YOUR_COMMAND);
}

bool CQuietWork::Hold(QObject* watched, QEvent* event, bool command) {
    Held held{watched, std::unique_ptr<QEvent>(event->clone()), {}, {}};
    if (CListBoxWidget* list = ListOf(watched);
        list && (event->type() == QEvent::MouseButtonPress ||
                 event->type() == QEvent::MouseButtonDblClick ||
                 event->type() == QEvent::MouseButtonRelease)) {
        const int row = list->RowAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (row >= 0)
            held.row = list->Model().GetText(row);
    }
    m_held.push_back(std::move(held));
    if (command) {
        const QString name = NameOf(watched);
        GiveWay(name);
        Say(Text(IDS_SYNC_GIVING_WAY).arg(name));
    }
    return true;
}

bool CQuietWork::TakesTyping(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    for (; widget && widget != m_window; widget = widget->parentWidget())
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
            qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget))
            return true;
    return false;
}

bool CQuietWork::eventFilter(QObject* watched, QEvent* event) {
    if (watched->isWindowType())
        return false; // judged as it reaches its widget
    // The form's mnemonics press its buttons; a button that cannot be
    // pressed now does nothing.
    if (auto* shortcut = qobject_cast<QShortcut*>(watched)) {
        auto* owner = qobject_cast<QWidget*>(shortcut->parent());
        if (event->type() != QEvent::Shortcut || !owner || owner->window() != m_window)
            return false;
        const QAbstractButton* button = ButtonOf(shortcut);
        return (!button || (button->isEnabled() && button->isVisible())) &&
               Hold(watched, event, true);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // Other windows (help, say) touch no document.
    if (!widget || widget->window() != m_window)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // A key a field did not take goes on to its parents as it would.
        if (QWidget* focus = QApplication::focusWidget();
            focus && focus != watched && TakesTyping(focus))
            return false;
        const auto* press = static_cast<QKeyEvent*>(event);
        const int key = press->key();
        // The window's accelerators hand their commands to Defer; a
        // modifier alone does nothing.
        const bool accelerator =
            (press->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
            (key >= Qt::Key_F1 && key <= Qt::Key_F35) ||
            (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_AltGr;
        // Enter and Escape press the form's buttons; keys outside the
        // fields move in lists and press buttons.
        const bool command = !accelerator && (!TakesTyping(watched) || key == Qt::Key_Return ||
                                              key == Qt::Key_Enter || key == Qt::Key_Escape);
        if (command || (m_holding && TakesTyping(watched)))
            return Hold(watched, event, command && event->type() == QEvent::KeyPress);
        return false;
    }
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
        if (GivesCommands(widget))
            return false;
        return Hold(watched, event, true);
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Files dropped go to the window's Open; text dropped is typing.
        const QMimeData* data = static_cast<QDropEvent*>(event)->mimeData();
        return m_holding && !(data && data->hasUrls());
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        m_clickHeld = false;
        if (GivesCommands(widget))
            return false;
        const bool command = ClickGivesCommand(watched);
        if (!command && !(m_holding && TakesTyping(watched)))
            return false;
        m_clickHeld = true;
        return Hold(watched, event, command);
    }
    case QEvent::MouseButtonRelease:
        if (!m_clickHeld)
            return false;
        m_clickHeld = false;
        return Hold(watched, event, false);
    case QEvent::MouseMove:
        return m_clickHeld;
    case QEvent::Wheel:
        // Lists scroll; a field's value waits like its keys.
        return m_holding && TakesTyping(watched) && Hold(watched, event, false);
    default:
        return false;
    }
}
