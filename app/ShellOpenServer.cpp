/*
 * Passes a path from one process to another: HandOver writes a message and blocks for the answer,
 * while the listening side gathers bytes as signals arrive and emits openRequested. Both sides
 * take the socket's name from ServerName, so an unsuitable runtime folder turns both off. A
 * connection carries one message, after which the server closes it.
 */
#include "ShellOpenServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kWaitMs = 3000;
constexpr int kRetryMs = 50;
constexpr quint32 kMaxPathBytes = 65536;
constexpr char kAck = '1';

// A path of 300 bytes starts with 00 00 01 2C, as 300 is 0x12C; Length reverses this.
QByteArray Message(const CString& path) {
    const auto n = static_cast<quint32>(path.size());
    QByteArray message;
    for (int shift = 24; shift >= 0; shift -= 8)
        message += static_cast<char>((n >> shift) & 0xFF);
    message.append(path.data(), static_cast<qsizetype>(path.size()));
    return message;
}

// Only a folder of the user's own that nobody else may enter: elsewhere
// another user could take the socket's name first.
bool IsOwnPrivateFolder(const QString& folder) {
    // lstat does not follow a symbolic link, so a link to a folder fails the S_ISDIR test.
    struct stat st {};
    return !folder.isEmpty() && lstat(QFile::encodeName(folder).constData(), &st) == 0 &&
           S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0777) == 0700;
}

bool IsSameUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel supplies the peer's user id, not the peer itself; a failed query counts as
    // another user.
    return getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                      &size) == 0 &&
           peer.uid == getuid();
}

quint32 Length(const QByteArray& bytes) {
    quint32 n = 0;
    for (int i = 0; i < 4; ++i)
        n = (n << 8) | static_cast<unsigned char>(bytes[i]);
    return n;
}
} // namespace

CShellOpenServer::CShellOpenServer(QObject* parent) : QObject(parent) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &CShellOpenServer::OnNewConnection);
}

CShellOpenServer::~CShellOpenServer() = default;

QString CShellOpenServer::ServerName() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!IsOwnPrivateFolder(folder))
        return {};
    return folder + QStringLiteral("/zandrel-%1").arg(getuid());
}

bool CShellOpenServer::Listen() {
    const QString name = ServerName();
    if (name.isEmpty())
        return false;
    // Held while this instance runs; a lock whose program ended is taken over.
    auto lock = std::make_unique<QLockFile>(name + ".lock");
    // Zero keeps a lock from going stale by age, so an instance that runs for hours remains the
    // server.
    lock->setStaleLockTime(0);
    if (!lock->tryLock())
        return false;
    m_lock = std::move(lock);
    // Done only with the lock held: a socket file found here is a leftover, and listen would fail
    // on it.
    QLocalServer::removeServer(name);
    return m_server.listen(name);
}

bool CShellOpenServer::HandOver(const CString& path) {
    const QString name = ServerName();
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    const QDeadlineTimer deadline(kWaitMs);
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(kWaitMs))
            break;
        // A missing socket fails at once, long before kWaitMs, so the tries repeat every kRetryMs
        // until the deadline has passed.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kRetryMs);
    }
    socket.write(Message(path));
    if (!socket.waitForBytesWritten(kWaitMs))
        return false;
    while (socket.bytesAvailable() == 0)
        if (!socket.waitForReadyRead(kWaitMs))
            return false;
    return socket.read(1) == QByteArray(1, kAck);
}

void CShellOpenServer::OnNewConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        if (!IsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void CShellOpenServer::OnReadyRead(QLocalSocket* socket) {
    if (socket->bytesAvailable() < 4)
        return;
    // The bytes may come in pieces. Peeking leaves the length in the buffer, so the next readyRead
    // starts again from the same four bytes.
    const quint32 length = Length(socket->peek(4));
    // Checked before waiting for the rest, so an oversized length is not waited for.
    if (length > kMaxPathBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + static_cast<qint64>(length))
        return;
    socket->read(4);
    const QByteArray path = socket->read(length);
    socket->write(QByteArray(1, kAck));
    socket->flush();
    socket->disconnectFromServer();
    // An empty path has been answered like any other but opens nothing.
    if (path.isEmpty())
        return;
    // Opened once the answer is on its way: opening may ask the user first.
    QTimer::singleShot(0, this, [this, path] { emit openRequested(path.toStdString()); });
}
