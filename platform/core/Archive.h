#pragma once
// The object archive: a buffered reader or writer of the document file's
// encodings (little-endian words, counted strings, string lists). Failures
// throw CArchiveException with a message a user can read.
#include "Strings.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

class CArchiveException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a storing archive's bytes go. Write either takes every byte or throws.
class COutputSink {
public:
    virtual ~COutputSink() = default;
    virtual void Write(const char* data, std::size_t size) = 0;
};

class CMemorySink : public COutputSink {
public:
    void Write(const char* data, std::size_t size) override { m_bytes.append(data, size); }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

class CArchive {
public:
    // A loading archive over bytes that stay alive while it is used.
    explicit CArchive(std::span<const unsigned char> bytes);
    explicit CArchive(std::string_view bytes);
    // A storing archive; call Flush before the sink is finished with.
    explicit CArchive(COutputSink& sink);

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_sink != nullptr; }

    void WriteByte(std::uint8_t value);
    void WriteWord(std::uint16_t value);
    void WriteDWord(std::uint32_t value);
    void WriteString(const CString& text);
    void WriteStringList(const CStringList& list);
    void Flush();

    std::uint8_t ReadByte();
    std::uint16_t ReadWord();
    std::uint32_t ReadDWord();
    CString ReadString();
    // Appends the names read to the end of the list, in file order.
    void ReadStringList(CStringList& appendTo);

    // Bytes read so far (loading) or handed over so far (storing).
    std::size_t GetPosition() const;
    std::size_t BytesLeft() const { return m_end - m_pos; }

private:
    static constexpr std::size_t kBufferSize = 1 << 20;

    void Need(std::size_t count) const;
    void Put(const char* data, std::size_t size) {
        if (size <= kBufferSize - m_used) {
            std::memcpy(m_buffer.get() + m_used, data, size);
            m_used += size;
        } else {
            PutSlow(data, size);
        }
    }
    void PutSlow(const char* data, std::size_t size);

    const unsigned char* m_begin = nullptr;
    const unsigned char* m_pos = nullptr;
    const unsigned char* m_end = nullptr;

    COutputSink* m_sink = nullptr;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    std::size_t m_flushed = 0;
};
