#pragma once
// Shell open in the running program: the first instance listens on a
// per-user local socket; a later start with a path hands the path over and
// ends. A message is the path's length as four bytes, high byte first, then
// the path's bytes; the server answers one byte once it has the whole path.
#include "Strings.h"

#include <QLocalServer>
#include <QObject>

class QLocalSocket;

class CShellOpenServer : public QObject {
    Q_OBJECT
public:
    explicit CShellOpenServer(QObject* parent = nullptr);

    // Listens unless another instance does; a socket left by a program that
    // ended is replaced.
    bool Listen();

    // Sends path to the running instance; false when none took it.
    static bool HandOver(const CString& path);
    static QString ServerName();

signals:
    void openRequested(const CString& path);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    QLocalServer m_server;
};
