#include "CsvTable.h"

#include "ValueLimits.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>

namespace csvtable {

namespace {

// The first of the delimiter, CR or LF at or after i, or size: eight bytes at a time.
qsizetype FieldEnd(const char* data, qsizetype i, qsizetype size, char delimiter) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    const auto hasZero = [](std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; };
    const std::uint64_t delimiters = kOnes * static_cast<unsigned char>(delimiter);
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        if (hasZero(word ^ delimiters) | hasZero(word ^ (kOnes * '\r')) |
            hasZero(word ^ (kOnes * '\n')))
            break;
    }
    while (i < size && data[i] != delimiter && data[i] != '\r' && data[i] != '\n')
        ++i;
    return i;
}

qsizetype Find(const char* data, qsizetype from, qsizetype size, char c) {
    const void* at = std::memchr(data + from, c, static_cast<std::size_t>(size - from));
    return at ? static_cast<const char*>(at) - data : size;
}

// True when the quoted field from begin to its closing quote is longer than
// any value and spans a line break: the quote that opens it is most likely a
// stray one.
bool RunsPastAValue(const char* data, qsizetype begin, qsizetype quote) {
    return valuelimits::IsLongerThanAValue(
               std::string_view(data + begin, static_cast<std::size_t>(quote - begin)), '"') &&
           (Find(data, begin, quote, '\n') < quote || Find(data, begin, quote, '\r') < quote);
}

} // namespace

qsizetype Parse(QByteArrayView text, char delimiter, qsizetype from, qsizetype until,
                const TakeRow& take) {
    std::vector<QByteArrayView> row;
    // Room for the fields whose quotes go from inside them, one for each column.
    std::deque<QByteArray> unquoted;
    const qsizetype size = text.size();
    const char* data = text.data();
    qsizetype i = from;
    bool unclosedQuote = false;
    while (i < size) {
        if (row.empty() && i >= until)
            return i;
        QByteArrayView field;
        const qsizetype opening = i;
        bool runsAway = false;
        if (data[i] == '"') {
            // Quoted: up to the closing quote, a doubled quote standing for one.
            const qsizetype begin = ++i;
            qsizetype quote = Find(data, i, size, '"');
            runsAway = quote >= size;
            i = quote + 1;
            // Text between the closing quote and the delimiter is kept.
            const qsizetype rest = i;
            if (i < size && data[i] != '"')
                i = FieldEnd(data, i, size, delimiter);
            if (i == rest && (i >= size || data[i] != '"')) {
                field = QByteArrayView(data + begin, quote - begin);
            } else {
                if (unquoted.size() <= row.size())
                    unquoted.resize(row.size() + 1);
                QByteArray& room = unquoted[row.size()];
                room.resize(0);
                room.append(data + begin, quote - begin);
                i = rest;
                while (i < size && data[i] == '"' && !runsAway) {
                    room += '"';
                    quote = Find(data, i + 1, size, '"');
                    runsAway = quote >= size;
                    room.append(data + i + 1, quote - i - 1);
                    i = quote + 1;
                }
                const qsizetype after = i;
                i = FieldEnd(data, i, size, delimiter);
                room.append(data + after, i - after);
                field = room;
            }
            // Read again from the quote on, as a plain character, when it
            // never closes.
            runsAway = runsAway || RunsPastAValue(data, begin, quote);
            if (runsAway) {
                i = opening;
                unclosedQuote = true;
            }
        }
        if (data[opening] != '"' || runsAway) {
            const qsizetype begin = i;
            i = FieldEnd(data, i, size, delimiter);
            field = QByteArrayView(data + begin, i - begin);
        }
        row.push_back(field);
        if (i < size && data[i] == delimiter) {
            ++i;
            if (i == size)
                row.emplace_back();
            continue;
        }
        // The end of a row.
        if (i < size && data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        ++i;
        if ((row.size() > 1 || !row.front().isEmpty()) &&
            !take(row, std::min(i, size), unclosedQuote))
            return std::min(i, size);
        row.clear();
        unclosedQuote = false;
        // Blank lines between rows are passed over.
        while (i < size && (data[i] == '\r' || data[i] == '\n'))
            ++i;
    }
    if (!row.empty() && (row.size() > 1 || !row.front().isEmpty()))
        take(row, size, unclosedQuote);
    return size;
}

char SniffDelimiter(QByteArrayView text) {
    constexpr std::array<char, 3> kCandidates{',', ';', '\t'};
    std::array<int, 3> counts{};
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == '\n' || c == '\r')
            break;
        for (std::size_t i = 0; i < kCandidates.size(); ++i)
            if (c == kCandidates[i])
                ++counts[i];
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < counts.size(); ++i)
        if (counts[i] > counts[best])
            best = i;
    return kCandidates[best];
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
