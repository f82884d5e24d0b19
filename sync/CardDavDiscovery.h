#pragma once

#include "DavClient.h"
#include "DavMultistatus.h"

#include <QList>
#include <QString>
#include <QUrl>

// An address book found on a CardDAV server.
struct CAddressBook {
    QUrl url;
    QString displayName;
};

// Finds the address books behind what a user typed: the address itself when
// it is one, else the server's principal (its own, or through
// /.well-known/carddav), its address-book home, and the books under it.
class CCardDavDiscovery {
public:
    struct Result {
        bool notCardDav = false; // the server answered, but no address book is there
        CDavReply failure;       // a request that did not get through
        QList<CAddressBook> books;
        bool givenIsBook = false; // the address typed was the address book itself
        QUrl home;                // where a new address book can be made

        bool Ok() const { return !notCardDav && failure.failure == CDavReply::Failure::None; }
    };

    explicit CCardDavDiscovery(CDavClient& client) : m_client(client) {}

    Result Discover(const QUrl& given);
    // An address book named displayName under home (extended MKCOL).
    CDavReply Create(const QUrl& home, const QString& displayName, QUrl& created);

private:
    // PROPFIND for the discovery properties; false when the answer holds none
    // (or the request failed: then result.failure says why).
    bool Ask(const QUrl& url, int depth, QList<CDavResource>& resources, Result& result);
    void AddBooks(const QList<CDavResource>& resources, Result& result) const;

    CDavClient& m_client;
    QUrl m_answered; // the address that answered the last request, after redirects
};
