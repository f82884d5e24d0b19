#pragma once
// Merging persons that are the same, so that no value is lost: every phone
// and notes line of each of them, in order; one postal address as a block,
// the others' blocks and names as "Also: ..." lines of the notes; all groups.
#include "QorDoc.h"

#include <cstddef>
#include <vector>

// Every distinct non-empty line of the field, in order, joined by CR LF.
CString AllLines(const std::vector<const CPerson*>& persons, CString CPerson::*field);

// The groups of all of them, each once, in order.
CStringList MergedGroups(const std::vector<const CPerson*>& persons);

// A person's postal address on one line: Address (its lines), City, State,
// ZIP and Country, the non-empty ones joined by ", ".
CString AddressLine(const CPerson& person);

// Which person gives the merged person its name and which its address.
struct MergeChoice {
    std::size_t name = 0;
    std::size_t address = 0;
};

// The choice made without asking: the longest name (white space runs counted
// once) and the fullest address block, the first of equals.
MergeChoice DefaultMergeChoice(const std::vector<const CPerson*>& persons);

// The person the merge makes: the chosen name and address block; Phone and
// Notes with every distinct line; then a notes line "Also: Name: ..." for
// every other name and "Also: Address: ..." for every other address.
CPerson MergedPerson(const std::vector<const CPerson*>& persons, const MergeChoice& choice);

// The first of cluster takes merged's values and keeps its place in the
// list; the others leave the document and are deleted. Marks it modified.
CPerson* MergePersons(CQorDoc& doc, const std::vector<CPerson*>& cluster, const CPerson& merged);
