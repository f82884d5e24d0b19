/*
 * Compares the persons here, their fields at the last sync and the server's listing, and turns the
 * differences into a list of steps without changing either side. The constructor pairs each local
 * card with a changed card there, by href, then by UID, then by a name that is unique among those
 * left; whatever finds no partner is added on the other side. Cards with an href go through
 * PlanSynced, and persons changed on both sides end in PlanMerge, which may ask the chooser. Once
 * the chooser gives no answer, m_stopped keeps further merges from being planned and the
 * constructor drops all steps.
 */
#include "SyncPlan.h"

#include <algorithm>
#include <unordered_map>

namespace {
bool SameFields(const CPerson& a, const CPerson& b) {
    return a == b;
}
} // namespace

// Wraps the fixed choice in a chooser that gives it for every conflict, so both constructors share
// one way of planning.
CSyncPlan::CSyncPlan(const std::vector<Local>& local, const Listing& listing, bool sameDocument,
                     Choice onConflict)
    : CSyncPlan(local, listing, sameDocument,
                [onConflict](const CPerson&, const CPerson&,
                             const std::vector<CThreeWayMerge::Conflict>&) { return onConflict; }) {
}

CSyncPlan::CSyncPlan(const std::vector<Local>& local, const Listing& listing, bool sameDocument,
                     const Chooser& choose)
    : m_choose(choose) {
    std::unordered_map<std::string, std::size_t> changedByHref;
    std::unordered_map<std::string, std::size_t> changedByUid;
    // A multimap, because a name held by several cards must be seen as ambiguous below; the maps
    // by href and UID keep the first card of a key.
    std::unordered_multimap<std::string, std::size_t> changedByName;
    for (std::size_t i = 0; i < listing.changed.size(); ++i) {
        changedByHref.emplace(listing.changed[i].href, i);
        if (!listing.changed[i].uid.empty())
            changedByUid.emplace(listing.changed[i].uid, i);
        changedByName.emplace(listing.changed[i].fields.m_strName, i);
    }
    // Marks the changed cards that have found their local partner; those still unmarked at the end
    // are new here.
    std::vector<bool> claimed(listing.changed.size(), false);
    std::vector<std::size_t> unsynced;

    for (std::size_t i = 0; i < local.size(); ++i) {
        const Local& card = local[i];
        if (!card.href.empty()) {
            if (const auto found = changedByHref.find(card.href); found != changedByHref.end())
                claimed[found->second] = true;
            PlanSynced(i, card, listing, sameDocument);
            continue;
        }
        if (!card.person)
            continue;
        // Not on the server yet; a card there with the same UID is its match.
        if (const auto same = changedByUid.find(card.uid);
            !card.uid.empty() && same != changedByUid.end() && !claimed[same->second]) {
            claimed[same->second] = true;
            Local adopted = card;
            // With the server's fields as base nothing counts as changed there, so what differs
            // here wins without a conflict: phone 1 here and phone 2 there plan an upload of phone
            // 1.
            adopted.base = listing.changed[same->second].fields;
            PlanMerge(i, adopted, same->second, listing.changed[same->second]);
            continue;
        }
        unsynced.push_back(i);
    }
    // Persons never synced that have a card of their name there, no other of
    // theirs and not claimed: the same person, merged without a base.
    for (const std::size_t i : unsynced) {
        const Local& card = local[i];
        const auto [first, last] = changedByName.equal_range(card.person->m_strName);
        std::size_t match = kNone;
        // kNone means no card yet and kNone - 1 more than one: cards 4 and 7 of the same name take
        // match from kNone to 4 to kNone - 1, and the person is then added as new rather than
        // paired by guess.
        for (auto it = first; it != last; ++it)
            if (!claimed[it->second])
                match = match == kNone ? it->second : kNone - 1;
        if (match != kNone && match != kNone - 1) {
            claimed[match] = true;
            Local adopted = card;
            adopted.base = CPerson{};
            PlanMerge(i, adopted, match, listing.changed[match]);
            continue;
        }
        m_steps.push_back({Step::Kind::AddThere, i, kNone, *card.person, {}, false});
    }
    for (std::size_t s = 0; s < listing.changed.size(); ++s)
        if (!claimed[s])
            m_steps.push_back(
                {Step::Kind::AddHere, kNone, s, listing.changed[s].fields, {}, false});
    // Half a plan must not be carried out, so the steps made before the stop go too.
    if (m_stopped)
        m_steps.clear();
}

