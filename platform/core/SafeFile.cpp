#include "SafeFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLinks = 40;
constexpr int kNameAttempts = 100;
constexpr char kTemporaryPrefix[] = ".zandrel-";
constexpr std::size_t kTemporaryLetters = 8;
// A temporary file this old is no save in progress: one that was killed.
constexpr time_t kStaleAfterSeconds = 60 * 60;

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

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// A short name, so that it fits beside any target name.
std::string TemporaryName() {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string name = kTemporaryPrefix;
    for (std::size_t i = 0; i < kTemporaryLetters; ++i)
        name += kLetters[pick(random)];
    return name;
}

bool IsTemporaryName(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix) ||
        name.size() != sizeof kTemporaryPrefix - 1 + kTemporaryLetters)
        return false;
    name.remove_prefix(sizeof kTemporaryPrefix - 1);
    return name.find_first_not_of(kLetters) == std::string_view::npos;
}

// Removes what saves killed before their rename left in the folder: the
// temporary names this user's saves give, untouched for an hour.
void RemoveStaleTemporaries(int folder) {
    const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    struct CloseFolder {
        void operator()(DIR* dir) const { closedir(dir); }
    };
    const std::unique_ptr<DIR, CloseFolder> dir(fdopendir(listed));
    if (!dir) {
        close(listed);
        return;
    }
    const time_t staleBefore = time(nullptr) - kStaleAfterSeconds;
    while (const dirent* entry = readdir(dir.get())) {
        struct stat st {};
        if (!IsTemporaryName(entry->d_name) ||
            fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_mtime < staleBefore)
            unlinkat(folder, entry->d_name, 0);
    }
}

// A file that exists and that the user may not write, that grants nobody
// write permission or that is on a read-only file system is never replaced:
// why not, as an error number, or 0.
int WhyReadOnly(const std::string& path, const struct stat& st) {
    if (access(path.c_str(), W_OK) != 0)
        return errno == EROFS ? EROFS : EACCES;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? EACCES : 0;
}

// The temporary name of the file a writer has in progress, for the signal
// handler; one at a time, as a command saves.
std::atomic<int> g_pendingFolder{-1};
char g_pendingName[32];

void SetPending(int folder, const std::string& name) {
    if (name.size() >= sizeof g_pendingName)
        return;
    g_pendingFolder.store(-1);
    std::memcpy(g_pendingName, name.c_str(), name.size() + 1);
    g_pendingFolder.store(folder);
}

void ClearPending(int folder) {
    int expected = folder;
    g_pendingFolder.compare_exchange_strong(expected, -1);
}

void RemovePendingAndEnd(int signal) {
    const int folder = g_pendingFolder.exchange(-1);
    if (folder >= 0)
        unlinkat(folder, g_pendingName, 0);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    raise(signal);
}

} // namespace

std::string ResolvedTarget(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? RealPath(path) : ResolveLinks(path);
}

std::string SystemErrorText(int error) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void RemoveTemporaryFileOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemovePendingAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction old {};
        // A signal the caller's parent has us ignore stays ignored.
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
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
    // /proc say 0).
    const bool ended = have < bytes.size();
    const std::size_t sized = bytes.size();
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
    // What was read of a file that shrank, grew or was rewritten meanwhile is
    // neither its old nor its new contents. A file whose size says nothing
    // (0, as in /proc) is taken as read.
    struct stat after {};
    if (fstat(fd.Get(), &after) != 0)
        Fail(errno);
    if (sized != 0 &&
        (bytes.size() != sized || after.st_size != st.st_size ||
         after.st_mtim.tv_sec != st.st_mtim.tv_sec || after.st_mtim.tv_nsec != st.st_mtim.tv_nsec))
        throw CFileException("the file changed while it was read");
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
    if (const int readOnly = exists ? WhyReadOnly(target, old) : 0; readOnly != 0)
        Fail(readOnly);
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
    if (!m_tempName.empty()) {
        ClearPending(m_folder.Get());
        unlinkat(m_folder.Get(), m_tempName.c_str(), 0);
    }
}

// For a file system without unnamed files.
void CSafeFileWriter::OpenNamedTemporary() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = TemporaryName();
        m_file = CFileDescriptor(
            openat(m_folder.Get(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666));
        if (m_file.IsOpen()) {
            m_tempName = name;
            SetPending(m_folder.Get(), m_tempName);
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
            SetPending(m_folder.Get(), m_tempName);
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
    ClearPending(m_folder.Get());
    m_tempName.clear();
    // Some file systems cannot sync a folder; the rename has happened.
    if (fsync(m_folder.Get()) != 0 && errno != EINVAL && errno != EROFS)
        Fail(errno);
    RemoveStaleTemporaries(m_folder.Get());
}

void WriteFileSafely(const std::string& path, const std::string& bytes) {
    CSafeFileWriter writer(path);
    writer.Write(bytes.data(), bytes.size());
    writer.Commit();
}
