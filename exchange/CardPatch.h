#pragma once

#include "Person.h"
#include "VCardWriter.h"

#include <QByteArray>

#include <set>
#include <string>
#include <vector>

// The server's card with only the properties of what was edited here
// replaced by ours: FN and N for the name, the main ADR for the address
// fields, the TELs for the phone, CATEGORIES for the groups, NOTE for the
// note's free text, and each labelled notes line's own property (EMAIL, ORG,
// TITLE, BDAY, URL, NICKNAME, the other ADRs) only when its lines changed.
// Of TEL, EMAIL, URL and the other ADRs only the values edited, removed or
// added change: a value the person still has as it was keeps its lines,
// group and label included; an edited one takes the place of the one it
// replaces, an added one follows the last of its kind.
// PHOTO, X- properties and everything else stay as the server has them.
// In Qt's types, over CardLines.h, which does the work on the standard
// library alone; the cards of other versions are converted with Qt
// (CardVersion.h).
namespace cardpatch {

// The person as it is now, written as a card in the server card's version.
// base is what the card mapped to at the last sync.
QByteArray Patched(const QByteArray& serverCard, const CPerson& base, const CPerson& now,
                   const QByteArray& uid);

// As Patched, with the card written in the version asked (3.0 or 4.0)
// first when it was read in another (CardVersion.h).
QByteArray PatchedAs(const QByteArray& card, const CPerson& base, const CPerson& now,
                     const QByteArray& uid, vcard::Version version);

// A kept group card in the version asked, naming as its members the cards
// of these UIDs, and the members it names that are none of the known UIDs
// (GroupMemberKey). It is as it came in when its members did not change;
// else only its member properties (MEMBER, X-ADDRESSBOOKSERVER-MEMBER) of
// known UIDs that are members no more go, and new members follow its last.
QByteArray GroupWithMembers(const QByteArray& card, const std::vector<std::string>& members,
                            const std::set<std::string>& known, vcard::Version version);

// The card's VERSION ("2.1", "3.0", "4.0"), empty without one.
QByteArray VersionOf(const QByteArray& card);

// A new card for the person, in vCard 3.0.
QByteArray NewCard(const CPerson& person, const QByteArray& uid);

} // namespace cardpatch
