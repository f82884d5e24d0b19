#include "CsvWriter.h"

#include "CsvSeparator.h"
#include "DocumentUtf8.h"
#include "PersonFields.h"

#include <cstring>

namespace {

// What a byte asks of a field: nothing, quotes around it, or a look-up.
enum Need : unsigned char { kCopy = 0, kQuotes = 1, kConversion = 2 };

const std::array<unsigned char, 256>& NeedOfBytes() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> need{};
        for (unsigned byte = 0x80; byte < 256; ++byte)
            need[byte] = kConversion;
        for (const char byte : {',', '"', '\r', '\n'})
            need[static_cast<unsigned char>(byte)] = kQuotes;
        return need;
    }();
    return table;
}

unsigned NeedOf(const CString& text) {
    const std::array<unsigned char, 256>& need = NeedOfBytes();
    unsigned needs = 0;
    for (const char byte : text)
        needs |= need[static_cast<unsigned char>(byte)];
    return needs;
}

} // namespace

// The header the import knows as ours (csvcontacts::OwnHeader): the fields'
// labels, plain words that need no quotes, and the groups.
CCsvWriter::CCsvWriter() : m_buffer("\xEF\xBB\xBF") {
    for (const PersonField& field : kPersonFields) {
        Put(field.label);
        Put(",");
    }
    Put("Groups\r\n");
}

void CCsvWriter::Write(const CPerson& person) {
    bool first = true;
    for (const PersonField& field : kPersonFields) {
        if (!first)
            Put(",");
        first = false;
        AddField(&(person.*field.member), 1, {});
    }
    Put(",");
    AddField(person.m_groups.data(), person.m_groups.size(), csvcontacts::kGroupSeparator);
    Put("\r\n");
}

void CCsvWriter::Put(std::string_view ascii) {
    m_buffer.Ensure(ascii.size());
    std::memcpy(m_buffer.At(), ascii.data(), ascii.size());
    m_buffer.At() += ascii.size();
}

// A field of the given parts, joined by the separator; quoted when any part
// holds a comma, a quote or a line break. Stores through a char pointer could
// touch any member, so the write position is a local until the end.
void CCsvWriter::AddField(const CString* parts, std::size_t count, std::string_view separator) {
    unsigned needs = 0;
    std::size_t octets = 2;
    for (std::size_t i = 0; i < count; ++i) {
        needs |= NeedOf(parts[i]);
        octets += 3 * parts[i].size() + separator.size() + sizeof(documentutf8::Octets::bytes);
    }
    m_buffer.Ensure(octets);
    char* at = m_buffer.At();
    if (needs & kQuotes)
        *at++ = '"';
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            std::memcpy(at, separator.data(), separator.size());
            at += separator.size();
        }
        if (needs == kCopy) {
            std::memcpy(at, parts[i].data(), parts[i].size());
            at += parts[i].size();
        } else {
            at = PutText(parts[i], at);
        }
    }
    if (needs & kQuotes)
        *at++ = '"';
    m_buffer.At() = at;
}

// Quotes doubled, every line break as CR LF.
char* CCsvWriter::PutText(const CString& text, char* at) {
    const std::array<documentutf8::Octets, 256>& utf8 = documentutf8::OctetsOfBytes();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char byte = text[i];
        if (byte == '\r' || byte == '\n') {
            if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            *at++ = '\r';
            *at++ = '\n';
            continue;
        }
        if (byte == '"')
            *at++ = '"';
        const documentutf8::Octets& octets = utf8[static_cast<unsigned char>(byte)];
        std::memcpy(at, octets.bytes, sizeof octets.bytes);
        at += octets.size;
    }
    return at;
}
