#pragma once
// The mapping from a contact card to a person. Everything a card holds that
// a person has no field for goes into the notes as labelled lines
// ("E-mail: …"), which the export turns into their properties again.
#include "ContactCard.h"
#include "ImportBatch.h"
#include "Person.h"

namespace personcard {

// How the summary names a card or row: "card 3 (Ada Lamb)".
QString EntryName(const char* kind, int number, const CContactCard& card);

// Fills the empty person the card describes. Each field's text becomes
// Windows-1252 bytes once, straight when the code page holds it; text it
// cannot hold is composed (NFC) and transliterated, and recorded in batch
// under the card's entry name, as are group names trimmed. room is for the
// texts composed on the way, kept from card to card.
void ToPerson(const CContactCard& card, const char* kind, int number, CImportBatch& batch,
              CPerson& person, std::string& room);

// The name of the group a group card stands for, its FN (else its N) fitted
// as a person's groups are, without blanks or tabs at its ends; empty when
// it has none.
CString GroupName(const CContactCard& card, const char* kind, int number, CImportBatch& batch);

// True when the person's name is empty or blanks and tabs alone: such a
// card or row is left out.
bool HasNoName(const CPerson& person);

} // namespace personcard
