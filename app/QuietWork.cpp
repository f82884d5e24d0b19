#include "QuietWork.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QThread>

CQuietWork::CQuietWork(QWidget* window) : m_window(window) {}

CQuietWork::~CQuietWork() = default;

void CQuietWork::Run(const std::function<void()>& work) {
    std::unique_ptr<QThread> worker(QThread::create(work));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    qApp->installEventFilter(this);
    ++s_running;
    worker->start();
    loop.exec();
    worker->wait();
    --s_running;
    qApp->removeEventFilter(this);
    m_holding = false;
}

void CQuietWork::ReleaseTyping() {
    for (auto& [receiver, event] : m_held)
        if (receiver)
            QCoreApplication::sendEvent(receiver, event.get());
    m_held.clear();
}

bool CQuietWork::TakesTyping(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    for (; widget && widget != m_window; widget = widget->parentWidget())
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
            qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget))
            return widget->window() == m_window;
    return false;
}

bool CQuietWork::eventFilter(QObject* watched, QEvent* event) {
    if (watched->isWindowType())
        return false; // judged as it reaches its widget
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter and Escape would press the form's buttons.
        if (!TakesTyping(watched) || key == Qt::Key_Return || key == Qt::Key_Enter ||
            key == Qt::Key_Escape)
            return true;
        if (m_holding) {
            m_held.emplace_back(watched, event->clone());
            return true;
        }
        return false;
    }
    case QEvent::ShortcutOverride:
        // Every key goes to the field, none to a command.
        event->accept();
        return false;
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        return watched == m_window;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return m_holding || !TakesTyping(watched);
    default:
        return false;
    }
}
