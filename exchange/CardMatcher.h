#pragma once
// Finds the document's persons again among a store's entries, since persons
// carry no ids: saved fields equal first, then the name and the rank among
// namesakes, then a close match of the other fields. Each entry goes to one
// person at most.
#include "SavedFields.h"

#include <algorithm>
#include <future>
#include <thread>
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

// A large document's fields are digested in a few parts at once.
template <typename Persons>
std::vector<CCardMatcher::Key> CCardMatcher::KeysOf(const Persons& persons) {
    constexpr std::size_t kLeastPart = 8192;
    const std::size_t parts = std::clamp<std::size_t>(
        std::min<std::size_t>(persons.size() / kLeastPart, std::thread::hardware_concurrency()), 1,
        4);
    std::vector<Key> keys(persons.size());
    const auto digest = [&persons, &keys](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            keys[i].saved = CSavedFields::Of(*persons[i]);
    };
    std::vector<std::future<void>> others;
    for (std::size_t part = 1; part < parts; ++part)
        others.push_back(std::async(std::launch::async, digest, persons.size() * part / parts,
                                    persons.size() * (part + 1) / parts));
    digest(0, persons.size() / parts);
    for (std::future<void>& other : others)
        other.get();
    AddRanks(keys);
    return keys;
}
