#pragma once

#include "CardDavBook.h"
#include "DocumentCards.h"
#include "QorDoc.h"
#include "SyncPlan.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <set>
#include <string>
#include <vector>

// The group cards of one sync (vCard 4.0 KIND:group, Apple's
// X-ADDRESSBOOKSERVER-KIND:group): their members on the server are read as
// the members' groups, and a group card goes up only when its membership
// changed here, with only the member lines of persons who joined or left the
// group here changed; members that are none of the document's persons stay.
// A group deleted here deletes its card there once none of its members is
// left; a card that still names others stays, naming only them.
class CGroupCardSync {
public:
    // What a sync does with the server's card of a group.
    enum class Step { None, Update, Add, Remove };

    CGroupCardSync(CQorDoc& doc, CDocumentCards& cards) : m_doc(doc), m_cards(cards) {}

    // The kept group cards, and the group cards fetched (new or changed
    // there); hrefs are those of the cards listed when not complete.
    void Read(const std::vector<CCardDavBook::Card>& fetched, const CSyncPlan::Listing& listing,
              bool sameBook);
    // The UID a card gives, empty without one.
    static QByteArray UidOf(const QByteArray& card);

    // The person of a card with this UID, as the server has it, takes the
    // groups whose cards there name it as a member.
    void JoinGroupsThere(CPerson& fields, const std::string& uid) const;
    // Persons whose own cards did not change there, but whose membership in a
    // group card did: their cards' fields as the server now has them, to be
    // merged as changed there; card is their kept card.
    struct Changed {
        CSyncPlan::Server server;
        QByteArray card;
    };
    std::vector<Changed> ChangedMembers(const std::vector<CSyncPlan::Local>& locals,
                                        const CSyncPlan::Listing& listing);

    // The groups group cards there carry that the card of a person does not
    // (in its own CATEGORIES): they change on the group cards, never on the
    // person's card.
    std::vector<CString> CarriedFor(const QByteArray& card) const;
    // The person without those groups, as its card is patched from.
    static CPerson Without(const CPerson& person, const std::vector<CString>& groups);
    // The person with those groups as in base: what the store keeps for it
    // until the group cards are up.
    static CPerson WithGroupsOf(const CPerson& person, const CPerson& base,
                                const std::vector<CString>& groups);

    // Decides which group cards go up, from the persons' groups now and at
    // the last sync; returns how many cards are updated, added and removed there.
    struct Counts {
        int updated = 0, added = 0, removed = 0;
    };
    Counts Plan(const CSyncPlan& plan, const std::vector<CSyncPlan::Local>& locals,
                const std::vector<std::size_t>& unlinkedEntry);
    // Anything to keep here or do there.
    bool HasWork() const;

    // The server's group cards kept as the server has them now, their groups
    // in the document's list.
    void ApplyHere();
    // The planned uploads and deletions, each with If-Match; a card changed
    // there meanwhile is merged again and tried once more. Failures are
    // given to failed with the group's name.
    using Failed = std::function<void(const CDavReply& reply, const QString& what)>;
    // Changed there once more before the second try.
    using Conflict = std::function<void(const CString& group)>;
    // Stopped before the step was done.
    using Undone = std::function<void(Step step)>;
    void ApplyThere(CCardDavBook& book, const std::function<bool()>& stopping, const Failed& failed,
                    const Conflict& conflict, const Undone& undone);

private:
    struct Group {
        std::size_t entry = CSyncPlan::kNone; // its kept entry; kNone: new there
        std::string uid;
        CString name; // as the document spells it
        // The server's card as known now; href empty: not there yet.
        QString href;
        QByteArray etag;
        QByteArray card;
        std::set<std::string> base;   // its members at the last sync (the kept card)
        std::set<std::string> theirs; // its members on the server now
        bool fetched = false;         // new or changed there
        bool gone = false;            // deleted there
        Step step = Step::None;
        std::vector<const CPerson*> joined;   // persons who joined it here
        std::vector<const CPerson*> leftHere; // persons here who left it
        std::set<std::string> left;           // keys of all who left it here, deleted ones too
    };

    // The members a group card names (keys, GroupMemberKey), its name and UID.
    static bool ReadCard(const QByteArray& card, std::set<std::string>& members, CString& name,
                         std::string& uid);
    bool InDocument(const CString& group) const;
    // The members the card has when what changed here is added to theirs.
    std::vector<std::string> Merged(const Group& group) const;
    std::set<std::string> KnownHere(const Group& group) const;
    void Keep(Group& group, const QByteArray& card, const QString& href, const QByteArray& etag);
    // The group is up: those who joined or left it here keep that as exchanged.
    void Settled(const Group& group);

    CQorDoc& m_doc;
    CDocumentCards& m_cards;
    std::vector<Group> m_groups;
};
