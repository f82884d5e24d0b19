#pragma once
// A file's entries read in pieces, each piece numbering its entries from 1,
// joined into the batch a reading of the whole file gives.
#include "ImportBatch.h"

#include <optional>
#include <vector>

struct CPieceBatch {
    CImportBatch batch;
    // Rows a CSV file's table leaves out: they come before the batch's own.
    QStringList rowsSkipped;
    // The entry numbers the piece used: a CSV file's first piece counts its header.
    int numbers = 0;
    // True when the piece after this one begins where the reader of this one
    // found the next entry to begin.
    bool endsAtNext = false;
};

namespace piecebatch {

// The pieces' batches in order, the entries named in their lines numbered
// on from piece to piece; nothing when a piece but the last did not end at
// the next. The persons move out of the pieces.
std::optional<CImportBatch> Joined(std::vector<CPieceBatch>& pieces);

} // namespace piecebatch
