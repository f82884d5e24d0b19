#include "OutputBuffer.h"

#include <algorithm>

namespace {

constexpr std::size_t kFirstSize = 1 << 16;

} // namespace

COutputBuffer::COutputBuffer(QByteArray start) : m_bytes(std::move(start)) {
    const qsizetype used = m_bytes.size();
    m_bytes.resize(used + static_cast<qsizetype>(kFirstSize));
    m_at = m_bytes.data() + used;
    m_end = m_bytes.data() + m_bytes.size();
}

void COutputBuffer::Grow(std::size_t octets) {
    const qsizetype used = m_at - m_bytes.data();
    m_bytes.resize(std::max(used + static_cast<qsizetype>(octets), 2 * m_bytes.size()));
    m_at = m_bytes.data() + used;
    m_end = m_bytes.data() + m_bytes.size();
}

QByteArray COutputBuffer::Take() {
    m_bytes.truncate(m_at - m_bytes.data());
    QByteArray bytes = std::move(m_bytes);
    m_bytes = QByteArray();
    m_at = m_end = nullptr;
    return bytes;
}
