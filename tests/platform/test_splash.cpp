// The splash screen: bitmap 106 in a frameless window, gone on the first key
// or mouse-button press in any window, which still takes effect there, or
// when its timer fires from the event loop, never before the loop runs.
#include "Images.h"
#include "SplashWnd.h"

#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QtTest>

namespace {

// A window of the program that records what reaches it.
class Recorder : public QWidget {
public:
    // Kept in order of arrival. The tests ask only whether a type is contained, so further events
    // around a press do no harm.
    QList<QEvent::Type> events;
    int paints = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { events << QEvent::KeyPress; }
    void keyReleaseEvent(QKeyEvent*) override { events << QEvent::KeyRelease; }
    void mousePressEvent(QMouseEvent*) override { events << QEvent::MouseButtonPress; }
    void mouseMoveEvent(QMouseEvent*) override { events << QEvent::MouseMove; }
    void paintEvent(QPaintEvent*) override { ++paints; }
};

enum class Input { Key, AltKey, KeyRelease, LeftButton, RightButton, MiddleButton, MouseMove };

// Looks through the application's windows instead of asking SplashWnd(), so a splash still on
// screen after that pointer was cleared would be counted.
int SplashWindows() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        count += qobject_cast<CSplashWnd*>(w) != nullptr && w->isVisible();
    return count;
}

} // namespace

// Lets Input be a column of test data. It has to stand at global scope, after the enum is defined.
Q_DECLARE_METATYPE(Input)

class TestSplash : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsTheBitmapFramelessAndCentred_data();
    void showsTheBitmapFramelessAndCentred();
    void disabledShowsNothing();
    void secondShowDoesNothing();
    void pressHidesItAndStillArrives_data();
    void pressHidesItAndStillArrives();
    void shortcutKeyHidesItAndStillRuns();
    void staysUntilTheEventLoopRunsThenTimesOut();
    void hidingRepaintsTheMainWindowAtOnce();
    void ownerDestroyedTakesTheSplash();
};

// Runs before each test function and each data row. Whether the splash is enabled is state shared
// by the whole process, so each test starts from the same setting.
void TestSplash::init() {
    CSplashWnd::EnableSplash(true);
}

// Also runs after a failed check, which leaves the test early with the splash still up.
void TestSplash::cleanup() {
    if (CSplashWnd* splash = CSplashWnd::SplashWnd())
        splash->HideSplash();
    // Deferred deletions otherwise wait for an event loop, so a window from one test could live on
    // into the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CSplashWnd::EnableSplash(false);
}

void TestSplash::showsTheBitmapFramelessAndCentred_data() {
    QTest::addColumn<int>("owner"); // 0 none, 1 hidden, 2 shown
    QTest::newRow("no owner") << 0;
    QTest::newRow("owner not yet shown") << 1;
    QTest::newRow("owner shown") << 2;
}

