#pragma once
// Decoding the bytes of contact files.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace textbytes {

// The bytes as UTF-8: a UTF-16 file (with its BOM, or without one but with
// the NUL byte of every other byte that ASCII text in it has) is converted, a
// UTF-8 BOM is dropped, anything else is returned as it is.
QByteArray WithoutBom(const QByteArray& bytes);

// How many of the leading bytes are printable ASCII, tabs or line breaks:
// text that reads the same in every encoding.
qsizetype PlainAsciiLength(QByteArrayView bytes);

// True when the bytes hold a control character other than tab and line breaks.
bool HasControls(QByteArrayView bytes);

// The bytes as Windows-1252, control characters and all.
QString FromCp1252(QByteArrayView bytes);

// UTF-8 when the bytes are valid UTF-8, else Windows-1252; control
// characters other than tab and line breaks are dropped.
QString Decode(QByteArrayView bytes);

// The bytes in the named character set; unknown names decode as Decode does.
QString Decode(QByteArrayView bytes, QByteArrayView charset);

} // namespace textbytes
