#include "VCardWriter.h"

#include "DocumentUtf8.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int kLineOctets = 75;

// The most a piece of n bytes can take: three octets a byte, and a fold of
// three every 72 octets at least, with four octets to spare for copying.
std::size_t MostOctets(std::size_t bytes) {
    return 3 * bytes + bytes / 8 + 8;
}

// ASCII that is neither escaped nor a line break: one octet of its own.
const std::array<bool, 256>& PlainBytes() {
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> plain{};
        for (unsigned byte = 0; byte < 0x80; ++byte)
            plain[byte] = true;
        for (const char byte : {'\r', '\n', '\\', ',', ';'})
            plain[static_cast<unsigned char>(byte)] = false;
        return plain;
    }();
    return table;
}

} // namespace

// Where the output stands, in locals: stores through a char pointer could
// touch any member, so the loops keep their own copy.
class CVCardWriter::CCursor {
public:
    CCursor(CVCardWriter& lines, std::size_t octets) : m_lines(lines) {
        lines.m_buffer.Ensure(octets);
        m_at = lines.m_buffer.At();
        m_lineOctets = lines.m_lineOctets;
    }
    ~CCursor() {
        m_lines.m_buffer.At() = m_at;
        m_lines.m_lineOctets = m_lineOctets;
    }

    // A character of that many octets that would not fit on the line starts the next one.
    void MakeRoom(int octets) {
        if (m_lineOctets + octets <= kLineOctets)
            return;
        *m_at++ = '\r';
        *m_at++ = '\n';
        *m_at++ = ' ';
        m_lineOctets = 1;
    }
    void Put(char octet) {
        MakeRoom(1);
        *m_at++ = octet;
        ++m_lineOctets;
    }
    // Copies the bytes that stand for themselves, as many as the line has
    // room for, and returns where it stopped.
    const char* CopyPlain(const char* from, const char* end, const std::array<bool, 256>& plain) {
        const char* const limit =
            from + std::min<std::ptrdiff_t>(end - from, kLineOctets - m_lineOctets);
        char* out = m_at;
        while (from < limit && plain[static_cast<unsigned char>(*from)])
            *out++ = *from++;
        m_lineOctets += static_cast<int>(out - m_at);
        m_at = out;
        return from;
    }
    void Put(const documentutf8::Octets& octets) {
        MakeRoom(octets.size);
        std::memcpy(m_at, octets.bytes, sizeof octets.bytes);
        m_at += octets.size;
        m_lineOctets += octets.size;
    }

private:
    CVCardWriter& m_lines;
    char* m_at;
    int m_lineOctets;
};

void CVCardWriter::Start(std::string_view nameAndParameters) {
    CCursor cursor(*this, MostOctets(nameAndParameters.size() + 1));
    for (const char octet : nameAndParameters)
        cursor.Put(octet);
    cursor.Put(':');
}

void CVCardWriter::Plain(std::string_view ascii) {
    CCursor cursor(*this, MostOctets(ascii.size()));
    for (const char octet : ascii)
        cursor.Put(octet);
}

void CVCardWriter::Text(std::string_view bytes) {
    CCursor cursor(*this, MostOctets(bytes.size()));
    const std::array<documentutf8::Octets, 256>& utf8 = documentutf8::OctetsOfBytes();
    const std::array<bool, 256>& plain = PlainBytes();
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end) {
        at = cursor.CopyPlain(at, end, plain);
        if (at == end)
            break;
        const char byte = *at++;
        switch (byte) {
        case '\r':
            if (at < end && *at == '\n')
                ++at;
            [[fallthrough]];
        case '\n':
            cursor.Put('\\');
            cursor.Put('n');
            continue;
        case '\\':
        case ',':
        case ';':
            cursor.Put('\\');
            break;
        default:
            break;
        }
        cursor.Put(utf8[static_cast<unsigned char>(byte)]);
    }
}

void CVCardWriter::End() {
    m_buffer.Ensure(2);
    char*& at = m_buffer.At();
    *at++ = '\r';
    *at++ = '\n';
    m_lineOctets = 0;
}
