#pragma once
// The splash screen: bitmap 106 in a frameless window centred on the screen
// (over its owner, if that is already shown), from the end of the main
// frame's creation until its 750 ms timer runs out or a key or mouse button
// is pressed in any window of the program.
//
// The application enables it from its command line: EnableSplash(false) when
// the arguments hold "/nologo", "-nologo", "/Embedding", "-Embedding",
// "/Automation" or "-Automation", EnableSplash(true) otherwise. The main
// frame's creation calls ShowSplash(frame) as its last step. While the
// picture is up it watches every event of the application (FilterAppMessage),
// installing and removing that filter itself, and consumes none, so the press
// that closes it still takes effect.
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    ~CSplashWnd() override;

    static void EnableSplash(bool bEnable = true);
    static void ShowSplash(QWidget* pParentWnd = nullptr);
    // Hides the splash window on a key press or a mouse-button press.
    static void FilterAppMessage(const QEvent* event);

    // The splash window on screen, or null.
    static CSplashWnd* SplashWnd() { return s_pSplashWnd; }

    void HideSplash();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit CSplashWnd(QWidget* pParentWnd);
    bool Create();
    void PaintNow();
    void OnTimer();

    QPixmap m_splashBitmap;
    QTimer m_timer;
    QPointer<QWidget> m_pOwner;

    static bool s_bSplashEnabled;
    static CSplashWnd* s_pSplashWnd;
};
