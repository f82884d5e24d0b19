/*
 * Writes and reads little-endian integers, and strings and lists that carry their length in front.
 * When storing, bytes gather in a buffer that Flush hands to the sink; when loading, m_pos moves
 * through the caller's memory towards m_end. Reads check with Need before they move, so a failed
 * check leaves the position where it was.
 */
#include "Archive.h"

#include <algorithm>
#include <cstring>

CArchive::CArchive(std::span<const unsigned char> bytes)
    : m_begin(bytes.data()), m_pos(bytes.data()), m_end(bytes.data() + bytes.size()) {}

CArchive::CArchive(std::string_view bytes)
    : CArchive(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              bytes.size())) {}

CArchive::CArchive(COutputSink& sink)
    : m_sink(&sink), m_buffer(std::make_unique<char[]>(kBufferSize)) {}

std::size_t CArchive::GetPosition() const {
    return IsStoring() ? m_flushed + m_used : static_cast<std::size_t>(m_pos - m_begin);
}

void CArchive::PutSlow(const char* data, std::size_t size) {
    // The buffered bytes came before data, so they must reach the sink first. This also empties
    // the buffer, so that anything smaller than kBufferSize fits below.
    Flush();
    if (size >= kBufferSize) {
        m_sink->Write(data, size);
        m_flushed += size;
        return;
    }
    std::memcpy(m_buffer.get(), data, size);
    m_used = size;
}

void CArchive::Flush() {
    if (!m_sink || m_used == 0)
        return;
    // The counters change only after Write returns, so if it throws, the bytes still count as
    // buffered.
    m_sink->Write(m_buffer.get(), m_used);
    m_flushed += m_used;
    m_used = 0;
}

void CArchive::WriteByte(std::uint8_t value) {
    const char c = static_cast<char>(value);
    Put(&c, 1);
}

void CArchive::WriteWord(std::uint16_t value) {
    const char b[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    Put(b, 2);
}

void CArchive::WriteDWord(std::uint32_t value) {
    const char b[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                       static_cast<char>((value >> 16) & 0xFF),
                       static_cast<char>((value >> 24) & 0xFF)};
    Put(b, 4);
}

void CArchive::WriteString(const CString& text) {
    const std::size_t length = text.size();
    if (length > 0xFFFFFFFFu)
        throw CArchiveException("a text is longer than the file format can hold");
    // The prefix grows with the length: 5 is written as 05, 300 as FF 2C 01. A byte of FF
    // announces a word, and a word of FFFF announces a double word, so neither value can stand for
    // a length itself. 0xFFFE takes the longest form too.
    if (length < 0xFF) {
        const char prefix = static_cast<char>(length);
        Put(&prefix, 1);
    } else if (length < 0xFFFE) {
        const char prefix[3] = {'\xFF', static_cast<char>(length & 0xFF),
                                static_cast<char>(length >> 8)};
        Put(prefix, 3);
    } else {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteDWord(static_cast<std::uint32_t>(length));
    }
    Put(text.data(), length);
}

void CArchive::WriteStringList(const CStringList& list) {
    if (list.size() > 0xFFFFFFFFu)
        throw CArchiveException("a list is longer than the file format can hold");
    // Lists have no one-byte form. A count of exactly 65535 needs the long form, because that word
    // is the escape.
    if (list.size() < 0xFFFF) {
        WriteWord(static_cast<std::uint16_t>(list.size()));
    } else {
        WriteWord(0xFFFF);
        WriteDWord(static_cast<std::uint32_t>(list.size()));
    }
    for (const auto& name : list)
        WriteString(name);
}

void CArchive::Need(std::size_t count) const {
    // Compares with what is left instead of adding count to m_pos, so a huge count cannot
    // overflow.
    if (BytesLeft() < count)
        throw CArchiveException("unexpected end of file at byte " + std::to_string(GetPosition()));
}

std::uint8_t CArchive::ReadByte() {
    Need(1);
    return *m_pos++;
}

std::uint16_t CArchive::ReadWord() {
    Need(2);
    const auto value = static_cast<std::uint16_t>(m_pos[0] | (m_pos[1] << 8));
    m_pos += 2;
    return value;
}

std::uint32_t CArchive::ReadDWord() {
    Need(4);
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would not
    // fit.
    const std::uint32_t value = std::uint32_t(m_pos[0]) | (std::uint32_t(m_pos[1]) << 8) |
                                (std::uint32_t(m_pos[2]) << 16) | (std::uint32_t(m_pos[3]) << 24);
    m_pos += 4;
    return value;
}

CString CArchive::ReadString() {
    std::size_t length = ReadByte();
    if (length == 0xFF) {
        length = ReadWord();
        if (length == 0xFFFF)
            length = ReadDWord();
    }
    // Checked before anything is allocated, so a bogus length costs nothing.
    Need(length);
    CString text(reinterpret_cast<const char*>(m_pos), length);
    m_pos += length;
    return text;
}

void CArchive::ReadStringList(CStringList& appendTo) {
    std::size_t count = ReadWord();
    if (count == 0xFFFF)
        count = ReadDWord();
    // Every name takes at least its one-byte prefix.
    Need(count);
    // A string object takes far more memory than its one-byte minimum in the file, so the
    // reservation is capped at 65536 names; the list grows past that as names really arrive.
    appendTo.reserve(appendTo.size() + std::min<std::size_t>(count, 1 << 16));
    // If a name cannot be read, those before it stay in appendTo.
    for (std::size_t i = 0; i < count; ++i)
        appendTo.push_back(ReadString());
}
