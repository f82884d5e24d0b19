#include "VCardWriter.h"

#include <cstring>

namespace vcard {
namespace {

constexpr int kLineOctets = 75;

// The most a piece of n bytes can take: three octets a byte, and a fold of
// three every 72 octets at least, with four octets to spare for copying.
std::size_t MostOctets(std::size_t bytes) {
    return 3 * bytes + bytes / 8 + 8;
}

} // namespace

// A character that would not fit on the line starts the next one.
void CContentLines::Fold() {
    char*& at = m_buffer.At();
    *at++ = '\r';
    *at++ = '\n';
    *at++ = ' ';
    m_lineOctets = 1;
}

void CContentLines::PutOctet(char octet) {
    if (m_lineOctets + 1 > kLineOctets)
        Fold();
    *m_buffer.At()++ = octet;
    ++m_lineOctets;
}

void CContentLines::Start(std::string_view nameAndParameters) {
    Plain(nameAndParameters);
    Plain(":");
}

void CContentLines::Plain(std::string_view ascii) {
    m_buffer.Ensure(MostOctets(ascii.size()));
    for (const char octet : ascii)
        PutOctet(octet);
}

void CContentLines::Text(std::string_view bytes) {
    m_buffer.Ensure(MostOctets(bytes.size()));
    const std::array<documentutf8::Octets, 256>& utf8 = documentutf8::OctetsOfBytes();
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char byte = bytes[i];
        switch (byte) {
        case '\r':
            if (i + 1 < size && bytes[i + 1] == '\n')
                ++i;
            [[fallthrough]];
        case '\n':
            PutOctet('\\');
            PutOctet('n');
            continue;
        case '\\':
        case ',':
        case ';':
            PutOctet('\\');
            break;
        default:
            break;
        }
        const documentutf8::Octets& octets = utf8[static_cast<unsigned char>(byte)];
        if (m_lineOctets + octets.size > kLineOctets)
            Fold();
        char*& at = m_buffer.At();
        std::memcpy(at, octets.bytes, sizeof octets.bytes);
        at += octets.size;
        m_lineOctets += octets.size;
    }
}

void CContentLines::End() {
    m_buffer.Ensure(2);
    char*& at = m_buffer.At();
    *at++ = '\r';
    *at++ = '\n';
    m_lineOctets = 0;
}

} // namespace vcard
