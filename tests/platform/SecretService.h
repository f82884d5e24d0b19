#pragma once
// A D-Bus session bus of the test's own, in a temporary folder, with or
// without a keyring (gnome-keyring-daemon, unlocked, its files in that
// folder) offering the Secret Service on it. Nothing is started on demand
// on this bus, so the user's own keyring is never reached. Both daemons are
// stopped by their process ids.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

class CSecretService {
public:
    explicit CSecretService(bool withKeyring);
    ~CSecretService();
    CSecretService(const CSecretService&) = delete;
    CSecretService& operator=(const CSecretService&) = delete;

    bool Start();
    QString BusAddress() const;
    // The environment a program started by the test reaches this bus with.
    QProcessEnvironment Environment() const;
    // This process reaches this bus from now on, and lives on when it goes.
    void UseInThisProcess() const;
    // The keyring goes; the bus stays.
    void StopKeyring() { Stop(m_keyring); }
    // Every byte under the folder the keyring keeps its files in.
    QByteArray KeyringFiles() const;

private:
    bool WaitForName(const QString& name, int milliseconds) const;
    static void Stop(QProcess& process);

    bool m_withKeyring;
    QTemporaryDir m_folder;
    QProcess m_bus;
    QProcess m_keyring;
};
