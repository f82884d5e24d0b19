#pragma once
// Importing contacts: a file's bytes, vCard or CSV told apart by their
// content, become persons; persons and their groups join a document.
#include "DocumentCards.h"
#include "ImportBatch.h"
#include "QorDoc.h"

#include <QByteArray>

#include <functional>

namespace contactimport {

// Asked now and then with the work done and its total; false cancels.
using Progress = std::function<bool(qsizetype done, qsizetype total)>;

// The persons of one file, reading no further once they are more than a
// document holds. A file that is neither vCard nor CSV, or holds nothing,
// sets refusal. Returns nothing when progress cancels, which is
// asked on the calling thread only.
std::optional<CImportBatch> Read(const QByteArray& bytes, const Progress& progress = {});

// How a large file is cut into pieces that threads of their own read at once.
struct Cutting {
    // Smaller files are read whole, on the calling thread.
    qsizetype leastFileBytes = 4 << 20;
    qsizetype leastPieceBytes = 1 << 20;
    // One for each thread the machine runs at once, up to a few; fewer when
    // the address space is capped.
    std::size_t mostPieces = MostPiecesHere();

    static std::size_t MostPiecesHere();
};

// Reads files as Read does, those the cutting finds large enough in pieces.
// A piece may begin only where the reader of the one before finds the next
// card or row to begin, outside quotes, folds and nested cards; when one does
// not, the file is read again whole. Each piece numbers its entries from 1;
// the lines about them (skipped, transliterated) are numbered on once all
// are read, as the file read whole numbers them.
class CPieceReader {
public:
    explicit CPieceReader(const Cutting& cutting = {}) : m_cutting(cutting) {}

    std::optional<CImportBatch> Read(const QByteArray& bytes, const Progress& progress = {});
    // The pieces the last file read was read in: 1 when it was read whole.
    std::size_t PiecesRead() const { return m_piecesRead; }

private:
    Cutting m_cutting;
    std::size_t m_piecesRead = 0;
};

struct AddResult {
    int personsAdded = 0;
    int groupsAdded = 0;
    // Members named by group cards that are none of the cards read.
    int membersNotFound = 0;
};

// Why the persons cannot all join the document (it would hold too many), or empty.
QString WhyNotAdded(const CImportBatch& batch, const CQorDoc& document);

// The UID of the card a person of the document was read from or exported
// with, or empty.
using UidOfPerson = std::function<std::string(const CPerson&)>;

// Adds the persons; a group equal to one of the document's without regard to
// case joins it, any other is added to the document's groups. The group of a
// group card is added too, and each person whose card's UID it names as a
// member joins it: a person read with it, else one of the document's by
// uidOf (UIDs compared without "urn:uuid:" and case).
AddResult Add(CImportBatch& batch, CQorDoc& document, const UidOfPerson& uidOf = {});

// A line to put first, and prominently, when the reading left out more than
// a few entries or more than one in a hundred; else empty. Asked before Add.
QString LeftOutWarning(const CImportBatch& batch);

// After Add: the cards the persons were read from kept for them, and the
// group cards beside them.
void KeepCards(CImportBatch& batch, CDocumentCards& cards);

// What was done, in a few lines: counts, what was left out and why, the
// fields transliterated, and the properties no field takes, counted by name.
QString Summary(const CImportBatch& batch, const AddResult& added);

} // namespace contactimport
