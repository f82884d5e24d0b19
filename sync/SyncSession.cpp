/*
 * Carries out one sync between the document and a CardDAV address book. Run finds the book, lists
 * and fetches what changed there, lets CSyncPlan and the group cards decide, changes the document
 * in ApplyHere, saves, and then uploads and deletes in ApplyThere and ApplyGroupsThere. The steps
 * address shared lists by index: m_persons and m_unlinkedEntry run parallel to the local cards,
 * m_fetched to the listing's changed cards, and m_added to the plan's steps, so these must be
 * filled in lockstep. The sync token moves on only after a sync without failure or stop, so that
 * whatever was left undone is listed again.
 */
#include "SyncSession.h"

#include "CardPatch.h"
#include "ContactImport.h"
#include "DocumentText.h"
#include "RandomUid.h"
#include "SyncMessages.h"

#include <QRegularExpression>

#include <map>
#include <set>
#include <unordered_map>

namespace {
using Kind = CSyncPlan::Step::Kind;

std::string Std(const QString& text) {
    return text.toStdString();
}
std::string Std(const QByteArray& bytes) {
    return bytes.toStdString();
}
} // namespace

CSyncSession::CSyncSession(CQorDoc& doc, CDocumentCards& cards, std::function<void()> save)
    : m_doc(doc), m_cards(cards), m_save(std::move(save)), m_groupCards(doc, cards) {}

void CSyncSession::Refuse(const CDavReply& failure, const QUrl& url) {
    m_message = DescribeFailure(failure, url);
    m_credentialsRefused = failure.failure == CDavReply::Failure::Refused;
}

// Each failure is counted, but only the first one gives the message, so later ones do not hide it.
void CSyncSession::Failed(const CDavReply& reply, const QString& what) {
    ++m_summary.failed;
    if (m_message.isEmpty())
        m_message = what + QStringLiteral(": ") + DescribeFailure(reply, m_bookUrl);
}

// Takes the URL from the options, or else from the stored binding, and lets discovery turn it into
// one address book. On false, m_message says why; m_books is filled when the user has to choose.
bool CSyncSession::FindBook(CDavClient& client, const Options& options) {
    QUrl given = options.url;
    if (given.isEmpty() && m_cards.Store())
        if (const auto binding = m_cards.Store()->ReadBinding())
            given = QUrl(QString::fromStdString(binding->url));
    if (given.isEmpty()) {
        m_message = QStringLiteral("This document is not synchronized with an address book yet.");
        return false;
    }
    CCardDavDiscovery discovery(client);
    const CCardDavDiscovery::Result found = discovery.Discover(given);
    if (found.failure.failure != CDavReply::Failure::None) {
        // The fingerprint is handed out so that the caller can show it and have it accepted for
        // another run.
        if (found.failure.failure == CDavReply::Failure::Certificate)
            m_untrusted = found.failure.certificateSha256;
        Refuse(found.failure, given);
        return false;
    }
    if (found.notCardDav || found.books.isEmpty()) {
        m_message = DescribeNotCardDav(given);
        return false;
    }
    // A URL that is itself an address book is taken even if discovery found others; a URL above
    // several books is not settled by guessing.
    if (!found.givenIsBook && found.books.size() > 1) {
        m_books = found.books;
        m_message = QStringLiteral("%1 holds several address books: name one.")
                        .arg(given.toString(QUrl::RemoveUserInfo));
        return false;
    }
    m_bookUrl = found.books.first().url;
    return true;
}

// False means that the request failed. An answer that the URL is no address book any more is a
// success with isBook false, on which Run turns to discovery.
bool CSyncSession::AskBound(CDavClient& client, const Options& options, const QUrl& url,
                            bool& isBook, QByteArray& ctag) {
    CBookProbe::Answer answer;
    // A probe sent ahead counts only if it was asked with the same URL, credentials, plain HTTP
    // setting and certificate as this run; otherwise the server is asked now.
    if (options.ahead &&
        options.ahead->AskedOf(url, options.credentials, options.allowPlainHttp, m_trusted))
        answer = options.ahead->Take();
    else
        CCardDavBook(client, url).StillBook(answer.isBook, answer.ctag, answer.failure);
    if (answer.failure.failure != CDavReply::Failure::None) {
        if (answer.failure.failure == CDavReply::Failure::Certificate)
            m_untrusted = answer.failure.certificateSha256;
        Refuse(answer.failure, url);
        return false;
    }
    isBook = answer.isBook;
    ctag = answer.ctag;
    return true;
}

// The certificate to accept for url: the one given now, or else the one of the binding, and that
// only for the same server.
QString CSyncSession::TrustedFor(const QUrl& url, const QString& given,
                                 const std::optional<CSyncBinding>& bound) {
    // Fingerprints are compared without colons and in lower case: AB:CD becomes abcd.
    if (!given.isEmpty())
        return QString(given).remove(':').toLower();
    if (!bound)
        return {};
    const QUrl pinned(QString::fromStdString(bound->url));
    // An empty url means the bound book itself. Scheme, host and port must all match, and 443
    // stands in for a port not named, so a URL with :443 and one without name the same server.
    const bool sameServer =
        url.isEmpty() || (url.scheme() == pinned.scheme() &&
                          url.host().compare(pinned.host(), Qt::CaseInsensitive) == 0 &&
                          url.port(443) == pinned.port(443));
    return sameServer ? QString::fromStdString(bound->certificate) : QString();
}