// Handles a card that had a place on the server. A change there is looked at first, then a
// deletion there, and only then what happened here alone.
void CSyncPlan::PlanSynced(std::size_t index, const Local& local, const Listing& listing,
                           bool sameDocument) {
    const auto changed = std::find_if(listing.changed.begin(), listing.changed.end(),
                                      [&](const Server& s) { return s.href == local.href; });
    // A complete listing shows a deletion by the href's absence, an incomplete one only by naming
    // it as removed.
    const bool gone = changed == listing.changed.end() &&
                      (listing.complete ? listing.present.count(local.href) == 0
                                        : std::find(listing.removed.begin(), listing.removed.end(),
                                                    local.href) != listing.removed.end());
    const bool deletedHere = local.person == nullptr;
    // A person without a base counts as edited, so it is merged or sent up and never simply
    // overwritten.
    const bool editedHere =
        !deletedHere && (!local.base || !SameFields(*local.person, *local.base));

    if (changed != listing.changed.end()) {
        const std::size_t server = static_cast<std::size_t>(changed - listing.changed.begin());
        if (deletedHere) // an edit there beats the deletion here
            m_steps.push_back({Step::Kind::AddHere, index, server, changed->fields, {}, false});
        else if (!editedHere)
            m_steps.push_back({Step::Kind::UpdateHere, index, server, changed->fields, {}, false});
        else
            PlanMerge(index, local, server, *changed);
        return;
    }
    if (gone) {
        if (deletedHere)
            m_steps.push_back({Step::Kind::Forget, index, kNone, {}, {}, false});
        else if (editedHere) // an edit here beats the deletion there
            m_steps.push_back({Step::Kind::AddThere, index, kNone, *local.person, {}, false});
        else if (sameDocument && !local.orphaned)
            m_steps.push_back({Step::Kind::DeleteHere, index, kNone, {}, {}, false});
        else
            m_steps.push_back({Step::Kind::Unlink, index, kNone, {}, {}, false});
        return;
    }
    if (deletedHere) {
        // When the store may not belong to this document as it is, a missing person proves no
        // deletion, and the card there is left alone.
        if (sameDocument && !local.orphaned)
            m_steps.push_back({Step::Kind::DeleteThere, index, kNone, {}, {}, false});
        return;
    }
    if (editedHere)
        m_steps.push_back({Step::Kind::UpdateThere, index, kNone, *local.person, {}, false});
}

void CSyncPlan::PlanMerge(std::size_t index, const Local& local, std::size_t server,
                          const Server& theirs) {
    if (m_stopped)
        return;
    // Without a base, theirs stands in for it, and every difference counts as a change made here.
    const CThreeWayMerge merge(local.base ? *local.base : theirs.fields, *local.person,
                               theirs.fields);
    const bool conflict = !merge.Conflicts().empty();
    Choice onConflict = Choice::Both;
    if (conflict) {
        ++m_conflicts;
        const std::optional<Choice> chosen =
            m_choose(*local.person, theirs.fields, merge.Conflicts());
        if (!chosen) {
            m_stopped = true;
            return;
        }
        onConflict = *chosen;
    }
    // Both gives the server's values to the person already here; its own version comes back below
    // as a second person.
    const CThreeWayMerge::Side prefer = conflict && onConflict == Choice::Mine
                                            ? CThreeWayMerge::Side::Mine
                                            : CThreeWayMerge::Side::Theirs;
    const CPerson merged = merge.Result(prefer);
    // The result is compared with each side. If the phone changed here and the mail there, it
    // differs from both and gives two steps; if it equals both, one UpdateHere remains to keep the
    // new ETag.
    if (!(merged == *local.person))
        m_steps.push_back(
            {Step::Kind::UpdateHere, index, server, merged, merge.Conflicts(), false});
    if (!(merged == theirs.fields))
        m_steps.push_back(
            {Step::Kind::UpdateThere, index, server, merged, merge.Conflicts(), false});
    else if (merged == *local.person)
        m_steps.push_back({Step::Kind::UpdateHere, index, server, merged, {}, false}); // new ETag
    // It has no local index, as the person does not exist yet; the server index ties it to the
    // card it was in conflict with.
    if (conflict && onConflict == Choice::Both)
        m_steps.push_back(
            {Step::Kind::AddThere, kNone, server, *local.person, merge.Conflicts(), true});
}

// The second persons of conflicts kept both ways are left out of every count.
int CSyncPlan::Count(Step::Kind kind) const {
    return static_cast<int>(std::count_if(m_steps.begin(), m_steps.end(), [&](const Step& step) {
        return step.kind == kind && !step.keptBoth;
    }));
}

// Deleting 2 of 4 passes, 3 of 5 does not, as 6 is more than 5. Each side is measured on its own.
bool CSyncPlan::DeletesMassively(std::size_t personsHere, std::size_t cardsThere) const {
    const auto massive = [](int deleted, std::size_t side) {
        return deleted > 0 && (static_cast<std::size_t>(deleted) * 2 > side ||
                               static_cast<std::size_t>(deleted) == side);
    };
    return massive(Count(Step::Kind::DeleteHere), personsHere) ||
           massive(Count(Step::Kind::DeleteThere), cardsThere);
}
