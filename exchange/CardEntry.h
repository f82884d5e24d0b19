#pragma once
// One entry of the card store: a card kept for a person, or only the UID the
// person was exported with, or a group card.
#include "SavedFields.h"

#include <cstdint>
#include <string>

enum class CardState : int {
    Live = 0,
    // Its person was deleted here; dropped after a while.
    Deleted = 1,
    // Its person was not found in a document another program had changed;
    // kept for good and offered again to a person that matches it.
    Orphaned = 2,
    // Its person was merged into another; mergedInto names that one's UID.
    Merged = 3,
    // A group card, kept for good: it maps to a group, never to a person.
    Group = 4,
};

struct CCardEntry {
    std::int64_t id = 0; // 0 until first written
    std::string uid;
    // Without a card, the person only got a UID on export.
    bool hasCard = false;
    // The card as last read or synced, UTF-8, and the person it mapped to, as
    // the .PNX stores a person. Read from the store only when asked for.
    std::string card;
    std::string exchanged;
    bool cardRead = false;
    bool cardChanged = false;
    // Where the store keeps the card: a pack of cards and the place in it;
    // 0 for none yet, or for a card kept alone by a store of the schema before.
    std::int64_t pack = 0;
    int slot = 0;
    CSavedFields saved;
    int savedRank = 0;
    CardState state = CardState::Live;
    // ISO 8601 day the state was entered, for Deleted and Merged.
    std::string stateDate;
    std::string mergedInto;
    // Where a sync keeps the card on the server.
    std::string href;
    std::string etag;
    bool dirty = true;
    // Set to leave the store at the next write.
    bool dropped = false;
};
