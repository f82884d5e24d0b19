#pragma once
// The kept cards of the open document: the store beside it and, while the
// document is open, which person is linked to which entry. A person keeps its
// link through every edit; the links are found again by content when the
// document is opened. A document without a store has none of this, until it
// first takes in a card or is first exported.
#include "CardMatcher.h"
#include "CardStore.h"
#include "QorDoc.h"

#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CDocumentCards {
public:
    // Days a deleted or merged entry stays before it is dropped.
    static constexpr int kKeepDays = 30;

    CDocumentCards();
    ~CDocumentCards();

    // A new document: no store, no links.
    void Reset();

    // Before the document at path is read: its store read meanwhile, on a
    // thread of its own, for the AfterOpen that follows. The cards of the
    // document open now stay as they are.
    void ReadAhead(const std::string& path);
    // The document was not opened after all.
    void CancelReadAhead();
    // After doc was read from path: its store opened and its persons matched
    // to the entries. Returns a message when the store cannot be used; it is
    // then left as it is until another document is opened.
    std::string AfterOpen(const CQorDoc& doc, const std::string& path);

    // After doc was saved at path (a new path for Save As, which takes the
    // cards along, bound to no address book). Returns a message when the
    // store cannot be written; the document stays saved.
    std::string AfterSave(const CQorDoc& doc, const std::string& path);

    // The UID an export gives the person: its card's, or a new random one
    // that is kept from then on.
    std::string UidFor(const CPerson& person);
    // After an export: the new UIDs written to the store beside the document
    // at path (empty for a document without a file: kept until it is saved).
    // Returns a message when they cannot be kept.
    std::string AfterExport(const CQorDoc& doc, const std::string& path);

    // A card the person was read from, with the fields it mapped to.
    void Take(const CPerson& person, std::string uid, std::string card);
    struct Taken {
        const CPerson* person;
        std::string uid;
        std::string card;
    };
    // Many cards, each as Take takes it (one for each person at most); the
    // persons' fields are taken in a few parts at once.
    void Take(std::vector<Taken> cards);

    // A group card, kept beside the document under its UID (a new random one
    // without), in place of one kept with that UID before; exchanged holds
    // the group's name as the name field.
    void TakeGroup(std::string uid, const CString& group, std::string card);

    // The kept group cards: each group's name and its card's text.
    std::vector<std::pair<CString, std::string>> GroupCards();

    // Before a person leaves the document.
    void Forget(const CPerson& person);
    // Before the others of cluster leave the document, merged into the first:
    // its entry keeps its UID and takes the others' phones, e-mails,
    // addresses, web addresses and photo (see cardunion::Union); theirs are
    // marked merged into it, for a sync to delete once the merged card is up.
    void Merge(const std::vector<CPerson*>& cluster);

    // A sync kept both versions of a person in a conflict: the server's and
    // this side's, recorded until the pair is merged or set apart.
    void KeepBoth(const CPerson& theirs, const CPerson& mine);
    // The recorded pairs whose persons are both in the document.
    std::vector<std::pair<const CPerson*, const CPerson*>> KeptBoth() const;
    // Forgets the recorded pairs of a person in one list with one in the
    // other, in the store at once. Returns a message when it cannot be written.
    std::string SetApart(const std::vector<const CPerson*>& some,
                         const std::vector<const CPerson*>& others);

    // Persons linked to a kept card (not just to an exported UID).
    int PersonsWithCards() const;
    bool HasStore() const;
    // The card's text, read from the store when first asked for.
    const std::string& CardOf(const CPerson& person);

    // For a sync: the entry linked to person, or null; the entries no person
    // is linked to, group cards left out; whether the store was written with
    // the document as it is (then an entry without its person was deleted here).
    // Entries stay where they are until the next write; Take may add one.
    CCardEntry* EntryOf(const CPerson& person);
    // The UID of the entry linked to person, or empty; no card is read.
    std::string UidOf(const CPerson& person) const;
    std::vector<std::size_t> UnlinkedEntries();
    // The kept group cards' entries.
    std::vector<std::size_t> GroupEntries() const;
    CCardEntry& Entry(std::size_t index);
    bool SameDocument() const { return m_sameDocument; }
    // The store, once there is one (after the first save that kept a card).
    CCardStore* Store() { return m_store.get(); }
    // The person's fields as the store keeps them, and back.
    static std::string ExchangedOf(const CPerson& person);
    static CPerson FieldsOf(const std::string& exchanged);

    // The day it is, as the store records it; tests set it.
    static void SetToday(const std::string& isoDay);

private:
    // A store as AfterOpen reads it: none, or its mark and entries, or why it
    // cannot be used.
    struct Contents {
        std::unique_ptr<CCardStore> store;
        CDocumentMark mark;
        std::vector<CCardEntry> entries;
        CCardStore::UidPairs keptBoth;
        std::string problem;
    };
    static Contents Read(const std::string& storePath);
    static std::string Today();
    // Room for as many more cards.
    void Reserve(std::size_t more);
    static CCardEntry EntryFor(const CPerson& person, std::string uid, std::string card);
    // Links the persons not yet linked to the unmatched entries in states.
    void MatchAmong(const std::vector<const CPerson*>& persons,
                    const std::vector<CCardMatcher::Key>& keys,
                    std::initializer_list<CardState> states, std::vector<bool>& matched);
    void MarkUnmatched(const std::vector<bool>& matched, bool sameDocument);
    void Write(const CQorDoc* doc, const std::function<CDocumentMark()>& mark);
    // Forgets the kept-both pairs whose persons are no longer both live.
    void ForgetPairsNoLongerHere();
    void Compact();
    const std::string& CardOf(CCardEntry& entry);
    std::string StorePath() const;
    std::string FailureText(const std::string& reason) const;
    // Forgets the pairs of uids in some with uids in others; true when any went.
    bool ForgetPairs(const std::vector<const CPerson*>& some,
                     const std::vector<const CPerson*>& others);

    std::string m_documentPath;
    std::unique_ptr<CCardStore> m_store;
    // The store beside the document could not be opened: left alone.
    bool m_unusable = false;
    bool m_sameDocument = true;
    std::vector<CCardEntry> m_entries;
    std::unordered_map<const CPerson*, std::size_t> m_links;
    CCardStore::UidPairs m_keptBoth;
    bool m_keptBothChanged = false;
    std::string m_aheadPath;
    std::future<Contents> m_ahead;
    static std::string s_today;
};
