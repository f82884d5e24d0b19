#pragma once

#include "BookProbe.h"
#include "CardDavBook.h"
#include "CardDavDiscovery.h"
#include "DavClient.h"
#include "DocumentCards.h"
#include "GroupCardSync.h"
#include "QorDoc.h"
#include "SyncPlan.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// One sync of a document with its CardDAV address book: what changed on the
// server comes down and is merged into the document, what changed here goes
// up, deletions cross over, then the document and its kept cards are saved
// with where the sync left off. The document is saved before anything goes
// up, with the UIDs and places new cards will take, so a sync cut off at any
// point loses nothing and doubles nothing the next time.
class CSyncSession {
public:
    struct Options {
        QUrl url; // the address book or a server to find it on; empty: the one bound
        CDavClient::Credentials credentials;
        CSyncPlan::Choice onConflict = CSyncPlan::Choice::Both;
        // When set, asked for each person in conflict instead of onConflict;
        // called on the sync's thread, before anything changes on either side.
        CSyncPlan::Chooser askConflict;
        bool dryRun = false;
        bool allowMassDelete = false;
        // Unless allowMassDelete, asked with the persons here and the cards
        // there a sync would delete when that is more than half of one side
        // or all of it; false, or unset, refuses the sync. Called on the
        // sync's thread, before anything changes on either side.
        std::function<bool(int deleteHere, int deleteThere)> askMassDelete;
        // When set, asked on the sync's thread right before the document
        // changes; false stops the sync there, nothing changed on either side.
        std::function<bool()> mayChange;
        bool allowPlainHttp = false;
        QString trustedCertificate;
        // The bound book asked ahead; its answer is taken when it was asked
        // of the book this sync goes to, as the same user.
        CBookProbe* ahead = nullptr;
    };
    struct ConflictSeen {
        std::string name;
        std::vector<CThreeWayMerge::Conflict> fields;
    };
    struct Summary {
        int addedHere = 0, updatedHere = 0, deletedHere = 0;
        int addedThere = 0, updatedThere = 0, deletedThere = 0;
        std::vector<ConflictSeen> conflicts;
        int failed = 0; // steps on the server that did not go through
        bool cancelled = false;
    };
    enum class Outcome {
        Done,
        PartlyDone, // some steps failed; Message() says the first; nothing is lost
        Refused,    // nothing changed on either side; Message() says why
        Cancelled,  // stopped by the user; the summary says what was done until then
    };

    // save writes the document and its kept cards, and throws on failure.
    CSyncSession(CQorDoc& doc, CDocumentCards& cards, std::function<void()> save);

    Outcome Run(const Options& options);
    // From any thread: Run stops at its next safe point, cutting short the
    // request under way; what was done until then is kept and saved.
    void Stop() { m_stop = true; }

    const Summary& GetSummary() const { return m_summary; }
    const QString& Message() const { return m_message; }
    // Refused because the server did not take the user name or password.
    bool CredentialsRefused() const { return m_credentialsRefused; }
    // When the server holds several address books and none was named.
    const QList<CAddressBook>& Books() const { return m_books; }
    QUrl BookUrl() const { return m_bookUrl; }
    // The SHA-256 (hex) of the server's certificate when it did not verify
    // and was not trusted: the user may choose to trust it.
    const QString& UntrustedCertificate() const { return m_untrusted; }
    // "12 persons updated here, 3 added here; 5 updated on the server, 1 conflict."
    QString SummaryText() const;

    // The certificate trusted for url's server (empty: the bound one's): the
    // one given, else the one pinned for it in the binding.
    static QString TrustedFor(const QUrl& url, const QString& given,
                              const std::optional<CSyncBinding>& bound);

    static constexpr std::size_t kMostCards = CQorDoc::kMaxPersons;

private:
    struct Fetched {
        CCardDavBook::Card card;
        QByteArray uid;
        CPerson fields;
        bool person = false; // a group card maps to no person
    };

    bool FindBook(CDavClient& client, const Options& options);
    // Whether the bound book at url is still an address book, and its CTag;
    // false, refused, when the server could not be asked.
    bool AskBound(CDavClient& client, const Options& options, const QUrl& url, bool& isBook,
                  QByteArray& ctag);
    // Neither side changed since the last sync left both the same.
    bool UnchangedSince(const CSyncBinding& bound, const QByteArray& ctag);
    void ApplyHere(const CSyncPlan& plan, const std::vector<CSyncPlan::Local>& locals);
    void ApplyThere(CCardDavBook& book, const CSyncPlan& plan,
                    const std::vector<CSyncPlan::Local>& locals);
    // The group cards' uploads and deletions, after the persons'.
    void ApplyGroupsThere(CCardDavBook& book);
    bool AdoptSameUid(CCardDavBook& book, CPerson& person, const std::string& uid,
                      CDavReply& reply);
    bool RetryChanged(CCardDavBook& book, const QString& href, const CPerson& base, CPerson& person,
                      const std::string& uid, QByteArray& card, CDavReply& reply);
    void JoinGroups(CPerson& person);
    void Keep(const CPerson& person, const std::string& uid, const QByteArray& card,
              const QString& href, const QByteArray& etag, const CPerson& exchanged);
    // Refused before anything changed: the failure said in Message().
    void Refuse(const CDavReply& failure, const QUrl& url);
    void Failed(const CDavReply& reply, const QString& what);
    bool Stopping() const { return m_stop.load(); }
    // An update there that changes the card: not only groups that group cards carry.
    bool GoesUp(const CSyncPlan::Step& step, const std::vector<CSyncPlan::Local>& locals);
    // A step on the server that the stop left undone.
    void Undone(const CSyncPlan::Step& step, const std::vector<CSyncPlan::Local>& locals);

    CQorDoc& m_doc;
    CDocumentCards& m_cards;
    std::function<void()> m_save;
    QUrl m_bookUrl;
    QList<CAddressBook> m_books;
    std::vector<Fetched> m_fetched;
    // Per local card: its person here (null: deleted here), or its entry when unlinked.
    std::vector<CPerson*> m_persons;
    std::vector<std::size_t> m_unlinkedEntry;
    std::vector<CPerson*> m_added;     // per step: the person an AddHere or kept-both step made
    std::set<std::string> m_uidsThere; // of the cards on the server, as far as known here
    CGroupCardSync m_groupCards;
    Summary m_summary;
    QString m_message;
    bool m_credentialsRefused = false;
    QString m_trusted;
    QString m_untrusted;
    std::atomic<bool> m_stop = false;
};
