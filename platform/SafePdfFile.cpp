/*
 * Streams the output of a QPdfWriter through a small QIODevice into the safe file writer. Bytes
 * gather in a buffer and go on in blocks; the first failed write is kept as text and thrown as
 * CFileException at Commit. Commit must follow the end of painting, because the document's closing
 * bytes are written then.
 */
#include "SafePdfFile.h"

#include <QPrinter>

CSafePdfFile::CDevice::CDevice(const std::string& path) : m_file(path) {
    open(QIODevice::WriteOnly);
}

qint64 CSafePdfFile::CDevice::writeData(const char* data, qint64 size) {
    if (!m_failure.empty())
        return -1;
    const auto count = static_cast<std::size_t>(size);
    m_buffer.append(data, count);
    m_tail.append(data, count);
    // Trimming after the append keeps the end marker findable even when it is split between two
    // writes.
    if (m_tail.size() > kTailSize)
        m_tail.erase(0, m_tail.size() - kTailSize);
    if (m_buffer.size() >= kBufferSize && !Flush())
        return -1;
    return size;
}

bool CSafePdfFile::CDevice::Flush() {
    if (!m_failure.empty())
        return false;
    // The exception is caught here because this runs inside Qt's painting calls; the stored text
    // makes later writes fail at once.
    try {
        m_file.Write(m_buffer.data(), m_buffer.size());
    } catch (const CFileException& e) {
        m_failure = e.what();
    }
    m_buffer.clear();
    return m_failure.empty();
}

void CSafePdfFile::CDevice::Commit() {
    if (!Flush())
        throw CFileException(m_failure);
    // A PDF ends with its end-of-file marker; one without was cut short.
    const std::string_view tail = m_tail;
    if (tail.find("%%EOF") == std::string_view::npos)
        throw CFileException("the PDF was not finished");
    m_file.Commit();
}

CSafePdfFile::CSafePdfFile(const std::string& path, const QPrinter& settings)
    : m_device(path), m_writer(&m_device) {
    m_writer.setResolution(settings.resolution());
    m_writer.setPageLayout(settings.pageLayout());
    m_writer.setTitle(settings.docName());
    m_writer.setCreator(settings.creator());
    m_writer.setPdfVersion(static_cast<QPagedPaintDevice::PdfVersion>(settings.pdfVersion()));
}

CSafePdfFile::~CSafePdfFile() = default;

void CSafePdfFile::Commit() {
    m_device.Commit();
}
