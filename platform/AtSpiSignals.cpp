/*
 * Sends list selection events straight to the accessibility bus as D-Bus signals. Both public
 * methods go through Send, which leaves quietly when there is no source, accessibility is inactive
 * or the bus is not connected. Objects are named by the path built from their QAccessible id, and
 * each signal also carries a reference to the application's root.
 */
#include "AtSpiSignals.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace {

// An object on the bus: its connection's name and its path, as (so).
struct ObjectReference {
    QString service;
    QDBusObjectPath path;
};

// Writes name, then path; the reading operator below must keep the same order, as D-Bus structures
// are matched by position.
QDBusArgument& operator<<(QDBusArgument& argument, const ObjectReference& reference) {
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ObjectReference& reference) {
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace

// The macro specializes a Qt template and must stand at global scope, so the unnamed namespace is
// closed before it and opened again after.
Q_DECLARE_METATYPE(ObjectReference)

namespace {

// The bridge names its connection so, and its objects by their ids.
const QString kConnection = QStringLiteral("a11y");
const QString kObjectPath = QStringLiteral("/org/a11y/atspi/accessible/");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kObjectEvents = QStringLiteral("org.a11y.atspi.Event.Object");

QString PathOf(QAccessibleInterface* object) {
    return kObjectPath + QString::number(QAccessible::uniqueId(object));
}

void Send(QAccessibleInterface* source, const QString& member, int detail, const QVariant& data) {
    if (!source || !QAccessible::isActive())
        return;
    // Looks up a connection by name without opening one; if none has that name, isConnected is
    // false.
    QDBusConnection bus(kConnection);
    if (!bus.isConnected())
        return;
    // The type must be registered before a reference is marshalled; the static does it once, at
    // the first signal that gets this far.
    static const bool registered = [] {
        qDBusRegisterMetaType<ObjectReference>();
        return true;
    }();
    Q_UNUSED(registered);
    QDBusMessage signal = QDBusMessage::createSignal(PathOf(source), kObjectEvents, member);
    // The body in order: an empty string, detail, a second number that is 0 here, the data wrapped
    // as a variant, and the root reference.
    signal.setArguments(
        {QString(), detail, 0, QVariant::fromValue(QDBusVariant(data)),
         QVariant::fromValue(ObjectReference{bus.baseService(), QDBusObjectPath(kRootPath)})});
    bus.send(signal);
}

} // namespace

void CAtSpiSignals::SelectionChanged(QAccessibleInterface* list) {
    // The signal names only the list, with zeros for detail and data.
    Send(list, QStringLiteral("SelectionChanged"), 0, QVariant(0));
}

void CAtSpiSignals::ActiveDescendantChanged(QAccessibleInterface* list, QAccessibleInterface* row,
                                            int index) {
    if (!row)
        return;
    QDBusConnection bus(kConnection);
    // Checked here as well as in Send, because the row's reference needs the bus name before Send
    // is called.
    if (!bus.isConnected())
        return;
    // The list is the sender, index goes out as detail, and the row travels as the data.
    Send(list, QStringLiteral("ActiveDescendantChanged"), index,
         QVariant::fromValue(ObjectReference{bus.baseService(), QDBusObjectPath(PathOf(row))}));
}
