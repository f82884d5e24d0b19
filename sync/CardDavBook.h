#pragma once

#include "DavClient.h"
#include "DavMultistatus.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// One address book on a CardDAV server: what changed since the last sync,
// the cards themselves, and the writes.
class CCardDavBook {
public:
    struct CardRef {
        QString href; // path on the server
        QByteArray etag;
    };
    struct Card {
        QString href;
        QByteArray etag;
        QByteArray vcard;
    };
    struct Changes {
        bool complete = false; // every card is listed: what is not listed is gone
        QList<CardRef> changed;
        QStringList removed; // hrefs, only when not complete
        QByteArray token;    // to give next time; empty when the server keeps none
    };

    static constexpr int kFetchBatch = 250;

    CCardDavBook(CDavClient& client, const QUrl& url) : m_client(client), m_url(url) {}

    const QUrl& Url() const { return m_url; }
    QUrl UrlOf(const QString& href) const;
    // Where a new card with this UID goes: UID.vcf in the book.
    QString HrefFor(const QString& uid) const { return HrefIn(m_url, uid); }
    static QString HrefIn(const QUrl& book, const QString& uid);

    // With a token: what changed since it (sync-collection); without one, or
    // when the server no longer knows it or offers no sync-collection: every card.
    bool ListChanges(const QByteArray& token, Changes& changes, CDavReply& failure);
    // The book's CTag, which changes with every card; empty when the server keeps none.
    bool Ctag(QByteArray& ctag, CDavReply& failure);
    // In one request: whether the address is still an address book (answered
    // there, not after a redirect), and its CTag. False only with failure set.
    bool StillBook(bool& isBook, QByteArray& ctag, CDavReply& failure);
    // The cards at hrefs, a batch of addressbook-multiget at a time.
    bool Fetch(const QStringList& hrefs, QList<Card>& cards, CDavReply& failure);

    // The card with this UID (addressbook-query); false with failure empty
    // when there is none.
    bool FindUid(const QByteArray& uid, Card& card, CDavReply& failure);

    CDavReply Put(const QString& href, const QByteArray& vcard, const QByteArray& etag);
    CDavReply Remove(const QString& href, const QByteArray& etag);

private:
    bool ListAll(Changes& changes, CDavReply& failure);
    // The reply's 207 body parsed; anything else is the failure.
    static bool MultistatusOf(const CDavReply& reply, CDavMultistatus& status, CDavReply& failure);
    bool IsCard(const QString& href) const;

    CDavClient& m_client;
    QUrl m_url;
};
