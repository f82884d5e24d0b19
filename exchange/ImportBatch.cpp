#include "ImportBatch.h"

void CImportBatch::Append(CImportBatch&& other) {
    persons.Append(std::move(other.persons));
    skipped << other.skipped;
    mended << other.mended;
    badLines += other.badLines;
    trimmedGroups += other.trimmedGroups;
    transliterated.insert(transliterated.end(), other.transliterated.begin(),
                          other.transliterated.end());
    notStored.insert(notStored.end(), other.notStored.begin(), other.notStored.end());
    cards.merge(other.cards);
}
