#pragma once
// Comma-separated values as RFC 4180 has them: fields quoted where they hold
// the delimiter, a quote or a line break; quotes doubled inside.
#include <QString>
#include <QStringList>

#include <functional>

namespace csvtable {

// Hands each row of the text to take, with the characters read so far; the
// delimiter is ',', ';' or a tab. take returns false to stop.
using TakeRow = std::function<bool(const QStringList& row, qsizetype done)>;
void Parse(const QString& text, QChar delimiter, const TakeRow& take);

// The delimiter of the first line: whichever of ',', ';' and tab it holds
// most often outside quotes (',' when none).
QChar SniffDelimiter(const QString& text);

// One row, ending in CR LF.
QString Row(const QStringList& fields);

} // namespace csvtable
