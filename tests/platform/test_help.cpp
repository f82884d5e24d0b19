// The help window: the topic of every context number, the index and "Using
// Help", the links between the pages, and the window staying usable while a
// modal dialog runs.
#include "HelpWindow.h"
#include "HelpWindowService.h"
#include "Images.h"
#include "Resource.h"
#include "StringTable.h"

#include <QAccessible>
#include <QDialog>
#include <QDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

const QString kFolder = QStringLiteral("qrc:/res/help/");

// Without an anchor the URL has no fragment at all, which contextOpensItsTopic relies on to skip
// the search for one.
QUrl Topic(const char* page, const char* anchor = nullptr) {
    QUrl url(kFolder + QString::fromLatin1(page));
    if (anchor)
        url.setFragment(QString::fromLatin1(anchor));
    return url;
}

// Anchor names and link targets of a rich-text document.
struct Anchors {
    QStringList names;
    QStringList hrefs;
};

// Walks every text block and, inside it, every run of text in one format. A link whose text
// changes format is listed once per run, which does no harm to the callers, as they only ask
// whether a name is there or visit each target.
Anchors AnchorsOf(const QTextDocument& doc) {
    Anchors anchors;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // An anchor can belong to the paragraph as a whole or to characters in it, so both places
        // are read. A block without the property gives an empty list.
        anchors.names += block.blockFormat().property(QTextFormat::AnchorName).toStringList();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            anchors.names += format.anchorNames();
            if (!format.anchorHref().isEmpty())
                anchors.hrefs += format.anchorHref();
        }
    }
    return anchors;
}

QString PageText(const QString& path) {
    QFile file(path);
    // A page that cannot be opened reads as empty text, which makes the checks of the callers that
    // look for some text fail.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int HelpWindowCount() {
    int count = 0;
    // Counts every help window the application has, including hidden ones, so a second one cannot
    // go unnoticed behind Instance().
    for (QWidget* w : QApplication::topLevelWidgets())
        count += qobject_cast<CHelpWindow*>(w) != nullptr;
    return count;
}

} // namespace

// The help window is one object shared by all the tests and is not torn down between them. Each
// test therefore first brings up the page it starts from instead of relying on where the last one
// ended.
class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void contextOpensItsTopic_data();
    void contextOpensItsTopic();
    void indexAndUsingHelpShareTheOneWindow();
    void serviceAnswersTheProgramsRequests_data();
    void serviceAnswersTheProgramsRequests();
    void everyPageIsListedAndEveryLinkResolves();
    void pagesQuoteTheProgramsMessagesExactly_data();
    void pagesQuoteTheProgramsMessagesExactly();
    void theResultsPageClaimsNoLimitOnWhatIsTaken();
    void windowStaysUsableWhileAModalDialogRuns();
    void aScreenReaderHearsThePageAndTheLinkAndEscCloses();
};

void TestHelp::initTestCase() {
    QApplication::setApplicationName(QStringLiteral("Zandrel"));
    res::InitHelpPages();
    CHelpWindow::SetHelp(res::Help());
}

