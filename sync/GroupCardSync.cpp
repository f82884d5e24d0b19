/*
 * Keeps the groups of a document in step with the group cards of a CardDAV book. Read must come
 * first: it rebuilds m_groups, pairing each kept card (base) with what the server has now
 * (theirs). ChangedMembers and JoinGroupsThere carry the server's memberships over to persons;
 * Plan compares persons with their last exchanged state, fills joined, leftHere and left, and
 * picks a step for each group. ApplyHere then stores what was fetched and ApplyThere sends the
 * steps. Members are compared by GroupMemberKey, group names by their folded form.
 */
#include "GroupCardSync.h"

#include "CardPatch.h"
#include "ContactImport.h"
#include "DocumentText.h"
#include "RandomUid.h"

#include <QRegularExpression>

#include <algorithm>
#include <unordered_map>

namespace {
// The one form in which group names are compared, so "Friends" and "FRIENDS" are the same group
// throughout.
QString Folded(const CString& group) {
    return documenttext::ToUnicode(group).toCaseFolded();
}

bool HasGroup(const CPerson& person, const CString& group) {
    const QString folded = Folded(group);
    return std::any_of(person.m_groups.begin(), person.m_groups.end(),
                       [&](const CString& own) { return Folded(own) == folded; });
}

// Adding keeps a spelling the person already has; removing takes out every spelling of the name.
// Calling it twice changes nothing more.
void SetGroup(CPerson& person, const CString& group, bool member) {
    if (member) {
        if (!HasGroup(person, group))
            person.m_groups.push_back(group);
        return;
    }
    const QString folded = Folded(group);
    std::erase_if(person.m_groups, [&](const CString& own) { return Folded(own) == folded; });
}
} // namespace

QByteArray CGroupCardSync::UidOf(const QByteArray& card) {
    // Captures what follows the last colon of the line: both "UID:urn:uuid:abc" and
    // "UID;VALUE=uri:urn:uuid:abc" give abc.
    static const QRegularExpression uid(QStringLiteral("^UID[;:][^\\r\\n]*?:?([^:\\r\\n]*)\\r?$"),
                                        QRegularExpression::MultilineOption |
                                            QRegularExpression::CaseInsensitiveOption);
    QByteArray unfolded = card;
    // Long vCard lines continue on the next one after a space or tab. They have to be joined
    // first, or the pattern would catch only the first part of a long UID.
    unfolded.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "").replace("\n\t", "");
    const auto match = uid.match(QString::fromUtf8(unfolded));
    return match.hasMatch() ? match.captured(1).trimmed().toUtf8() : QByteArray();
}

bool CGroupCardSync::ReadCard(const QByteArray& card, std::set<std::string>& members, CString& name,
                              std::string& uid) {
    const auto batch = contactimport::Read(card);
    // Only a card that holds exactly one group and no person counts. On false the output arguments
    // are untouched, so callers find them as they were.
    if (!batch || !batch->persons.empty() || batch->groupCards.size() != 1)
        return false;
    const CGroupCard& group = batch->groupCards.front();
    members = std::set<std::string>(group.members.begin(), group.members.end());
    name = group.name;
    uid = UidOf(card).toStdString();
    return true;
}

bool CGroupCardSync::InDocument(const CString& group) const {
    const QString folded = Folded(group);
    return std::any_of(m_doc.m_groupList.begin(), m_doc.m_groupList.end(),
                       [&](const CString& own) { return Folded(own) == folded; });
}

