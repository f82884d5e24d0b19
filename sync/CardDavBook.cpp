/*
 * Turns address book operations into WebDAV requests, and the multistatus replies into cards and
 * lists of changes. ListChanges asks for a sync-collection report and falls back to ListAll, a
 * plain listing, when it gets no usable one; the entries of either name cards whose text Fetch
 * then loads. A request that fails is copied whole into the caller's failure, while Put and Remove
 * return the reply for the caller to judge. Nothing is remembered between calls: the caller keeps
 * the sync token, and must keep the client alive as long as this object.
 */
#include "CardDavBook.h"

#include "DavMultistatus.h"

namespace {
// Tokens, hrefs and UIDs come from outside, so a character such as & or < in them must be escaped
// or the request body would no longer be well-formed XML.
QByteArray XmlEscaped(const QByteArray& text) {
    return QString::fromUtf8(text).toHtmlEscaped().toUtf8();
}

// An empty token leaves the sync-token element empty, which asks the server for the initial
// listing of the whole book. Level 1 covers only the direct members.
QByteArray SyncCollectionBody(const QByteArray& token) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" +
           XmlEscaped(token) +
           "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop>"
           "</d:sync-collection>";
}

const QByteArray kEtagsBody = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                              "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/>"
                              "<d:resourcetype/></d:prop></d:propfind>";

const QByteArray kCtagBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:cs=\"http://calendarserver.org/ns/\">"
    "<d:prop><cs:getctag/></d:prop></d:propfind>";

const QByteArray kBookCtagBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:cs=\"http://calendarserver.org/ns/\">"
    "<d:prop><d:resourcetype/><cs:getctag/></d:prop></d:propfind>";

// A server that no longer knows the token answers 403 or 409 with the
// valid-sync-token precondition (some with 400, or 404 for the report).
bool TokenRefused(const CDavReply& reply) {
    return reply.status == 403 || reply.status == 409 || reply.status == 400 ||
           reply.status == 404 || reply.status == 410;
}
} // namespace

// Keeps the scheme, host and port of the book and replaces only the path, so href has to be a path
// from the server's root, not one relative to the book.
QUrl CCardDavBook::UrlOf(const QString& href) const {
    QUrl url = m_url;
    url.setPath(href);
    return url;
}

QString CCardDavBook::HrefIn(const QUrl& book, const QString& uid) {
    QString safe;
    for (const QChar c : uid)
        safe += (c.isLetterOrNumber() && c.unicode() < 128) || c == '-' || c == '_' ? c : '-';
    return book.path() + safe + QStringLiteral(".vcf");
}

// A listing can name the book itself and collections inside it; their paths are left out here so
// that they are never taken for cards.
bool CCardDavBook::IsCard(const QString& href) const {
    return href != m_url.path() && !href.endsWith('/');
}

bool CCardDavBook::ListChanges(const QByteArray& token, Changes& changes, CDavReply& failure) {
    changes = {};
    const CDavReply reply = m_client.Report(m_url, 0, SyncCollectionBody(token));
    if (reply.failure != CDavReply::Failure::None) {
        failure = reply;
        return false;
    }
    if (reply.status != 207) {
        // The retry passes an empty token, so this condition cannot hold a second time and the
        // recursion ends after one step.
        if (!token.isEmpty() && TokenRefused(reply))
            return ListChanges({}, changes, failure);
        return ListAll(changes, failure); // no sync-collection here
    }
    const CDavMultistatus status = CDavMultistatus::Parse(reply.body);
    if (!status.valid)
        return ListAll(changes, failure);
    // Only a report asked without a token lists the whole book. Marking a report of changes as
    // complete would make every unchanged card look deleted.
    changes.complete = token.isEmpty();
    changes.token = status.syncToken;
    for (const CDavResource& resource : status.resources) {
        if (!IsCard(resource.href))
            continue;
        // In a sync-collection report a member's own 404 means it was deleted since the token.
        // Members with other statuses outside 2xx go in neither list.
        if (resource.status == 404)
            changes.removed.append(resource.href);
        else if (resource.status >= 200 && resource.status < 300)
            changes.changed.append({resource.href, resource.etag});
    }
    return true;
}

bool CCardDavBook::Ctag(QByteArray& ctag, CDavReply& failure) {
    ctag.clear();
    const CDavReply reply = m_client.Propfind(m_url, 0, kCtagBody);
    if (reply.failure != CDavReply::Failure::None) {
        failure = reply;
        return false;
    }
    // Any reply from the server counts as success: with a status other than 207, or no CTag for
    // this path, the method returns true and ctag stays empty.
    if (reply.status == 207)
        for (const CDavResource& resource : CDavMultistatus::Parse(reply.body).resources)
            if (resource.href == m_url.path() && !resource.ctag.isEmpty())
                ctag = resource.ctag;
    return true;
}