void TestHelp::contextOpensItsTopic_data() {
    QTest::addColumn<unsigned>("context");
    QTest::addColumn<QUrl>("topic");
    const unsigned base = HID_BASE_RESOURCE;
    // The second column is the page with the anchor of the context: 21 leads to "context-21",
    // while the numbers built from a base and an id are written in hexadecimal, as in
    // "context-0x806503F6" for Add.
    QTest::newRow("21 authors") << HID_ABOUT_AUTHORS << Topic("authors.html", "context-21");
    QTest::newRow("23 search results") << HID_SEARCH_RESULTS << Topic("results.html", "context-23");
    QTest::newRow("Add") << (base | IDC_ADD) << Topic("add.html", "context-0x806503F6");
    QTest::newRow("Delete") << (base | IDC_DELETE) << Topic("delete.html", "context-0x806503F7");
    QTest::newRow("Update") << (base | IDC_UPDATE) << Topic("update.html", "context-0x806503EF");
    QTest::newRow("Clear Fields") << (base | IDC_CLEARFIELDS)
                                  << Topic("clearfields.html", "context-0x80650410");
    QTest::newRow("Search") << (base | IDC_SEARCH) << Topic("search.html", "context-0x806503F3");
    QTest::newRow("Create") << (base | IDC_CREATEGROUP)
                            << Topic("creategroup.html", "context-0x8065040A");
    QTest::newRow("group Delete") << (base | IDC_DELETEGROUP)
                                  << Topic("deletegroup.html", "context-0x8065040B");
    QTest::newRow("people list") << (base | IDC_PEOPLE)
                                 << Topic("people.html", "context-0x806503F5");
    QTest::newRow("membership list")
        << (base | IDC_MEMBEROF) << Topic("memberof.html", "context-0x806503F9");
    QTest::newRow("groups list") << (base | IDC_GROUPS)
                                 << Topic("groups.html", "context-0x80650409");
    QTest::newRow("Import command")
        << (HID_BASE_COMMAND | ID_FILE_IMPORT) << Topic("import.html", "context-0x1803E");
    QTest::newRow("Export command")
        << (HID_BASE_COMMAND | ID_FILE_EXPORT) << Topic("export.html", "context-0x1803F");
    // 22 lies between two known numbers, so a search for the nearest one would show up here. These
    // last three rows expect the index without an anchor.
    QTest::newRow("unknown number") << 22u << Topic("index.html");
    QTest::newRow("control without topic") << (base | IDC_NAME) << Topic("index.html");
    QTest::newRow("zero") << 0u << Topic("index.html");
}

void TestHelp::contextOpensItsTopic() {
    QFETCH(unsigned, context);
    QFETCH(QUrl, topic);
    // The mapping is checked on its own before the window is opened, so a failure tells a wrong
    // topic from a page that did not load.
    QCOMPARE(CHelpWindow::TopicUrl(context), topic);

    CHelpWindow::ShowContext(context);
    CHelpWindow* window = CHelpWindow::Instance();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->Source(), topic);
    QVERIFY(!window->Browser()->documentTitle().isEmpty());
    // Only the end of the window title is compared, since the program's part comes before the
    // page's title.
    QVERIFY(window->windowTitle().endsWith(window->Browser()->documentTitle()));
    // Source() gives the address that was asked for, even when the page has no such anchor. So the
    // loaded document itself is searched for it.
    if (topic.hasFragment())
        QVERIFY2(AnchorsOf(*window->Browser()->document()).names.contains(topic.fragment()),
                 qPrintable(topic.fragment()));
}

