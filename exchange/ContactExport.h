#pragma once
// Exporting a document's persons as vCard 3.0, vCard 4.0 or CSV. Persons
// with empty names, or a value longer than an import takes in
// (ValueLimits.h), are left out and counted.
#include "QorDoc.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace contactexport {

enum class Format { VCard3, VCard4, Csv };

struct Result {
    QByteArray bytes;
    int exported = 0;
    int leftOut = 0; // persons with empty names
    // Persons with a value longer than an import takes in, left out too.
    int overlong = 0;
};

// Asked now and then with the persons done and their total; false cancels.
using Progress = std::function<bool(qsizetype done, qsizetype total)>;

// The UID a person's card carries; without one, each card gets a random one.
using UidSource = std::function<std::string(const CPerson&)>;

// Nothing when progress cancels.
std::optional<Result> Export(const CPersonList& persons, Format format,
                             const Progress& progress = {}, const UidSource& uids = {});

// Takes the output in pieces of about a megabyte, in order.
using Sink = std::function<void(QByteArrayView piece)>;

// As Export, but the bytes go to sink as they are written, and the result
// holds none. When progress cancels, what sink took is not the whole export.
std::optional<Result> ExportTo(const CPersonList& persons, Format format, const Sink& sink,
                               const Progress& progress = {}, const UidSource& uids = {});

} // namespace contactexport
