#pragma once
// Importing contacts: a file's bytes, vCard or CSV told apart by their
// content, become persons; persons and their groups join a document.
#include "ImportBatch.h"
#include "QorDoc.h"

#include <QByteArray>

#include <functional>

namespace contactimport {

// Asked now and then with the work done and its total; false cancels.
using Progress = std::function<bool(qsizetype done, qsizetype total)>;

// The persons of one file. A file that is neither vCard nor CSV, or holds
// nothing, sets refusal. Returns nothing when progress cancels.
std::optional<CImportBatch> Read(const QByteArray& bytes, const Progress& progress = {});

struct AddResult {
    int personsAdded = 0;
    int groupsAdded = 0;
};

// Why the persons cannot all join the document (it would hold too many), or empty.
QString WhyNotAdded(const CImportBatch& batch, const CQorDoc& document);

// Adds the persons; a group equal to one of the document's without regard to
// case joins it, any other is added to the document's groups.
AddResult Add(CImportBatch& batch, CQorDoc& document);

// What was done, in a few lines: counts, what was left out and why, and the
// fields transliterated.
QString Summary(const CImportBatch& batch, const AddResult& added);

} // namespace contactimport
