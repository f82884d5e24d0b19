#include "SplashWnd.h"

#include "Images.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWindow>

bool CSplashWnd::s_bSplashEnabled = false;
CSplashWnd* CSplashWnd::s_pSplashWnd = nullptr;

CSplashWnd::CSplashWnd(QWidget* pParentWnd)
    : QWidget(pParentWnd, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_pOwner(pParentWnd) {
    // The picture covers the whole window: no background is erased.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    m_timer.setSingleShot(true);
    m_timer.setInterval(750);
    connect(&m_timer, &QTimer::timeout, this, &CSplashWnd::OnTimer);
}

CSplashWnd::~CSplashWnd() {
    qApp->removeEventFilter(this);
    if (s_pSplashWnd == this)
        s_pSplashWnd = nullptr;
}

void CSplashWnd::EnableSplash(bool bEnable) {
    s_bSplashEnabled = bEnable;
}

void CSplashWnd::ShowSplash(QWidget* pParentWnd) {
    if (!s_bSplashEnabled || s_pSplashWnd)
        return;
    s_pSplashWnd = new CSplashWnd(pParentWnd);
    if (!s_pSplashWnd->Create()) {
        delete s_pSplashWnd;
        return;
    }
    s_pSplashWnd->PaintNow();
}

void CSplashWnd::PaintNow() {
    // Start-up goes on without the event loop. A window manager maps the
    // window on its own time: wait a little for that, running no input and no
    // timer, so that the picture can be painted while start-up goes on.
    QPointer<CSplashWnd> self(this);
    QElapsedTimer waited;
    waited.start();
    while (self && !(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::X11ExcludeTimers);
        QThread::msleep(5);
    }
    if (self)
        repaint();
}

bool CSplashWnd::Create() {
    res::InitImages();
    if (!m_splashBitmap.load(QString::fromLatin1(res::kSplashBitmap)))
        return false;
    setFixedSize(m_splashBitmap.size());
    // Over the owner when it is shown; on the screen at start-up, when it is not yet.
    QRect area;
    if (m_pOwner && m_pOwner->window()->isVisible())
        area = m_pOwner->window()->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    move(area.center() - rect().center());
    qApp->installEventFilter(this);
    // A timer fires only from the event loop, which runs once start-up is
    // over: the picture stays at least that long, and at least 750 ms.
    m_timer.start();
    show();
    return true;
}

void CSplashWnd::FilterAppMessage(const QEvent* event) {
    if (!s_pSplashWnd)
        return;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: // a key press that may be a shortcut
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        s_pSplashWnd->HideSplash();
        break;
    default:
        break;
    }
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event) {
    FilterAppMessage(event);
    // The main window, shown after the picture, must not cover it.
    if (event->type() == QEvent::Show && m_pOwner && watched == m_pOwner->window() && isVisible())
        raise();
    return false;
}

void CSplashWnd::HideSplash() {
    // The window goes at once; the object once the event that closed it has
    // been delivered, since that event may be on its way to this window.
    m_timer.stop();
    qApp->removeEventFilter(this);
    hide();
    if (s_pSplashWnd == this)
        s_pSplashWnd = nullptr;
    deleteLater();
    if (m_pOwner)
        m_pOwner->window()->repaint();
}

void CSplashWnd::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_splashBitmap);
}

void CSplashWnd::OnTimer() {
    HideSplash();
}
