#include "CsvTable.h"

#include <array>

namespace csvtable {

std::vector<QStringList> Parse(const QString& text, QChar delimiter) {
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool rowHasText = false;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < size && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            rowHasText = true;
        } else if (c == delimiter) {
            row << field;
            field.clear();
            rowHasText = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n'))
                ++i;
            if (rowHasText || !field.isEmpty()) {
                row << field;
                rows.push_back(row);
            }
            row.clear();
            field.clear();
            rowHasText = false;
        } else {
            field += c;
            rowHasText = true;
        }
    }
    if (rowHasText || !field.isEmpty()) {
        row << field;
        rows.push_back(row);
    }
    return rows;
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
