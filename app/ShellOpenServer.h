#pragma once
// Shell open in the running program: the first instance listens on a
// per-user local socket; a later start with a path hands the path over and
// ends. A message is the path's length as four bytes, high byte first, then
// the path's bytes; the server answers one byte once it has the whole path.
// The socket lives only in the user's own runtime folder (owned by the user,
// mode 0700); a lock file beside it decides which start is the server, and
// the server takes paths from processes of the same user only.
#include "Strings.h"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

class QLocalSocket;

class CShellOpenServer : public QObject {
    Q_OBJECT
public:
    explicit CShellOpenServer(QObject* parent = nullptr);
    ~CShellOpenServer() override;

    // Becomes the server unless another instance is it or starts to be it,
    // or the runtime folder is not the user's own; false then. A socket
    // left by a program that ended is replaced.
    bool Listen();

    // Sends path to the running instance, waiting a moment for one that is
    // still starting; false when none took it.
    static bool HandOver(const CString& path);
    // The socket's path; empty when there is no runtime folder to trust.
    static QString ServerName();

signals:
    void openRequested(const CString& path);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
