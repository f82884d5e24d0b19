#pragma once
// The document's Windows-1252 bytes as the writers see them: each byte's
// character in UTF-8 and whether it is white space, looked up, never
// converted through Unicode text.
#include <QByteArray>

#include <array>
#include <cstddef>
#include <string_view>

namespace documentutf8 {

struct Octets {
    char bytes[4]; // padded: four can always be copied
    unsigned char size;
};

// The UTF-8 of every byte's character.
const std::array<Octets, 256>& OctetsOfBytes();

// Whether the byte's character is white space, as QChar::isSpace has it.
bool IsSpace(char byte);

// The text without white space at either end.
std::string_view Trimmed(std::string_view text);

// Output grown in large steps: writers make room for what the next piece can
// give at most, then write through a plain pointer.
class CBuffer {
public:
    explicit CBuffer(QByteArray start = {});

    // Room for at least octets more bytes behind At().
    void Ensure(std::size_t octets) {
        if (static_cast<std::size_t>(m_end - m_at) < octets)
            Grow(octets);
    }
    char*& At() { return m_at; }
    std::size_t Size() const { return static_cast<std::size_t>(m_at - m_bytes.constData()); }
    // Hands what was written to take, then uses the room again.
    template <typename Take> void Drain(Take take) {
        take(QByteArrayView(m_bytes.constData(), static_cast<qsizetype>(Size())));
        m_at = m_bytes.data();
    }
    // Everything written; nothing is added after.
    QByteArray Take();

private:
    void Grow(std::size_t octets);

    QByteArray m_bytes;
    char* m_at;
    char* m_end;
};

} // namespace documentutf8
