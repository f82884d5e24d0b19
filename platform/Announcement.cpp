/*
 * Speaks texts to screen readers through an invisible widget. Say collects texts and queues one
 * Flush, which joins them, stores the result and raises the accessibility events. The accessible
 * object made by the factory answers with that stored text as its name.
 */
#include "Announcement.h"

#include <QAccessibleWidget>

namespace {

class CAnnouncementAccessible : public QAccessibleWidget {
public:
    explicit CAnnouncementAccessible(CAnnouncement* announcement)
        : QAccessibleWidget(announcement, QAccessible::Notification) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return static_cast<CAnnouncement*>(widget())->Text();
        return QString();
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String(CAnnouncement::staticMetaObject.className()) &&
        object->isWidgetType())
        return new CAnnouncementAccessible(static_cast<CAnnouncement*>(object));
    // Null lets Qt go on to its other factories for the object.
    return nullptr;
}

} // namespace

CAnnouncement::CAnnouncement(QWidget* parent) : QWidget(parent) {
    // The static runs its initializer once, so further announcements do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
}

void CAnnouncement::Say(const QString& text) {
    if (text.isEmpty())
        return;
    // Tested before the append, so only the first text queues a Flush: "A" and "B" said in one
    // turn come out as "A B".
    if (m_pending.isEmpty())
        QMetaObject::invokeMethod(this, &CAnnouncement::Flush, Qt::QueuedConnection);
    m_pending.append(text);
}

void CAnnouncement::Flush() {
    if (m_pending.isEmpty())
        return;
    // Stored before the events go out, because a reader that handles them asks for the name.
    m_strText = m_pending.join(QLatin1Char(' '));
    m_pending.clear();
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