void CGroupCardSync::Read(const std::vector<CCardDavBook::Card>& fetched,
                          const CSyncPlan::Listing& listing, bool sameBook) {
    m_groups.clear();
    std::unordered_map<std::string, std::size_t> byHref;
    std::unordered_map<std::string, std::size_t> byUid;
    for (const std::size_t index : m_cards.GroupEntries()) {
        CCardEntry& entry = m_cards.Entry(index);
        // Addresses and ETags belong to one book. Against another book they are cleared in the
        // stored entries themselves, and groups can then be matched only by UID.
        if (!sameBook) {
            entry.href.clear();
            entry.etag.clear();
        }
        Group group;
        group.entry = index;
        group.uid = entry.uid;
        group.name = CDocumentCards::FieldsOf(entry.exchanged).m_strName;
        group.href = QString::fromStdString(entry.href);
        group.etag = QByteArray::fromStdString(entry.etag);
        group.card = QByteArray::fromStdString(entry.card);
        CString name;
        std::string uid;
        ReadCard(group.card, group.base, name, uid);
        // Until a newer card is fetched the server is taken to have what was last exchanged, so an
        // unchanged group shows no difference later.
        group.theirs = group.base;
        if (!entry.href.empty()) {
            // A complete listing tells a removal by the address being absent; a partial one has to
            // name it among the removed.
            group.gone = listing.complete
                             ? listing.present.count(entry.href) == 0
                             : std::find(listing.removed.begin(), listing.removed.end(),
                                         entry.href) != listing.removed.end();
            byHref.emplace(entry.href, m_groups.size());
        } else if (!entry.uid.empty()) {
            // Only entries without an address can be matched by UID; those with one are found by
            // address alone.
            byUid.emplace(GroupMemberKey(entry.uid), m_groups.size());
        }
        m_groups.push_back(std::move(group));
    }
    for (const CCardDavBook::Card& card : fetched) {
        std::set<std::string> members;
        CString name;
        std::string uid;
        if (!ReadCard(card.vcard, members, name, uid))
            continue;
        std::size_t at = CSyncPlan::kNone;
        // The address is tried first and the UID second. With neither, the group is new here and
        // its base stays empty, so all its members count as joined there.
        if (const auto kept = byHref.find(card.href.toStdString()); kept != byHref.end())
            at = kept->second;
        else if (const auto same = byUid.find(GroupMemberKey(uid)); same != byUid.end())
            at = same->second; // a group card imported here that is there already
        if (at == CSyncPlan::kNone) {
            at = m_groups.size();
            Group& group = m_groups.emplace_back();
            group.uid = uid;
            group.name = name;
            // A group of that name in the document lends its spelling, so the document does not
            // get a second one that differs only in case.
            for (const CString& own : m_doc.m_groupList)
                if (Folded(own) == Folded(name))
                    group.name = own;
        }
        Group& group = m_groups[at];
        group.href = card.href;
        group.etag = card.etag;
        group.card = card.vcard;
        group.theirs = std::move(members);
        group.fetched = true;
        group.gone = false;
    }
}

// Only adds: groups the person has already are kept, even where the server's group card does not
// name them.
void CGroupCardSync::JoinGroupsThere(CPerson& fields, const std::string& uid) const {
    const std::string key = GroupMemberKey(uid);
    for (const Group& group : m_groups)
        if (!group.gone && group.theirs.count(key))
            SetGroup(fields, group.name, true);
}

std::vector<CGroupCardSync::Changed>
CGroupCardSync::ChangedMembers(const std::vector<CSyncPlan::Local>& locals,
                               const CSyncPlan::Listing& listing) {
    // Whose membership changed there: each group's members then and now apart.
    std::set<std::string> affected;
    for (const Group& group : m_groups) {
        if (group.gone) {
            // Everyone who was in a group that is gone has lost a membership there.
            affected.insert(group.base.begin(), group.base.end());
            continue;
        }
        if (!group.fetched)
            continue;
        // With base a, b and theirs b, c this adds a and c; b is in both and so unaffected.
        std::set_symmetric_difference(group.base.begin(), group.base.end(), group.theirs.begin(),
                                      group.theirs.end(), std::inserter(affected, affected.end()));
    }
    std::vector<Changed> changed;
    if (affected.empty())
        return changed;
    std::set<std::string> fetched;
    for (const CSyncPlan::Server& server : listing.changed)
        fetched.insert(server.href);
    for (const CSyncPlan::Local& local : locals) {
        const std::string key = GroupMemberKey(local.uid);
        // A person whose own card also changed there is left out. The others need an address and a
        // base, since the result is the base with other groups.
        if (!local.person || local.href.empty() || !local.base || fetched.count(local.href) ||
            !affected.count(key))
            continue;
        CCardEntry* entry = m_cards.EntryOf(*local.person);
        if (!entry || !entry->hasCard)
            continue;
        // Groups the card's own CATEGORIES give stay.
        CPerson categories;
        if (auto batch = contactimport::Read(QByteArray::fromStdString(entry->card));
            batch && batch->persons.size() == 1)
            categories = batch->persons.front();
        CPerson there = *local.base;
        // Starting from the base, each group that names the person then or now is set to the
        // server's state. A group the person was taken out of stays if the card's CATEGORIES still
        // give it.
        for (const Group& group : m_groups)
            if (group.base.count(key) || group.theirs.count(key))
                SetGroup(there, group.name,
                         (!group.gone && group.theirs.count(key)) ||
                             HasGroup(categories, group.name));
        // The groups may come out as they were, for instance when CATEGORIES keep the one that was
        // left.
        if (there == *local.base)
            continue;
        changed.push_back({{local.href, local.etag, local.uid, std::move(there)},
                           QByteArray::fromStdString(entry->card)});
    }
    return changed;
}

