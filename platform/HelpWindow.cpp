#include "HelpWindow.h"

#include "Resource.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <iterator>

// Q_INIT_RESOURCE declares a function of the global namespace.
static void InitHelpPages() {
    Q_INIT_RESOURCE(help);
}

namespace {

constexpr const char* kHelpFolder = "qrc:/res/help/";
constexpr const char* kIndexPage = "index.html";
constexpr const char* kUsingPage = "using.html";

struct Topic {
    unsigned context;
    const char* page;
};

constexpr unsigned Control(int id) {
    return HID_BASE_RESOURCE | static_cast<unsigned>(id);
}

constexpr unsigned Command(int id) {
    return HID_BASE_COMMAND | static_cast<unsigned>(id);
}

constexpr Topic kTopics[] = {
    {HID_ABOUT_AUTHORS, "authors.html"},
    {HID_SEARCH_RESULTS, "results.html"},
    {Control(IDC_ADD), "add.html"},
    {Control(IDC_DELETE), "delete.html"},
    {Control(IDC_UPDATE), "update.html"},
    {Control(IDC_CLEARFIELDS), "clearfields.html"},
    {Control(IDC_SEARCH), "search.html"},
    {Control(IDC_CREATEGROUP), "creategroup.html"},
    {Control(IDC_DELETEGROUP), "deletegroup.html"},
    {Control(IDC_PEOPLE), "people.html"},
    {Control(IDC_MEMBEROF), "memberof.html"},
    {Control(IDC_GROUPS), "groups.html"},
    {Command(ID_FILE_IMPORT), "import.html"},
    {Command(ID_FILE_EXPORT), "export.html"},
};

QUrl Page(const char* page) {
    return QUrl(QString::fromLatin1(kHelpFolder) + QString::fromLatin1(page));
}

// "context-21" for a numbered topic; a control's topic is named in hexadecimal,
// as its context is written in the resource header: "context-0x806503F6".
QString Anchor(unsigned context) {
    if (context >= HID_BASE_COMMAND)
        return QStringLiteral("context-0x%1").arg(QString::number(context, 16).toUpper());
    return QStringLiteral("context-%1").arg(context);
}

QPointer<CHelpWindow>& Window() {
    static QPointer<CHelpWindow> window;
    return window;
}

} // namespace

CHelpWindow::CHelpWindow() : m_browser(new QTextBrowser(this)) {
    setAttribute(Qt::WA_QuitOnClose, false);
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

    connect(index, &QToolButton::clicked, this, [this] { m_browser->setSource(Page(kIndexPage)); });
    connect(back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &CHelpWindow::UpdateTitle);
    resize(600, 600);
}

void CHelpWindow::ShowIndex() {
    Show(Page(kIndexPage));
}

void CHelpWindow::ShowUsingHelp() {
    Show(Page(kUsingPage));
}

void CHelpWindow::ShowContext(unsigned context) {
    Show(TopicUrl(context));
}

QUrl CHelpWindow::TopicUrl(unsigned context) {
    for (const Topic& topic : kTopics) {
        if (topic.context == context) {
            QUrl url = Page(topic.page);
            url.setFragment(Anchor(context));
            return url;
        }
    }
    return Page(kIndexPage);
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
        InitHelpPages();
        window = new CHelpWindow;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete Window(); });
    }
    window->m_browser->setSource(url);
    // A modal dialog blocks every window but its own; as the dialog's
    // transient the help window stays usable while the dialog runs.
    window->create();
    QWidget* modal = QApplication::activeModalWidget();
    window->windowHandle()->setTransientParent(modal && modal != window ? modal->windowHandle()
                                                                        : nullptr);
    window->show();
    window->raise();
    window->activateWindow();
}

void CHelpWindow::UpdateTitle() {
    const QString title = m_browser->documentTitle();
    setWindowTitle(title.isEmpty() ? tr("Zandrel Help") : tr("Zandrel Help - %1").arg(title));
}
