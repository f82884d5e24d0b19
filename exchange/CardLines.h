#pragma once
// A kept card patched with what was edited here, on the standard library
// alone: the work of cardpatch (CardPatch.h) for a card already in the version
// it is written in, for pnx's export without Qt.
#include "Person.h"
#include "VCardWriter.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cardlines {

// cardpatch::Patched.
std::string Patched(std::string_view serverCard, const CPerson& base, const CPerson& now,
                    std::string_view uid);

// The card, in the version its properties and ours are written in, with
// only what changed between base and now replaced.
std::string PatchedIn(std::string_view serverCard, const CPerson& base, const CPerson& now,
                      std::string_view uid, vcard::Version version);

// cardpatch::GroupWithMembers of a card in the version asked, its line
// breaks CR LF (WithCrLf).
std::string WithMembers(std::string inVersion, const std::vector<std::string>& members,
                        const std::set<std::string>& known, vcard::Version version);

// Every line break as CR LF, as cards go out; servers hand them out with LF
// too (an XML body keeps no CR).
std::string WithCrLf(std::string_view card);

// cardpatch::VersionOf.
std::string VersionOf(std::string_view card);

// cardpatch::NewCard.
std::string NewCard(const CPerson& person, std::string_view uid);

} // namespace cardlines
