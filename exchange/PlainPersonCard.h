#pragma once
// The mapping from a plain card to a person: the same as from a contact card
// (PersonCard.h), on the Windows-1252 bytes the card already holds.
#include "Person.h"
#include "PlainCard.h"

namespace plainpersoncard {

// Fills the empty person the card describes; false when it has no name or a
// group with blanks at its ends, which the contact card's path accounts for. room is for the texts
// composed on the way, kept from card to card.
bool ToPerson(const CPlainCard& card, CPerson& person, CString& room);

} // namespace plainpersoncard