// The order matters: everything that can refuse the sync, from the mass deletion check to
// mayChange, comes before ApplyHere changes the first person.
CSyncSession::Outcome CSyncSession::Run(const Options& options) {
    m_summary = {};
    m_message.clear();
    m_untrusted.clear();
    const auto bound = m_cards.Store() ? m_cards.Store()->ReadBinding() : std::nullopt;
    m_trusted = TrustedFor(options.url, options.trustedCertificate, bound);
    CDavClient client;
    client.SetCredentials(options.credentials);
    client.SetAllowPlainHttp(options.allowPlainHttp);
    client.SetTrustedCertificate(m_trusted);
    // The client watches the flag itself, so a stop can also end a request under way.
    client.SetCancelFlag(&m_stop);
    const auto cancelled = [this] {
        m_summary.cancelled = true;
        return Outcome::Cancelled;
    };
    // The book bound asked at once; discovery only when it is no address book any more.
    const QUrl boundUrl = bound ? QUrl(QString::fromStdString(bound->url)) : QUrl();
    bool atBound = false;
    QByteArray ctag;
    // A stop makes the request fail too, so Stopping is asked before the failure is reported as a
    // refusal.
    if (bound && (options.url.isEmpty() || options.url == boundUrl) &&
        !AskBound(client, options, boundUrl, atBound, ctag))
        return Stopping() ? cancelled() : Outcome::Refused;
    if (atBound)
        m_bookUrl = boundUrl;
    else if (!FindBook(client, options))
        return Stopping() ? cancelled() : Outcome::Refused;
    CCardDavBook book(client, m_bookUrl);

    // Bound to another address book before: its places on the server mean nothing here.
    CSyncBinding binding{
        Std(m_bookUrl.toString()), Std(options.credentials.user), {}, {}, {}, Std(m_trusted)};
    const bool sameBook = bound && bound->url == binding.url;
    // A token describes the state of one book only; for another one it stays empty.
    if (sameBook)
        binding.token = bound->token;
    CDavReply failure;
    // AskBound has already brought the ctag of a bound book. In both cases it is read before the
    // listing, so a change made in between leaves an older ctag stored and the next sync looks
    // again.
    if (!atBound && !book.Ctag(ctag, failure)) {
        Refuse(failure, m_bookUrl);
        return Outcome::Refused;
    }
    // A certificate that differs from the stored one has to be written to the binding, so the
    // short way out is not taken then.
    if (sameBook && bound->certificate == binding.certificate && UnchangedSince(*bound, ctag))
        return Outcome::Done;

    // Every card of ours, linked to a person or not.
    std::vector<CSyncPlan::Local> locals;
    // Tells which listed cards need no fetching, and stands for the number of cards there when the
    // listing is incomplete.
    std::unordered_map<std::string, std::string> knownEtag; // href -> ETag here
    m_persons.clear();
    m_unlinkedEntry.clear();
    // Cards merged here into another and still on the server: the card they
    // went into goes up whole before they are deleted there.
    std::set<std::string> mergedInto;
    for (const std::size_t index : m_cards.UnlinkedEntries())
        if (const CCardEntry& entry = m_cards.Entry(index);
            entry.state == CardState::Merged && !entry.href.empty())
            mergedInto.insert(entry.mergedInto);
    // Appends to locals, m_persons and m_unlinkedEntry together, so that one local index of a step
    // finds the fields, the person and the entry. The entry index is kNone for a card that has its
    // person.
    const auto addLocal = [&](CPerson* person, std::size_t entryIndex, CCardEntry* entry) {
        CSyncPlan::Local local;
        local.person = person;
        if (entry) {
            if (!sameBook) {
                entry->href.clear();
                entry->etag.clear();
            }
            local.uid = entry->uid;
            local.href = entry->href;
            local.etag = entry->etag;
            local.orphaned = entry->state == CardState::Orphaned;
            // Left without a base, the surviving card of a merge counts as edited here and is sent
            // up even if its fields are the same.
            if (!entry->href.empty() && entry->hasCard && !mergedInto.count(entry->uid))
                local.base = CDocumentCards::FieldsOf(entry->exchanged);
            if (!entry->href.empty())
                knownEtag.emplace(entry->href, entry->etag);
        }
        locals.push_back(std::move(local));
        m_persons.push_back(person);
        m_unlinkedEntry.push_back(entryIndex);
    };
    for (CPerson* person : m_doc.m_personList)
        addLocal(person, CSyncPlan::kNone, m_cards.EntryOf(*person));
    for (const std::size_t index : m_cards.UnlinkedEntries()) {
        CCardEntry& entry = m_cards.Entry(index);
        // An entry with a place on the server but no person is how a deletion here reaches the
        // plan.
        if (!entry.href.empty() && sameBook)
            addLocal(nullptr, index, &entry);
    }
    // Group cards have no local of their own, but their ETags spare fetching those that did not
    // change.
    if (sameBook)
        for (const std::size_t index : m_cards.GroupEntries())
            if (const CCardEntry& entry = m_cards.Entry(index); !entry.href.empty())
                knownEtag.emplace(entry.href, entry.etag);

    CCardDavBook::Changes changes;
    if (!book.ListChanges(QByteArray::fromStdString(binding.token), changes, failure)) {
        if (Stopping())
            return cancelled();
        Refuse(failure, m_bookUrl);
        return Outcome::Refused;
    }
    // Only a complete listing tells the size of the book; the check comes before anything is
    // fetched.
    if (changes.complete && static_cast<std::size_t>(changes.changed.size()) > kMostCards) {
        m_message = QStringLiteral("The address book holds %1 cards; a document holds %2 persons "
                                   "at most. Nothing was changed.")
                        .arg(changes.changed.size())
                        .arg(kMostCards);
        return Outcome::Refused;
    }
    QStringList wanted;
    CSyncPlan::Listing listing;
    listing.complete = changes.complete;
    for (const auto& ref : changes.changed) {
        // An incomplete listing names only changes, so being absent from it would say nothing
        // about a card.
        if (changes.complete)
            listing.present.insert(Std(ref.href));
        const auto known = knownEtag.find(Std(ref.href));
        // A card known with ETag 1 and listed with ETag 2 is fetched, as is one with an unknown
        // href; one listed with ETag 1 again is not.
        if (known == knownEtag.end() || known->second != Std(ref.etag))
            wanted << ref.href;
    }
    for (const QString& href : changes.removed)
        listing.removed.push_back(Std(href));
    QList<CCardDavBook::Card> cards;
    if (!book.Fetch(wanted, cards, failure) || Stopping()) {
        if (Stopping())
            return cancelled();
        Refuse(failure, m_bookUrl);
        return Outcome::Refused;
    }
    m_fetched.clear();
    std::vector<CCardDavBook::Card> others; // group cards, and cards without a person
    for (CCardDavBook::Card& card : cards) {
        Fetched fetched{card, CGroupCardSync::UidOf(card.vcard), {}, false};
        // Only a card that reads as exactly one person takes part as a person; the others go to
        // the group cards.
        if (auto batch = contactimport::Read(card.vcard); batch && batch->persons.size() == 1) {
            fetched.fields = std::move(batch->persons.front());
            fetched.person = true;
        }
        if (!fetched.person) {
            others.push_back(card);
            continue;
        }
        m_fetched.push_back(std::move(fetched));
    }
    // Group cards there give their members groups, as an import reads them.
    m_groupCards.Read(others, listing, sameBook);
    // Group membership has to be in the fields before they enter the listing, or the plan would
    // take the missing groups for a change made there. The loop keeps the order of m_fetched,
    // which a step's server index relies on.
    for (Fetched& fetched : m_fetched) {
        m_groupCards.JoinGroupsThere(fetched.fields, Std(fetched.uid));
        listing.changed.push_back(
            {Std(fetched.card.href), Std(fetched.card.etag), Std(fetched.uid), fetched.fields});
    }
    // These cards were not fetched, so their kept card stands in, with the fields the group cards
    // now give. They are appended to both lists alike to keep the indices equal.
    for (CGroupCardSync::Changed& member : m_groupCards.ChangedMembers(locals, listing)) {
        const CSyncPlan::Server& server = member.server;
        m_fetched.push_back({{QString::fromStdString(server.href),
                              QByteArray::fromStdString(server.etag), member.card},
                             QByteArray::fromStdString(server.uid),
                             server.fields,
                             true});
        // Moved only now, since server above refers to it.
        listing.changed.push_back(std::move(member.server));
    }

    // The UIDs already in use on the server. ApplyHere checks new cards against them and adds each
    // one it gives out.
    m_uidsThere.clear();
    for (const CSyncPlan::Local& local : locals)
        if (!local.href.empty())
            m_uidsThere.insert(local.uid);
    for (const Fetched& fetched : m_fetched)
        m_uidsThere.insert(Std(fetched.uid));

    // Once stopped, nobody is asked any more.
    const CSyncPlan::Chooser ask = [this, &options](const CPerson& mine, const CPerson& theirs,
                                                    const auto& conflicts) {
        return Stopping() ? std::nullopt : options.askConflict(mine, theirs, conflicts);
    };
    const CSyncPlan plan =
        options.askConflict
            ? CSyncPlan(locals, listing, m_cards.SameDocument(), ask)
            : CSyncPlan(locals, listing, m_cards.SameDocument(), options.onConflict);
    if (plan.Stopped() || Stopping())
        return cancelled();
    // An incomplete listing does not tell how many cards there are, so those known here are
    // counted.
    const std::size_t cardsThere =
        changes.complete ? listing.present.size() : static_cast<std::size_t>(knownEtag.size());
    // The deletions go ahead if allowed beforehand or confirmed when asked; without a way to ask,
    // the sync is refused.
    if (plan.DeletesMassively(m_doc.m_personList.GetCount(), cardsThere) &&
        !options.allowMassDelete &&
        !(options.askMassDelete &&
          options.askMassDelete(plan.Count(Kind::DeleteHere), plan.Count(Kind::DeleteThere)))) {
        m_message = QStringLiteral("This sync would delete %1 persons here and %2 cards on the "
                                   "server, more than half of one side. Nothing was changed.")
                        .arg(plan.Count(Kind::DeleteHere))
                        .arg(plan.Count(Kind::DeleteThere));
        return Outcome::Refused;
    }
    // The counts come from the plan, so a dry run reports them as well; Undone later takes back
    // what a stop prevented.
    m_summary.addedHere = plan.Count(Kind::AddHere);
    m_summary.deletedHere = plan.Count(Kind::DeleteHere);
    m_summary.addedThere = plan.Count(Kind::AddThere);
    m_summary.deletedThere = plan.Count(Kind::DeleteThere);
    for (const auto& step : plan.Steps()) {
        // An UpdateHere that only brings a new ETag leaves the person as it is and is not counted.
        if (step.kind == Kind::UpdateHere &&
            !(m_persons[step.local] && step.result == *m_persons[step.local]))
            ++m_summary.updatedHere;
        // Nor is an update counted whose only changes are groups that go up on the group cards.
        if (step.kind == Kind::UpdateThere && GoesUp(step, locals))
            ++m_summary.updatedThere;
        // One merge can plan an UpdateHere and an UpdateThere with the same conflicts; comparing
        // with the name listed last reports them once.
        if (!step.conflicts.empty() && !step.keptBoth &&
            (step.kind == Kind::UpdateHere || step.kind == Kind::UpdateThere) &&
            (m_summary.conflicts.empty() ||
             m_summary.conflicts.back().name != step.result.m_strName))
            m_summary.conflicts.push_back({step.result.m_strName, step.conflicts});
    }
    const CGroupCardSync::Counts groups = m_groupCards.Plan(plan, locals, m_unlinkedEntry);
    m_summary.updatedThere += groups.updated;
    m_summary.addedThere += groups.added;
    m_summary.deletedThere += groups.removed;
    if (options.dryRun)
        return Outcome::Done;
    if (plan.Steps().empty() && !m_groupCards.HasWork()) {
        // Both sides the same: nothing to save but where the server is now.
        binding.token = Std(changes.token);
        binding.ctag = Std(ctag);
        // The digest is taken only from a store that belongs to the document as it is; without it
        // the next sync cannot take the short way out.
        if (m_cards.Store() && m_cards.SameDocument())
            binding.syncedDocument = m_cards.Store()->DocumentMark().digest;
        // A binding that would stay the same is not written again.
        if (m_cards.Store() &&
            (!bound || !sameBook || bound->token != binding.token || bound->ctag != binding.ctag ||
             bound->syncedDocument != binding.syncedDocument ||
             bound->certificate != binding.certificate))
            m_cards.Store()->WriteBinding(binding);
        return Outcome::Done;
    }

    // Asked as late as possible, right before the first change to the document.
    if (options.mayChange && !options.mayChange()) {
        m_message = QStringLiteral("The document is in use. Nothing was changed.");
        return Outcome::Refused;
    }
    ApplyHere(plan, locals);
    binding.token = sameBook ? binding.token : std::string();
    // ApplyHere has given the new cards their UIDs and hrefs. Saved before any upload, they let
    // the next sync recognize cards that reached the server just before an interruption.
    m_save();
    // Written with the old token and with ctag and digest empty, so after an interruption the next
    // sync lists the same changes again and cannot believe that nothing happened.
    if (m_cards.Store())
        m_cards.Store()->WriteBinding(binding);
    ApplyThere(book, plan, locals);
    ApplyGroupsThere(book);
    // After a failure or a stop the old token stays, and the next sync sees again what is still
    // open.
    if (m_summary.failed == 0 && !m_summary.cancelled) {
        binding.token = Std(changes.token);
        binding.ctag = Std(ctag); // as listed: our own uploads change it again
    }
    m_save();
    if (m_cards.Store()) {
        // The digest is read after the last save, as the uploads have changed the kept cards as
        // well.
        if (m_summary.failed == 0 && !m_summary.cancelled)
            binding.syncedDocument = m_cards.Store()->DocumentMark().digest;
        m_cards.Store()->WriteBinding(binding);
    }
    if (m_summary.cancelled)
        return Outcome::Cancelled;
    return m_summary.failed == 0 ? Outcome::Done : Outcome::PartlyDone;
}

