#pragma once
// Writes vCard content lines: UTF-8, CR LF line ends, lines folded at 75
// octets on a character boundary, text values escaped. Text comes straight
// from the document's Windows-1252 bytes.
#include "OutputBuffer.h"

#include <string_view>

namespace vcard {

enum class Version { V3, V4 };

} // namespace vcard

class CVCardWriter {
public:
    // Starts a line with its name and parameters, and the colon.
    void Start(std::string_view nameAndParameters);
    // Document text, with backslash, comma, semicolon and line breaks escaped.
    void Text(std::string_view bytes);
    // ASCII that needs no escaping: a separator, or a value of its own.
    void Plain(std::string_view ascii);
    void End();

    // The lines written.
    COutputBuffer& Output() { return m_buffer; }

private:
    class CCursor;

    COutputBuffer m_buffer;
    int m_lineOctets = 0; // on the current physical line
};
