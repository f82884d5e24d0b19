/*
 * Runs a CardDAV server as a child process for as long as a test needs it. Start() picks a port,
 * writes what the chosen kind needs into the temporary folder, launches the program and returns
 * true once the port accepts a connection. The addresses and the fingerprint are derived from that
 * port and folder, so ask for them after Start(). Stop() works through m_pid, which is also the
 * running flag; the destructor calls it while the process and folder members still exist.
 */
#include "DavServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>

CDavServer::CDavServer(Kind kind, bool tls) : m_kind(kind), m_tls(tls) {}

CDavServer::~CDavServer() {
    Stop();
}

int CDavServer::FreePort() {
    QTcpServer probe;
    // Port 0 lets the system choose. The probe closes when it goes out of scope, which frees the
    // number for the caller to bind; it is found, not reserved.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QUrl CDavServer::Root() const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(m_tls ? "https" : "http").arg(m_port));
}

bool CDavServer::MakeCertificate() {
    QProcess openssl;
    // The -nodes option leaves the key without a passphrase, so the server can load it with nobody
    // there to type one.
    openssl.start(QStringLiteral("/usr/bin/openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                   "/CN=127.0.0.1", "-keyout", m_folder.filePath(QStringLiteral("key.pem")), "-out",
                   m_folder.filePath(QStringLiteral("cert.pem"))});
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
           openssl.exitCode() == 0;
}

QString CDavServer::CertificateSha256() const {
    const auto certificates =
        QSslCertificate::fromPath(m_folder.filePath(QStringLiteral("cert.pem")));
    // Without TLS there is no cert.pem, the list is empty and so is the result. Otherwise it is 64
    // lower-case hex digits.
    return certificates.isEmpty()
               ? QString()
               : QString::fromLatin1(
                     certificates.first().digest(QCryptographicHash::Sha256).toHex());
}

QUrl CDavServer::Book() const {
    QUrl url = Root();
    url.setPath(m_kind == Kind::Radicale ? QStringLiteral("/alice/contacts/")
                                         : QStringLiteral("/user/contacts/addressbook/"));
    return url;
}

QString CDavServer::BookFolder() const {
    return m_kind == Kind::Radicale
               ? m_folder.filePath(QStringLiteral("store/collection-root/alice/contacts"))
               : m_folder.filePath(QStringLiteral("user/contacts/addressbook"));
}

bool CDavServer::Start() {
    if (!m_folder.isValid())
        return false;
    m_port = FreePort();
    QStringList arguments;
    QString program;
    if (m_kind == Kind::Radicale) {
        QFile users(m_folder.filePath(QStringLiteral("users")));
        if (!users.open(QIODevice::WriteOnly))
            return false;
        // One name:password line in htpasswd form, in clear text to match the "plain" encryption
        // option passed below.
        users.write(QByteArray(kUser) + ':' + kPassword + '\n');
        users.close();
        // The book exists before the server starts: a collection folder with its properties.
        QDir().mkpath(BookFolder());
        QFile props(BookFolder() + QStringLiteral("/.Radicale.props"));
        if (!props.open(QIODevice::WriteOnly))
            return false;
        // The tag makes Radicale treat the folder as an address book.
        props.write(R"({"D:displayname": "Contacts", "tag": "VADDRESSBOOK"})");
        props.close();
        program = QStringLiteral("/usr/bin/python3");
        arguments << "-m"
                  << "radicale"
                  << "--server-hosts" << QStringLiteral("127.0.0.1:%1").arg(m_port)
                  << "--storage-filesystem-folder" << m_folder.filePath(QStringLiteral("store"))
                  << "--auth-type"
                  << "htpasswd"
                  << "--auth-htpasswd-filename" << users.fileName() << "--auth-htpasswd-encryption"
                  << "plain"
                  << "--rights-type"
                  << "owner_only"
                  << "--logging-level"
                  << "warning";
        if (m_tls) {
            if (!MakeCertificate())
                return false;
            arguments << "--server-ssl"
                      << "True"
                      << "--server-certificate" << m_folder.filePath(QStringLiteral("cert.pem"))
                      << "--server-key" << m_folder.filePath(QStringLiteral("key.pem"));
        }
    } else {
        program = QStringLiteral("/usr/bin/xandikos");
        // With --defaults Xandikos creates the address book that Book() points to, so nothing is
        // prepared on disk here.
        arguments << "-d" << m_folder.path() << "--defaults"
                  << "-l"
                  << "127.0.0.1"
                  << "-p" << QString::number(m_port);
    }
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    // Output goes to a file, since a pipe that nobody reads could fill up and block the server.
    m_process.setStandardOutputFile(m_folder.filePath(QStringLiteral("server.log")));
    m_process.setStandardErrorFile(m_folder.filePath(QStringLiteral("server.log")));
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return false;
    m_pid = m_process.processId();
    // A started process has not necessarily bound its port yet, so success is reported only after
    // a connection gets through.
    if (!WaitUntilListening(15000)) {
        Stop();
        return false;
    }
    return true;
}

bool CDavServer::WaitUntilListening(int milliseconds) const {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void CDavServer::Stop() {
    // Besides skipping a server that is not running, this keeps kill() from process id 0, which
    // would signal the test's own process group.
    if (m_pid <= 0)
        return;
    ::kill(static_cast<pid_t>(m_pid), SIGTERM);
    // The server gets three seconds to end by itself before SIGKILL; the second wait collects the
    // killed child.
    if (!m_process.waitForFinished(3000)) {
        ::kill(static_cast<pid_t>(m_pid), SIGKILL);
        m_process.waitForFinished(3000);
    }
    // Zero makes a later call, such as the destructor's, do nothing, so no signal goes to an id
    // the system may have given to another process.
    m_pid = 0;
}