void TestSplash::showsTheBitmapFramelessAndCentred() {
    QFETCH(int, owner);
    QWidget frame;
    frame.setGeometry(40, 50, 700, 500);
    if (owner == 2)
        frame.show();
    CSplashWnd::ShowSplash(owner ? &frame : nullptr);

    CSplashWnd* splash = CSplashWnd::SplashWnd();
    QVERIFY(splash);
    QVERIFY(splash->isVisible());
    QVERIFY(splash->isWindow());
    QCOMPARE(splash->size(), QSize(520, 317));
    QVERIFY(splash->windowFlags().testFlag(Qt::SplashScreen));
    QVERIFY(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Above the main window for its whole time, also once that is shown.
    QVERIFY(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // An owner that is not yet shown does not count: the splash is then centred on the screen, as
    // with no owner.
    const QRect area =
        owner == 2 ? frame.frameGeometry() : QGuiApplication::primaryScreen()->geometry();
    // One pixel is left for rounding. A 317-pixel splash in a 500-pixel area leaves 183 rows, so
    // its top is at 91 or 92 and its centre at row 249 or 250, against 249 for the area.
    QVERIFY((splash->geometry().center() - area.center()).manhattanLength() <= 1);

    res::InitImages();
    const QImage bitmap =
        QImage(QString::fromLatin1(res::kSplashBitmap)).convertToFormat(QImage::Format_RGB32);
    // Both images are brought to one format first, so a difference in how they store pixels does
    // not fail the comparison.
    QCOMPARE(splash->grab().toImage().convertToFormat(QImage::Format_RGB32), bitmap);
    splash->HideSplash();
}

void TestSplash::disabledShowsNothing() {
    CSplashWnd::EnableSplash(false);
    CSplashWnd::ShowSplash(nullptr);
    QVERIFY(!CSplashWnd::SplashWnd());
    QCOMPARE(SplashWindows(), 0);
}

// The second call must neither replace the splash nor open another one beside it.
void TestSplash::secondShowDoesNothing() {
    CSplashWnd::ShowSplash(nullptr);
    CSplashWnd* first = CSplashWnd::SplashWnd();
    QVERIFY(first);
    CSplashWnd::ShowSplash(nullptr);
    QCOMPARE(CSplashWnd::SplashWnd(), first);
    QCOMPARE(SplashWindows(), 1);
}

void TestSplash::pressHidesItAndStillArrives_data() {
    QTest::addColumn<Input>("input");
    QTest::addColumn<bool>("hides");
    QTest::addColumn<QEvent::Type>("arrives");
    QTest::newRow("key") << Input::Key << true << QEvent::KeyPress;
    QTest::newRow("Alt key") << Input::AltKey << true << QEvent::KeyPress;
    QTest::newRow("left button") << Input::LeftButton << true << QEvent::MouseButtonPress;
    QTest::newRow("right button") << Input::RightButton << true << QEvent::MouseButtonPress;
    QTest::newRow("middle button") << Input::MiddleButton << true << QEvent::MouseButtonPress;
    // This row and the next are the counter-cases: the event arrives but the splash must stay. A
    // release may belong to a key pressed before the splash came up.
    QTest::newRow("key release") << Input::KeyRelease << false << QEvent::KeyRelease;
    QTest::newRow("mouse move") << Input::MouseMove << false << QEvent::MouseMove;
}

void TestSplash::pressHidesItAndStillArrives() {
    QFETCH(Input, input);
    QFETCH(bool, hides);
    QFETCH(QEvent::Type, arrives);
    Recorder other;
    // Without mouse tracking Qt does not deliver moves made with no button held, and the mouse
    // move row could not arrive.
    other.setMouseTracking(true);
    other.resize(200, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // The splash gets no owner, so the window that receives the input is unrelated to it. That
    // shows a press in any window of the program counts.
    CSplashWnd::ShowSplash(nullptr);
    QVERIFY(CSplashWnd::SplashWnd());

    switch (input) {
    case Input::Key:
        QTest::keyPress(&other, Qt::Key_A);
        break;
    case Input::AltKey:
        QTest::keyPress(&other, Qt::Key_F, Qt::AltModifier);
        break;
    case Input::KeyRelease:
        QTest::keyRelease(&other, Qt::Key_A);
        break;
    case Input::LeftButton:
        QTest::mousePress(&other, Qt::LeftButton);
        break;
    case Input::RightButton:
        QTest::mousePress(&other, Qt::RightButton);
        break;
    case Input::MiddleButton:
        QTest::mousePress(&other, Qt::MiddleButton);
        break;
    case Input::MouseMove: {
        QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), other.mapToGlobal(QPointF(20, 20)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // Sent through the application, so event filters installed there see it before the window
        // does.
        QApplication::sendEvent(&other, &move);
        break;
    }
    }
    // No event loop runs between the input and this check, so the pointer must already be cleared
    // when the press has been delivered.
    QCOMPARE(CSplashWnd::SplashWnd() == nullptr, hides);
    QCOMPARE(SplashWindows(), hides ? 0 : 1);
    QVERIFY(other.events.contains(arrives));
}

void TestSplash::shortcutKeyHidesItAndStillRuns() {
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    int activated = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), &other);
    // With application-wide context the shortcut works whichever of the program's windows is
    // active, the splash included.
    shortcut->setContext(Qt::ApplicationShortcut);
    connect(shortcut, &QShortcut::activated, this, [&] { ++activated; });
    CSplashWnd::ShowSplash(&other);
    QTest::keyClick(&other, Qt::Key_F1);
    QVERIFY(!CSplashWnd::SplashWnd());
    // A key taken by a shortcut does not reach the window as a normal press, so the activation is
    // counted. Exactly one means the press was neither swallowed nor handled twice.
    QCOMPARE(activated, 1);
}

// Sleeping does not process events, so a timer that has run out in the meantime cannot fire yet.
// QTRY_VERIFY then runs the event loop while it waits, which lets the timer hide the splash.
void TestSplash::staysUntilTheEventLoopRunsThenTimesOut() {
    CSplashWnd::ShowSplash(nullptr);
    // A slow start-up: longer than the timer, without the event loop.
    QThread::msleep(800);
    QVERIFY(CSplashWnd::SplashWnd());
    QVERIFY(CSplashWnd::SplashWnd()->isVisible());
    QTRY_VERIFY(!CSplashWnd::SplashWnd());
    QCOMPARE(SplashWindows(), 0);
}

void TestSplash::hidingRepaintsTheMainWindowAtOnce() {
    Recorder frame;
    frame.resize(300, 200);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CSplashWnd::ShowSplash(&frame);
    // Taken after the splash is up, so paints caused by showing either window are not counted.
    const int before = frame.paints;
    CSplashWnd::SplashWnd()->HideSplash();
    // Control has not returned to the event loop, so a paint that was merely scheduled would not
    // have happened yet. HideSplash itself must get the window painted.
    QVERIFY(frame.paints > before);
}

// The owner is on the heap so that the test can destroy it while the splash is up. SplashWnd()
// must then return null and not a pointer to a deleted window.
void TestSplash::ownerDestroyedTakesTheSplash() {
    auto* frame = new QWidget;
    CSplashWnd::ShowSplash(frame);
    QVERIFY(CSplashWnd::SplashWnd());
    delete frame;
    QVERIFY(!CSplashWnd::SplashWnd());
    QCOMPARE(SplashWindows(), 0);
}

// Makes the application object and runs the private slots as tests. The moc file is included below
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestSplash)
#include "test_splash.moc"
