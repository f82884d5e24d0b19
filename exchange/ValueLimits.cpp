#include "ValueLimits.h"

namespace valuelimits {

QString MaxValueText() {
    return QStringLiteral("%1 MB").arg(kMaxValueBytes >> 20);
}

bool IsLongerThanAValue(QByteArrayView written, char escape, qsizetype room) {
    const qsizetype most = kMaxValueBytes + room;
    if (written.size() <= most)
        return false;
    // Up to 3 bytes of UTF-8 for each character of the document's, or 2 escaped.
    if (written.size() > 4 * most)
        return true;
    qsizetype characters = 0;
    qsizetype escapes = 0;
    for (const char c : written) {
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        escapes += c == escape;
    }
    return characters - (escape == '"' ? escapes / 2 : escapes) > most;
}

} // namespace valuelimits
