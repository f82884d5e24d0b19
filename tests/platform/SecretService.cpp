/*
 * Runs a private D-Bus session bus for tests and, if asked for, a GNOME keyring daemon on it that
 * keeps its data under the object's own folder. Start writes the bus's configuration, starts the
 * bus, waits until it answers, and only then starts the keyring, which needs the bus. Other
 * processes reach the bus through Environment, and the calling process through UseInThisProcess.
 * KeyringFiles gives the bytes the daemon has left on disk, and the destructor ends both
 * processes.
 */
#include "SecretService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>

// GLib names a member after Qt's signals keyword, which no code here needs.
#undef signals
#include <gio/gio.h>

#include <csignal>

namespace {
constexpr const char* kKeyringPassword = "unlock-the-test-keyring";
}

CSecretService::CSecretService(bool withKeyring) : m_withKeyring(withKeyring) {}

// The keyring is a client of the bus, so it goes first.
CSecretService::~CSecretService() {
    Stop(m_keyring);
    Stop(m_bus);
}

void CSecretService::Stop(QProcess& process) {
    // The id is 0 when nothing runs, and a kill with 0 would signal the test's own process group.
    // SIGTERM gets five seconds before the hard kill, and the last wait collects the ended
    // process.
    if (process.processId() > 0) {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
}

QString CSecretService::BusAddress() const {
    return "unix:path=" + m_folder.filePath("bus");
}

QProcessEnvironment CSecretService::Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", BusAddress());
    return environment;
}

// The variable has to be set first, because GLib reads it when it connects to the session bus.
void CSecretService::UseInThisProcess() const {
    qputenv("DBUS_SESSION_BUS_ADDRESS", BusAddress().toUtf8());
    // GDBus (libsecret's bus) would end the process when the bus goes.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_object_unref(bus);
    }
}

bool CSecretService::WaitForName(const QString& name, int milliseconds) const {
    const QDeadlineTimer deadline(milliseconds);
    for (int attempt = 0; !deadline.hasExpired(); ++attempt) {
        const QString probeName = QStringLiteral("probe-%1").arg(attempt);
        bool there = false;
        {
            // Each attempt takes a fresh name, such as "probe-0", since Qt would hand back the
            // earlier connection for a known one. The inner block ends the probe before it is
            // disconnected, and isConnected is asked first because there is no interface without a
            // connection.
            QDBusConnection probe = QDBusConnection::connectToBus(BusAddress(), probeName);
            there = probe.isConnected() && probe.interface()->isServiceRegistered(name).value();
        }
        QDBusConnection::disconnectFromBus(probeName);
        if (there)
            return true;
        QThread::msleep(50);
    }
    return false;
}

// On false, a process that was already started is left for the destructor to stop.
bool CSecretService::Start() {
    if (!m_folder.isValid())
        return false;
    const QString config = m_folder.filePath("bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // No service folders: nothing is started when asked for by name.
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>" +
               BusAddress().toUtf8() +
               "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    m_bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_bus.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--nopidfile"});
    // waitForStarted tells only that the program runs; the bus's own name shows that it takes
    // connections.
    if (!m_bus.waitForStarted(5000) || !WaitForName("org.freedesktop.DBus", 10000))
        return false;
    if (!m_withKeyring)
        return true;

    // These folders stand in for the user's own, so the daemon neither reads nor changes a real
    // keyring. KeyringFiles searches the same home folder.
    const QString home = m_folder.filePath("home");
    const QString runtime = m_folder.filePath("run");
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = Environment();
    environment.insert("HOME", home);
    environment.insert("XDG_DATA_HOME", home + "/data");
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_CACHE_HOME", home + "/cache");
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    m_keyring.setProcessEnvironment(environment);
    m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_keyring.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
    if (!m_keyring.waitForStarted(5000))
        return false;
    // It unlocks with what it reads up to the end of its input.
    m_keyring.write(kKeyringPassword);
    m_keyring.waitForBytesWritten(5000);
    m_keyring.closeWriteChannel();
    return WaitForName("org.freedesktop.secrets", 15000);
}

// Joins the files' contents without marks between them, in no fixed order, which suits a search
// for some bytes but not parsing. Files that can't be opened are skipped, and without a keyring
// the result is empty.
QByteArray CSecretService::KeyringFiles() const {
    QByteArray bytes;
    QDirIterator files(m_folder.filePath("home"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}
