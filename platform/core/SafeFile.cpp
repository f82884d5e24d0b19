#include "SafeFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string ResolveLink(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved))
            return resolved;
    }
    return path;
}

// A file that exists and that the user may not write, or that grants
// nobody write permission, is read-only: it is never replaced.
bool IsReadOnlyFile(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    return access(path.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

std::string ReadWholeFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw CFileException(Reason(errno));
    std::string bytes;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        throw CFileException(Reason(EISDIR));
    }
    if (st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            close(fd);
            throw CFileException(Reason(error));
        }
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    return bytes;
}

CSafeFileWriter::CSafeFileWriter(const std::string& path) : m_target(ResolveLink(path)) {
    const auto slash = m_target.rfind('/');
    const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    const std::string folder = FolderOf(m_target);
    if (IsReadOnlyFile(m_target))
        throw CFileException(Reason(EACCES));
    std::string pattern = folder + "/." + name + ".XXXXXX";
    m_fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw CFileException(Reason(errno));
    m_tempPath = pattern;

    // The new file keeps the permissions of the one it replaces; a new one
    // gets what the user's umask allows.
    struct stat st {};
    mode_t mode = 0;
    if (stat(m_target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(m_fd, mode);
}

CSafeFileWriter::~CSafeFileWriter() {
    Discard();
}

void CSafeFileWriter::Discard() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

void CSafeFileWriter::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(m_fd, data, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException(Reason(errno));
        }
        if (put == 0)
            throw CFileException(Reason(ENOSPC));
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

void CSafeFileWriter::Commit() {
    if (fsync(m_fd) != 0)
        throw CFileException(Reason(errno));
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0)
        throw CFileException(Reason(errno));
    if (rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        throw CFileException(Reason(errno));
    m_tempPath.clear();
    const int dir = open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        const int synced = fsync(dir);
        const int error = errno;
        close(dir);
        // Some file systems cannot sync a folder; the rename has happened.
        if (synced != 0 && error != EINVAL && error != EROFS)
            throw CFileException(Reason(error));
    }
}

void WriteFileSafely(const std::string& path, const std::string& bytes) {
    CSafeFileWriter writer(path);
    writer.Write(bytes.data(), bytes.size());
    writer.Commit();
}