// Names the groups a person's card does not mention itself, whose membership therefore rests on
// group cards alone. Groups that are gone are not among them. A card that does not read as one
// person counts as mentioning none.
std::vector<CString> CGroupCardSync::CarriedFor(const QByteArray& card) const {
    std::vector<CString> carried;
    if (m_groups.empty())
        return carried;
    CPerson own;
    if (auto batch = contactimport::Read(card); batch && batch->persons.size() == 1)
        own = batch->persons.front();
    for (const Group& group : m_groups)
        if (!group.gone && !HasGroup(own, group.name))
            carried.push_back(group.name);
    return carried;
}

CPerson CGroupCardSync::Without(const CPerson& person, const std::vector<CString>& groups) {
    CPerson without = person;
    for (const CString& group : groups)
        SetGroup(without, group, false);
    return without;
}

// For the listed groups the membership of base replaces that of person; other groups and fields
// stay as person has them.
CPerson CGroupCardSync::WithGroupsOf(const CPerson& person, const CPerson& base,
                                     const std::vector<CString>& groups) {
    CPerson with = person;
    for (const CString& group : groups)
        SetGroup(with, group, HasGroup(base, group));
    return with;
}

// Writes this group's new memberships into the exchanged state of the persons concerned, once the
// server agrees with them. Only this one group is changed there, so other differences still count
// as unsent. A group whose step failed is not settled, and its changes remain visible as
// differences.
void CGroupCardSync::Settled(const Group& group) {
    const auto settle = [&](const CPerson* person, bool member) {
        CCardEntry* entry = m_cards.EntryOf(*person);
        if (!entry || !entry->hasCard)
            return;
        CPerson exchanged = CDocumentCards::FieldsOf(entry->exchanged);
        if (HasGroup(exchanged, group.name) == member)
            return;
        SetGroup(exchanged, group.name, member);
        entry->exchanged = CDocumentCards::ExchangedOf(exchanged);
        entry->dirty = true;
    };
    for (const CPerson* person : group.joined)
        settle(person, true);
    for (const CPerson* person : group.leftHere)
        settle(person, false);
}

