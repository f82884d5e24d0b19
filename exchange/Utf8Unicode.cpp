#include "Utf8Unicode.h"

#include "AsciiCase.h"

#include <QStringDecoder>

namespace utf8text {

std::string Simplified(std::string_view text) {
    return ToUnicode(text).simplified().toStdString();
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return ToUnicode(text).toLower().toStdString();
        c = AsciiLower(c);
    }
    return lower;
}

QString ToUnicode(std::string_view text) {
    // A BOM that begins the text is a character of it, as anywhere else.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace utf8text
