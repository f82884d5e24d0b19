#pragma once
// Output grown in large steps: writers make room for what the next piece can
// give at most, then write through a plain pointer.
#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>

class COutputBuffer {
public:
    explicit COutputBuffer(QByteArray start = {});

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