bool CCardDavBook::StillBook(bool& isBook, QByteArray& ctag, CDavReply& failure) {
    isBook = false;
    ctag.clear();
    const CDavReply reply = m_client.Propfind(m_url, 0, kBookCtagBody);
    if (reply.failure != CDavReply::Failure::None) {
        failure = reply;
        return false;
    }
    // The server did answer, so this is not a failure: isBook stays false and the caller learns
    // that the address no longer serves as the book.
    if (reply.status != 207 || reply.url != m_url)
        return true;
    for (const CDavResource& resource : CDavMultistatus::Parse(reply.body).resources)
        if (resource.href == m_url.path() && resource.addressBook) {
            isBook = true;
            ctag = resource.ctag;
        }
    return true;
}

bool CCardDavBook::MultistatusOf(const CDavReply& reply, CDavMultistatus& status,
                                 CDavReply& failure) {
    if (reply.failure == CDavReply::Failure::None && reply.status == 207) {
        status = CDavMultistatus::Parse(reply.body);
        if (status.valid)
            return true;
    }
    // Reached also when the server answered with another status or an unreadable body. The failure
    // field is then None, so callers have to look at the status as well.
    failure = reply;
    return false;
}

bool CCardDavBook::ListAll(Changes& changes, CDavReply& failure) {
    changes = {};
    CDavMultistatus status;
    if (!MultistatusOf(m_client.Propfind(m_url, 1, kEtagsBody), status, failure))
        return false;
    // Set only after the listing has parsed, so a failed request never passes for an empty book.
    // The token stays empty, and the next ListChanges given it asks for everything again.
    changes.complete = true;
    for (const CDavResource& resource : status.resources)
        if (IsCard(resource.href) && !resource.collection)
            changes.changed.append({resource.href, resource.etag});
    return true;
}

bool CCardDavBook::Fetch(const QStringList& hrefs, QList<Card>& cards, CDavReply& failure) {
    // With batches of 250, 600 hrefs make three requests of 250, 250 and 100; an empty list makes
    // none and succeeds. Cards are appended to what the list already holds, and those of earlier
    // batches stay there when a later one fails.
    for (qsizetype first = 0; first < hrefs.size(); first += kFetchBatch) {
        QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<c:addressbook-multiget xmlns:d=\"DAV:\" "
                          "xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
                          "<d:prop><d:getetag/><c:address-data/></d:prop>";
        // The href is percent-encoded first and XML-escaped second: a space goes out as %20, and
        // an & that remains in the path is then escaped for the body.
        for (qsizetype i = first; i < std::min(hrefs.size(), first + kFetchBatch); ++i)
            body += "<d:href>" + XmlEscaped(QUrl(hrefs[i]).toEncoded()) + "</d:href>";
        body += "</c:addressbook-multiget>";
        CDavMultistatus status;
        if (!MultistatusOf(m_client.Report(m_url, 1, body), status, failure))
            return false;
        // An href the server reports without a 2xx status or card text is skipped without an
        // error, so fewer cards than hrefs can come back.
        for (const CDavResource& resource : status.resources)
            if (resource.status >= 200 && resource.status < 300 && !resource.vcard.isEmpty())
                cards.append({resource.href, resource.etag, resource.vcard});
    }
    return true;
}

bool CCardDavBook::FindUid(const QByteArray& uid, Card& card, CDavReply& failure) {
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                            "<c:addressbook-query xmlns:d=\"DAV:\" "
                            "xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
                            "<d:prop><d:getetag/><c:address-data/></d:prop><c:filter>"
                            "<c:prop-filter name=\"UID\"><c:text-match collation=\"i;octet\" "
                            "match-type=\"equals\">" +
                            XmlEscaped(uid) +
                            "</c:text-match></c:prop-filter></c:filter></c:addressbook-query>";
    CDavMultistatus status;
    if (!MultistatusOf(m_client.Report(m_url, 1, body), status, failure))
        return false;
    // The first usable match wins. When none is found, failure is left untouched, so a caller that
    // tells "no such card" from an error must pass it in empty.
    for (const CDavResource& resource : status.resources)
        if (IsCard(resource.href) && resource.status >= 200 && resource.status < 300 &&
            !resource.vcard.isEmpty()) {
            card = {resource.href, resource.etag, resource.vcard};
            return true;
        }
    return false;
}

CDavReply CCardDavBook::Put(const QString& href, const QByteArray& vcard, const QByteArray& etag) {
    return m_client.Put(UrlOf(href), vcard, etag);
}

CDavReply CCardDavBook::Remove(const QString& href, const QByteArray& etag) {
    return m_client.Delete(UrlOf(href), etag);
}
