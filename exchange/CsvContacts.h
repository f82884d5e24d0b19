#pragma once
// Contacts in CSV: our own export (the person's fields by name, and Groups),
// Google Contacts (current and older header), Outlook (English and German
// headers) and Thunderbird. Columns are matched by their header.
#include "CardRead.h"
#include "CsvSeparator.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace csvcontacts {

// The header of our own export: the person's field labels, then "Groups".
QStringList OwnHeader();
struct ReadResult {
    // Rows left out, with the reason: "row 3: a field is longer than 64 MB".
    QStringList skipped;
    // Set when no column holds a name: names the columns found.
    QString refusal;
};

// Hands each row's card to take with its row number (1 = the header) and the
// bytes read so far of their total; take returns false to stop.
using TakeCard =
    std::function<bool(const CCardRead& card, int row, qsizetype done, qsizetype total)>;

// UTF-8 (with or without BOM) when valid, else Windows-1252; ',', ';' or tab.
ReadResult Read(const QByteArray& bytes, const TakeCard& take);

// How a file's fields decode: the same text in the first two.
enum class Encoding { PlainAscii, Utf8, Cp1252 };

// A file of contacts made ready to be read whole, as Read reads it, or in
// pieces that threads of their own may read at once: its encoding, delimiter
// and header are found once, from the whole file.
class CCsvFile {
public:
    explicit CCsvFile(const QByteArray& bytes);
    ~CCsvFile();
    CCsvFile(const CCsvFile&) = delete;
    CCsvFile& operator=(const CCsvFile&) = delete;

    // The text the rows are read from.
    QByteArrayView Text() const { return m_text; }
    // Set when no column holds a name, as Read has it.
    const QString& Refusal() const { return m_refusal; }
    // Where the rows after the header begin.
    qsizetype RowsBegin() const { return m_rowsBegin; }

    // Where pieces of the rows about pieceBytes long, at most most of them,
    // would begin: RowsBegin, then line starts that quotes counted from it on
    // leave outside any field. Whether a row truly begins there, ReadPiece tells.
    std::vector<qsizetype> PieceStarts(qsizetype pieceBytes, std::size_t most) const;

    struct PieceResult {
        // Rows left out, with the reason.
        QStringList skipped;
        // Rows read as well as they could be, with what was done.
        QStringList mended;
        // The rows read, blank ones included.
        int rows = 0;
        // True when the first row not read begins at until: then the text
        // from until reads as the file read whole reads it.
        bool endsAtRow = false;
    };
    // Reads the rows from from, where a row begins, as Read reads those after
    // the header, numbering them on from rowsBefore, and stops before the
    // first row that begins at or after until. The bytes done handed to take
    // count from the text's start.
    PieceResult ReadPiece(qsizetype from, qsizetype until, int rowsBefore,
                          const TakeCard& take) const;

private:
    class CRowReader;

    QByteArray m_text;
    Encoding m_encoding = Encoding::PlainAscii;
    char m_delimiter = ',';
    qsizetype m_rowsBegin = 0;
    // Its header's columns, copied for each piece.
    std::unique_ptr<const CRowReader> m_header;
    QString m_refusal;
};

} // namespace csvcontacts
