#pragma once
// Values of contact files read straight into the document's Windows-1252
// bytes, for the common case: text without control characters whose every
// character the code page holds. Whatever else a value holds is left to the
// readers' Unicode path, which decodes, transliterates and accounts for it.
#include "Strings.h"

#include <QByteArrayView>

#include <string_view>

namespace plaintext {

// Appends the UTF-8 text as Windows-1252 bytes; false, with out partly
// written, when it is no valid UTF-8, holds a control character other than
// tab and line breaks, or a character the code page lacks.
bool AppendUtf8(QByteArrayView utf8, CString& out);

// True when the text is empty or white space alone.
bool IsBlank(std::string_view text);

// The text without blanks and tabs at either end.
std::string_view TrimmedOfBlanks(std::string_view text);

// The text into out (not the text itself), its line breaks (LF, CR LF, CR)
// as CR LF in a multi-line field and a blank in any other, as the Unicode
// path writes them.
void AssignFitted(std::string_view text, bool multiLine, CString& out);

} // namespace plaintext
