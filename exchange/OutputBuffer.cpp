/*
 * Keeps one block of bytes with a write position and an end, replacing it with a larger block when
 * room runs out.
 */
#include "OutputBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kFirstSize = 1 << 16;

} // namespace

COutputBuffer::COutputBuffer(std::string_view start)
    : m_bytes(std::make_unique_for_overwrite<char[]>(start.size() + kFirstSize)) {
    if (!start.empty())
        std::memcpy(m_bytes.get(), start.data(), start.size());
    m_at = m_bytes.get() + start.size();
    m_end = m_bytes.get() + start.size() + kFirstSize;
}

// Pointers copied from At() before this call are stale after it, since the bytes move to a new
// block.
void COutputBuffer::Grow(std::size_t octets) {
    const std::size_t used = Size();
    // At least doubling keeps copying rare: a full block of 65536 bytes grows to 131072 even for
    // one more byte.
    const std::size_t size =
        std::max(used + octets, 2 * static_cast<std::size_t>(m_end - m_bytes.get()));
    std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(size);
    if (used > 0)
        std::memcpy(bytes.get(), m_bytes.get(), used);
    m_bytes = std::move(bytes);
    m_at = m_bytes.get() + used;
    m_end = m_bytes.get() + size;
}

std::string COutputBuffer::Take() {
    std::string bytes(m_bytes.get(), Size());
    m_bytes.reset();
    m_at = m_end = nullptr;
    return bytes;
}
