#pragma once
// Text between the document's Windows-1252 fields, with CR LF line breaks,
// and the Unicode text of the exchange formats, with LF line breaks.
#include "Strings.h"

#include <QString>

namespace documenttext {

// Bytes to Unicode; every line break becomes LF.
QString ToUnicode(const CString& bytes);

// Unicode that Windows-1252 holds to bytes (run codepage::Fit first); line
// breaks become CR LF in a multi-line field and a blank in any other.
CString FromUnicode(const QString& text, bool multiLine);

// The text's lines, split on LF, CR LF or CR.
QStringList Lines(const QString& text);

} // namespace documenttext
