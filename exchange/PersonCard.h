#pragma once
// The mapping from a contact card to a person. Everything a card holds that
// a person has no field for goes into the notes as labelled lines
// ("E-mail: …"), which the export turns into their properties again.
#include "ContactCard.h"
#include "ImportBatch.h"
#include "Person.h"

#include <unordered_set>
#include <vector>

namespace personcard {

// The address a person keeps: the one of the lowest preference given, else
// the first; none when there is no address.
template <typename Address> const Address* MainAddress(const std::vector<Address>& addresses) {
    const Address* main = addresses.empty() ? nullptr : &addresses.front();
    for (const Address& address : addresses)
        if (address.preference > 0 &&
            (main->preference == 0 || address.preference < main->preference))
            main = &address;
    return main;
}

// How the summary names a card or row: "card 3 (Ada Lamb)".
QString EntryName(const char* kind, int number, const CContactCard& card);

// The person the card describes. Texts Windows-1252 cannot hold are
// transliterated and recorded in batch under the card's entry name.
CPerson ToPerson(const CContactCard& card, const char* kind, int number, CImportBatch& batch);

// An address of blanks alone is none, as the export has it: a person whose
// address field is empty keeps no city, state, ZIP or country of blanks.
void DropAddressOfBlanks(CPerson& person);

// The names of a person's groups folded to one case, once they are many.
using FoldedGroups = std::unordered_set<CString>;

// Adds a group of the person's, trimmed of blanks and tabs, unless it is blank
// or equal to one of groups without regard to case; folded is kept from one
// group of the person's to the next. True when the name was trimmed.
bool AddGroup(CStringList& groups, CString name, FoldedGroups& folded);

} // namespace personcard
