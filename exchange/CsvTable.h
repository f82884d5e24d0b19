#pragma once
// Comma-separated values as RFC 4180 has them: fields quoted where they hold
// the delimiter, a quote or a line break; quotes doubled inside.
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace csvtable {

// Hands each row of the text from from, where a row begins, to take, its
// fields without their quotes and valid until take returns, with the bytes
// read so far of the whole text; the delimiter is ',', ';' or a tab. Stops
// before the first row that begins at or after until and returns where it
// begins, or the text's size. take returns false to stop at once.
// A quote that opens a field and is not closed before the text ends, or
// before the field spans more than the longest value and a line break, is
// read as a plain character; take is told of the row's unclosed quote.
using TakeRow =
    std::function<bool(const std::vector<QByteArrayView>& row, qsizetype done, bool unclosedQuote)>;
qsizetype Parse(QByteArrayView text, char delimiter, qsizetype from, qsizetype until,
                const TakeRow& take);

// The delimiter of the first line: whichever of ',', ';' and tab it holds
// most often outside quotes (',' when none).
char SniffDelimiter(QByteArrayView text);

// One row, ending in CR LF.
QString Row(const QStringList& fields);

} // namespace csvtable
