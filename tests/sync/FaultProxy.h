#pragma once
// fault_proxy.py in front of a server on loopback, for the tests: it forwards
// every request, and its rules make the Nth request of a method wait, answer
// a status of its own or kill a process. Stopped by its process id.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QUrl>

class CFaultProxy {
public:
    // rulesFile is read at each request; script is fault_proxy.py.
    CFaultProxy(const QString& script, const QString& rulesFile);
    ~CFaultProxy();
    CFaultProxy(const CFaultProxy&) = delete;
    CFaultProxy& operator=(const CFaultProxy&) = delete;

    bool Start(int targetPort);
    // The same address on the proxy's port.
    QUrl Through(const QUrl& url) const;
    // JSON: [{"method": "PUT", "nth": 2, "delay": 3}]
    bool SetRules(const QByteArray& rules);

private:
    QString m_script;
    QString m_rulesFile;
    QProcess m_process;
    int m_port = 0;
};
