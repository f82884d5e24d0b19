#pragma once
// Finds the document's persons again among a store's entries, since persons
// carry no ids: saved fields equal first, then the name and the rank among
// namesakes, then a close match of the other fields. Each entry goes to one
// person at most.
#include "InParts.h"
#include "SavedFields.h"

#include <vector>

class CCardMatcher {
public:
    struct Key {
        CSavedFields saved;
        int rank = 0; // among the persons of the same name, in document order
    };

    // For each person, the index of its entry, or -1.
    static std::vector<int> Match(const std::vector<Key>& persons, const std::vector<Key>& entries);

    // The keys of persons as they stand, in order.
    template <typename Persons> static std::vector<Key> KeysOf(const Persons& persons);

    // The fewest non-empty fields besides the name that must agree for a close
    // match, and the share of the entry's non-empty ones they must be.
    static constexpr int kLeastCloseFields = 3;

private:
    static void AddRanks(std::vector<Key>& keys);
};

// A large document's fields are digested in several parts at once: an open
// waits for them.
template <typename Persons>
std::vector<CCardMatcher::Key> CCardMatcher::KeysOf(const Persons& persons) {
    constexpr std::size_t kParts = 8;
    std::vector<Key> keys(persons.size());
    inparts::Run(
        persons.size(),
        [&persons, &keys](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                keys[i].saved = CSavedFields::Of(*persons[i]);
        },
        kParts);
    AddRanks(keys);
    return keys;
}
