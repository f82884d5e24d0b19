#pragma once
// Reads vCard 2.1, 3.0 and 4.0 files, any number of cards to a file: BOMs,
// any line ends, folding undone on bytes, quoted-printable, CHARSET and
// undeclared 8-bit text (UTF-8 when valid, else Windows-1252), quoted
// parameters, group prefixes and nested AGENT cards. A line that cannot be
// read is passed over and counted; a card that never ends is left out, unless
// another begins (not an AGENT's): then it ends there.
#include "CardRead.h"

#include <QByteArray>

#include <functional>
#include <string>
#include <vector>

namespace vcard {

struct ReadResult {
    int badLines = 0;
    int unendedCards = 0;
    // The numbers, from 1, of the cards without an END:VCARD that ended where
    // the next card began.
    std::vector<int> cardsWithoutEnd;
};

// A property as its logical line holds it, folds undone: views into that
// line, valid while the property is handed on.
struct Parameter {
    QByteArrayView name;  // empty for a bare 2.1 parameter
    QByteArrayView value; // without its quotes
};

struct Property {
    QByteArrayView group; // "item1" of "item1.TEL", else empty
    QByteArrayView name;  // without its group
    std::vector<Parameter> parameters;
    QByteArrayView value; // as it stands: escapes and encoding not undone

    // Whether the name is wanted, an upper-case ASCII name, in any case.
    bool Is(QByteArrayView wanted) const;
    // The value of the parameter of that name, in any case; empty when none.
    QByteArrayView ValueOf(QByteArrayView wanted) const;
    // Whether a bare 2.1 parameter is wanted, in any case.
    bool HasBare(QByteArrayView wanted) const;
};

// Hands each property of a card's source text (CCardRead::Source) to take,
// with where its lines begin in that text and where the line after them
// begins; its BEGIN and END lines, the lines of nested cards and lines that
// are no property are not handed on. take returns false to stop.
using TakeProperty = std::function<bool(const Property& property, qsizetype begin, qsizetype end)>;
void ForEachProperty(QByteArrayView source, const TakeProperty& take);

// The property's value as UTF-8 text, quoted-printable and CHARSET undone,
// as the reader takes it, its escapes not undone; false for a binary value.
bool ValueAsText(const Property& property, std::string& text);

// True when the bytes look like vCards: their first text is BEGIN:VCARD, or
// END:VCARD (of a card cut off above it). A line END:VCARD outside any card
// is a line that cannot be read.
bool LooksLikeVCard(const QByteArray& bytes);

// Hands each card to take as soon as it ends, with the bytes read so far and
// their total; take returns false to stop.
using TakeCard = std::function<bool(const CCardRead& card, qsizetype done, qsizetype total)>;
ReadResult Read(const QByteArray& bytes, const TakeCard& take);

// A file of cards made ready to be read whole, as Read reads it, or in pieces
// that threads of their own may read at once.
class CVCardFile {
public:
    explicit CVCardFile(const QByteArray& bytes);

    // The text the cards are read from: the bytes without their BOM.
    QByteArrayView Text() const { return m_text; }

    // Where pieces of the text about pieceBytes long, at most most of them,
    // would begin: 0, then lines "BEGIN:VCARD" (in any case) right after a
    // line "END:VCARD". Whether a card truly begins there, ReadPiece tells.
    std::vector<qsizetype> PieceStarts(qsizetype pieceBytes, std::size_t most) const;

    struct PieceResult {
        ReadResult read;
        // True when the first line not read begins at until, outside any card:
        // then the text from until reads as the file read whole reads it.
        bool endsBetweenCards = false;
    };
    // Reads the text from from, where a line begins, as Read reads a file
    // from its start, and stops before the first line that begins at or
    // after until. The bytes done handed to take count from the text's start.
    PieceResult ReadPiece(qsizetype from, qsizetype until, const TakeCard& take) const;

private:
    QByteArray m_text;
};

} // namespace vcard
