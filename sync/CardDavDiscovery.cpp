/*
 * Walks from one given address to the address books of a CardDAV server, and makes new books.
 * Discover sends a chain of PROPFIND requests through Ask, trying the given address, the
 * well-known address, the principal and the home as far as each is needed, and AddBooks turns the
 * answers into results. Ask leaves the address that answered in m_answered and AddBooks builds its
 * URLs on it, so AddBooks must directly follow the Ask whose resources it gets.
 */
#include "CardDavDiscovery.h"

#include "DavMultistatus.h"

#include <QUuid>

namespace {
const QByteArray kDiscoveryBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:prop>"
    "<d:resourcetype/><d:displayname/><d:current-user-principal/><c:addressbook-home-set/>"
    "</d:prop></d:propfind>";

QUrl WithSlash(QUrl url) {
    if (!url.path().endsWith('/'))
        url.setPath(url.path() + '/');
    return url;
}

QString XmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}
} // namespace

// False with result.failure still None means the server answered, but not with a usable 207 (a
// 404, say); Discover then tries the next way. On false, resources and m_answered keep their
// earlier values.
bool CCardDavDiscovery::Ask(const QUrl& url, int depth, QList<CDavResource>& resources,
                            Result& result) {
    const CDavReply reply = m_client.Propfind(url, depth, kDiscoveryBody);
    if (reply.failure != CDavReply::Failure::None) {
        result.failure = reply;
        return false;
    }
    if (reply.status != 207)
        return false;
    const CDavMultistatus status = CDavMultistatus::Parse(reply.body);
    if (!status.valid)
        return false;
    resources = status.resources;
    for (CDavResource& resource : resources)
        if (resource.href.isEmpty())
            resource.href = reply.url.path();
    // Hrefs are paths on the host that answered (after redirects).
    m_answered = reply.url;
    return true;
}

void CCardDavDiscovery::AddBooks(const QList<CDavResource>& resources, Result& result) const {
    for (const CDavResource& resource : resources) {
        if (!resource.addressBook)
            continue;
        QUrl url = m_answered;
        url.setPath(resource.href);
        // The slash is added before the comparison, so /dav/ann/friends and /dav/ann/friends/
        // count as one book.
        url = WithSlash(url);
        const bool known = std::any_of(result.books.begin(), result.books.end(),
                                       [&](const CAddressBook& book) { return book.url == url; });
        // Without a display name the last folder serves: /dav/ann/friends/ has an empty section
        // after its final slash, so the second from the end is friends.
        if (!known)
            result.books.append({url, resource.displayName.isEmpty()
                                          ? resource.href.section('/', -2, -2)
                                          : resource.displayName});
    }
}

CCardDavDiscovery::Result CCardDavDiscovery::Discover(const QUrl& given) {
    Result result;
    QList<CDavResource> resources;
    QString principal;
    QString home;
    QUrl base = given;

    if (Ask(given, 0, resources, result) && !resources.isEmpty()) {
        base = m_answered;
        const CDavResource& self = resources.first();
        if (self.addressBook) {
            AddBooks(resources, result);
            result.givenIsBook = true;
            QUrl parent = result.books.first().url;
            // AddBooks made the path end in a slash, so the cut from /dav/ann/friends/ leaves
            // /dav/ann, and the slash is put back.
            parent.setPath(parent.path().section('/', 0, -3) + '/');
            result.home = parent;
            return result;
        }
        principal = self.principal;
        home = self.homeSet;
    }
    if (!result.Ok())
        return result;

    if (principal.isEmpty() && home.isEmpty()) {
        QUrl wellKnown = given;
        wellKnown.setPath(QStringLiteral("/.well-known/carddav"));
        if (Ask(wellKnown, 0, resources, result) && !resources.isEmpty()) {
            base = m_answered;
            principal = resources.first().principal;
            home = resources.first().homeSet;
        }
        if (result.failure.failure != CDavReply::Failure::None &&
            result.failure.failure != CDavReply::Failure::Refused)
            result.failure = {}; // a server without the well-known address is no failure
        if (!result.Ok())
            return result;
    }

    if (home.isEmpty() && !principal.isEmpty()) {
        QUrl principalUrl = base;
        // The principal is a bare path, so it needs the host that named it, which may differ from
        // the given one after a redirect.
        principalUrl.setPath(principal);
        if (Ask(principalUrl, 0, resources, result) && !resources.isEmpty()) {
            base = m_answered;
            home = resources.first().homeSet;
        }
        if (!result.Ok())
            return result;
    }

    QUrl homeUrl = base;
    if (!home.isEmpty())
        homeUrl.setPath(home);
    else
        homeUrl = given; // the address given may be the home itself
    // Depth 1 returns the home itself along with its direct members; AddBooks drops what is not an
    // address book.
    if (Ask(WithSlash(homeUrl), 1, resources, result))
        AddBooks(resources, result);
    if (!result.Ok())
        return result;
    result.home = WithSlash(homeUrl);
    // A home or principal proves the server speaks CardDAV, so an empty list is then a valid
    // result.
    if (result.books.isEmpty() && home.isEmpty() && principal.isEmpty())
        result.notCardDav = true;
    return result;
}

CDavReply CCardDavDiscovery::Create(const QUrl& home, const QString& displayName, QUrl& created) {
    created = WithSlash(home);
    // A random folder name keeps two books with the same display name apart. The address is handed
    // back through created even when the request fails, so the reply has to be checked first.
    created.setPath(created.path() + QUuid::createUuid().toString(QUuid::WithoutBraces) + '/');
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<d:mkcol xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:set><d:prop>"
        "<d:resourcetype><d:collection/><c:addressbook/></d:resourcetype><d:displayname>" +
        XmlEscaped(displayName).toUtf8() + "</d:displayname></d:prop></d:set></d:mkcol>";
    return m_client.Send("MKCOL", created, body);
}
