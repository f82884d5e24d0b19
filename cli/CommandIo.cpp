/*
 * Turns the file, archive and lock exceptions of the layers below into the error types that become
 * exit codes, and carries a command's output to a file or to standard output. LoadDocument reads
 * the whole file before parsing it, so an unreadable path and a damaged document end in different
 * types. CCommandOutput picks its target once, in the constructor: with a path, writes go to the
 * safe file writer; without one, small writes gather in a buffer. Commit must come last, since it
 * flushes that buffer or commits the file.
 */
#include "CommandIo.h"

#include "Commands.h"

#include <cerrno>
#include <iostream>
#include <unistd.h>

void LoadDocument(const std::string& path, CQorDoc& doc) {
    std::string bytes;
    try {
        bytes = ReadWholeFile(path);
    } catch (const CFileException& e) {
        throw CUsageError("cannot read \"" + path + "\": " + e.what());
    }
    try {
        CArchive ar(bytes);
        doc.Serialize(ar);
    } catch (const CArchiveException& e) {
        throw CDamagedDocument("\"" + path + "\": " + e.what());
    }
}

CDocumentLock LockDocument(const std::string& path) {
    try {
        return CDocumentLock(path);
    } catch (const CDocumentBusy&) {
        throw CWriteError("\"" + path + "\" is being changed by another program");
    } catch (const CFileException& e) {
        throw CWriteError("cannot write \"" + path + "\": " + e.what());
    }
}

CCommandOutput::CCommandOutput(const std::string& path) : m_path(path) {
    if (m_path.empty())
        return;
    try {
        m_file = std::make_unique<CSafeFileWriter>(m_path);
    } catch (const CFileException& e) {
        Fail(e.what());
    }
}

void CCommandOutput::Fail(const std::string& reason) const {
    throw CWriteError(
        (m_path.empty() ? "cannot write to standard output" : "cannot write \"" + m_path + "\"") +
        ": " + reason);
}

void CCommandOutput::Write(const char* data, std::size_t size) {
    if (m_file) {
        try {
            m_file->Write(data, size);
        } catch (const CFileException& e) {
            Fail(e.what());
        }
        return;
    }
    // Large output goes out as it stands, without a copy into the buffer.
    if (size >= kBufferSize) {
        // Buffered bytes go out first, or this block would overtake earlier writes.
        FlushStandardOutput();
        WriteStandardOutput(data, size);
        return;
    }
    m_buffer.append(data, size);
    if (m_buffer.size() >= kBufferSize)
        FlushStandardOutput();
}

void CCommandOutput::FlushStandardOutput() {
    WriteStandardOutput(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void CCommandOutput::WriteStandardOutput(const char* data, std::size_t size) const {
    // write may take just part of the data, so the loop advances by what was accepted. A call
    // interrupted by a signal (EINTR) is repeated with nothing advanced.
    while (size > 0) {
        const ssize_t put = ::write(STDOUT_FILENO, data, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            Fail(SystemErrorText(errno));
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

void CCommandOutput::Commit() {
    if (!m_file) {
        FlushStandardOutput();
        return;
    }
    try {
        m_file->Commit();
    } catch (const CFileException& e) {
        Fail(e.what());
    }
}

void ReportCards(const std::string& command, const std::string& problem) {
    if (!problem.empty())
        std::cerr << "pnx " << command << ": " << problem << "\n";
}