CGroupCardSync::Counts CGroupCardSync::Plan(const CSyncPlan& plan,
                                            const std::vector<CSyncPlan::Local>& locals,
                                            const std::vector<std::size_t>& unlinkedEntry) {
    Counts counts;
    if (m_groups.empty())
        return counts;
    const auto groupsOf = [](const std::string& exchanged) {
        return CDocumentCards::FieldsOf(exchanged);
    };
    // Runs parallel to m_groups by index, so the folding is done once and not again for each
    // person.
    std::vector<QString> names; // each group's name, folded
    for (const Group& group : m_groups)
        names.push_back(Folded(group.name));
    const auto folded = [](const CStringList& groups) {
        std::set<QString> set;
        for (const CString& group : groups)
            set.insert(Folded(group));
        return set;
    };
    // Each person's groups at the last sync (or read) and now.
    for (const CSyncPlan::Local& local : locals) {
        if (!local.person)
            continue;
        CStringList before;
        // The base comes first; a person without one is measured against the state stored with the
        // card.
        if (local.base)
            before = local.base->m_groups;
        else if (const CCardEntry* entry = m_cards.EntryOf(*local.person); entry && entry->hasCard)
            before = groupsOf(entry->exchanged).m_groups;
        // A cheap way out for unchanged persons. Lists that differ only in order or case get past
        // it, but give equal sets below.
        if (before == local.person->m_groups)
            continue;
        const std::set<QString> was = folded(before);
        const std::set<QString> is = folded(local.person->m_groups);
        for (std::size_t g = 0; g < m_groups.size(); ++g) {
            Group& group = m_groups[g];
            // Membership that is the same before and now is no change, whatever it is.
            if (group.gone || was.count(names[g]) == is.count(names[g]))
                continue;
            if (is.count(names[g])) {
                group.joined.push_back(local.person);
            } else {
                // leftHere holds the person for Settled, left holds the key for the merge; without
                // a UID there is no key to take out.
                group.leftHere.push_back(local.person);
                if (!local.uid.empty())
                    group.left.insert(GroupMemberKey(local.uid));
            }
        }
    }
    // Persons deleted here whose cards go there: they leave their groups too.
    for (const CSyncPlan::Step& step : plan.Steps()) {
        if (step.kind != CSyncPlan::Step::Kind::DeleteThere)
            continue;
        // The person is no longer in the document, so the groups come from the stored entry. Only
        // left is filled, as there is no person to settle.
        const CPerson before = groupsOf(m_cards.Entry(unlinkedEntry[step.local]).exchanged);
        for (Group& group : m_groups)
            if (!group.gone && HasGroup(before, group.name))
                group.left.insert(GroupMemberKey(locals[step.local].uid));
    }
    for (Group& group : m_groups) {
        if (group.gone)
            continue;
        const bool here = InDocument(group.name);
        // A document changed elsewhere tells no deletion of a group.
        if (!here && !m_cards.SameDocument())
            continue;
        // No address means the group is not on this server yet. It is added only if the document
        // still has it and a stored entry backs it.
        if (group.href.isEmpty()) {
            if (here && group.entry != CSyncPlan::kNone) {
                group.step = Step::Add;
                ++counts.added;
            }
            continue;
        }
        // Only differences from theirs count: someone who left here and is already missing there
        // needs no request.
        bool changes = std::any_of(group.left.begin(), group.left.end(),
                                   [&](const std::string& key) { return group.theirs.count(key); });
        for (const CPerson* person : group.joined) {
            const std::string key = GroupMemberKey(m_cards.UidOf(*person));
            // A joined person without a key cannot be looked up in theirs, so the group counts as
            // changed.
            changes = changes || key.empty() || !group.theirs.count(key);
        }
        // Also true for a group without members there. With theirs a, b and left a, it is false: b
        // is still in the group, so the card is updated and not removed.
        const bool emptied =
            std::all_of(group.theirs.begin(), group.theirs.end(),
                        [&](const std::string& key) { return group.left.count(key) > 0; });
        if (!here && emptied && group.joined.empty()) {
            group.step = Step::Remove;
            ++counts.removed;
        } else if (changes) {
            group.step = Step::Update;
            ++counts.updated;
        }
    }
    return counts;
}

bool CGroupCardSync::HasWork() const {
    return std::any_of(m_groups.begin(), m_groups.end(), [](const Group& group) {
        return group.fetched || group.gone || group.step != Step::None;
    });
}

void CGroupCardSync::Keep(Group& group, const QByteArray& card, const QString& href,
                          const QByteArray& etag) {
    if (group.uid.empty())
        group.uid = RandomUid();
    // The UID has to be set before this, because the loop below finds the stored entry by it and
    // then adds the address and ETag.
    m_cards.TakeGroup(group.uid, group.name, card.toStdString());
    for (const std::size_t index : m_cards.GroupEntries()) {
        CCardEntry& entry = m_cards.Entry(index);
        if (entry.uid != group.uid)
            continue;
        entry.href = href.toStdString();
        entry.etag = etag.toStdString();
        entry.dirty = true;
        group.entry = index;
        break;
    }
    group.card = card;
    group.href = href;
    group.etag = etag;
}

void CGroupCardSync::ApplyHere() {
    for (Group& group : m_groups) {
        if (group.gone) {
            // The group and its members here stay, as the persons' groups say.
            if (group.entry != CSyncPlan::kNone)
                m_cards.Entry(group.entry).dropped = true;
            continue;
        }
        if (!group.fetched)
            continue;
        if (!InDocument(group.name))
            m_doc.m_groupList.push_back(group.name);
        // Stored as fetched, before any local changes are merged in; ApplyThere stores the merged
        // card after the server has taken it.
        Keep(group, group.card, group.href, group.etag);
    }
}

// Server members minus those who left here, plus those who joined here: theirs a, b with left a
// and joined c gives b, c. Persons without a key are passed over.
std::vector<std::string> CGroupCardSync::Merged(const Group& group) const {
    std::set<std::string> members;
    for (const std::string& key : group.theirs)
        if (!group.left.count(key))
            members.insert(key);
    for (const CPerson* person : group.joined)
        if (std::string key = GroupMemberKey(m_cards.UidOf(*person)); !key.empty())
            members.insert(std::move(key));
    std::vector<std::string> ordered;
    // Those named there keep their order; those who joined follow.
    for (const std::string& key : group.theirs)
        if (members.erase(key))
            ordered.push_back(key);
    for (const CPerson* person : group.joined)
        if (std::string uid = m_cards.UidOf(*person); members.erase(GroupMemberKey(uid)))
            ordered.push_back(std::move(uid));
    return ordered;
}

