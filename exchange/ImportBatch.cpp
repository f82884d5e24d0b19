#include "ImportBatch.h"

#include <iterator>

void CImportBatch::Append(CImportBatch&& other) {
    if (persons.empty())
        persons.swap(other.persons);
    else
        persons.insert(persons.end(), std::make_move_iterator(other.persons.begin()),
                       std::make_move_iterator(other.persons.end()));
    skipped << other.skipped;
    mended << other.mended;
    badLines += other.badLines;
    transliterated.insert(transliterated.end(), other.transliterated.begin(),
                          other.transliterated.end());
}