// Brings the person's groups to the spelling of the document's list, ignoring case: with Friends
// in the list, friends on a card becomes Friends. A group not in the list is added as the card
// spells it.
void CSyncSession::JoinGroups(CPerson& person) {
    std::map<QString, CString> groups;
    for (const CString& group : m_doc.m_groupList)
        groups.emplace(documenttext::ToUnicode(group).toCaseFolded(), group);
    for (CString& group : person.m_groups) {
        // emplace leaves an existing spelling in place and returns it; a new group enters the map
        // at once, so a second spelling on the same person follows the first.
        const auto [it, isNew] =
            groups.emplace(documenttext::ToUnicode(group).toCaseFolded(), group);
        if (isNew)
            m_doc.m_groupList.push_back(group);
        group = it->second;
    }
}

// Records a card as the one both sides have. The exchanged fields are the base of the next sync;
// they may differ from the person where something has yet to go up.
void CSyncSession::Keep(const CPerson& person, const std::string& uid, const QByteArray& card,
                        const QString& href, const QByteArray& etag, const CPerson& exchanged) {
    m_cards.Take(person, uid, Std(card));
    // Take has to come first: the entry is used without a check.
    CCardEntry* entry = m_cards.EntryOf(person);
    entry->href = Std(href);
    entry->etag = Std(etag);
    entry->exchanged = CDocumentCards::ExchangedOf(exchanged);
    entry->dirty = true;
}

