/*
 * Joins the batches of several files into one and finds which file a skipped or mended line came
 * from.
 */
#include "ImportBatch.h"

#include <iterator>

void CImportBatch::Append(CImportBatch&& other, const QString& file) {
    // The counts are taken before the lists below grow, so they are the indexes at which this
    // file's own lines begin.
    files.push_back({file, skipped.size(), mended.size()});
    persons.Append(std::move(other.persons));
    skipped << other.skipped;
    mended << other.mended;
    badLines += other.badLines;
    trimmedGroups += other.trimmedGroups;
    transliterated.insert(transliterated.end(), other.transliterated.begin(),
                          other.transliterated.end());
    notStored.insert(notStored.end(), other.notStored.begin(), other.notStored.end());
    cards.insert(cards.end(), std::make_move_iterator(other.cards.begin()),
                 std::make_move_iterator(other.cards.end()));
    groupCards.insert(groupCards.end(), std::make_move_iterator(other.groupCards.begin()),
                      std::make_move_iterator(other.groupCards.end()));
    for (const auto& [name, count] : other.unmapped)
        unmapped[name] += count;
}

QString CImportBatch::FileOf(Lines lines, qsizetype index) const {
    if (files.size() < 2)
        return {};
    QString file;
    // Starts never fall, so the last one not above index wins: with starts 0, 2, 2, index 2
    // belongs to the third file, as the second gave no lines.
    for (const FileLines& from : files)
        if ((lines == Lines::Skipped ? from.skipped : from.mended) <= index)
            file = from.file;
    return file;
}
