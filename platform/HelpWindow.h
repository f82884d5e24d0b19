#pragma once
// The help window: the program's help pages shown in a browser. One window
// serves the whole program and is reused; it opens at the index, at "Using
// Help" or at the topic of a help context number. Esc closes it; a screen
// reader hears the page opened and the link reached.
#include "HelpTopics.h"

#include <QUrl>
#include <QWidget>

class CAnnouncement;
class QTextBrowser;

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    // The pages to show; the program hands them over before the first Show.
    static void SetHelp(const HelpBook& book);

    // Help Index, the default help and F1.
    static void ShowIndex();
    static void ShowUsingHelp();
    // The topic of a context number; a number without one opens the index.
    static void ShowContext(unsigned context);

    // The page and anchor of a context number, the index for an unknown one.
    static QUrl TopicUrl(unsigned context);
    // The window, once one of the Show calls has opened it; null before.
    static CHelpWindow* Instance();

    QTextBrowser* Browser() const { return m_browser; }
    // The page shown, with the anchor it was opened at.
    QUrl Source() const;
    // What the window told a screen reader last: the page opened, the link
    // reached.
    QString LastAnnouncement() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CHelpWindow();
    static void Show(const QUrl& url);
    void UpdateTitle();
    void LinkReached();

    QTextBrowser* m_browser;
    CAnnouncement* m_announcement;
};
