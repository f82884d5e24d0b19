#pragma once
// The longest value the readers take in and the export writes out: far above
// any real one, so that a runaway line or field cannot eat a whole file, and
// the same on both sides, so that whatever is exported imports back.
#include <QByteArrayView>
#include <QString>

namespace valuelimits {

// A value in the document's bytes, and in characters as a file holds it.
inline constexpr qsizetype kMaxValueBytes = qsizetype(64) << 20;

// "64 MB".
QString MaxValueText();

// True when the UTF-8 text, as a file writes a value and room more (a
// property's name), holds more characters than a value may; escape (a CSV
// quote, doubled, or a vCard backslash, before what it escapes) adds none.
bool IsLongerThanAValue(QByteArrayView written, char escape, qsizetype room = 0);

} // namespace valuelimits