void TestHelp::indexAndUsingHelpShareTheOneWindow() {
    CHelpWindow::ShowIndex();
    CHelpWindow* window = CHelpWindow::Instance();
    QCOMPARE(window->Source(), Topic("index.html"));
    CHelpWindow::ShowUsingHelp();
    // The same pointer as before means that the open window changed its page and no second one was
    // made.
    QCOMPARE(CHelpWindow::Instance(), window);
    QCOMPARE(window->Source(), Topic("using.html"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Zandrel Help - Using Help"));
    CHelpWindow::ShowContext(HID_ABOUT_AUTHORS);
    QCOMPARE(CHelpWindow::Instance(), window);
    QCOMPARE(HelpWindowCount(), 1);
}

void TestHelp::serviceAnswersTheProgramsRequests_data() {
    QTest::addColumn<unsigned>("context");
    QTest::addColumn<int>("command");
    QTest::addColumn<QUrl>("topic");
    QTest::newRow("context 23") << 23u << int(HELP_CONTEXT) << Topic("results.html", "context-23");
    QTest::newRow("index") << 0u << int(HELP_INDEX) << Topic("index.html");
    QTest::newRow("using help") << 0u << int(HELP_HELPONHELP) << Topic("using.html");
}

void TestHelp::serviceAnswersTheProgramsRequests() {
    QFETCH(unsigned, context);
    QFETCH(int, command);
    QFETCH(QUrl, topic);
    // The window answers AfxWinHelp requests until this function returns.
    const CScopedService<CHelpService, CHelpWindowService> help;
    CHelpWindow::ShowIndex();
    // Leaves the window on the authors' page, which no row expects, so a request that did nothing
    // could not pass by luck.
    CHelpWindow::ShowContext(HID_ABOUT_AUTHORS);
    AfxWinHelp(context, static_cast<HelpCommand>(command));
    QCOMPARE(CHelpWindow::Instance()->Source(), topic);
}

void TestHelp::everyPageIsListedAndEveryLinkResolves() {
    const QDir folder(QStringLiteral(":/res/help"));
    const QStringList pages = folder.entryList({QStringLiteral("*.html")}, QDir::Files);
    // An empty folder would let both loops below pass without checking anything. The number is a
    // lower bound, so pages can be added without touching it.
    QVERIFY(pages.size() >= 14);
    QStringList listed;
    for (const QString& page : pages) {
        const QString html = PageText(folder.filePath(page));
        QVERIFY2(!html.isEmpty(), qPrintable(page));
        QTextDocument doc;
        doc.setHtml(html);
        QVERIFY2(!doc.metaInformation(QTextDocument::DocumentTitle).isEmpty(), qPrintable(page));
        const QStringList hrefs = AnchorsOf(doc).hrefs;
        // Every page but the index itself must offer the way back to it.
        if (page != QLatin1String("index.html"))
            QVERIFY2(hrefs.contains(QLatin1String("index.html")), qPrintable(page));
        for (const QString& href : hrefs) {
            // Only the path is kept: a link to "add.html#context-21" would be looked up as the
            // file "add.html". Whether the anchor exists in that page is not checked here.
            const QString target = QUrl(href).path();
            QVERIFY2(folder.exists(target), qPrintable(page + " -> " + href));
            if (page == QLatin1String("index.html"))
                listed += target;
        }
    }
    // Needs a loop of its own, because the list of linked pages is complete only after the index
    // has been read, wherever it comes in the folder's order.
    for (const QString& page : pages)
        if (page != QLatin1String("index.html"))
            QVERIFY2(listed.contains(page), qPrintable(page + " is not in the index"));
}

void TestHelp::pagesQuoteTheProgramsMessagesExactly_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    // The row is named after its page. Most texts come from the string table the program itself
    // uses, so a message that is reworded there fails here until the page follows.
    const auto row = [](const char* page, const char* text) {
        QTest::newRow(page) << QString::fromLatin1(page) << QString::fromLatin1(text);
    };
    row("add.html", res::LoadString(IDS_ADD_FAILED));
    row("update.html", res::LoadString(IDS_UPDATE_FAILED));
    row("people.html", res::LoadString(IDS_UNSAVED_CHANGES));
    row("delete.html", res::LoadString(IDS_CONFIRM_DELETE));
    row("deletegroup.html", res::LoadString(IDS_CONFIRM_DELETEGROUP));
    row("creategroup.html", res::LoadString(IDS_GROUP_EXISTS));
    row("using.html", res::LoadString(AFX_IDS_HELPMODEMESSAGE));
    row("search.html", res::kNoEntriesMatched);
    row("clearfields.html", "Clear the Fields");
    row("new.html", res::LoadString(IDS_UNSAVED_CHANGES));
    row("exit.html", res::LoadString(IDS_UNSAVED_CHANGES));
}

void TestHelp::theResultsPageClaimsNoLimitOnWhatIsTaken() {
    QTextDocument doc;
    doc.setHtml(PageText(QStringLiteral(":/res/help/results.html")));
    // The plain text is searched, so a number in the page's markup would not count.
    QVERIFY(!doc.toPlainText().contains(QStringLiteral("250")));
    QVERIFY(doc.toPlainText().contains(QStringLiteral("OK takes every selected person")));
}

void TestHelp::pagesQuoteTheProgramsMessagesExactly() {
    QFETCH(QString, page);
    QFETCH(QString, text);
    QTextDocument doc;
    doc.setHtml(PageText(QStringLiteral(":/res/help/") + page));
    // The quotation mark in front makes the page quote the message from its first character. No
    // closing mark is required, so the page may go on after the text.
    QVERIFY2(doc.toPlainText().contains(QLatin1Char('"') + text), qPrintable(text));
}

void TestHelp::windowStaysUsableWhileAModalDialogRuns() {
    CHelpWindow::ShowIndex();
    QDialog dialog;
    QUrl afterClick;
    // A timer of 0 fires once the event loop of exec() is running, so the help window is brought
    // up with the dialog already modal.
    QTimer::singleShot(0, &dialog, [&] {
        CHelpWindow::ShowContext(HID_ABOUT_AUTHORS);
        CHelpWindow* window = CHelpWindow::Instance();
        QToolButton* index = nullptr;
        // The button is found by its label with the mnemonic mark, which the search has to match
        // exactly.
        for (QToolButton* button : window->findChildren<QToolButton*>())
            if (button->text() == QLatin1String("&Index"))
                index = button;
        // The dialog has to be ended on this path too, or exec() would never return. The URL then
        // stays empty and the comparison at the end fails.
        if (!index) {
            dialog.reject();
            return;
        }
        // Through the window system, where a blocked window takes no input.
        const QPoint at = index->mapTo(window, index->rect().center());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        // ShowContext had put the authors' page up, so finding the index here means that the click
        // got through.
        afterClick = window->Source();
        dialog.accept();
    });
    dialog.exec();
    QCOMPARE(afterClick, Topic("index.html"));
}

void TestHelp::aScreenReaderHearsThePageAndTheLinkAndEscCloses() {
    CHelpWindow::ShowIndex();
    CHelpWindow* window = CHelpWindow::Instance();
    // Focus and key handling depend on the window being the active one, which the window system
    // grants only after a while.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(QAccessible::queryAccessibleInterface(window)->role(), QAccessible::Window);
    QTextBrowser* browser = window->Browser();
    QCOMPARE(QAccessible::queryAccessibleInterface(browser)->text(QAccessible::Name),
             browser->documentTitle());

    browser->setFocus();
    // Tab moves to the first link of the page and selects it, which is how its text can be read
    // below.
    QTest::keyClick(browser, Qt::Key_Tab);
    const QString link = browser->textCursor().selectedText();
    QVERIFY(!link.isEmpty());
    // The announcement may come after the key has been handled, so the check is repeated while
    // events run, until it holds or times out.
    QTRY_COMPARE(window->LastAnnouncement(), QString("Link %1").arg(link));
    QTest::keyClick(browser, Qt::Key_Return);
    // Any other page will do, so the test does not depend on which link comes first in the index.
    QVERIFY(window->Source() != Topic("index.html"));
    QTRY_COMPARE(window->LastAnnouncement(), browser->documentTitle());
    // The keys the help pages name for Back, Forward and Index; a button
    // pressed by its key clicks a moment later.
    QTest::keyClick(browser, Qt::Key_B, Qt::AltModifier);
    QTRY_COMPARE(window->Source(), Topic("index.html"));
    QTest::keyClick(browser, Qt::Key_F, Qt::AltModifier);
    // Forward is possible only because Back was used just before; it returns to the page the link
    // had opened.
    QTRY_VERIFY(window->Source() != Topic("index.html"));
    QTest::keyClick(browser, Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(window->Source(), Topic("index.html"));

    QTest::keyClick(browser, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
}

QTEST_MAIN(TestHelp)
#include "test_help.moc"