// Does the document's share of the plan in the order of its steps. Steps for the server only get
// their UID and place here; the requests follow in ApplyThere.
void CSyncSession::ApplyHere(const CSyncPlan& plan, const std::vector<CSyncPlan::Local>& locals) {
    m_added.assign(plan.Steps().size(), nullptr);
    // Lets the second person of a conflict find the first: PlanMerge puts the UpdateHere of a
    // server card before the AddThere that keeps both.
    std::unordered_map<std::size_t, const CPerson*> tookServerCard; // by the card's index
    for (std::size_t s = 0; s < plan.Steps().size(); ++s) {
        const CSyncPlan::Step& step = plan.Steps()[s];
        CPerson* person = step.local == CSyncPlan::kNone ? nullptr : m_persons[step.local];
        const Fetched* fetched =
            step.server == CSyncPlan::kNone ? nullptr : &m_fetched[step.server];
        switch (step.kind) {
        case Kind::AddHere: {
            auto* added = new CPerson(step.result);
            JoinGroups(*added);
            // The list holds the person by pointer from now on; DeleteHere takes it out before
            // deleting it.
            m_doc.m_personList.AddTail(added);
            Keep(*added, Std(fetched->uid), fetched->card.vcard, fetched->card.href,
                 fetched->card.etag, fetched->fields);
            if (step.local != CSyncPlan::kNone) // restored: its old entry goes
                m_cards.Entry(m_unlinkedEntry[step.local]).dropped = true;
            m_added[s] = added;
            break;
        }
        case Kind::UpdateHere:
            *person = step.result;
            JoinGroups(*person);
            tookServerCard[step.server] = person;
            // The server's fields are kept as exchanged, not the merged result. If the upload of
            // the merge then fails, the difference still shows as an edit made here. A person
            // without a UID, matched by its name, takes that of the card.
            if (fetched)
                Keep(*person,
                     locals[step.local].uid.empty() ? Std(fetched->uid) : locals[step.local].uid,
                     fetched->card.vcard, fetched->card.href, fetched->card.etag, fetched->fields);
            break;
        case Kind::DeleteHere:
            // The entry is marked while the person still leads to it; then the link goes, then the
            // place in the list, and only then the person itself.
            m_cards.EntryOf(*person)->dropped = true;
            m_cards.Forget(*person);
            m_doc.m_personList.RemoveAt(m_doc.m_personList.Find(person));
            delete person;
            // The pointer is cleared so that nothing after this step reaches the deleted person.
            m_persons[step.local] = nullptr;
            break;
        case Kind::Unlink:
            // The person stays and loses only its place there, so a later sync treats it as one
            // not on the server yet.
            if (CCardEntry* entry = m_cards.EntryOf(*person)) {
                entry->href.clear();
                entry->etag.clear();
                entry->dirty = true;
            }
            break;
        case Kind::Forget:
            m_cards.Entry(m_unlinkedEntry[step.local]).dropped = true;
            break;
        case Kind::AddThere: {
            // The UID and place are kept before the card goes up.
            CPerson* target = person;
            if (step.keptBoth) {
                // Such a step has no person yet, so target is null until here. m_added passes the
                // new person on to ApplyThere.
                target = new CPerson(step.result);
                m_doc.m_personList.AddTail(target);
                m_added[s] = target;
                if (const auto theirs = tookServerCard.find(step.server);
                    theirs != tookServerCard.end())
                    m_cards.KeepBoth(*theirs->second, *target);
            }
            std::string uid = m_cards.UidFor(*target);
            if (CCardEntry* entry = m_cards.EntryOf(*target); entry && entry->href.empty()) {
                // A UID another card has (a card imported twice): this one goes up as its own.
                if (!m_uidsThere.insert(uid).second) {
                    // Of two persons imported with UID A, the first puts A into m_uidsThere and
                    // keeps it; for the second the insertion fails, and it gets a random one.
                    entry->uid = RandomUid();
                    uid = entry->uid;
                }
                entry->href = Std(CCardDavBook::HrefIn(m_bookUrl, QString::fromStdString(uid)));
                entry->dirty = true;
            }
            break;
        }
        case Kind::UpdateThere:
        case Kind::DeleteThere:
            break;
        }
    }
    // Comes after the persons' steps, so the groups they brought are already in the document's
    // list.
    m_groupCards.ApplyHere();
}

