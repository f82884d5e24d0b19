#include "ImportBatch.h"

void CImportBatch::Append(CImportBatch&& other) {
    persons.Append(std::move(other.persons));
    skipped << other.skipped;
    mended << other.mended;
    badLines += other.badLines;
    transliterated.insert(transliterated.end(), other.transliterated.begin(),
                          other.transliterated.end());
    cards.merge(other.cards);
}
