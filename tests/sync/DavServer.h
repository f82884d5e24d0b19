#pragma once
// A real CardDAV server on loopback for the tests: Radicale (with a user and
// password) or Xandikos (no authentication of its own), in a temporary
// folder, on a free port, stopped by its process id; Radicale also over TLS.
#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

class CDavServer {
public:
    enum class Kind { Radicale, Xandikos };

    static constexpr const char* kUser = "alice";
    static constexpr const char* kPassword = "wonderland";

    // tls: Radicale over HTTPS with a self-signed certificate made for it.
    explicit CDavServer(Kind kind, bool tls = false);
    ~CDavServer();
    CDavServer(const CDavServer&) = delete;
    CDavServer& operator=(const CDavServer&) = delete;

    bool Start();
    void Stop();
    bool Running() const { return m_pid > 0; }

    Kind GetKind() const { return m_kind; }
    QUrl Root() const;
    // The address book every fresh server has, made by Start().
    QUrl Book() const;
    // Where Radicale keeps the book's cards as files, to seed it directly.
    QString BookFolder() const;
    // The SHA-256 (hex) of the certificate a TLS server shows.
    QString CertificateSha256() const;
    // A free loopback port nothing listens on.
    static int FreePort();

private:
    bool WaitUntilListening(int milliseconds) const;
    bool MakeCertificate();

    Kind m_kind;
    bool m_tls;
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
    qint64 m_pid = 0;
};
