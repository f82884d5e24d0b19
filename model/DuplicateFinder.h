#pragma once
// Persons that are likely the same, found from independent evidence: the
// name (folded, nicknames, one typing error), the e-mail addresses of the
// notes, the phone numbers as whole numbers, the street, ZIP and city; a
// different country, ZIP or city counts against. Each suggested pair has
// enough of it; clusters hold together, so one weak link chains nothing.
// Persons are grouped by keys, never compared in all pairs.
#include "DuplicateProfile.h"
#include "Person.h"
#include "PhoneNumbers.h"

#include <cstddef>
#include <string>
#include <vector>

// One piece of evidence about a pair, for or against.
enum class DuplicateSign {
    SameEmail,
    SameName,
    Nickname,
    SimilarName,
    SamePhone,
    SameStreet,
    SameZip,
    SameCity,
    OtherCountry,
    OtherZip,
    OtherCity,
    KeptBoth, // a sync kept both versions of one person
};

// The sign in words: "same e-mail", "known nickname", "different city", ...
const char* DuplicateSignText(DuplicateSign sign);

struct DuplicatePair {
    std::size_t first; // positions in the list, first < second
    std::size_t second;
    std::vector<DuplicateSign> signs; // in the order of the enum
};

// The signs in words, joined by commas: "same name, same city".
std::string DuplicateSignsText(const std::vector<DuplicateSign>& signs);

struct DuplicateCluster {
    std::vector<std::size_t> persons; // positions in the list, ascending
    std::vector<DuplicatePair> pairs; // every suggested pair inside, by position
};

// The evidence about two persons, phones compared by their canonical forms.
std::vector<DuplicateSign> DuplicateEvidence(const CDuplicateProfile& a, const CDuplicateProfile& b,
                                             bool samePhone);
// The same, appended to signs.
void AddEvidence(const CDuplicateProfile& a, const CDuplicateProfile& b, bool samePhone,
                 std::vector<DuplicateSign>& signs);
// Whether the evidence is enough to suggest the pair.
bool IsEnoughEvidence(const std::vector<DuplicateSign>& signs, bool bothNamed);

// The clusters among persons, largest first, then by their first position.
// Phones are compared through phones, or by their digits without it.
std::vector<DuplicateCluster> FindDuplicates(const std::vector<const CPerson*>& persons,
                                             const CPhoneNumbers* phones = nullptr);

// Takes person out of the cluster with its pairs; a member that no pair holds
// any longer leaves too, and a cluster of fewer than two is left empty.
void RemoveFromCluster(DuplicateCluster& cluster, std::size_t person);
