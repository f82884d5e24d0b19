#pragma once
// The passwords syncs sign in with, per user and address book: kept in memory
// for the session, and in the desktop's keyring where the user asked for it
// ("Remember the password"). Where no keyring runs, a password is asked once
// a session; the status bar says so, no message box.
#include <QString>
#include <QUrl>

#include <map>
#include <set>

class CSingleDocTemplate;

class CSyncPasswords {
public:
    explicit CSyncPasswords(CSingleDocTemplate& docTemplate);

    // From memory, else the keyring, else asked; false when the user cancels.
    bool Get(const QUrl& url, const QString& user, QString& password);
    // From memory or the keyring, never asked; false when neither holds one.
    // remembered: whether the keyring holds it.
    bool Known(const QUrl& url, const QString& user, QString& password, bool& remembered);
    // As Sync Settings left it: kept for the session, and written to the
    // keyring or removed from it.
    void Set(const QUrl& url, const QString& user, const QString& password, bool remember);
    // The server did not take it: asked again, not taken from the keyring
    // again this session; a password typed then replaces a remembered one.
    void Refused(const QUrl& url, const QString& user);

private:
    static QString Key(const QUrl& url, const QString& user);
    void ShowKeyringProblem(const QString& problem);

    CSingleDocTemplate& m_template;
    std::map<QString, QString> m_passwords;
    std::set<QString> m_refused;    // not read from the keyring again
    std::set<QString> m_remembered; // known to be in the keyring
};
