#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One resource of a WebDAV multi-status answer, with the properties that
// discovery and the address-book listing ask for.
struct CDavResource {
    QString href;   // as the server wrote it, percent-decoded path
    int status = 0; // the response's own status (sync-collection: 404 is a removed card)
    QByteArray etag;
    QByteArray ctag; // a collection's: changes whenever a member does
    bool collection = false;
    bool addressBook = false;
    bool syncCollection = false; // the sync-collection report is among its supported reports
    QString displayName;
    QString principal; // current-user-principal
    QString homeSet;   // addressbook-home-set
    QByteArray vcard;  // address-data
};

// A parsed 207 Multi-Status body; namespaces are matched by URI, whatever
// prefixes a server chooses.
struct CDavMultistatus {
    bool valid = false;
    QList<CDavResource> resources;
    QByteArray syncToken;

    static CDavMultistatus Parse(const QByteArray& xml);
};