// Ties the group cards' uploads to this session's stop flag, message and summary.
void CSyncSession::ApplyGroupsThere(CCardDavBook& book) {
    using Step = CGroupCardSync::Step;
    m_groupCards.ApplyThere(
        book, [this] { return Stopping(); },
        [this](const CDavReply& reply, const QString& what) { Failed(reply, what); },
        [this](const CString& group) {
            // Counted as a failure, so Run keeps the old token and the next sync sees the group
            // again.
            ++m_summary.failed;
            m_summary.conflicts.push_back({group, {}});
            if (m_message.isEmpty())
                m_message = QString::fromStdString(group) +
                            QStringLiteral(" was changed on the server during the sync");
        },
        [this](Step step) {
            m_summary.cancelled = true;
            // The counts were added from the group plan beforehand, so a step not done is taken
            // off again.
            if (step == Step::Update)
                --m_summary.updatedThere;
            else if (step == Step::Add)
                --m_summary.addedThere;
            else if (step == Step::Remove)
                --m_summary.deletedThere;
        });
}

// Tells whether the person's own card has to be uploaded for an UpdateThere. Run counts by it,
// Undone takes back by it and ApplyThere acts on it, so the three agree.
bool CSyncSession::GoesUp(const CSyncPlan::Step& step,
                          const std::vector<CSyncPlan::Local>& locals) {
    CPerson* person = step.local == CSyncPlan::kNone ? nullptr : m_persons[step.local];
    const Fetched* fetched = step.server == CSyncPlan::kNone ? nullptr : &m_fetched[step.server];
    // A card others were merged into goes up whole.
    if (!fetched && step.local != CSyncPlan::kNone && !locals[step.local].base)
        return true;
    CCardEntry* entry = person ? m_cards.EntryOf(*person) : nullptr;
    if (!fetched && !entry)
        return true;
    const QByteArray serverCard =
        fetched ? fetched->card.vcard : QByteArray::fromStdString(entry->card);
    // With no card to compare, the whole card has to go up.
    if (serverCard.isEmpty())
        return true;
    const CPerson base = fetched ? fetched->fields : CDocumentCards::FieldsOf(entry->exchanged);
    const std::vector<CString> carried = m_groupCards.CarriedFor(serverCard);
    // Groups carried by group cards are taken out on both sides. If a person left such a group and
    // nothing else changed, both are equal and the card stays; a changed phone number makes them
    // differ.
    return !(CGroupCardSync::Without(step.result, carried) ==
             CGroupCardSync::Without(base, carried));
}

