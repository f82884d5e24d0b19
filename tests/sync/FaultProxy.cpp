/*
 * Runs the proxy script as a child process between a client and a server on loopback. Start()
 * writes an empty rule list, launches the script with its own port, the target port and the rules
 * file, and waits until it accepts connections. Through() then turns a server address into the
 * proxy's, and SetRules() replaces the rules by rewriting the shared file.
 */
#include "FaultProxy.h"

#include "DavServer.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

#include <csignal>

CFaultProxy::CFaultProxy(const QString& script, const QString& rulesFile)
    : m_script(script), m_rulesFile(rulesFile) {}

CFaultProxy::~CFaultProxy() {
    // The id is 0 when no process runs, and kill() with 0 would hit the test's own process group.
    if (m_process.processId() > 0) {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }
}

bool CFaultProxy::SetRules(const QByteArray& rules) {
    QFile file(m_rulesFile);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(rules) == rules.size();
}

bool CFaultProxy::Start(int targetPort) {
    if (!SetRules("[]"))
        return false;
    m_port = CDavServer::FreePort();
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {m_script, QString::number(m_port), QString::number(targetPort), m_rulesFile});
    if (!m_process.waitForStarted())
        return false;
    // The script binds its port some time after it starts; up to 100 tries with pauses bridge that
    // gap.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
        if (socket.waitForConnected(100))
            return true;
        QThread::msleep(50);
    }
    return false;
}

QUrl CFaultProxy::Through(const QUrl& url) const {
    QUrl through = url;
    through.setPort(m_port);
    return through;
}
