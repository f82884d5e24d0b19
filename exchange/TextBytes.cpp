#include "TextBytes.h"

#include "Cp1252.h"

#include <QStringDecoder>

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

QString Decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    text.clear();
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text += QChar(static_cast<char16_t>(cp1252::ToUnicode(static_cast<unsigned char>(byte))));
    return text;
}

QString Decode(const QByteArray& bytes, const QByteArray& charset) {
    if (charset.isEmpty())
        return Decode(bytes);
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return Decode(bytes);
    return decoder(bytes);
}

} // namespace textbytes
