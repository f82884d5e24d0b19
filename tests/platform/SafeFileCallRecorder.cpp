// Preloaded into test_safefile_fallback: refuses unnamed files, as NFS or
// vfat do, so that the safe writer takes its named-file way, and records the
// calls that make a save durable, in order, for the test to read back. With
// SafeFileCallRecorderRefuseLocks(true) it refuses locks as well.
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

// One event a line, each closed by a line feed, in the order of the calls.
std::string g_events;
// The descriptors of the temporary file created last and of the folder it was created in; -1
// stands for none.
int g_file = -1;
int g_folder = -1;
bool g_refuseLocks = false;

// Looks at the start of the name as passed, so a path with a folder in front doesn't match. Null
// gives false.
bool IsTemporaryName(const char* name) {
    return name && std::strncmp(name, ".zandrel-", 9) == 0;
}

void Record(const std::string& event) {
    // One entry for a run of writes.
    if (event == "write" && g_events.ends_with("write\n"))
        return;
    g_events += event + "\n";
}

// RTLD_NEXT looks behind this library for the name and so finds the real function. A plain call
// would come back to the replacement here without end.
template <typename F> F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int OpenAt(const char* realName, int dirfd, const char* path, int flags, mode_t mode) {
    static const auto next = Next<int (*)(int, const char*, int, ...)>(realName);
    // O_TMPFILE shares a bit with O_DIRECTORY, so all its bits must be compared. A test for any of
    // them would also refuse the opening of plain folders.
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        Record("unnamed file refused");
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = next(dirfd, path, flags, mode);
    // Only a file that was really created is followed. The mode recorded is the one asked for,
    // before the umask: 0600 gives "create 0600".
    if (fd >= 0 && (flags & O_CREAT) && IsTemporaryName(path)) {
        g_file = fd;
        g_folder = dirfd;
        char text[32];
        std::snprintf(text, sizeof text, "create %04o", static_cast<unsigned>(mode));
        Record(text);
    }
    return fd;
}

// The caller passes a mode only with these flags; reading one that isn't there is undefined.
mode_t ModeArgument(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

} // namespace

extern "C" {

const char* SafeFileCallRecorderEvents() {
    return g_events.c_str();
}

void SafeFileCallRecorderRefuseLocks(bool refuse) {
    g_refuseLocks = refuse;
}

int flock(int fd, int operation) {
    static const auto next = Next<int (*)(int, int)>("flock");
    if (g_refuseLocks) {
        errno = ENOLCK;
        return -1;
    }
    return next(fd, operation);
}

// Forgets the events and the descriptors, but leaves the refusal of locks as it was set.
void SafeFileCallRecorderClear() {
    g_events.clear();
    g_file = g_folder = -1;
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenAt("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenAt("openat64", dirfd, path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    // Without the test for fd >= 0, a write to -1 would match while no file is followed. The event
    // is noted before the call, so a failed write is recorded too.
    if (fd == g_file && fd >= 0)
        Record("write");
    return next(fd, data, size);
}

int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    if (fd >= 0 && fd == g_file)
        Record("fsync file");
    else if (fd >= 0 && fd == g_folder)
        Record("fsync folder");
    return next(fd);
}

int fchmod(int fd, mode_t mode) {
    static const auto next = Next<int (*)(int, mode_t)>("fchmod");
    if (fd >= 0 && fd == g_file) {
        char text[32];
        std::snprintf(text, sizeof text, "fchmod %04o", static_cast<unsigned>(mode));
        Record(text);
    }
    return next(fd, mode);
}

int close(int fd) {
    static const auto next = Next<int (*)(int)>("close");
    if (fd >= 0 && fd == g_file) {
        Record("close file");
        // The system may give the number to another file next. The folder's stays, so that an
        // fsync of it after the close is still recorded.
        g_file = -1;
    }
    return next(fd);
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    if (IsTemporaryName(oldpath))
        Record("rename");
    return next(olddirfd, oldpath, newdirfd, newpath);
}

} // extern "C"
