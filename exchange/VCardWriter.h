#pragma once
// Writes vCard content lines: UTF-8, CR LF line ends, lines folded at 75
// octets on a character boundary, text values escaped. Text comes straight
// from the document's Windows-1252 bytes.
#include "DocumentUtf8.h"

#include <string_view>

namespace vcard {

enum class Version { V3, V4 };

class CContentLines {
public:
    // Starts a line with its name and parameters, and the colon.
    void Start(std::string_view nameAndParameters);
    // Document text, with backslash, comma, semicolon and line breaks escaped.
    void Text(std::string_view bytes);
    // ASCII that needs no escaping: a separator, or a value of its own.
    void Plain(std::string_view ascii);
    void End();

    // Room for about that many octets, so the output grows in one step.
    void Reserve(std::size_t octets) { m_buffer.Ensure(octets); }
    // Every line written; nothing is added after.
    QByteArray Take() { return m_buffer.Take(); }

private:
    class CCursor;

    documentutf8::CBuffer m_buffer;
    int m_lineOctets = 0; // on the current physical line
};

} // namespace vcard
