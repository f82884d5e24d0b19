#pragma once
// Merging persons that are the same: the values offered for each field, the
// default choice, and the merge itself in the document.
#include "QorDoc.h"

#include <vector>

// The distinct non-empty values of a field, in the persons' order.
CStringList FieldValues(const std::vector<const CPerson*>& persons, CString CPerson::*field);

// Every distinct non-empty line of the field, in order, joined by CR LF.
CString AllLines(const std::vector<const CPerson*>& persons, CString CPerson::*field);

// The value kept by default: the longest non-empty one, white space runs
// counted once (the first of equal length); for Notes, all their lines.
CString DefaultFieldValue(const std::vector<const CPerson*>& persons, CString CPerson::*field);

// The groups of all of them, each once, in order.
CStringList MergedGroups(const std::vector<const CPerson*>& persons);

// The person the default choices make.
CPerson DefaultMerge(const std::vector<const CPerson*>& persons);

// The first of cluster takes merged's values and keeps its place in the
// list; the others leave the document and are deleted. Marks it modified.
CPerson* MergePersons(CQorDoc& doc, const std::vector<CPerson*>& cluster, const CPerson& merged);
