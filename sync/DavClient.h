#pragma once

#include "DavReply.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

// The WebDAV requests a CardDAV client sends, one at a time, waited for.
// Basic authentication goes only over HTTPS or to a loopback address unless
// plain HTTP was allowed; redirects are followed, but the password never goes
// to another host than the one it was given for.
class CDavClient {
public:
    struct Credentials {
        QString user;
        QString password;
    };

    CDavClient();

    void SetCredentials(const Credentials& credentials) { m_credentials = credentials; }
    void SetAllowPlainHttp(bool allow) { m_allowPlainHttp = allow; }
    // A certificate the user chose to trust for this server, by SHA-256 (hex).
    void SetTrustedCertificate(const QString& sha256) { m_trustedSha256 = sha256.toLower(); }
    void SetTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    // Set from another thread to stop the request under way.
    void SetCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }
    // How long to wait before repeating a request the server asked to repeat
    // later (429, 503 with Retry-After); tests shorten it.
    void SetRetryLimit(int retries) { m_retryLimit = retries; }

    CDavReply Send(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                   const QList<std::pair<QByteArray, QByteArray>>& headers = {});

    CDavReply Propfind(const QUrl& url, int depth, const QByteArray& body);
    CDavReply Report(const QUrl& url, int depth, const QByteArray& body);
    CDavReply Get(const QUrl& url);
    // Creates the card when etag is empty (If-None-Match: *), replaces it otherwise (If-Match).
    CDavReply Put(const QUrl& url, const QByteArray& card, const QByteArray& etag);
    CDavReply Delete(const QUrl& url, const QByteArray& etag);

    static bool IsLoopback(const QUrl& url);

private:
    CDavReply SendOnce(const QByteArray& method, const QUrl& url, const QByteArray& body,
                       const QList<std::pair<QByteArray, QByteArray>>& headers, bool withAuth);
    bool MaySendPassword(const QUrl& url) const;

    QNetworkAccessManager m_network;
    Credentials m_credentials;
    bool m_allowPlainHttp = false;
    QString m_trustedSha256;
    int m_timeoutMs = 30000;
    int m_retryLimit = 3;
    const std::atomic<bool>* m_cancel = nullptr;
};
