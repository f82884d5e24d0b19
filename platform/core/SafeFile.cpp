#include "SafeFile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLinks = 40;
constexpr int kNameAttempts = 100;

[[noreturn]] void Fail(int error) {
    throw CFileException(SystemErrorText(error));
}

[[noreturn]] void FailNotRegular(const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        Fail(EISDIR);
    throw CFileException("Not a regular file");
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links to the path they end at, which does not exist.
std::string ResolveLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            Fail(errno);
        target.resize(static_cast<std::size_t>(length));
        path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
    }
    Fail(ELOOP);
}

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved)
        Fail(errno);
    return resolved.get();
}

// A short name, so that it fits beside any target name.
std::string TemporaryName() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string name = ".zandrel-";
    for (int i = 0; i < 8; ++i)
        name += kLetters[pick(random)];
    return name;
}

// A file that exists and that the user may not write, or that grants
// nobody write permission, is read-only: it is never replaced.
bool IsReadOnlyFile(const std::string& path, const struct stat& st) {
    return access(path.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

std::string SystemErrorText(int error) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

std::string ReadWholeFile(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    CFileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.IsOpen()) {
        // A socket cannot be opened at all.
        const int error = errno;
        if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            FailNotRegular(st);
        Fail(error);
    }
    if (fstat(fd.Get(), &st) != 0)
        Fail(errno);
    if (!S_ISREG(st.st_mode))
        FailNotRegular(st);
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = read(fd.Get(), bytes.data() + have, bytes.size() - have);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    // Read on to the end: a file may hold more than its size says (those of
    // /proc say 0) or have grown since.
    const bool ended = have < bytes.size();
    bytes.resize(have);
    if (!ended) {
        char more[4096];
        for (;;) {
            const ssize_t got = read(fd.Get(), more, sizeof more);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                Fail(errno);
            }
            if (got == 0)
                break;
            bytes.append(more, static_cast<std::size_t>(got));
        }
    }
    return bytes;
}

CSafeFileWriter::CSafeFileWriter(const std::string& path) {
    struct stat old {};
    const bool exists = stat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        Fail(errno);
    if (exists && !S_ISREG(old.st_mode))
        FailNotRegular(old);
    const std::string target = exists ? RealPath(path) : ResolveLinks(path);
    if (exists && IsReadOnlyFile(target, old))
        Fail(EACCES);
    m_targetName = NameOf(target);

    m_folder = CFileDescriptor(open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_folder.IsOpen())
        Fail(errno);
    // A new file gets what the user's umask allows of 0666.
    m_file = CFileDescriptor(openat(m_folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!m_file.IsOpen()) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            Fail(errno);
        OpenNamedTemporary();
    }
    if (exists)
        KeepOwnerAndMode(old);
}

CSafeFileWriter::~CSafeFileWriter() {
    if (!m_tempName.empty())
        unlinkat(m_folder.Get(), m_tempName.c_str(), 0);
}

// For a file system without unnamed files.
void CSafeFileWriter::OpenNamedTemporary() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = TemporaryName();
        m_file = CFileDescriptor(
            openat(m_folder.Get(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666));
        if (m_file.IsOpen()) {
            m_tempName = name;
            return;
        }
        if (errno != EEXIST)
            Fail(errno);
    }
    Fail(EEXIST);
}

void CSafeFileWriter::KeepOwnerAndMode(const struct stat& old) {
    struct stat now {};
    if (fstat(m_file.Get(), &now) != 0)
        Fail(errno);
    // Only the superuser may give a file away; anyone else's new file is theirs.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fchown(m_file.Get(), old.st_uid, old.st_gid) != 0 && errno != EPERM)
        Fail(errno);
    // After fchown, which clears the set-user and set-group bits.
    if (fchmod(m_file.Get(), old.st_mode & 07777) != 0)
        Fail(errno);
}

void CSafeFileWriter::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(m_file.Get(), data, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (put == 0)
            Fail(ENOSPC);
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

void CSafeFileWriter::NameTheUnnamedFile() {
    const std::string self = "/proc/self/fd/" + std::to_string(m_file.Get());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = TemporaryName();
        int linked =
            linkat(AT_FDCWD, self.c_str(), m_folder.Get(), name.c_str(), AT_SYMLINK_FOLLOW);
        // Without /proc only a privileged process can name it.
        if (linked != 0 && errno == ENOENT)
            linked = linkat(m_file.Get(), "", m_folder.Get(), name.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            m_tempName = name;
            return;
        }
        if (errno != EEXIST)
            Fail(errno);
    }
    Fail(EEXIST);
}

void CSafeFileWriter::Commit() {
    if (fsync(m_file.Get()) != 0)
        Fail(errno);
    if (m_tempName.empty())
        NameTheUnnamedFile();
    if (m_file.Close() != 0)
        Fail(errno);
    if (renameat(m_folder.Get(), m_tempName.c_str(), m_folder.Get(), m_targetName.c_str()) != 0)
        Fail(errno);
    m_tempName.clear();
    // Some file systems cannot sync a folder; the rename has happened.
    if (fsync(m_folder.Get()) != 0 && errno != EINVAL && errno != EROFS)
        Fail(errno);
}

void WriteFileSafely(const std::string& path, const std::string& bytes) {
    CSafeFileWriter writer(path);
    writer.Write(bytes.data(), bytes.size());
    writer.Commit();
}
