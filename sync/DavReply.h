#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// What one WebDAV request came back with, or why it did not.
struct CDavReply {
    enum class Failure {
        None,
        Unreachable,  // no connection, or the host is unknown
        TimedOut,     // the server stopped answering
        Refused,      // 401 or 403: the user name or password was not taken
        Certificate,  // the server's certificate does not verify
        InsecureAuth, // the password would cross the network in the clear
        TooManyRedirects,
        Cancelled,
    };

    Failure failure = Failure::None;
    int status = 0;
    QUrl url; // after redirects
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QString errorText;         // the network layer's own words, where it gave any
    QString certificateSha256; // of the server's certificate, when it did not verify

    bool Ok() const { return failure == Failure::None && status >= 200 && status < 300; }
    QByteArray Header(const QByteArray& name) const;
    QByteArray ETag() const { return Header("ETag"); }
};
