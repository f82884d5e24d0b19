// The About box: template 100 with menu 146; "About the authors!" asks for
// help topic 21 while the box stays open; OK, Enter and Esc close it.
#include "AboutDlg.h"
#include "HelpWindow.h"
#include "HelpWindowService.h"
#include "Images.h"
#include "Resource.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>
#include <optional>

namespace {

// Null stands for no bar as well as for a bar with no item or more than one, so a test that checks
// the pointer also checks that the bar holds exactly one item.
QAction* AuthorsAction(QDialog& dlg) {
    auto* bar = dlg.findChild<QMenuBar*>();
    return bar && bar->actions().size() == 1 ? bar->actions().first() : nullptr;
}

// Chooses the menu bar's item with the mouse, as the user does.
void ClickAuthors(QDialog& dlg) {
    auto* bar = dlg.findChild<QMenuBar*>();
    // The item is no widget of its own. Its rectangle is in the bar's coordinates, and those are
    // what mouseClick expects when it is given the bar.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(AuthorsAction(dlg)).center());
}

QStringList LabelTexts(QDialog& dlg) {
    QStringList texts;
    for (QLabel* label : dlg.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function and around each data row of closes,
    // but initTestCase just once, before them.
    void init();
    void initTestCase();
    void cleanup();
    void showsTemplate100WithItsMenuBar();
    void aboutTheAuthorsOpensTopic21AndStaysOpen();
    void closes_data();
    void closes();
    void onShowAboutRunsTheBoxModally();

private:
    // Borrowed from m_recordingHelp, so it is good only between init and cleanup.
    CRecordingHelp* m_help = nullptr;
    // An optional, so that cleanup can end the service's scope and init can begin a new one with
    // no requests in it.
    std::optional<CScopedService<CHelpService, CRecordingHelp>> m_recordingHelp;
};

void TestAbout::initTestCase() {
    res::InitHelpPages();
    CHelpWindow::SetHelp(res::Help());
}

void TestAbout::init() {
    m_help = m_recordingHelp.emplace().get();
}

void TestAbout::cleanup() {
    // The drivers capture locals of the test by reference, so none may stay set once the test
    // function has returned.
    CDialog::SetModalDriver(nullptr);
    m_recordingHelp.reset();
    m_help = nullptr;
}

void TestAbout::showsTemplate100WithItsMenuBar() {
    CAboutDlg dlg;
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("About Zandrel"));
    QAction* authors = AuthorsAction(dlg);
    QVERIFY(authors);
    QCOMPARE(authors->text(), QStringLiteral("About the authors!"));
    // Without a submenu the item is a command: a click on it acts at once instead of opening a
    // list.
    QVERIFY(!authors->menu());

    const QStringList texts = LabelTexts(dlg);
    QVERIFY(texts.contains(QStringLiteral("Zandrel application v1.1")));
    QVERIFY(texts.contains(QStringLiteral("(C) 2026 Zandrel developers")));
    // Both the picture and its label must measure 32 by 32, so an icon that is stretched or given
    // a margin does not count. A label without a picture has an empty pixmap and fails the first
    // half.
    bool icon = false;
    for (QLabel* label : dlg.findChildren<QLabel*>())
        icon = icon || (label->pixmap().size() == QSize(32, 32) && label->size() == QSize(32, 32));
    QVERIFY(icon);

    auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
}

void TestAbout::aboutTheAuthorsOpensTopic21AndStaysOpen() {
    bool openAfterHelp = false;
    // DoModal hands the open box to this driver. What the driver sees goes into a flag that is
    // checked afterwards, since a QVERIFY in here would return from the lambda only and the box
    // would stay open.
    CDialog::SetModalDriver([&](CDialog& dlg) {
        ClickAuthors(dlg);
        openAfterHelp = dlg.isVisible() && QApplication::activeModalWidget() == &dlg;
        QTest::mouseClick(dlg.GetDlgItem(IDOK), Qt::LeftButton);
    });
    CAboutDlg dlg;
    QCOMPARE(dlg.DoModal(), IDOK);
    QVERIFY(openAfterHelp);
    QCOMPARE(m_help->Requests().size(), std::size_t(1));
    QCOMPARE(m_help->Requests()[0].context, HID_ABOUT_AUTHORS);
    QCOMPARE(int(m_help->Requests()[0].command), int(HELP_CONTEXT));

    // With the help window answering, the topic is the authors'.
    const CScopedService<CHelpService, CHelpWindowService> windowHelp;
    // From here to the end of the function requests go to the real help window. The handler is
    // called directly this time, and the cast holds because the box run below is a CAboutDlg.
    CDialog::SetModalDriver([](CDialog& box) {
        static_cast<CAboutDlg&>(box).OnAboutAuthors();
        box.EndDialog(IDOK);
    });
    {
        // The inner block destroys the box before the checks on the help window begin.
        CAboutDlg again;
        again.DoModal();
    }
    QVERIFY(CHelpWindow::Instance());
    QVERIFY(CHelpWindow::Instance()->isVisible()); // it outlives the box
    QCOMPARE(CHelpWindow::Instance()->Source(),
             QUrl(QStringLiteral("qrc:/res/help/authors.html#context-21")));
}

void TestAbout::closes_data() {
    QTest::addColumn<int>("key"); // 0: a click on OK
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << 0 << int(IDOK);
    QTest::newRow("Enter presses OK") << int(Qt::Key_Return) << int(IDOK);
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(IDCANCEL);
}

void TestAbout::closes() {
    QFETCH(int, key);
    QFETCH(int, result);
    bool closedByInput = false;
    CDialog::SetModalDriver([key, &closedByInput](CDialog& dlg) {
        if (key == 0)
            QTest::mouseClick(dlg.GetDlgItem(IDOK), Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : static_cast<QWidget*>(&dlg),
                            Qt::Key(key));
        // Read before the fallback below, which ends the box so that DoModal returns even if the
        // input did nothing. The fallback's IDCANCEL is also the result the Esc row expects, so
        // only this flag tells the two apart.
        closedByInput = !dlg.isVisible();
        if (!closedByInput)
            dlg.EndDialog(IDCANCEL);
    });
    CAboutDlg dlg;
    QCOMPARE(dlg.DoModal(), result);
    QVERIFY(closedByInput);
    QVERIFY(m_help->Requests().empty());
}

void TestAbout::onShowAboutRunsTheBoxModally() {
    QString modalTitle;
    CDialog::SetModalDriver([&](CDialog& dlg) {
        // The title has to be taken while the box is running; after OnShowAbout returns there is
        // no modal widget to ask.
        if (QWidget* modal = QApplication::activeModalWidget())
            modalTitle = modal->windowTitle();
        dlg.EndDialog(IDOK);
    });
    QWidget frame;
    frame.show();
    CAboutDlg::OnShowAbout(&frame);
    QCOMPARE(modalTitle, QStringLiteral("About Zandrel"));
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestAbout)
#include "test_about.moc"
