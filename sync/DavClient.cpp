/*
 * Sends WebDAV requests and turns what happens to them into a CDavReply. The public verbs only add
 * their headers and go through Send, which checks whether the password may travel, repeats
 * requests the server put off and follows redirects itself. SendOnce does a single exchange,
 * running a local event loop until the reply is finished, timed out or cancelled. A failure value
 * means the exchange itself went wrong; other HTTP errors, such as 404 or 412, come back with
 * failure None and their status, so callers have to look at both.
 */
#include "DavClient.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QThread>
#include <QTimer>

namespace {
constexpr int kRedirectLimit = 5;
constexpr int kLongestRetryWaitSeconds = 60;

bool SameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == "https" ? 443 : 80) == b.port(b.scheme() == "https" ? 443 : 80);
}

// Takes the header as a number of seconds within 0 to 60: "120" gives 60. A date, which the header
// may also hold, does not parse as a number and gives 1.
int RetryAfterSeconds(const CDavReply& reply) {
    bool ok = false;
    const int seconds = reply.Header("Retry-After").trimmed().toInt(&ok);
    if (!ok || seconds < 0)
        return 1;
    return std::min(seconds, kLongestRetryWaitSeconds);
}
} // namespace

// The first header of that name wins. An absent header and an empty one both give an empty array.
QByteArray CDavReply::Header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

CDavClient::CDavClient() {
    // Redirects have to reach Send as plain 3xx replies, because it decides at each hop whether
    // the password goes along.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

bool CDavClient::IsLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host.compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool CDavClient::MaySendPassword(const QUrl& url) const {
    return url.scheme() == "https" || IsLoopback(url) || m_allowPlainHttp;
}

CDavReply CDavClient::Send(const QByteArray& method, const QUrl& url, const QByteArray& body,
                           const QList<std::pair<QByteArray, QByteArray>>& headers) {
    // Checked before anything is sent, so a refused request causes no network traffic.
    if (!m_credentials.user.isEmpty() && !MaySendPassword(url)) {
        CDavReply refused;
        refused.failure = CDavReply::Failure::InsecureAuth;
        refused.url = url;
        return refused;
    }
    QUrl target = url;
    bool withAuth = !m_credentials.user.isEmpty();
    int retries = 0;
    for (int redirects = 0;;) {
        CDavReply reply = SendOnce(method, target, body, headers, withAuth);
        if (reply.failure != CDavReply::Failure::None)
            return reply;
        const int status = reply.status;
        // The retry count runs over the whole call, redirects included. Once it is used up, the
        // 429 or 503 itself goes back to the caller.
        if ((status == 429 || status == 503) && !reply.Header("Retry-After").isEmpty() &&
            retries < m_retryLimit) {
            ++retries;
            // The wait ends early when the request is cancelled.
            for (int waited = 0; waited < RetryAfterSeconds(reply) * 10; ++waited) {
                if (m_cancel && m_cancel->load()) {
                    reply.failure = CDavReply::Failure::Cancelled;
                    return reply;
                }
                QThread::msleep(100);
            }
            // The same target is asked again, without counting as a redirect.
            continue;
        }
        const bool redirect =
            status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (!redirect || reply.Header("Location").isEmpty())
            return reply;
        // Five redirects are followed; a sixth ends the call with the last 3xx reply.
        if (++redirects > kRedirectLimit) {
            reply.failure = CDavReply::Failure::TooManyRedirects;
            return reply;
        }
        // Location may be relative, so it is resolved against the address that sent it, not the
        // one first asked for.
        const QUrl next = target.resolved(QUrl::fromEncoded(reply.Header("Location")));
        // The comparison is with the first address, not the previous hop. Once withAuth is off it
        // stays off for the rest of the call, even if a later redirect leads back.
        if (!SameOrigin(next, url))
            withAuth = false;
        else if (withAuth && !MaySendPassword(next))
            withAuth = false;
        target = next;
    }
}

CDavReply CDavClient::SendOnce(const QByteArray& method, const QUrl& url, const QByteArray& body,
                               const QList<std::pair<QByteArray, QByteArray>>& headers,
                               bool withAuth) {
    CDavReply result;
    result.url = url;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // Only a default: Put brings its own vCard type, which must not be overwritten.
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setRawHeader("Content-Type", "application/xml; charset=utf-8");
    if (withAuth) {
        const QByteArray pair = (m_credentials.user + ':' + m_credentials.password).toUtf8();
        request.setRawHeader("Authorization", "Basic " + pair.toBase64());
    }

    QNetworkReply* reply = m_network.sendCustomRequest(request, method, body);
    // Runs during the handshake, the point at which ignoreSslErrors can still let the connection
    // go on. The fingerprint is stored whether or not it matches, so the caller can show it. toHex
    // writes lower case, which is why SetTrustedCertificate lowers its argument.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError>&) {
        const QByteArray digest =
            reply->sslConfiguration().peerCertificate().digest(QCryptographicHash::Sha256);
        result.certificateSha256 = QString::fromLatin1(digest.toHex());
        if (!m_trustedSha256.isEmpty() && result.certificateSha256 == m_trustedSha256)
            reply->ignoreSslErrors();
    });

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    bool timedOut = false;
    // abort makes the reply finish, which ends the loop below. The flag is what later tells a
    // timeout from a cancelled request, since both end in abort.
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QTimer cancelPoll;
    bool cancelled = false;
    // The flag is set from another thread and sends no signal, so it is polled every 100 ms.
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (m_cancel && m_cancel->load()) {
            cancelled = true;
            reply->abort();
        }
    });
    // Any data arriving restarts the clock: only a silent server times out.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                     [&] { timeout.start(m_timeoutMs); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timeout.start(m_timeoutMs);
    cancelPoll.start(100);
    // A reply that has already finished will not emit the signal again, and the loop would wait
    // for nothing.
    if (!reply->isFinished())
        loop.exec();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        result.headers.append({name, value});
    const QNetworkReply::NetworkError error = reply->error();
    result.errorText = reply->errorString();
    reply->deleteLater();

    // Our own aborts come first: they can leave the status at 0, which would otherwise read as
    // Unreachable. A certificate failure also has no status and so is tested before that too.
    if (cancelled)
        result.failure = CDavReply::Failure::Cancelled;
    else if (timedOut)
        result.failure = CDavReply::Failure::TimedOut;
    else if (result.status == 401)
        result.failure = CDavReply::Failure::Refused;
    else if (error == QNetworkReply::SslHandshakeFailedError)
        result.failure = CDavReply::Failure::Certificate;
    else if (result.status == 0)
        result.failure = CDavReply::Failure::Unreachable;
    return result;
}

