#pragma once
// Comma-separated values as RFC 4180 has them: fields quoted where they hold
// the delimiter, a quote or a line break; quotes doubled inside.
#include <QString>
#include <QStringList>

#include <vector>

namespace csvtable {

// The rows of the text; the delimiter is ',', ';' or a tab.
std::vector<QStringList> Parse(const QString& text, QChar delimiter);

// The delimiter of the first line: whichever of ',', ';' and tab it holds
// most often outside quotes (',' when none).
QChar SniffDelimiter(const QString& text);

// One row, ending in CR LF.
QString Row(const QStringList& fields);

} // namespace csvtable
