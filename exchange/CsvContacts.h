#pragma once
// Contacts in CSV: our own export (the person's fields by name, and Groups),
// Google Contacts (current and older header), Outlook (also with a few German
// headers) and Thunderbird. Columns are matched by their header.
#include "CardRead.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace csvcontacts {

// The header of our own export: the person's field labels, then "Groups".
QStringList OwnHeader();
// Groups in one field of our own export and of Google's.
inline constexpr const char* kGroupSeparator = " ::: ";

struct ReadResult {
    // Rows left out, with the reason: "row 3: a field is longer than 4 MB".
    QStringList skipped;
    // Set when no column holds a name: names the columns found.
    QString refusal;
};

// Hands each row's card to take with its row number (1 = the header) and the
// bytes read so far of their total; take returns false to stop.
using TakeCard = std::function<bool(CCardRead& card, int row, qsizetype done, qsizetype total)>;

// UTF-8 (with or without BOM) when valid, else Windows-1252; ',', ';' or tab.
ReadResult Read(const QByteArray& bytes, const TakeCard& take);

} // namespace csvcontacts