// Takes a step that was not carried out there off the summary, by the same conditions that counted
// it. Steps done here stay counted, as ApplyHere has finished by then.
void CSyncSession::Undone(const CSyncPlan::Step& step,
                          const std::vector<CSyncPlan::Local>& locals) {
    if (step.kind == Kind::AddThere || step.kind == Kind::UpdateThere ||
        step.kind == Kind::DeleteThere)
        m_summary.cancelled = true;
    // The second person of a conflict was never counted as added.
    if (step.kind == Kind::AddThere && !step.keptBoth)
        --m_summary.addedThere;
    else if (step.kind == Kind::UpdateThere && GoesUp(step, locals))
        --m_summary.updatedThere;
    else if (step.kind == Kind::DeleteThere)
        --m_summary.deletedThere;
}

void CSyncSession::ApplyThere(CCardDavBook& book, const CSyncPlan& plan,
                              const std::vector<CSyncPlan::Local>& locals) {
    // Deletions come last, and a card merged into one that did not go up
    // stays there until a later sync has put that one up.
    std::set<std::string> notUp;
    std::vector<bool> done(plan.Steps().size());
    // Runs over the steps twice: with 3 steps, 0 to 2 do everything but deletions and 3 to 5 only
    // those. Without steps the loop is not entered, so the remainder by zero is never taken.
    for (std::size_t at = 0; at < 2 * plan.Steps().size(); ++at) {
        const std::size_t s = at % plan.Steps().size();
        const CSyncPlan::Step& step = plan.Steps()[s];
        if ((step.kind == Kind::DeleteThere) != (at >= plan.Steps().size()))
            continue;
        if (Stopping()) {
            // Cut short: a request cut off may or may not have reached the
            // server; the next sync finds out either way.
            for (std::size_t rest = 0; rest < plan.Steps().size(); ++rest)
                if (!done[rest])
                    Undone(plan.Steps()[rest], locals);
            return;
        }
        // Set before the request: a step cut off during it calls Undone itself and must not be
        // taken back a second time when the rest is.
        done[s] = true;
        // A person created by ApplyHere comes first, since the second person of a conflict has no
        // local index.
        CPerson* person = m_added[s]
                              ? m_added[s]
                              : (step.local == CSyncPlan::kNone ? nullptr : m_persons[step.local]);
        const Fetched* fetched =
            step.server == CSyncPlan::kNone ? nullptr : &m_fetched[step.server];
        if (step.kind == Kind::AddThere && person) {
            // ApplyHere called UidFor for every such step, so the entry is there.
            CCardEntry* entry = m_cards.EntryOf(*person);
            const std::string uid = entry->uid;
            const QString href = book.HrefFor(QString::fromStdString(uid));
            // A kept card goes up with what it holds beyond the fields, unless
            // it is of a version no CardDAV server takes (2.1).
            const bool keptCard = entry->hasCard && !entry->card.empty() &&
                                  (entry->card.find("VERSION:3.0") != std::string::npos ||
                                   entry->card.find("VERSION:4.0") != std::string::npos);
            // Groups that group cards carry go up on those, not on the person's card.
            const QByteArray kept = QByteArray::fromStdString(entry->card);
            const std::vector<CString> carried =
                keptCard ? m_groupCards.CarriedFor(kept) : std::vector<CString>{};
            const CPerson keptBase = CDocumentCards::FieldsOf(entry->exchanged);
            // Groups that wait for a group card are kept as they were at the last exchange, so the
            // change still shows if that upload does not happen.
            const CPerson exchanged = CGroupCardSync::WithGroupsOf(*person, keptBase, carried);
            const QByteArray card =
                keptCard ? cardpatch::Patched(kept, CGroupCardSync::Without(keptBase, carried),
                                              CGroupCardSync::Without(*person, carried),
                                              QByteArray::fromStdString(uid))
                         : cardpatch::NewCard(*person, QByteArray::fromStdString(uid));
            // The empty ETag marks a new card: the upload must not replace one that is already at
            // this href.
            CDavReply reply = book.Put(href, card, {});
            if (reply.failure == CDavReply::Failure::Cancelled) {
                Undone(step, locals);
                continue;
            }
            if (reply.status == 409 && AdoptSameUid(book, *person, uid, reply)) {
                // Planned as added, the person turned out to have a card there, so it moves to the
                // updated ones.
                if (!step.keptBoth)
                    --m_summary.addedThere;
                ++m_summary.updatedThere;
                continue;
            }
            if (!reply.Ok()) {
                Failed(reply, QString::fromStdString(person->m_strName));
                // Remembered so that cards merged into this one are not deleted there below.
                notUp.insert(uid);
                continue;
            }
            Keep(*person, uid, card, href, reply.ETag(), exchanged);
        } else if (step.kind == Kind::UpdateThere && person) {
            CCardEntry* entry = m_cards.EntryOf(*person);
            const std::string uid = entry ? entry->uid : locals[step.local].uid;
            // A card fetched in this run goes before the kept one, for the patch as well as for
            // the ETag: both must describe what the server has now.
            const QByteArray serverCard =
                fetched ? fetched->card.vcard : QByteArray::fromStdString(entry->card);
            const CPerson base =
                fetched ? fetched->fields : CDocumentCards::FieldsOf(entry->exchanged);
            const QByteArray etag =
                fetched ? fetched->card.etag : QByteArray::fromStdString(entry->etag);
            // A person matched by UID or name had no place before and takes that of the fetched
            // card.
            const QString href =
                QString::fromStdString(locals[step.local].href.empty() ? Std(fetched->card.href)
                                                                       : locals[step.local].href);
            const std::vector<CString> carried = m_groupCards.CarriedFor(serverCard);
            const CPerson exchanged = CGroupCardSync::WithGroupsOf(*person, base, carried);
            const CPerson sentBase = CGroupCardSync::Without(base, carried);
            const CPerson sent = CGroupCardSync::Without(*person, carried);
            // Only groups carried by group cards changed: those go up, this one stays.
            if (!GoesUp(step, locals)) {
                // Nothing is sent, but the new ETag and the exchanged fields are recorded; the
                // group difference stays open until the group cards are up.
                Keep(*person, uid, serverCard, href, etag, exchanged);
                continue;
            }
            // A card whose upload was cut off before it was written there has
            // nothing to patch yet: it goes up whole.
            QByteArray card = serverCard.isEmpty()
                                  ? cardpatch::NewCard(*person, QByteArray::fromStdString(uid))
                                  : cardpatch::Patched(serverCard, sentBase, sent,
                                                       QByteArray::fromStdString(uid));
            CDavReply reply = book.Put(href, card, etag);
            // RetryChanged returns true for a merge that went up and for a conflict left alone;
            // only a higher failure count tells them apart.
            const int failed = m_summary.failed;
            if (reply.status == 412 && RetryChanged(book, href, base, *person, uid, card, reply)) {
                if (m_summary.failed > failed)
                    notUp.insert(uid);
                continue;
            }
            // An empty ETag means the card was never confirmed there and goes up as new, so it too
            // can meet a card with its UID.
            if (reply.status == 409 && etag.isEmpty() && AdoptSameUid(book, *person, uid, reply))
                continue;
            // An error that comes in while stopping counts as not done, not as a failure of the
            // server.
            if (reply.failure == CDavReply::Failure::Cancelled || (!reply.Ok() && Stopping())) {
                Undone(step, locals);
                continue;
            }
            if (!reply.Ok()) {
                Failed(reply, QString::fromStdString(person->m_strName));
                notUp.insert(uid);
                continue;
            }
            Keep(*person, uid, card, href, reply.ETag(), exchanged);
        } else if (step.kind == Kind::DeleteThere) {
            const CSyncPlan::Local& local = locals[step.local];
            const CCardEntry& entry = m_cards.Entry(m_unlinkedEntry[step.local]);
            if (entry.state == CardState::Merged && notUp.count(entry.mergedInto))
                continue;
            // The ETag of the last sync goes along, so a card edited there in the meantime is
            // refused rather than deleted.
            const CDavReply reply = book.Remove(QString::fromStdString(local.href),
                                                QByteArray::fromStdString(local.etag));
            if (reply.failure == CDavReply::Failure::Cancelled) {
                Undone(step, locals);
                continue;
            }
            // A card that is already gone there is as good as deleted.
            if (!reply.Ok() && reply.status != 404) {
                Failed(reply,
                       QString::fromStdString(local.base ? local.base->m_strName : local.uid));
                continue;
            }
            // Dropped only after the server's answer; until then the entry keeps the deletion
            // alive for the next sync.
            m_cards.Entry(m_unlinkedEntry[step.local]).dropped = true;
        }
    }
}

