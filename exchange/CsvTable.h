#pragma once
// Comma-separated values as RFC 4180 has them: fields quoted where they hold
// the delimiter, a quote or a line break; quotes doubled inside.
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace csvtable {

// Hands each row of the bytes to take, its fields without their quotes and
// valid until take returns, with the bytes read so far; the delimiter is ',',
// ';' or a tab. take returns false to stop.
using TakeRow = std::function<bool(const std::vector<QByteArrayView>& row, qsizetype done)>;
void Parse(QByteArrayView text, char delimiter, const TakeRow& take);

// The delimiter of the first line: whichever of ',', ';' and tab it holds
// most often outside quotes (',' when none).
char SniffDelimiter(QByteArrayView text);

// One row, ending in CR LF.
QString Row(const QStringList& fields);

} // namespace csvtable
