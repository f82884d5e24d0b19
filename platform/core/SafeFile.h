#pragma once
// Whole-file reading that never blocks on or floods from something that is
// not a file, and writing that never damages the file on disk: the bytes go
// into an unnamed file in the target's folder, which is synced, given a short
// temporary name and renamed over the target. Failures throw CFileException
// naming the reason.
#include "Archive.h"
#include "FileDescriptor.h"

#include <stdexcept>
#include <string>

class CFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system's text for an error number (thread-safe).
std::string SystemErrorText(int error);

// Makes a write beyond the file size limit fail with EFBIG, reported like any
// other failure, instead of ending the process. Programs call it at start.
void IgnoreFileSizeSignal();

// The file a save to path replaces or creates: symbolic links followed, a
// dangling one to where it points.
std::string ResolvedTarget(const std::string& path);

// On SIGINT and SIGTERM, removes the temporary file a writer has named in the
// target's folder (where the file system has no unnamed files), then ends
// the process as the signal would. Commands call it at start.
void RemoveTemporaryFileOnSignals();

// Reads a whole regular file; anything else (a folder, a FIFO, a device) is
// refused without waiting for it. A file whose size or time changes while
// it is read is refused: "the file changed while it was read".
std::string ReadWholeFile(const std::string& path);

class CSafeFileWriter : public COutputSink {
public:
    // Opens the new file in the target's folder. Symbolic links are followed,
    // a dangling one to where it points. A target that exists and is not a
    // regular file is refused; one that exists keeps its mode, owner and group.
    explicit CSafeFileWriter(const std::string& path);
    // Without Commit nothing on disk changes and nothing is left behind.
    ~CSafeFileWriter() override;

    CSafeFileWriter(const CSafeFileWriter&) = delete;
    CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

    void Write(const char* data, std::size_t size) override;
    // Syncs the new file, names it, renames it over the target and syncs the folder.
    void Commit();

private:
    void OpenNamedTemporary();
    void NameTheUnnamedFile();
    void KeepOwnerAndMode(const struct stat& old);

    std::string m_targetName;
    CFileDescriptor m_folder;
    CFileDescriptor m_file;
    // The temporary file's name in the folder, once it has one.
    std::string m_tempName;
};

// Writes bytes to path through CSafeFileWriter.
void WriteFileSafely(const std::string& path, const std::string& bytes);
