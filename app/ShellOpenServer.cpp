#include "ShellOpenServer.h"

#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace {
constexpr int kWaitMs = 3000;
constexpr quint32 kMaxPathBytes = 65536;
constexpr char kAck = '1';

QByteArray Message(const CString& path) {
    const auto n = static_cast<quint32>(path.size());
    QByteArray message;
    for (int shift = 24; shift >= 0; shift -= 8)
        message += static_cast<char>((n >> shift) & 0xFF);
    message.append(path.data(), static_cast<qsizetype>(path.size()));
    return message;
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

// In the user's own runtime folder where there is one, so that no other user
// can take the name first.
QString CShellOpenServer::ServerName() {
    const QString name = QStringLiteral("zandrel-%1").arg(getuid());
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? name : folder + "/" + name;
}

bool CShellOpenServer::Listen() {
    // An instance that answers keeps the name; a socket nobody answers on is
    // left over and goes.
    QLocalSocket probe;
    probe.connectToServer(ServerName());
    if (probe.waitForConnected(kWaitMs))
        return false;
    QLocalServer::removeServer(ServerName());
    return m_server.listen(ServerName());
}

bool CShellOpenServer::HandOver(const CString& path) {
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(kWaitMs))
        return false;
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
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void CShellOpenServer::OnReadyRead(QLocalSocket* socket) {
    if (socket->bytesAvailable() < 4)
        return;
    const quint32 length = Length(socket->peek(4));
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
    if (path.isEmpty())
        return;
    // Opened once the answer is on its way: opening may ask the user first.
    QTimer::singleShot(0, this, [this, path] { emit openRequested(path.toStdString()); });
}
