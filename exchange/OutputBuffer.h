#pragma once
// Output grown in large steps: writers make room for what the next piece can
// give at most, then write through a plain pointer.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class COutputBuffer {
public:
    explicit COutputBuffer(std::string_view start = {});

    // Room for at least octets more bytes behind At().
    void Ensure(std::size_t octets) {
        if (static_cast<std::size_t>(m_end - m_at) < octets)
            Grow(octets);
    }
    char*& At() { return m_at; }
    std::size_t Size() const { return static_cast<std::size_t>(m_at - m_bytes.get()); }
    // Hands what was written to take, then uses the room again.
    template <typename Take> void Drain(Take take) {
        take(std::string_view(m_bytes.get(), Size()));
        m_at = m_bytes.get();
    }
    // Everything written; nothing is added after.
    std::string Take();

private:
    void Grow(std::size_t octets);

    // Left uninitialised: only what was written is read.
    std::unique_ptr<char[]> m_bytes;
    char* m_at;
    char* m_end;
};