std::set<std::string> CGroupCardSync::KnownHere(const Group& group) const {
    // Starts from those who left, since a person deleted here is missing from the document's list
    // but still has to count as known.
    std::set<std::string> known = group.left;
    for (const CPerson* person : m_doc.m_personList)
        if (std::string key = GroupMemberKey(m_cards.UidOf(*person)); !key.empty())
            known.insert(std::move(key));
    return known;
}

void CGroupCardSync::ApplyThere(CCardDavBook& book, const std::function<bool()>& stopping,
                                const Failed& failed, const Conflict& conflict,
                                const Undone& undone) {
    for (Group& group : m_groups) {
        if (group.step == Step::None) {
            if (!group.gone)
                Settled(group);
            continue;
        }
        if (stopping()) {
            undone(group.step);
            // Goes on through the remaining groups, so each step that was not carried out gets
            // reported.
            continue;
        }
        // The card is written in the version it already has; anything but 4.0 is treated as 3.
        const vcard::Version version =
            cardpatch::VersionOf(group.card) == "4.0" ? vcard::Version::V4 : vcard::Version::V3;
        const QString what = documenttext::ToUnicode(group.name);
        if (group.step == Step::Add) {
            const QString href = book.HrefFor(QString::fromStdString(group.uid));
            const QByteArray card =
                cardpatch::GroupWithMembers(group.card, Merged(group), KnownHere(group), version);
            const CDavReply reply = book.Put(href, card, {});
            if (reply.Ok()) {
                Keep(group, card, href, reply.ETag());
                Settled(group);
            } else if (reply.failure == CDavReply::Failure::Cancelled)
                undone(group.step);
            else
                failed(reply, what);
            continue;
        }
        // Changed there meanwhile: merged again with what is there now, once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            CDavReply reply;
            QByteArray card;
            // Read anew on each attempt, because a removal can turn into an update below.
            const bool remove = group.step == Step::Remove;
            if (remove) {
                reply = book.Remove(group.href, group.etag);
            } else {
                card = cardpatch::GroupWithMembers(group.card, Merged(group), KnownHere(group),
                                                   version);
                // The merge gave back the very card the server has, so no request is made and the
                // group counts as settled.
                if (card == group.card) {
                    Settled(group);
                    break;
                }
                reply = book.Put(group.href, card, group.etag);
            }
            // A 404 on removal means the card is already gone, which is what was wanted.
            if (reply.Ok() || (remove && reply.status == 404)) {
                if (!remove)
                    Keep(group, card, group.href, reply.ETag());
                else if (group.entry != CSyncPlan::kNone)
                    m_cards.Entry(group.entry).dropped = true;
                Settled(group);
                break;
            }
            if (reply.failure == CDavReply::Failure::Cancelled) {
                undone(group.step);
                break;
            }
            // Only 412, the answer to an outdated ETag, is worth another try; other errors are
            // reported at once.
            if (reply.status != 412) {
                failed(reply, what);
                break;
            }
            // The card changed again between the fetch and the second request, so it is left as a
            // conflict instead of trying without end.
            if (attempt > 0) {
                conflict(group.name);
                break;
            }
            QList<CCardDavBook::Card> now;
            CDavReply failure;
            std::set<std::string> members;
            CString name;
            std::string uid;
            if (!book.Fetch({group.href}, now, failure) || now.isEmpty() ||
                !ReadCard(now.first().vcard, members, name, uid)) {
                failed(reply, what);
                break;
            }
            // Replacing card, etag and theirs is enough for the second attempt: left and joined
            // still hold the changes made here, and Merged applies them to the new members. If
            // left is a and the server now has a, b, a planned removal becomes an update that
            // leaves b.
            group.card = now.first().vcard;
            group.etag = now.first().etag;
            group.theirs = std::move(members);
            // Someone joined it there meanwhile: it stays, with them.
            if (remove &&
                !std::all_of(group.theirs.begin(), group.theirs.end(),
                             [&](const std::string& key) { return group.left.count(key); }))
                group.step = Step::Update;
        }
    }
}
