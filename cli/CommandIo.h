#pragma once
// What every pnx command reads and writes through: one way to load a
// document, and one checked writer for what a command puts out.
#include "DocumentLock.h"
#include "QorDoc.h"
#include "SafeFile.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// A document that is damaged (exit code 1); the text names the file, the
// reason and the byte offset.
class CDamagedDocument : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Output that could not be written (exit code 1); the text names the target.
class CWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads the document at path. A file that is missing, unreadable or not a
// regular file throws CUsageError; a damaged one CDamagedDocument.
void LoadDocument(const std::string& path, CQorDoc& doc);

// Held by a command that writes the document at path for its whole
// read-modify-write. Another program holding it past the wait throws
// CWriteError, before anything is written.
CDocumentLock LockDocument(const std::string& path);

// A command's output: a file written safely, or standard output when the
// path is empty. Nothing counts as written until Commit; every failure
// throws CWriteError.
class CCommandOutput : public COutputSink {
public:
    explicit CCommandOutput(const std::string& path = {});

    void Write(const char* data, std::size_t size) override;
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    void Commit();

private:
    static constexpr std::size_t kBufferSize = 1 << 16;

    void FlushStandardOutput();
    void WriteStandardOutput(const char* data, std::size_t size) const;
    [[noreturn]] void Fail(const std::string& reason) const;

    std::string m_path;
    std::unique_ptr<CSafeFileWriter> m_file;
    std::string m_buffer;
};

// A message about the kept cards beside a document, on standard error.
void ReportCards(const std::string& command, const std::string& problem);
