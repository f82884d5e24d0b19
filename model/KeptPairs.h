#pragma once
// Pairs that are listed as duplicates whatever the evidence says: the two
// versions of a person a sync kept both of.
#include "DuplicateFinder.h"

#include <cstddef>
#include <utility>
#include <vector>

// Adds each pair (positions in the list) to the clusters with the sign
// KeptBoth: to the pair already suggested, into the cluster that holds one of
// them (joining two clusters when each holds one), or as a cluster of its own.
// A person stays in one cluster; the clusters keep their order, largest first.
void AddKeptPairs(std::vector<DuplicateCluster>& clusters,
                  const std::vector<std::pair<std::size_t, std::size_t>>& pairs);