// Depth 0 asks about the resource itself, 1 about its direct members as well.
CDavReply CDavClient::Propfind(const QUrl& url, int depth, const QByteArray& body) {
    return Send("PROPFIND", url, body, {{"Depth", QByteArray::number(depth)}});
}

CDavReply CDavClient::Report(const QUrl& url, int depth, const QByteArray& body) {
    return Send("REPORT", url, body, {{"Depth", QByteArray::number(depth)}});
}

CDavReply CDavClient::Get(const QUrl& url) {
    return Send("GET", url);
}

CDavReply CDavClient::Put(const QUrl& url, const QByteArray& card, const QByteArray& etag) {
    QList<std::pair<QByteArray, QByteArray>> headers = {
        {"Content-Type", "text/vcard; charset=utf-8"}};
    // Either condition makes the server answer 412 instead of overwriting a card that appeared or
    // changed meanwhile.
    if (etag.isEmpty())
        headers.append(std::pair<QByteArray, QByteArray>("If-None-Match", "*"));
    else
        headers.append(std::pair<QByteArray, QByteArray>("If-Match", etag));
    return Send("PUT", url, card, headers);
}

// With an etag the card is deleted only if it is still that version; without one the request is
// unconditional.
CDavReply CDavClient::Delete(const QUrl& url, const QByteArray& etag) {
    QList<std::pair<QByteArray, QByteArray>> headers;
    if (!etag.isEmpty())
        headers.append(std::pair<QByteArray, QByteArray>("If-Match", etag));
    return Send("DELETE", url, {}, headers);
}
