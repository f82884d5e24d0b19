/*
 * Turns the outcome of a CardDAV request into one sentence for the user. A failure of the
 * connection is told by its kind; when there was none, the HTTP status decides the text.
 */
#include "SyncMessages.h"

namespace {
// QUrl gives -1 for a URL that names no port, so the bare host is shown; one that names port 8443
// is shown as host:8443.
QString HostOf(const QUrl& url) {
    return url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}
} // namespace

QString DescribeFailure(const CDavReply& reply, const QUrl& url) {
    const QString host = HostOf(url);
    switch (reply.failure) {
    case CDavReply::Failure::Unreachable:
        return QStringLiteral("The server %1 does not answer.").arg(host);
    case CDavReply::Failure::TimedOut:
        return QStringLiteral("The server %1 stopped answering.").arg(host);
    case CDavReply::Failure::Refused:
        return QStringLiteral("The server %1 did not accept the user name or password.").arg(host);
    case CDavReply::Failure::Certificate:
        return QStringLiteral("The certificate of %1 cannot be verified (SHA-256 %2).")
            .arg(host, reply.certificateSha256);
    case CDavReply::Failure::InsecureAuth:
        return QStringLiteral("The password would be sent to %1 without encryption (plain "
                              "HTTP).")
            .arg(host);
    case CDavReply::Failure::TooManyRedirects:
        return QStringLiteral("The server %1 redirects too often.").arg(host);
    case CDavReply::Failure::Cancelled:
        return QStringLiteral("Cancelled.");
    // Without a failure of the connection the server did answer, so the status below has the say.
    case CDavReply::Failure::None:
        break;
    }
    if (reply.status == 409)
        return QStringLiteral("The server %1 already holds another card with the same UID.")
            .arg(host);
    if (reply.status == 507)
        return QStringLiteral("The server %1 is full.").arg(host);
    return QStringLiteral("The server %1 answered %2.").arg(host).arg(reply.status);
}

QString DescribeNotCardDav(const QUrl& url) {
    // A user name or password written into the URL is kept out of the message.
    return QStringLiteral("%1 is not a CardDAV server or address book.")
        .arg(url.toString(QUrl::RemoveUserInfo));
}
