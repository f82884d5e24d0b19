#pragma once
// The password of a user at an address book, kept in the desktop's keyring
// (the Secret Service, through QtKeychain). Each call waits for the keyring's
// answer; the windows take no input meanwhile. Where no keyring runs, every
// call says so and nothing is kept anywhere else.
#include <QString>
#include <QUrl>

class CKeyring {
public:
    enum class Status {
        Done,
        NotFound,    // the keyring runs but holds no password for this user and address
        Unavailable, // no keyring runs, or it refused; Problem says why
    };
    struct Answer {
        Status status = Status::Unavailable;
        QString password; // once read
        QString problem;  // the keyring's own words, when it is unavailable
    };

    static Answer Read(const QUrl& url, const QString& user);
    static Answer Write(const QUrl& url, const QString& user, const QString& password);
    // Removing a password the keyring does not hold is done.
    static Answer Remove(const QUrl& url, const QString& user);

    // The name the keyring shows for the entry: "alice at https://dav.example.org/alice/book/".
    static QString EntryName(const QUrl& url, const QString& user);
};
