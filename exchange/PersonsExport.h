#pragma once
// Persons written as vCard 3.0, vCard 4.0 or CSV, with the cards kept
// beside the document, on the standard library alone: pnx's export helper
// runs on it; ContactExport.h gives it Qt's types and the conversion of kept
// cards between versions. Persons with empty names, or a value longer than an
// import takes in (ValueLimits.h), are left out and counted.
#include "DocumentCards.h"
#include "QorDoc.h"
#include "VCardWriter.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace personsexport {

enum class Format { VCard3, VCard4, Csv };

struct Result {
    std::string bytes;
    int exported = 0;
    int leftOut = 0; // persons with empty names
    // Persons with a value longer than an import takes in, left out too.
    int overlong = 0;
};

// Asked now and then with the persons done and their total; false cancels.
using Progress = std::function<bool(long long done, long long total)>;

// The UID a person's card carries; without one, each card gets a random one.
using UidSource = std::function<std::string(const CPerson&)>;

// A card a person was read from, and the person it mapped to then.
struct KeptCard {
    std::string card;
    CPerson base;
};
// The person's kept card, if any.
using KeptCards = std::function<std::optional<KeptCard>(const CPerson&)>;
// A group card kept beside the document, and the group it stands for.
struct KeptGroupCard {
    std::string card;
    CString group;
};
using KeptGroupCards = std::vector<KeptGroupCard>;

// How kept cards are written in the version asked (the card's version is
// VersionOf): a person's with what was edited since (cardpatch::PatchedAs),
// a group's naming these members (cardpatch::GroupWithMembers).
struct KeptCardWriting {
    std::function<std::string(const std::string& card, const CPerson& base, const CPerson& now,
                              const std::string& uid, vcard::Version version)>
        person;
    std::function<std::string(const std::string& card, const std::vector<std::string>& members,
                              const std::set<std::string>& known, vcard::Version version)>
        group;
};
// For cards kept in the version asked, on the standard library alone
// (CardLines.h).
KeptCardWriting InTheirVersion();

// The UIDs and kept cards of the store; the group cards of the groups the
// document still has.
UidSource UidsIn(CDocumentCards& cards);
KeptCards KeptCardsIn(CDocumentCards& cards);
KeptGroupCards GroupCardsIn(CDocumentCards& cards, const CQorDoc& doc);

// Takes the output in pieces of about a megabyte, in order.
using Sink = std::function<void(std::string_view piece)>;

// Nothing when progress cancels. Without a sink the result holds the bytes;
// with one, they go to it as they are written, and when progress cancels,
// what it took is not the whole export. A person with a kept card (2.1, 3.0
// or 4.0) goes out as that card, written by writing.person; other persons are
// written afresh. After the persons come the kept group cards, each naming
// the persons exported in its group as its members. CSV takes no kept cards.
std::optional<Result> Export(const CPersonList& persons, Format format, const Sink& sink = {},
                             const Progress& progress = {}, const UidSource& uids = {},
                             const KeptCards& kept = {}, const KeptGroupCards& groups = {},
                             const KeptCardWriting& writing = {});

} // namespace personsexport
