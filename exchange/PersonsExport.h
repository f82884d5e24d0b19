#pragma once
// Persons written as vCard 3.0, vCard 4.0 or CSV on the standard library
// alone, for pnx's export helper; ContactExport.h adds the cards kept beside
// the document, for the window and the commands with Qt. Persons with empty
// names, or a value longer than an import takes in (ValueLimits.h), are left
// out and counted.
#include "OutputBuffer.h"
#include "QorDoc.h"
#include "VCardWriter.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// Writes the card kept for the person, with that UID, in the version asked,
// into the output; false when the person is to be written afresh. Asked of
// every person a vCard export writes.
using WriteKept = std::function<bool(const CPerson& person, const std::string& uid,
                                     vcard::Version version, COutputBuffer& output)>;
// Writes what follows the persons of a vCard export.
using WriteEnd = std::function<void(vcard::Version version, COutputBuffer& output)>;

// Takes the output in pieces of about a megabyte, in order.
using Sink = std::function<void(std::string_view piece)>;

// Nothing when progress cancels. Without a sink the result holds the bytes;
// with one, they go to it as they are written, and when progress cancels,
// what it took is not the whole export. CSV writes no kept cards.
std::optional<Result> Export(const CPersonList& persons, Format format, const Sink& sink = {},
                             const Progress& progress = {}, const UidSource& uids = {},
                             const WriteKept& kept = {}, const WriteEnd& end = {});

} // namespace personsexport
