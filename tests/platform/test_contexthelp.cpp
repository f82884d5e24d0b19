// Context help: Shift+F1's mode asks for the topic of the control clicked
// next, and nothing else reaches the form until then or until Esc.
#include "ContextHelpMode.h"
#include "DialogPage.h"
#include "HelpService.h"
#include "Resource.h"

#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <optional>

namespace {

// Counts the mouse presses and releases that reach a widget.
class MouseCounter : public QObject {
public:
    int count = 0;

protected:
    // Qt calls this just before the widget would get the event, so a count of 0 means that nothing
    // was delivered. Returning false lets the event go on; the filter watches and does not
    // swallow.
    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        // The comparison adds 0 or 1, so an ordinary click, a press and a release, counts 2.
        count += type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease;
        return false;
    }
};

} // namespace

// Each test gets a fresh form in its own window and a recording help service, switches the mode
// on, sends input through QTest and then looks at three things: the requests recorded, the
// controls notified and whether the override cursor is gone.
class TestContextHelp : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clickAsksForTheControlsTopic_data();
    void clickAsksForTheControlsTopic();
    void statusTextFollowsTheMode();
    void escapeLeavesWithoutHelp();
    void keysDoNotReachTheForm();
    void secondEnterKeepsOneMode();
    void closingTheWindowEndsTheMode();
    void clickInAnotherWindowAsksForTheIndex();

private:
    QWidget* Control(const QString& name) const;

    // Owns the page and everything on it. A test that deletes the window itself must set this to
    // null, because cleanup deletes it again.
    QWidget* m_window = nullptr;
    CDialogPage* m_page = nullptr;
    CRecordingHelp* m_help = nullptr;
    std::optional<CScopedService<CHelpService, CRecordingHelp>> m_recordingHelp;
    // Ids of the controls that reported a click or a changed selection, in order; it stays empty
    // as long as the mode keeps clicks from the form.
    QList<int> m_notified;
};

void TestContextHelp::init() {
    m_help = m_recordingHelp.emplace().get();
    m_window = new QWidget;
    m_page = new CDialogPage(*res::FindDialogTemplate(IDD_QOR_FORM), m_window);
    // The same test object serves all functions and rows, so ids left by the one before have to
    // go.
    m_notified.clear();
    // Other notification codes are dropped, so that the list shows only what a click on a button
    // or a list would cause.
    m_page->SetHandler([this](int id, int code) {
        if (code == BN_CLICKED || code == LBN_SELCHANGE)
            m_notified << id;
    });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestContextHelp::cleanup() {
    // A test that failed halfway may still be in the mode. It is left first, while the window and
    // the help service exist, so that neither the mode nor its cursor reaches the next test.
    CContextHelpMode::Leave();
    delete m_window;
    m_recordingHelp.reset();
    m_help = nullptr;
}

// A control by its id, or a label by its text.
QWidget* TestContextHelp::Control(const QString& name) const {
    // A name that reads as a number is looked up as an id. Anything else, such as "Notes", is
    // compared with the label texts, and null comes back if none matches.
    bool isId = false;
    const int id = name.toInt(&isId);
    if (isId)
        return m_page->Control(id);
    for (QLabel* label : m_page->findChildren<QLabel*>())
        if (label->text() == name)
            return label;
    return nullptr;
}

void TestContextHelp::clickAsksForTheControlsTopic_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<unsigned>("context");
    QTest::addColumn<int>("command");
    const unsigned base = HID_BASE_RESOURCE;
    // The column holds text because one row names a label, so the ids are written as digits and
    // Control turns them back into numbers.
    const auto id = [](int n) { return QString::number(n); };
    QTest::newRow("Add") << id(IDC_ADD) << (base | IDC_ADD) << int(HELP_CONTEXT);
    QTest::newRow("Delete") << id(IDC_DELETE) << (base | IDC_DELETE) << int(HELP_CONTEXT);
    QTest::newRow("Update") << id(IDC_UPDATE) << (base | IDC_UPDATE) << int(HELP_CONTEXT);
    QTest::newRow("Clear Fields") << id(IDC_CLEARFIELDS) << (base | IDC_CLEARFIELDS)
                                  << int(HELP_CONTEXT);
    QTest::newRow("Search") << id(IDC_SEARCH) << (base | IDC_SEARCH) << int(HELP_CONTEXT);
    QTest::newRow("Create") << id(IDC_CREATEGROUP) << (base | IDC_CREATEGROUP) << int(HELP_CONTEXT);
    QTest::newRow("group Delete") << id(IDC_DELETEGROUP) << (base | IDC_DELETEGROUP)
                                  << int(HELP_CONTEXT);
    QTest::newRow("people list") << id(IDC_PEOPLE) << (base | IDC_PEOPLE) << int(HELP_CONTEXT);
    QTest::newRow("membership list")
        << id(IDC_MEMBEROF) << (base | IDC_MEMBEROF) << int(HELP_CONTEXT);
    QTest::newRow("groups list") << id(IDC_GROUPS) << (base | IDC_GROUPS) << int(HELP_CONTEXT);
    // A control without a context must bring up the index with context 0, not a topic number that
    // leads nowhere.
    QTest::newRow("Name edit, no context") << id(IDC_NAME) << 0u << int(HELP_INDEX);
    QTest::newRow("label, no id") << QStringLiteral("Notes") << 0u << int(HELP_INDEX);
}

