#pragma once
// Reads vCard 2.1, 3.0 and 4.0 files, any number of cards to a file: BOMs,
// any line ends, folding undone on bytes, quoted-printable, CHARSET and
// undeclared 8-bit text (UTF-8 when valid, else Windows-1252), quoted
// parameters, group prefixes and nested AGENT cards. A line that cannot be
// read is passed over and counted; a card that never ends is left out.
#include "CardRead.h"

#include <QByteArray>

#include <functional>

namespace vcard {

struct ReadResult {
    int badLines = 0;
    int unendedCards = 0;
};

// True when the bytes look like vCards: their first text is BEGIN:VCARD.
bool LooksLikeVCard(const QByteArray& bytes);

// Hands each card to take as soon as it ends, with the bytes read so far and
// their total; take returns false to stop.
using TakeCard = std::function<bool(CCardRead& card, qsizetype done, qsizetype total)>;
ReadResult Read(const QByteArray& bytes, const TakeCard& take);

} // namespace vcard
