#pragma once
// Exporting a document's persons as vCard 3.0, vCard 4.0 or CSV, with the
// cards kept beside it, in Qt's types (PersonsExport.h writes the persons).
// Persons with empty names, or a value longer than an import takes in
// (ValueLimits.h), are left out and counted.
#include "DocumentCards.h"
#include "PersonsExport.h"
#include "QorDoc.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace contactexport {

using Format = personsexport::Format;

struct Result {
    QByteArray bytes;
    int exported = 0;
    int leftOut = 0; // persons with empty names
    // Persons with a value longer than an import takes in, left out too.
    int overlong = 0;
};

// Asked now and then with the persons done and their total; false cancels.
using Progress = personsexport::Progress;

// The UID a person's card carries; without one, each card gets a random one.
using UidSource = personsexport::UidSource;

// A card a person was read from, and the person it mapped to then.
struct KeptCard {
    QByteArray card;
    CPerson base;
};
// The person's kept card, if any.
using KeptCards = std::function<std::optional<KeptCard>(const CPerson&)>;
// A group card kept beside the document, and the group it stands for.
struct KeptGroupCard {
    QByteArray card;
    CString group;
};
using KeptGroupCards = std::vector<KeptGroupCard>;
// The UIDs and kept cards of the store; the group cards of the groups the
// document still has.
UidSource UidsIn(CDocumentCards& cards);
KeptCards KeptCardsIn(CDocumentCards& cards);
KeptGroupCards GroupCardsIn(CDocumentCards& cards, const CQorDoc& doc);

// How kept cards are written in any version asked: converted first
// (CardVersion.h), then patched with what was edited since.
personsexport::KeptCardWriting Converting();

// Nothing when progress cancels. A person with a kept card (2.1, 3.0 or
// 4.0) goes out as that card, in the version written (CardVersion.h), with
// only the properties of what was edited since replaced; other persons are
// written afresh. After the persons come the kept group cards, each naming
// the persons exported in its group as its members. CSV takes no kept cards.
std::optional<Result> Export(const CPersonList& persons, Format format,
                             const Progress& progress = {}, const UidSource& uids = {},
                             const KeptCards& kept = {}, const KeptGroupCards& groups = {});

// Takes the output in pieces of about a megabyte, in order.
using Sink = std::function<void(QByteArrayView piece)>;

// As Export, but the bytes go to sink as they are written, and the result
// holds none. When progress cancels, what sink took is not the whole export.
std::optional<Result> ExportTo(const CPersonList& persons, Format format, const Sink& sink,
                               const Progress& progress = {}, const UidSource& uids = {},
                               const KeptCards& kept = {}, const KeptGroupCards& groups = {});

} // namespace contactexport
