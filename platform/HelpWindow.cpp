/*
 * Shows help pages in one reusable browser window. The static entry points turn a request into a
 * URL made from the shared book, so the book has to be set first; Show then creates the window if
 * there is none, loads the page and brings the window to the front. A change of page comes back as
 * the browser's signal, which updates the title and, in a visible window, the spoken announcement.
 */
#include "HelpWindow.h"

#include "Announcement.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The framework's first help context of a command (HID_BASE_COMMAND); the
// dialogs' and the controls' follow.
constexpr unsigned kCommandContextBase = 0x00010000u;

HelpBook& Book() {
    static HelpBook book{};
    return book;
}

QUrl Page(const char* page) {
    return QUrl(QString::fromLatin1(Book().folder) + QString::fromLatin1(page));
}

// "context-21" for a numbered topic; a command's, a dialog's or a control's
// topic is named in hexadecimal,
// as its context is written in the resource header: "context-0x806503F6".
QString Anchor(unsigned context) {
    // Context 21 gives "context-21". Context 0x00010001 is above the base and gives
    // "context-0x10001": the digits are not padded, and only they are put in upper case, not the
    // "0x".
    if (context >= kCommandContextBase)
        return QStringLiteral("context-0x%1").arg(QString::number(context, 16).toUpper());
    return QStringLiteral("context-%1").arg(context);
}

// The help window is a window to screen readers, not a pane.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String(CHelpWindow::staticMetaObject.className()) &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

// The QPointer turns null when the window is destroyed, so Show can tell that it needs a new one.
QPointer<CHelpWindow>& Window() {
    static QPointer<CHelpWindow> window;
    return window;
}

} // namespace

CHelpWindow::CHelpWindow()
    : m_browser(new QTextBrowser(this)), m_announcement(new CAnnouncement(this)) {
    // The static initialiser runs once, so the factory is installed once even if the window is
    // made again.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
    // Otherwise a help window left open would keep the application from quitting when its last
    // main window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    // Closing only hides the window, since WA_DeleteOnClose is not set; the next Show reuses it.
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto* index = new QToolButton(this);
    index->setText(tr("&Index"));
    auto* back = new QToolButton(this);
    back->setText(tr("&Back"));
    back->setEnabled(false);
    auto* forward = new QToolButton(this);
    forward->setText(tr("&Forward"));
    forward->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(index);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    m_browser->document()->setDocumentMargin(10);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);

    connect(index, &QToolButton::clicked, this,
            [this] { m_browser->setSource(Page(Book().indexPage)); });
    connect(back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &CHelpWindow::UpdateTitle);
    // The browser receives the keys while it has the focus, so the window has to filter its events
    // to notice Tab.
    m_browser->installEventFilter(this);
    resize(600, 600);
}

void CHelpWindow::SetHelp(const HelpBook& book) {
    Book() = book;
}

void CHelpWindow::ShowIndex() {
    Show(Page(Book().indexPage));
}

void CHelpWindow::ShowUsingHelp() {
    Show(Page(Book().usingPage));
}

void CHelpWindow::ShowContext(unsigned context) {
    Show(TopicUrl(context));
}

QUrl CHelpWindow::TopicUrl(unsigned context) {
    // The first topic with the number wins. Its anchor becomes the URL's fragment, which makes the
    // browser scroll to it.
    for (const HelpTopic& topic : Book().topics) {
        if (topic.context == context) {
            QUrl url = Page(topic.page);
            url.setFragment(Anchor(context));
            return url;
        }
    }
    return Page(Book().indexPage);
}

CHelpWindow* CHelpWindow::Instance() {
    return Window();
}

QUrl CHelpWindow::Source() const {
    return m_browser->source();
}

void CHelpWindow::Show(const QUrl& url) {
    QPointer<CHelpWindow>& window = Window();
    if (!window) {
        window = new CHelpWindow;
        // The window has no parent to delete it, and widgets have to go before the application
        // object does. If the window was made more than once, a later handler finds the pointer
        // null and deletes nothing.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete Window(); });
    }
    // While the window is still hidden this sets the title without an announcement, because
    // UpdateTitle speaks only when visible.
    window->m_browser->setSource(url);
    // A modal dialog blocks every window but its own; as the dialog's
    // transient the help window stays usable while the dialog runs.
    window->create();
    QWidget* modal = QApplication::activeModalWidget();
    // The window handle exists only because create() ran first. Passing null also drops the tie to
    // a dialog from an earlier call.
    window->windowHandle()->setTransientParent(modal && modal != window ? modal->windowHandle()
                                                                        : nullptr);
    window->show();
    window->raise();
    window->activateWindow();
}

QString CHelpWindow::LastAnnouncement() const {
    return m_announcement->Text();
}

void CHelpWindow::UpdateTitle() {
    const QString app = QApplication::applicationName();
    const QString title = m_browser->documentTitle();
    setWindowTitle(title.isEmpty() ? tr("%1 Help").arg(app) : tr("%1 Help - %2").arg(app, title));
    // A page without a title is announced by the window's title instead.
    m_browser->setAccessibleName(title.isEmpty() ? windowTitle() : title);
    if (isVisible())
        m_announcement->Say(m_browser->accessibleName());
}

bool CHelpWindow::eventFilter(QObject* watched, QEvent* event) {
    // Tab and Shift+Tab move from link to link without telling anyone.
    if (watched == m_browser && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The filter runs before the browser handles the key, so the call is queued to find the
        // selection already moved.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            QMetaObject::invokeMethod(this, &CHelpWindow::LinkReached, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// The link reached is selected, so its words are the selection.
void CHelpWindow::LinkReached() {
    const QTextCursor cursor = m_browser->textCursor();
    // The anchor test leaves out ordinary text that the user has selected.
    if (cursor.hasSelection() && cursor.charFormat().isAnchor())
        m_announcement->Say(tr("Link %1").arg(cursor.selectedText()));
}
