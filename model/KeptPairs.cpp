/*
 * Each pair is put in ascending order, its two persons are looked up among the clusters, and
 * either the cluster they share gets the pair or a new cluster is built that takes in whichever
 * clusters held one of them. The lookup relies on sorted person lists, so a changed cluster is
 * tidied before the next pair is handled. The clusters are put in order once, after the last pair.
 */
#include "KeptPairs.h"

#include <algorithm>

namespace {
// The index of the cluster holding person, or clusters.size() if none does. The binary search
// needs each persons list ascending, in the clusters passed in as well as in those made here.
std::size_t ClusterOf(const std::vector<DuplicateCluster>& clusters, std::size_t person) {
    for (std::size_t c = 0; c < clusters.size(); ++c)
        if (std::binary_search(clusters[c].persons.begin(), clusters[c].persons.end(), person))
            return c;
    return clusters.size();
}

void Tidy(DuplicateCluster& cluster) {
    std::sort(cluster.persons.begin(), cluster.persons.end());
    cluster.persons.erase(std::unique(cluster.persons.begin(), cluster.persons.end()),
                          cluster.persons.end());
    std::sort(cluster.pairs.begin(), cluster.pairs.end(),
              [](const DuplicatePair& a, const DuplicatePair& b) {
                  return std::pair(a.first, a.second) < std::pair(b.first, b.second);
              });
}
} // namespace

void AddKeptPairs(std::vector<DuplicateCluster>& clusters,
                  const std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
    if (pairs.empty())
        return;
    for (const auto& [one, other] : pairs) {
        const std::size_t first = std::min(one, other);
        const std::size_t second = std::max(one, other);
        if (first == second)
            continue;
        const std::size_t a = ClusterOf(clusters, first);
        const std::size_t b = ClusterOf(clusters, second);
        if (a != clusters.size() && a == b) {
            DuplicateCluster& cluster = clusters[a];
            const auto found = std::find_if(
                cluster.pairs.begin(), cluster.pairs.end(), [&](const DuplicatePair& suggested) {
                    return suggested.first == first && suggested.second == second;
                });
            // KeptBoth is looked for only at the end of the signs, where this loop puts it, so a
            // pair given twice, even as (2, 5) and (5, 2), gets it once.
            if (found == cluster.pairs.end())
                cluster.pairs.push_back({first, second, {DuplicateSign::KeptBoth}});
            else if (found->signs.empty() || found->signs.back() != DuplicateSign::KeptBoth)
                found->signs.push_back(DuplicateSign::KeptBoth);
            Tidy(cluster);
            continue;
        }
        DuplicateCluster joined;
        for (const std::size_t c : {a, b})
            if (c != clusters.size()) {
                joined.persons.insert(joined.persons.end(), clusters[c].persons.begin(),
                                      clusters[c].persons.end());
                joined.pairs.insert(joined.pairs.end(), clusters[c].pairs.begin(),
                                    clusters[c].pairs.end());
            }
        joined.persons.push_back(first);
        joined.persons.push_back(second);
        joined.pairs.push_back({first, second, {DuplicateSign::KeptBoth}});
        Tidy(joined);
        // The higher index goes first, since erasing shifts the later clusters down: with a = 0
        // and b = 2, erasing 0 first would move the other cluster to 1.
        for (const std::size_t c : {std::max(a, b), std::min(a, b)})
            if (c != clusters.size())
                clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(c));
        clusters.push_back(std::move(joined));
    }
    // Comparing by front() needs every cluster to hold at least one person.
    std::stable_sort(clusters.begin(), clusters.end(),
                     [](const DuplicateCluster& x, const DuplicateCluster& y) {
                         if (x.persons.size() != y.persons.size())
                             return x.persons.size() > y.persons.size();
                         return x.persons.front() < y.persons.front();
                     });
}
