#include "CsvTable.h"

#include <array>

namespace csvtable {

void Parse(const QString& text, QChar delimiter, const TakeRow& take) {
    QStringList row;
    const qsizetype size = text.size();
    const QChar* data = text.constData();
    auto isEnd = [&](qsizetype i) {
        return data[i] == delimiter || data[i] == QLatin1Char('\r') || data[i] == QLatin1Char('\n');
    };
    qsizetype i = 0;
    while (i < size) {
        QString field;
        if (data[i] == QLatin1Char('"')) {
            // Quoted: up to the closing quote, a doubled quote standing for one.
            ++i;
            while (i < size) {
                qsizetype quote = text.indexOf(QLatin1Char('"'), i);
                if (quote < 0)
                    quote = size;
                field.append(data + i, quote - i);
                i = quote + 1;
                if (i < size && data[i] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    break;
                }
            }
            // Text between the closing quote and the delimiter is kept.
            const qsizetype rest = i;
            while (i < size && !isEnd(i))
                ++i;
            field.append(data + rest, i - rest);
        } else {
            const qsizetype start = i;
            while (i < size && !isEnd(i))
                ++i;
            field = text.mid(start, i - start);
        }
        row << std::move(field);
        if (i < size && data[i] == delimiter) {
            ++i;
            if (i == size)
                row << QString();
            continue;
        }
        // The end of a row.
        if (i < size && data[i] == QLatin1Char('\r') && i + 1 < size &&
            data[i + 1] == QLatin1Char('\n'))
            ++i;
        ++i;
        if ((row.size() > 1 || !row.front().isEmpty()) && !take(row, i))
            return;
        row.clear();
        // Blank lines between rows are passed over.
        while (i < size && (data[i] == QLatin1Char('\r') || data[i] == QLatin1Char('\n')))
            ++i;
    }
    if (!row.isEmpty() && (row.size() > 1 || !row.front().isEmpty()))
        take(row, size);
}

QChar SniffDelimiter(const QString& text) {
    constexpr std::array<char16_t, 3> kCandidates{u',', u';', u'\t'};
    std::array<int, 3> counts{};
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            break;
        for (std::size_t i = 0; i < kCandidates.size(); ++i)
            if (c == QChar(kCandidates[i]))
                ++counts[i];
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < counts.size(); ++i)
        if (counts[i] > counts[best])
            best = i;
    return QChar(kCandidates[best]);
}

QString Row(const QStringList& fields) {
    QString row;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row += QLatin1Char(',');
        const QString& field = fields[i];
        const bool needsQuotes =
            field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
            field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
        if (!needsQuotes) {
            row += field;
            continue;
        }
        QString doubled = field;
        doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
        row += QLatin1Char('"') + doubled + QLatin1Char('"');
    }
    return row + QLatin1String("\r\n");
}

} // namespace csvtable
