#pragma once

#include "Person.h"
#include "ThreeWayMerge.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What one sync does, decided from what each side has now and what both had
// at the last sync, before anything is changed on either side.
class CSyncPlan {
public:
    // A person here, or a card whose person was deleted here.
    struct Local {
        const CPerson* person = nullptr; // null: deleted here since the last sync
        std::string uid;
        std::string href; // empty: not on the server yet
        std::string etag;
        std::optional<CPerson> base; // the fields at the last sync
        bool orphaned = false;       // found in no person of a changed document
    };
    struct Server {
        std::string href;
        std::string etag;
        std::string uid;
        CPerson fields;
    };
    // The server's side: every card (complete), or what changed since the last sync.
    struct Listing {
        bool complete = false;
        std::vector<Server> changed;      // fetched: new or changed cards
        std::vector<std::string> removed; // when not complete
        std::set<std::string> present;    // when complete: every card's href
    };

    enum class Choice { Mine, Theirs, Both };

    struct Step {
        enum class Kind {
            AddHere,    // a card new on the server, or one restored by an edit there
            UpdateHere, // the person takes result
            DeleteHere,
            Unlink,      // the card is gone there, but this store cannot tell a deletion here
            AddThere,    // result goes up as a new card (If-None-Match)
            UpdateThere, // result replaces the card (If-Match etag)
            DeleteThere,
            Forget, // gone on both sides
        };
        Kind kind;
        std::size_t local = kNone;  // index into the local cards
        std::size_t server = kNone; // index into the listing's changed cards
        CPerson result;
        std::vector<CThreeWayMerge::Conflict> conflicts;
        bool keptBoth = false; // the second person of a conflict kept both ways
    };

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Asked once per person whose field was changed differently on both sides;
    // no answer stops the planning: nothing is planned.
    using Chooser = std::function<std::optional<Choice>(
        const CPerson& mine, const CPerson& theirs,
        const std::vector<CThreeWayMerge::Conflict>& conflicts)>;

    // sameDocument: the store was written with the document as it is, so a card
    // without its person was deleted here.
    CSyncPlan(const std::vector<Local>& local, const Listing& listing, bool sameDocument,
              Choice onConflict);
    CSyncPlan(const std::vector<Local>& local, const Listing& listing, bool sameDocument,
              const Chooser& choose);

    const std::vector<Step>& Steps() const { return m_steps; }
    int Count(Step::Kind kind) const;
    int Conflicts() const { return m_conflicts; }
    // The chooser gave no answer.
    bool Stopped() const { return m_stopped; }
    // More than half of a side, or all of it, would be deleted.
    bool DeletesMassively(std::size_t personsHere, std::size_t cardsThere) const;

private:
    void PlanSynced(std::size_t index, const Local& local, const Listing& listing,
                    bool sameDocument);
    void PlanMerge(std::size_t index, const Local& local, std::size_t server, const Server& theirs);

    Chooser m_choose;
    std::vector<Step> m_steps;
    int m_conflicts = 0;
    bool m_stopped = false;
};
