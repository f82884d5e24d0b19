#pragma once
// Persons that are likely the same: the same name (case, accents, punctuation,
// spacing and word order aside), a shared phone number (the last 7 digits of
// any line), or names one typing error apart in the same city or ZIP. Matches
// join into clusters. Persons are grouped by keys, never compared in all pairs.
#include "Person.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class DuplicateReason { Name, Phone, SimilarName };

// The reason's name in pnx's output and the dialog: "name", "phone", "similar name".
const char* DuplicateReasonName(DuplicateReason reason);

struct DuplicateCluster {
    std::vector<std::size_t> persons;     // positions in the list, ascending
    std::vector<DuplicateReason> reasons; // each reason once, in the order of the enum
};

// The name as matching sees it: the sort key's folding, apostrophes dropped,
// other punctuation and white space separating words, the words sorted and
// joined by single blanks. Empty for a name without letters or digits.
std::string DuplicateNameKey(std::string_view name);

// The clusters among persons, largest first, then by their first position.
std::vector<DuplicateCluster> FindDuplicates(const std::vector<const CPerson*>& persons);
