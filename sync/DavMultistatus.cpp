/*
 * Turns the XML of a multi-status answer into a list of resources and a sync token. Parse walks
 * the response elements with a streaming reader, ReadProp collects the properties of one propstat,
 * and Parse merges them into the resource if that propstat succeeded. All helpers share the one
 * reader, so each must leave it at the end tag of the element it was given; stopping earlier or
 * later would put the callers' loops on the wrong level. The result is marked valid only after the
 * whole body has been read without an XML error.
 */
#include "DavMultistatus.h"

#include <QUrl>
#include <QXmlStreamReader>

namespace {
const QString kDav = QStringLiteral("DAV:");
const QString kCardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");
const QString kCalendarServer = QStringLiteral("http://calendarserver.org/ns/");

bool Is(const QXmlStreamReader& xml, const QString& ns, const char* name) {
    return xml.namespaceUri() == ns && xml.name() == QLatin1String(name);
}

// Takes the second word: "HTTP/1.1 404 Not Found" gives 404. A line without one, or with a word
// that is no number, gives 0, which Parse treats as no status.
int StatusCode(const QString& line) {
    // "HTTP/1.1 200 OK"
    const QStringList parts = line.trimmed().split(' ', Qt::SkipEmptyParts);
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

QString HrefPath(const QString& href) {
    const QUrl url(href.trimmed());
    return url.path(QUrl::FullyDecoded);
}

// Consumes the element the reader is on; true when a descendant is ns:name.
bool HoldsElement(QXmlStreamReader& xml, const QString& ns, const char* name) {
    bool found = false;
    // Starts at 1 for the element the reader is already on, so the loop ends on that element's own
    // end tag. It reads on after a match for the same reason.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            found = found || Is(xml, ns, name);
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return found;
}

// Reads the text of the first DAV:href inside the element the reader is on.
QString InnerHref(QXmlStreamReader& xml) {
    QString href;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (Is(xml, kDav, "href") && href.isEmpty()) {
                href = HrefPath(xml.readElementText());
                // readElementText has already consumed the href's end tag, so depth must not be
                // raised for it.
                continue;
            }
            ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    // Empty when there was no href, as in a current-user-principal that holds only an
    // unauthenticated element.
    return href;
}

// Expects the reader on a prop element. Every branch consumes its child completely, so that the
// next readNextStartElement finds a sibling and not something nested.
void ReadProp(QXmlStreamReader& xml, CDavResource& resource) {
    while (xml.readNextStartElement()) {
        if (Is(xml, kDav, "getetag")) {
            resource.etag = xml.readElementText().trimmed().toUtf8();
        } else if (Is(xml, kCalendarServer, "getctag")) {
            resource.ctag = xml.readElementText().trimmed().toUtf8();
        } else if (Is(xml, kDav, "displayname")) {
            resource.displayName = xml.readElementText().trimmed();
        } else if (Is(xml, kDav, "resourcetype")) {
            // A resource can have several types at once: an address book normally lists both
            // collection and addressbook.
            while (xml.readNextStartElement()) {
                if (Is(xml, kDav, "collection"))
                    resource.collection = true;
                else if (Is(xml, kCardDav, "addressbook"))
                    resource.addressBook = true;
                xml.skipCurrentElement();
            }
        } else if (Is(xml, kDav, "current-user-principal")) {
            resource.principal = InnerHref(xml);
        } else if (Is(xml, kCardDav, "addressbook-home-set")) {
            resource.homeSet = InnerHref(xml);
        } else if (Is(xml, kCardDav, "address-data")) {
            // Not trimmed, unlike the other texts: the card is kept with its own line ends.
            resource.vcard = xml.readElementText().toUtf8();
        } else if (Is(xml, kDav, "supported-report-set")) {
            resource.syncCollection = HoldsElement(xml, kDav, "sync-collection");
        } else {
            xml.skipCurrentElement();
        }
    }
}

} // namespace

CDavMultistatus CDavMultistatus::Parse(const QByteArray& body) {
    CDavMultistatus result;
    QXmlStreamReader xml(body);
    // Another root element, or no XML at all, leaves valid false with nothing collected.
    if (!xml.readNextStartElement() || !Is(xml, kDav, "multistatus"))
        return result;
    while (xml.readNextStartElement()) {
        if (Is(xml, kDav, "sync-token")) {
            result.syncToken = xml.readElementText().trimmed().toUtf8();
            continue;
        }
        if (!Is(xml, kDav, "response")) {
            xml.skipCurrentElement();
            continue;
        }
        CDavResource resource;
        while (xml.readNextStartElement()) {
            if (Is(xml, kDav, "href")) {
                resource.href = HrefPath(xml.readElementText());
            } else if (Is(xml, kDav, "status")) {
                resource.status = StatusCode(xml.readElementText());
            } else if (Is(xml, kDav, "propstat")) {
                // The status often follows the prop it belongs to, so properties are gathered here
                // first and merged once the status is known.
                CDavResource found;
                int status = 0;
                while (xml.readNextStartElement()) {
                    if (Is(xml, kDav, "prop"))
                        ReadProp(xml, found);
                    else if (Is(xml, kDav, "status"))
                        status = StatusCode(xml.readElementText());
                    else
                        xml.skipCurrentElement();
                }
                // A server lists properties it lacks in a propstat of their own, usually with 404
                // and empty elements; these are passed over. A propstat without a readable status
                // is passed over as well.
                if (status >= 200 && status < 300) {
                    // Only filled values are copied, so a second successful propstat cannot blank
                    // what an earlier one gave.
                    if (!found.etag.isEmpty())
                        resource.etag = found.etag;
                    if (!found.ctag.isEmpty())
                        resource.ctag = found.ctag;
                    resource.collection |= found.collection;
                    resource.addressBook |= found.addressBook;
                    if (!found.displayName.isEmpty())
                        resource.displayName = found.displayName;
                    if (!found.principal.isEmpty())
                        resource.principal = found.principal;
                    if (!found.homeSet.isEmpty())
                        resource.homeSet = found.homeSet;
                    resource.syncCollection |= found.syncCollection;
                    if (!found.vcard.isEmpty())
                        resource.vcard = found.vcard;
                    // A status already read from the response itself stays. With propstats of 200
                    // and 404 and no other status, the resource gets 200.
                    if (resource.status == 0)
                        resource.status = status;
                }
            } else {
                xml.skipCurrentElement();
            }
        }
        result.resources.append(resource);
    }
    // A body cut off halfway gives nothing rather than a short list, in which the missing
    // resources could pass for removed ones.
    if (xml.hasError())
        return CDavMultistatus{};
    result.valid = true;
    return result;
}