// On true the person is linked to that card and settled. On false the caller goes on with reply,
// which is then the answer to the upload tried here, if there was one.
bool CSyncSession::AdoptSameUid(CCardDavBook& book, CPerson& person, const std::string& uid,
                                CDavReply& reply) {
    // Refused as new for its UID, which another card there has (Radicale):
    // that card is this person's, taking what changed here as a card found by
    // its UID does.
    CCardDavBook::Card there;
    CDavReply failure;
    if (!book.FindUid(QByteArray::fromStdString(uid), there, failure))
        return false;
    auto batch = contactimport::Read(there.vcard);
    if (!batch || batch->persons.size() != 1)
        return false;
    CPerson theirs = batch->persons.front();
    m_groupCards.JoinGroupsThere(theirs, uid);
    QByteArray card = there.vcard;
    QByteArray etag = there.etag;
    // If both are the same, linking is enough and nothing is sent. Otherwise the card there is
    // patched from its own fields to the person's, so the person's values win and the rest of the
    // card stays.
    if (!(theirs == person)) {
        card = cardpatch::Patched(there.vcard, theirs, person, QByteArray::fromStdString(uid));
        reply = book.Put(there.href, card, there.etag);
        if (!reply.Ok())
            return false;
        etag = reply.ETag();
    }
    // The card's own href is kept, which need not be the one made from the UID.
    Keep(person, uid, card, there.href, etag, person);
    return true;
}

