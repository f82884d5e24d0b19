#include "PlainText.h"

#include "Cp1252.h"
#include "TextBytes.h"

#include <cstring>

namespace plaintext {

bool AppendUtf8(QByteArrayView utf8, CString& out) {
    const char* data = utf8.data();
    const qsizetype size = utf8.size();
    qsizetype i = 0;
    for (;;) {
        const qsizetype ascii = textbytes::PlainAsciiLength(utf8.sliced(i));
        out.append(data + i, static_cast<std::size_t>(ascii));
        i += ascii;
        if (i == size)
            return true;
        // A sequence of two or three bytes: Windows-1252 holds no longer one.
        const auto lead = static_cast<unsigned char>(data[i]);
        qsizetype length = 0;
        char32_t c = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
        } else {
            return false;
        }
        if (i + length > size)
            return false;
        for (qsizetype k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(data[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // An overlong form is no valid UTF-8; the code page holds no surrogate.
        if (length == 3 && c < 0x800)
            return false;
        const std::optional<unsigned char> byte = cp1252::FromUnicode(c);
        if (!byte)
            return false;
        out += static_cast<char>(*byte);
        i += length;
    }
}

bool AppendCp1252(QByteArrayView bytes, CString& out) {
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
            return false;
    }
    out.append(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return true;
}

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || c == '\xA0';
}

std::string_view Trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool IsBlank(std::string_view text) {
    return Trimmed(text).empty();
}

void AssignFitted(std::string_view text, bool multiLine, CString& out) {
    const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    // Every break but a CR LF grows by a byte in a multi-line field; a CR LF
    // shrinks by one in any other.
    std::size_t size = text.size();
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isBreak(text[i]))
            continue;
        ++breaks;
        const bool crLf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (crLf)
            ++i;
        if (multiLine != crLf)
            size = multiLine ? size + 1 : size - 1;
    }
    if (breaks == 0) {
        out.assign(text);
        return;
    }
    out.resize(size);
    char* to = out.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!isBreak(c)) {
            *to++ = c;
            continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        if (multiLine) {
            *to++ = '\r';
            *to++ = '\n';
        } else {
            *to++ = ' ';
        }
    }
}

} // namespace plaintext
