#pragma once
// A notification for screen readers: an invisible child of a window whose
// name is the last thing said. Each Say shows it anew, which a screen reader
// speaks as a notification; what is said in one turn of the event loop is
// said once, together.
#include <QStringList>
#include <QWidget>

class CAnnouncement : public QWidget {
    Q_OBJECT
public:
    explicit CAnnouncement(QWidget* parent);

    void Say(const QString& text);
    // What was said last.
    QString Text() const { return m_strText; }

private:
    void Flush();

    QStringList m_pending;
    QString m_strText;
};
