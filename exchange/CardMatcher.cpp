#include "CardMatcher.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

std::uint64_t HashOf(const CSavedFields& saved) {
    std::uint64_t hash = 0;
    for (const std::uint64_t digest : saved.digests)
        hash = (hash ^ digest) * 0x100000001b3ULL;
    return hash;
}

// A value many entries share (a country, a common name) tells little about
// which one a person is, and would make the search quadratic.
constexpr std::size_t kMostSharing = 64;

// The non-empty fields besides the name that hold the same in both.
int Agreeing(const CSavedFields& a, const CSavedFields& b) {
    int count = 0;
    for (std::size_t i = 1; i < CSavedFields::kFields; ++i)
        count += a.digests[i] != 0 && a.digests[i] == b.digests[i];
    return count;
}

int NonEmptyOthers(const CSavedFields& saved) {
    int count = 0;
    for (std::size_t i = 1; i < CSavedFields::kFields; ++i)
        count += saved.digests[i] != 0;
    return count;
}

} // namespace

void CCardMatcher::AddRanks(std::vector<Key>& keys) {
    // How many of each name were seen, in a table open-addressed by the
    // name's digest (0, no name, marks a free slot and is counted apart): a
    // large document's open waits for it.
    std::size_t size = 16;
    while (size < keys.size() * 2)
        size *= 2;
    std::vector<std::pair<std::uint64_t, int>> seen(size, {0, 0});
    int unnamed = 0;
    for (Key& key : keys) {
        const std::uint64_t name = key.saved.Name();
        if (name == 0) {
            key.rank = unnamed++;
            continue;
        }
        std::size_t slot =
            static_cast<std::size_t>((name * 0x9E3779B97F4A7C15ULL) >> 32) & (size - 1);
        while (seen[slot].first != 0 && seen[slot].first != name)
            slot = (slot + 1) & (size - 1);
        seen[slot].first = name;
        key.rank = seen[slot].second++;
    }
}

std::vector<int> CCardMatcher::Match(const std::vector<Key>& persons,
                                     const std::vector<Key>& entries) {
    std::vector<int> match(persons.size(), -1);
    // The store keeps its entries in the order of the persons they were
    // written with: where each still equals its person, saved fields and
    // rank, that is the match the search below would find (a person's rank
    // is its own among those of its name), found without it.
    const bool inStep =
        persons.size() == entries.size() &&
        std::equal(persons.begin(), persons.end(), entries.begin(),
                   [](const Key& person, const Key& entry) {
                       return person.rank == entry.rank && person.saved == entry.saved;
                   });
    if (inStep) {
        for (int p = 0; p < static_cast<int>(persons.size()); ++p)
            match[p] = p;
        return match;
    }
    std::vector<bool> taken(entries.size(), false);

    // Saved fields equal: among equal ones, the same rank first, else in order.
    // Persons and entries sorted by a hash of their saved fields, then by
    // position, and walked together: persons of one hash take their entries
    // in document order, and no others.
    const auto byHash = [](const std::vector<Key>& keys) {
        std::vector<std::pair<std::uint64_t, int>> sorted;
        sorted.reserve(keys.size());
        for (int i = 0; i < static_cast<int>(keys.size()); ++i)
            sorted.emplace_back(HashOf(keys[i].saved), i);
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    };
    const std::vector<std::pair<std::uint64_t, int>> personsBySaved = byHash(persons);
    const std::vector<std::pair<std::uint64_t, int>> entriesBySaved = byHash(entries);
    std::size_t unmatched = persons.size();
    auto entry = entriesBySaved.begin();
    for (auto person = personsBySaved.begin(); person != personsBySaved.end(); ++person) {
        while (entry != entriesBySaved.end() && entry->first < person->first)
            ++entry;
        const int p = person->second;
        int chosen = -1;
        for (auto it = entry; it != entriesBySaved.end() && it->first == person->first; ++it) {
            const int e = it->second;
            if (taken[e] || entries[e].saved != persons[p].saved)
                continue;
            if (chosen < 0 || entries[e].rank == persons[p].rank)
                chosen = e;
            if (entries[e].rank == persons[p].rank)
                break;
        }
        if (chosen >= 0) {
            match[p] = chosen;
            taken[chosen] = true;
            --unmatched;
        }
    }
    if (unmatched == 0 || std::find(taken.begin(), taken.end(), false) == taken.end())
        return match;

    // The same name: of several namesakes, the one most other fields agree
    // with, then the one of the same rank, then the first.
    std::unordered_map<std::uint64_t, std::vector<int>> byName;
    for (int e = 0; e < static_cast<int>(entries.size()); ++e)
        if (!taken[e] && entries[e].saved.Name() != 0)
            byName[entries[e].saved.Name()].push_back(e);
    for (int p = 0; p < static_cast<int>(persons.size()); ++p) {
        if (match[p] >= 0 || persons[p].saved.Name() == 0)
            continue;
        const auto found = byName.find(persons[p].saved.Name());
        if (found == byName.end())
            continue;
        const bool weigh = found->second.size() <= kMostSharing;
        int best = -1;
        int bestScore = -1;
        for (const int e : found->second) {
            if (taken[e])
                continue;
            const int score = (weigh ? 2 * Agreeing(persons[p].saved, entries[e].saved) : 0) +
                              (entries[e].rank == persons[p].rank ? 1 : 0);
            if (score > bestScore) {
                best = e;
                bestScore = score;
            }
        }
        if (best >= 0) {
            match[p] = best;
            taken[best] = true;
        }
    }

    // A close match of the other fields, through an index of their values.
    std::unordered_map<std::uint64_t, std::vector<int>> byValue[CSavedFields::kFields];
    for (int e = 0; e < static_cast<int>(entries.size()); ++e)
        if (!taken[e])
            for (std::size_t f = 1; f < CSavedFields::kFields; ++f)
                if (entries[e].saved.digests[f] != 0)
                    byValue[f][entries[e].saved.digests[f]].push_back(e);
    // Candidates come through the rarer values; all fields count once found.
    std::vector<int> candidates;
    for (int p = 0; p < static_cast<int>(persons.size()); ++p) {
        if (match[p] >= 0)
            continue;
        candidates.clear();
        for (std::size_t f = 1; f < CSavedFields::kFields; ++f) {
            const std::uint64_t digest = persons[p].saved.digests[f];
            if (digest == 0)
                continue;
            const auto found = byValue[f].find(digest);
            if (found != byValue[f].end() && found->second.size() <= kMostSharing)
                candidates.insert(candidates.end(), found->second.begin(), found->second.end());
        }
        int best = -1;
        int bestCount = 0;
        for (const int e : candidates) {
            if (taken[e])
                continue;
            const int count = Agreeing(persons[p].saved, entries[e].saved);
            const int wanted =
                std::max(kLeastCloseFields, (NonEmptyOthers(entries[e].saved) + 1) / 2);
            if (count >= wanted && (count > bestCount || (count == bestCount && e < best))) {
                best = e;
                bestCount = count;
            }
        }
        if (best >= 0) {
            match[p] = best;
            taken[best] = true;
        }
    }
    return match;
}
