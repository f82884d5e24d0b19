#pragma once
// Whole-file reading, and writing that never damages the file on disk: the
// bytes go to a temporary file beside the target, which is synced and then
// renamed over it. Failures throw CFileException naming the reason.
#include "Archive.h"

#include <stdexcept>
#include <string>

class CFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a whole file; throws CFileException with the system's reason.
std::string ReadWholeFile(const std::string& path);

class CSafeFileWriter : public COutputSink {
public:
    // Creates the temporary file beside path (a symbolic link is followed).
    explicit CSafeFileWriter(const std::string& path);
    // Without Commit the temporary file is removed and the target is untouched.
    ~CSafeFileWriter() override;

    CSafeFileWriter(const CSafeFileWriter&) = delete;
    CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

    void Write(const char* data, std::size_t size) override;
    // Syncs the temporary file, renames it over the target and syncs the folder.
    void Commit();

private:
    void Discard();

    std::string m_target;
    std::string m_tempPath;
    int m_fd = -1;
};

// Writes bytes to path through CSafeFileWriter.
void WriteFileSafely(const std::string& path, const std::string& bytes);
