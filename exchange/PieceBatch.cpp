/*
 * Joins the batches in two passes over the pieces. The first adds up the sizes, renumbers each
 * piece's entries by the numbers used before it and gathers the rows left out; the second moves or
 * adds the rest, piece by piece. They stay apart because rowsSkipped of every piece must come
 * before the skipped lines of the first batch. The pieces are spent afterwards and cannot be
 * joined again.
 */
#include "PieceBatch.h"

#include <iterator>

namespace piecebatch {
namespace {

// A line about an entry names it by its kind and number first, "card 12
// (Ada Lamb)" or "row 7: …" (personcard::EntryName): the line with the
// number raised by offset.
QString Renumbered(const QString& line, int offset) {
    // With an offset of 100, "card 12 (Ada Lamb)" has begin 5 and end 7 and becomes "card 112 (Ada
    // Lamb)". A line without a blank is read from its start, as indexOf gives -1.
    const qsizetype begin = line.indexOf(QLatin1Char(' ')) + 1;
    qsizetype end = begin;
    while (end < line.size() && line[end].isDigit())
        ++end;
    const int number = QStringView(line).sliced(begin, end - begin).toInt() + offset;
    return line.first(begin) + QString::number(number) + line.sliced(end);
}

void Renumber(CPieceBatch& piece, int offset) {
    for (QString& line : piece.rowsSkipped)
        line = Renumbered(line, offset);
    for (QString& line : piece.batch.skipped)
        line = Renumbered(line, offset);
    for (QString& line : piece.batch.mended)
        line = Renumbered(line, offset);
    for (CTransliteratedField& field : piece.batch.transliterated)
        field.entry = Renumbered(field.entry, offset);
    for (CTransliteratedField& field : piece.batch.notStored)
        field.entry = Renumbered(field.entry, offset);
    // Any further list whose lines carry an entry number has to be renumbered here too, or its
    // lines keep counting from 1 within their piece.
    for (CGroupCard& group : piece.batch.groupCards)
        group.entry = Renumbered(group.entry, offset);
}

} // namespace

std::optional<CImportBatch> Joined(std::vector<CPieceBatch>& pieces) {
    // Checked before anything is changed, so a refusal leaves the pieces as they were. Written as
    // piece + 1 since size() - 1 would wrap round for no pieces at all.
    for (std::size_t piece = 0; piece + 1 < pieces.size(); ++piece)
        if (!pieces[piece].endsAtNext)
            return std::nullopt;
    CImportBatch joined;
    std::size_t persons = 0;
    std::size_t cards = 0;
    int numbered = 0;
    for (CPieceBatch& piece : pieces) {
        persons += piece.batch.persons.size();
        cards += piece.batch.cards.size();
        // Pieces that used 3 and 4 numbers give the second an offset of 3 and the third one of 7;
        // the first is right already.
        if (numbered > 0)
            Renumber(piece, numbered);
        numbered += piece.numbers;
        joined.skipped << piece.rowsSkipped;
    }
    joined.persons.reserve(persons);
    joined.cards.reserve(cards);
    for (CPieceBatch& piece : pieces) {
        CImportBatch& batch = piece.batch;
        joined.persons.Append(std::move(batch.persons));
        joined.skipped << batch.skipped;
        joined.mended << batch.mended;
        joined.badLines += batch.badLines;
        joined.trimmedGroups += batch.trimmedGroups;
        joined.transliterated.insert(joined.transliterated.end(),
                                     std::make_move_iterator(batch.transliterated.begin()),
                                     std::make_move_iterator(batch.transliterated.end()));
        joined.notStored.insert(joined.notStored.end(),
                                std::make_move_iterator(batch.notStored.begin()),
                                std::make_move_iterator(batch.notStored.end()));
        joined.cards.insert(joined.cards.end(), std::make_move_iterator(batch.cards.begin()),
                            std::make_move_iterator(batch.cards.end()));
        joined.groupCards.insert(joined.groupCards.end(),
                                 std::make_move_iterator(batch.groupCards.begin()),
                                 std::make_move_iterator(batch.groupCards.end()));
        // A name the pieces share has its counts added: 2 and 3 make 5.
        for (const auto& [name, count] : batch.unmapped)
            joined.unmapped[name] += count;
    }
    return joined;
}

} // namespace piecebatch