void TestContextHelp::clickAsksForTheControlsTopic() {
    QFETCH(QString, control);
    QFETCH(unsigned, context);
    QFETCH(int, command);
    QWidget* widget = Control(control);
    QVERIFY(widget);
    // A list is clicked in its viewport, a child without a context of its own.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        widget = area->viewport();

    MouseCounter reached;
    // Put on the widget that is really clicked, which for a list is its viewport. The counter is a
    // local, and Qt drops a filter object from the widget when it is destroyed.
    widget->installEventFilter(&reached);

    CContextHelpMode::Enter(m_window);
    QVERIFY(CContextHelpMode::IsActive());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
    QTest::mouseClick(widget, Qt::LeftButton);

    // The click is a press and a release, and the two together may ask for help only once.
    QCOMPARE(m_help->Requests().size(), std::size_t(1));
    QCOMPARE(m_help->Requests()[0].context, context);
    QCOMPARE(int(m_help->Requests()[0].command), command);
    QVERIFY(!CContextHelpMode::IsActive());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY2(m_notified.isEmpty(), "the click reached the control");
    // The release has to be held back along with the press; a mode that ended on the press and let
    // the release through would leave 1 here.
    QCOMPARE(reached.count, 0);

    // Out of the mode the next click is an ordinary one again.
    if (widget == m_page->Control(IDC_ADD)) {
        // Tried with the Add row alone. It shows that the handler does record clicks, so the empty
        // list above means something.
        QTest::mouseClick(widget, Qt::LeftButton);
        QCOMPARE(m_notified, QList<int>{IDC_ADD});
    }
}

void TestContextHelp::statusTextFollowsTheMode() {
    // The spy has to exist before Enter, or it would miss the first of the two texts.
    QSignalSpy status(&CContextHelpMode::Instance(), &CContextHelpMode::statusTextChanged);
    CContextHelpMode::Enter(m_window);
    QTest::mouseClick(m_page->Control(IDC_ADD), Qt::LeftButton);
    QCOMPARE(status.size(), 2);
    QCOMPARE(status[0][0].toString(), QStringLiteral("Select an object on which to get Help"));
    // The second text is empty, which takes the message back when the mode ends.
    QCOMPARE(status[1][0].toString(), QString());
}

void TestContextHelp::escapeLeavesWithoutHelp() {
    QSignalSpy status(&CContextHelpMode::Instance(), &CContextHelpMode::statusTextChanged);
    CContextHelpMode::Enter(m_window);
    // Sent to the edit rather than the window, since Esc has to work wherever the focus is.
    QTest::keyClick(m_page->Control(IDC_NAME), Qt::Key_Escape);
    QVERIFY(!CContextHelpMode::IsActive());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(m_help->Requests().empty());
    QCOMPARE(status.size(), 2);
    QCOMPARE(status[1][0].toString(), QString());
}

void TestContextHelp::keysDoNotReachTheForm() {
    auto* name = qobject_cast<QLineEdit*>(m_page->Control(IDC_NAME));
    int shortcuts = 0;
    // A shortcut is handled apart from the key events of the focused widget, so the mode has to
    // hold it back as well as the typing.
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+N")), m_window);
    connect(shortcut, &QShortcut::activated, this, [&] { ++shortcuts; });
    name->setFocus();
    CContextHelpMode::Enter(m_window);
    QTest::keyClicks(name, QStringLiteral("ab"));
    QTest::keyClick(name, Qt::Key_N, Qt::ControlModifier);
    // Keys other than Esc are swallowed without ending the mode.
    QVERIFY(CContextHelpMode::IsActive());
    QCOMPARE(name->text(), QString());
    QCOMPARE(shortcuts, 0);
    QTest::keyClick(name, Qt::Key_Escape);
    // The same keys again, now out of the mode: they arrive, which proves that the mode and not a
    // missing focus kept them away before.
    QTest::keyClicks(name, QStringLiteral("ab"));
    QTest::keyClick(name, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(name->text(), QStringLiteral("ab"));
    QCOMPARE(shortcuts, 1);
}

void TestContextHelp::secondEnterKeepsOneMode() {
    CContextHelpMode::Enter(m_window);
    CContextHelpMode::Enter(m_window);
    // Qt keeps override cursors on a stack. Had the second Enter pushed another one, a single Esc
    // would leave it showing.
    QTest::keyClick(m_window, Qt::Key_Escape);
    QVERIFY(!CContextHelpMode::IsActive());
    QVERIFY(!QApplication::overrideCursor());
}

void TestContextHelp::closingTheWindowEndsTheMode() {
    // Entered through a button of the form, not the window itself; deleting the window takes that
    // button along.
    CContextHelpMode::Enter(m_page->Control(IDC_ADD));
    delete m_window;
    // Makes the delete in cleanup do nothing.
    m_window = nullptr;
    QVERIFY(!CContextHelpMode::IsActive());
    QVERIFY(!QApplication::overrideCursor());
}

void TestContextHelp::clickInAnotherWindowAsksForTheIndex() {
    QWidget other;
    auto* edit = new QLineEdit(&other);
    // The edit carries the context of the Add topic on purpose. The index must come up all the
    // same, because the click is outside the window the mode was entered for.
    edit->setProperty("helpId", HID_BASE_RESOURCE | IDC_ADD);
    other.show();
    CContextHelpMode::Enter(m_window);
    QTest::mouseClick(edit, Qt::LeftButton);
    QCOMPARE(m_help->Requests().size(), std::size_t(1));
    QCOMPARE(int(m_help->Requests()[0].command), int(HELP_INDEX));
}

QTEST_MAIN(TestContextHelp)
#include "test_contexthelp.moc"