// Returns true when the case is settled, merged or left as a conflict, and false when the caller
// must deal with reply as a failure. With phone 1 and mail a as base, phone 2 here and mail b
// there, phone 2 and mail b go up and the person takes mail b.
bool CSyncSession::RetryChanged(CCardDavBook& book, const QString& href, const CPerson& base,
                                CPerson& person, const std::string& uid, QByteArray& card,
                                CDavReply& reply) {
    // Changed there since it was listed: merged again with what is there now, once.
    QList<CCardDavBook::Card> now;
    CDavReply failure;
    if (!book.Fetch({href}, now, failure) || now.isEmpty())
        return false;
    auto batch = contactimport::Read(now.first().vcard);
    if (!batch || batch->persons.size() != 1)
        return false;
    CPerson theirs = batch->persons.front();
    m_groupCards.JoinGroupsThere(theirs, uid);
    const CThreeWayMerge merge(base, person, theirs);
    // Left as it is on both sides, for the next sync to merge.
    const auto changedThere = [&](const std::vector<CThreeWayMerge::Conflict>& fields) {
        // The failure count keeps the old token, which is what brings the card before the next
        // sync again.
        ++m_summary.failed;
        m_summary.conflicts.push_back({person.m_strName, fields});
        if (m_message.isEmpty())
            m_message = QString::fromStdString(person.m_strName) +
                        QStringLiteral(" was changed on the server during the sync");
        return true;
    };
    if (!merge.Conflicts().empty())
        return changedThere(merge.Conflicts());
    // The person here takes the merge only once it is there too.
    CPerson merged = merge.Result(CThreeWayMerge::Side::Mine);
    // Without conflicts the preferred side plays no part in the result; only the spelling of the
    // groups is still brought in line with the document.
    JoinGroups(merged);
    const std::vector<CString> carried = m_groupCards.CarriedFor(now.first().vcard);
    const CPerson exchanged = CGroupCardSync::WithGroupsOf(merged, base, carried);
    const CPerson sent = CGroupCardSync::Without(merged, carried);
    // The patch starts from the card as it is there now, not from the one listed earlier, so the
    // change just made there is not undone.
    const CPerson sentBase = CGroupCardSync::Without(theirs, carried);
    QByteArray etag = now.first().etag;
    card = now.first().vcard;
    if (!(sent == sentBase)) {
        card = cardpatch::Patched(card, sentBase, sent, QByteArray::fromStdString(uid));
        reply = book.Put(href, card, etag);
        if (reply.status == 412) // changed there once more
            return changedThere({});
        // The person has not been touched yet, so a failed upload leaves it as it was.
        if (!reply.Ok())
            return false;
        etag = reply.ETag();
    }
    // The plan could not foresee this change, so it is counted here.
    if (!(merged == person))
        ++m_summary.updatedHere;
    person = merged;
    Keep(person, uid, card, href, etag, exchanged);
    return true;
}

// Both marks must be there and match. A server without a ctag, or a last sync that left the marks
// empty after a failure or a stop, always leads to a full run.
bool CSyncSession::UnchangedSince(const CSyncBinding& bound, const QByteArray& ctag) {
    return !ctag.isEmpty() && Std(ctag) == bound.ctag && !bound.syncedDocument.empty() &&
           m_cards.SameDocument() && m_cards.Store() &&
           m_cards.Store()->DocumentMark().digest == bound.syncedDocument;
}

// Builds one sentence from the counts that are not zero, this side first. With 2 updated and 1
// added here and 1 updated there it reads: 2 persons updated here, 1 added here; 1 updated on the
// server.
QString CSyncSession::SummaryText() const {
    QStringList here;
    QStringList there;
    const auto add = [](QStringList& list, int count, const char* what) {
        if (count > 0)
            list << QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(what));
    };
    add(here, m_summary.updatedHere, "updated here");
    add(here, m_summary.addedHere, "added here");
    add(here, m_summary.deletedHere, "deleted here");
    add(there, m_summary.updatedThere, "updated");
    add(there, m_summary.addedThere, "added");
    add(there, m_summary.deletedThere, "deleted");
    QStringList parts;
    if (m_summary.cancelled && here.isEmpty() && there.isEmpty())
        return QStringLiteral("The sync was cancelled; nothing was changed.");
    if (m_summary.cancelled)
        parts << QStringLiteral("The sync was cancelled after");
    if (!here.isEmpty()) {
        // Only the first item names the persons, whichever count that is: 2 updated here becomes 2
        // persons updated here. The blank after the 1 keeps 12 from being taken for one person.
        here.first().replace(QRegularExpression(QStringLiteral("^(\\d+) ")),
                             here.first().startsWith(QStringLiteral("1 ")) ? "\\1 person "
                                                                           : "\\1 persons ");
        parts << here.join(QStringLiteral(", "));
    }
    if (!there.isEmpty()) {
        // Said once, after the first item, and meant for all that follow in this part.
        there.first() += QStringLiteral(" on the server");
        parts << there.join(QStringLiteral(", "));
    }
    if (!m_summary.conflicts.empty())
        parts << (m_summary.conflicts.size() == 1
                      ? QStringLiteral("1 conflict")
                      : QStringLiteral("%1 conflicts").arg(m_summary.conflicts.size()));
    if (parts.isEmpty())
        return QStringLiteral("Nothing to synchronize: both sides are the same.");
    // The opening words are the first part here and are set off by a colon from the others, which
    // are joined as usual.
    if (m_summary.cancelled)
        return parts.first() + QStringLiteral(": ") + parts.mid(1).join(QStringLiteral("; ")) + '.';
    return parts.join(QStringLiteral("; ")) + '.';
}
