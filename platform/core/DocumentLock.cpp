#include "DocumentLock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds kPollInterval{25};
constexpr std::string_view kSuffix = ".lock";

// Whether fd is the file at path now: a holder removes the lock file as it
// lets go, so a waiter may have locked a file that no longer has a name.
bool IsStillNamed(int fd, const std::string& path) {
    struct stat locked {
    }, named{};
    return fstat(fd, &locked) == 0 && lstat(path.c_str(), &named) == 0 &&
           locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

} // namespace

std::string CDocumentLock::LockPathOf(const std::string& documentPath) {
    const std::string target = ResolvedTarget(documentPath);
    const auto slash = target.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A name at the longest a folder allows is shortened: two such names
    // sharing a lock only wait for each other.
    const std::size_t nameLength =
        std::min(target.size() - nameStart, static_cast<std::size_t>(NAME_MAX) - kSuffix.size());
    return target.substr(0, nameStart + nameLength) + std::string(kSuffix);
}

CDocumentLock::CDocumentLock(const std::string& documentPath, std::chrono::milliseconds wait)
    : m_path(LockPathOf(documentPath)) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        OpenLockFile();
        while (flock(m_file.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            // A file system without locks (some network ones) is written
            // as before, unguarded, rather than not at all.
            if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) {
                if (m_writable)
                    unlink(m_path.c_str());
                m_file.Close();
                return;
            }
            if (errno != EWOULDBLOCK)
                throw CFileException(SystemErrorText(errno));
            if (std::chrono::steady_clock::now() >= deadline) {
                m_file.Close();
                throw CDocumentBusy("it is being changed by another program");
            }
            std::this_thread::sleep_for(kPollInterval);
        }
        if (IsStillNamed(m_file.Get(), m_path))
            return;
        m_file.Close();
    }
}

CDocumentLock::~CDocumentLock() {
    // Removed while still held, so that no file is left beside the document.
    if (m_file.IsOpen() && m_writable)
        unlink(m_path.c_str());
}

void CDocumentLock::OpenLockFile() {
    m_file = CFileDescriptor(open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    m_writable = m_file.IsOpen();
    if (!m_file.IsOpen() && (errno == EACCES || errno == EROFS)) {
        // Another user's lock file, or none where nothing can be made.
        const int error = errno;
        m_file = CFileDescriptor(open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!m_file.IsOpen())
            throw CFileException(SystemErrorText(error));
    }
    if (!m_file.IsOpen())
        throw CFileException(SystemErrorText(errno));
}
