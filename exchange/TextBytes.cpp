#include "TextBytes.h"

#include "Cp1252.h"

#include <QStringDecoder>

#include <algorithm>

namespace textbytes {

QByteArray WithoutBom(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    const bool littleEndian = bytes.startsWith("\xFF\xFE");
    if (littleEndian || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE
                                            : QStringConverter::Utf16BE);
        return QString(decoder(bytes.mid(2))).toUtf8();
    }
    return bytes;
}

namespace {

// Control characters carry nothing a contact could mean; tabs and line
// breaks are kept.
QString WithoutControls(QString text) {
    auto isControl = [](QChar c) {
        return (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
                c != QLatin1Char('\r')) ||
               c.unicode() == 0x7F;
    };
    if (std::any_of(text.cbegin(), text.cend(), isControl))
        text.removeIf(isControl);
    return text;
}

QString DecodeKeepingControls(QByteArrayView bytes) {
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text += QChar(static_cast<char16_t>(cp1252::ToUnicode(static_cast<unsigned char>(byte))));
    return text;
}

// Printable ASCII, tabs and line breaks: the same text in every reading.
bool IsPlainAscii(QByteArrayView bytes) {
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 0x7F || (c < 0x20 && c != '\t' && c != '\n' && c != '\r'))
            return false;
    }
    return true;
}

} // namespace

QString Decode(QByteArrayView bytes) {
    if (IsPlainAscii(bytes))
        return QString::fromLatin1(bytes);
    return WithoutControls(DecodeKeepingControls(bytes));
}

QString Decode(QByteArrayView bytes, QByteArrayView charset) {
    if (charset.isEmpty())
        return Decode(bytes);
    QStringDecoder decoder(charset.toByteArray().constData());
    if (!decoder.isValid())
        return Decode(bytes);
    return WithoutControls(decoder(bytes));
}

} // namespace textbytes
