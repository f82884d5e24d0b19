// Saving never damages the file on disk: whatever fails, the old file stays
// whole and no temporary file is left behind. Opening never waits for or
// floods from something that is not a file.
#include "QorDoc.h"
#include "SafeFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sets up real file system faults and checks what a save or an open of CQorDoc, WriteFileSafely
// and CSafeFileWriter does with them. Most save tests plant known bytes in a TempDir, provoke the
// fault, then compare the bytes and count the folder's entries, so both damage and leftovers show.
// Faults that would change the test process for good, such as a resource limit, a dropped user id
// or a kill, happen in a forked child whose exit status carries the verdict back. Tests that mount
// or give files away skip themselves without root.
class TempDir {
public:
    explicit TempDir(const char* base = "/tmp") {
        std::string tmpl = std::string(base) + "/zandrel-save-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so it needs a writable buffer. The folder
        // gets mode 0700, so a test that switches to another user must widen it first.
        m_path = mkdtemp(tmpl.data());
    }
    // The order matters: a folder that still has a tmpfs mounted on it cannot be removed, and one
    // left at 0555 would not let an ordinary user delete its entries. Where nothing is mounted the
    // unmount just fails, and the error_code overloads keep the destructor from throwing.
    ~TempDir() {
        umount2(m_path.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::permissions(m_path, fs::perms::owner_all, ec);
        fs::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Counts hidden names too, but not "." and "..", and a link counts as one entry. A result of 1
    // after a save therefore means that only the target is there.
    std::size_t EntryCount() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(m_path), fs::directory_iterator()));
    }

private:
    std::string m_path;
};

const std::string kOld = "old file contents, byte for byte";

void WriteFile(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // bytes can be read back at once.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A document whose file is about size bytes.
void Fill(CQorDoc& doc, std::size_t size) {
    // Counting starts at 4, the size of an empty document's file, and allows 10 bytes per person
    // besides the notes. A size of 1000 gives one person, 200 * 1024 gives 203.
    for (std::size_t written = 4; written < size; written += 1000 + 10) {
        auto* p = new CPerson;
        p->m_strNotes.assign(1000, 'n');
        doc.m_personList.AddTail(p);
    }
}

// Runs body in a child process and returns its exit status.
template <typename Body> int InChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        // _exit keeps the child from returning into the test, where it would run the rest of the
        // checks and delete the parent's TempDir. It also skips exit handlers and the flushing of
        // output buffers copied from the parent.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports 128 plus its number, as a shell does: SIGKILL gives 137,
    // which cannot be mistaken for the 0, 1 or 3 the bodies return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST(SafeSave, DiskFullKeepsTheOldFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    TempDir dir;
    // The mount hides the folder beneath it, so paths made from dir now lead into the tmpfs. Its
    // 64 KiB hold the old file but not the roughly 200 KiB document, so the space runs out while
    // the new contents are written.
    ASSERT_EQ(mount("tmpfs", dir.Path().c_str(), "tmpfs", 0, "size=64k"), 0);
    const std::string path = dir.File("contacts.pnx");
    WriteFile(path, kOld);
    CQorDoc doc;
    Fill(doc, 200 * 1024);
    doc.SetModifiedFlag();
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_EQ(doc.LastError(), "Cannot save \"" + path + "\": No space left on device.");
    // A failed save must leave the document marked as modified, or the unsaved changes would look
    // saved.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ReadWholeFile(path), kOld);
    EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(SafeSave, FileSizeLimitKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("contacts.pnx");
    WriteFile(path, kOld);
    // The limit and the signal setting belong to the process, and an ordinary user cannot raise a
    // lowered hard limit again, so both stay in the child.
    const int status = InChild([&] {
        // As a program starts: the signal's default would end the process.
        signal(SIGXFSZ, SIG_DFL);
        // With the signal ignored, a write past the limit fails with EFBIG, whose text is "File
        // too large". With the default the child would die and the status would be 128 + SIGXFSZ
        // instead of 0.
        IgnoreFileSizeSignal();
        rlimit limit{16 * 1024, 16 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        CQorDoc doc;
        Fill(doc, 100 * 1024);
        doc.SetModifiedFlag();
        const bool saved = doc.OnSaveDocument(path);
        const bool named = doc.LastError().find("File too large") != std::string::npos;
        return !saved && named && doc.IsModified() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadWholeFile(path), kOld);
    EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(SafeSave, FolderTheUserCannotWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("contacts.pnx");
    WriteFile(path, kOld);
    // The file itself is open to all, so the refusal can come only from the folder, where a save
    // has to put its new file.
    chmod(path.c_str(), 0666);
    chmod(dir.Path().c_str(), 0555);
    // The group is dropped before the user, because after setuid the process may no longer change
    // its group. Status 3 tells a failed drop from a wrong save result, which is 1.
    const int status = InChild([&] {
        // Root ignores permissions: drop to an unprivileged user first.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 3;
        CQorDoc doc;
        Fill(doc, 1000);
        doc.SetModifiedFlag();
        const bool saved = doc.OnSaveDocument(path);
        const bool named = doc.LastError() == "Cannot save \"" + path + "\": Permission denied.";
        return !saved && named && doc.IsModified() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadWholeFile(path), kOld);
    EXPECT_EQ(dir.EntryCount(), 1u);
}

// A rename needs write permission on the folder only, so without a check of the target itself a
// read-only file would be replaced. Root passes permission checks as well, so the first round,
// when run as root, shows that the file's mode alone is enough to refuse.
TEST(SafeSave, ReadOnlyFileIsNeverReplaced) {
    for (const bool unprivileged : {false, true}) {
        TempDir dir;
        const std::string path = dir.File("ro.pnx");
        WriteFile(path, kOld);
        chmod(path.c_str(), 0444);
        // The folder may be written: only the file is read-only.
        chmod(dir.Path().c_str(), 0777);
        const int status = InChild([&] {
            if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                return 3;
            CQorDoc doc;
            Fill(doc, 1000);
            doc.SetModifiedFlag();
            const bool saved = doc.OnSaveDocument(path);
            const bool named =
                doc.LastError() == "Cannot save \"" + path + "\": Permission denied.";
            return !saved && named && doc.IsModified() ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << (unprivileged ? "as another user" : "as this user");
        EXPECT_EQ(ReadWholeFile(path), kOld);
        EXPECT_EQ(dir.EntryCount(), 1u);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0444u);
        // Below the document the same refusal arrives as an exception, while OnSaveDocument turns
        // it into false and a message.
        EXPECT_THROW(WriteFileSafely(path, "new"), CFileException);
        EXPECT_EQ(ReadWholeFile(path), kOld);
    }
}

TEST(SafeSave, AFileOnAReadOnlyFileSystemSaysSo) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a file system read-only needs root";
    TempDir dir;
    ASSERT_EQ(mount("tmpfs", dir.Path().c_str(), "tmpfs", 0, "size=64k"), 0);
    const std::string path = dir.File("contacts.pnx");
    WriteFile(path, kOld);
    // The old file has to be written before this remount, since nothing can be created afterwards.
    ASSERT_EQ(mount(nullptr, dir.Path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    // An existing file and a name not yet in use must give the same reason, each message naming
    // its own path.
    for (const std::string& target : {path, dir.File("new.pnx")}) {
        CQorDoc doc;
        Fill(doc, 1000);
        EXPECT_FALSE(doc.OnSaveDocument(target));
        EXPECT_EQ(doc.LastError(), "Cannot save \"" + target + "\": Read-only file system.");
    }
    EXPECT_EQ(ReadWholeFile(path), kOld);
    EXPECT_EQ(dir.EntryCount(), 1u);
}

// What saves killed before their rename left behind goes with the next save
// in the folder: only the writer's own names, the user's own files, and only
// once no save could still be using them.
TEST(SafeSave, ASaveRemovesItsOwnStaleTemporaryFilesOnly) {
    TempDir dir;
    const std::string path = dir.File("contacts.pnx");
    WriteFile(path, kOld);
    // stale means the file's times are set back, othersFile that it is given to another user, and
    // removed is what the save is expected to do with it.
    struct Leftover {
        const char* name;
        bool stale;
        bool othersFile;
        bool removed;
    };
    // Only the first row meets every condition: a leading dot, the prefix, exactly eight
    // lower-case letters or digits, old enough and the user's own. Each other row breaks one of
    // them: a fresh file, seven characters, nine, capitals, no dot, an underscore, another owner.
    const Leftover leftovers[] = {
        {".zandrel-k3x9q0aa", true, false, true},  {".zandrel-fresh000", false, false, false},
        {".zandrel-k3x9q0a", true, false, false},  {".zandrel-k3x9q0aab", true, false, false},
        {".zandrel-K3X9Q0AA", true, false, false}, {"zandrel-k3x9q0aa", true, false, false},
        {".zandrel-k3x9q0a_", true, false, false}, {".zandrel-0therusr", true, true, false},
    };
    const timespec twoHoursAgo{time(nullptr) - 2 * 60 * 60, 0};
    for (const Leftover& leftover : leftovers) {
        const std::string file = dir.File(leftover.name);
        WriteFile(file, "left over");
        if (leftover.othersFile && geteuid() == 0) {
            ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        }
        const timespec times[2] = {twoHoursAgo, twoHoursAgo};
        if (leftover.stale) {
            // The times are set after the contents are written, because writing would make the
            // file fresh again.
            ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
    }
    WriteFileSafely(path, "new");
    EXPECT_EQ(ReadWholeFile(path), "new");
    for (const Leftover& leftover : leftovers) {
        // Without root the file could not be given away, so it is an ordinary stale file of this
        // user and the row's expectation does not apply.
        if (leftover.othersFile && geteuid() != 0)
            continue;
        EXPECT_EQ(fs::exists(dir.File(leftover.name)), !leftover.removed) << leftover.name;
    }
}

TEST(SafeSave, FailingRenameKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("target");
    fs::create_directory(path); // a folder in the way cannot be replaced by a file
    WriteFile(path + "/inside", kOld);
    CQorDoc doc;
    Fill(doc, 1000);
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_NE(doc.LastError().find(path), std::string::npos);
    EXPECT_EQ(ReadWholeFile(path + "/inside"), kOld);
    // The one entry is the folder itself, so the failed save left no temporary file beside it.
    EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(SafeSave, KeepsPermissionsAndFollowsALink) {
    TempDir dir;
    const std::string real = dir.File("real.pnx");
    const std::string link = dir.File("link.pnx");
    WriteFile(real, kOld);
    chmod(real.c_str(), 0640);
    // A rename onto the link's own name would turn the link into a plain file and leave real.pnx
    // old. The link must survive and the file behind it must change.
    fs::create_symlink(real, link);
    CQorDoc doc;
    ASSERT_TRUE(doc.OnSaveDocument(link)) << doc.LastError();
    EXPECT_TRUE(fs::is_symlink(link));
    // An empty document is saved as four zero bytes, which tells the new contents from kOld.
    EXPECT_EQ(ReadWholeFile(real), std::string(4, '\0'));
    struct stat st {};
    stat(real.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(SafeSave, SaveKilledAtAnyMomentLeavesOldOrNewWhole) {
    TempDir dir;
    const std::string path = dir.File("contacts.pnx");
    CQorDoc oldDoc;
    Fill(oldDoc, 50 * 1024);
    ASSERT_TRUE(oldDoc.OnSaveDocument(path));
    const std::string oldBytes = ReadWholeFile(path);
    CQorDoc newDoc;
    Fill(newDoc, 300 * 1024);
    // Serializing into memory gives the exact bytes a finished save must have, without going
    // through the writer under test.
    CMemorySink sink;
    CArchive ar(sink);
    newDoc.Serialize(ar);
    ar.Flush();
    const std::string newBytes = sink.Bytes();

    // The fixed seed repeats the same delays in each run, though where in a save the kill lands
    // still depends on scheduling.
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> delayMicros(0, 4000);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 300; ++round) {
        const pid_t pid = fork();
        if (pid == 0) {
            // The child saves without end, so the kill, 0 to 4 milliseconds after the fork, can
            // hit any step of a save or the gap between two.
            for (;;)
                newDoc.OnSaveDocument(path);
        }
        usleep(static_cast<useconds_t>(delayMicros(random)));
        kill(pid, SIGKILL);
        // The child must be gone before the file is read, or a save still running could change the
        // folder during the checks.
        waitpid(pid, nullptr, 0);
        const std::string now = ReadWholeFile(path);
        ASSERT_TRUE(now == oldBytes || now == newBytes)
            << "round " << round << ": " << now.size() << " bytes";
        (now == oldBytes ? sawOld : sawNew)++;
        // Only a kill between naming the synced file and the rename leaves
        // it behind, and then it is the new file whole. A kill while the
        // save holds the document's lock leaves the empty lock file.
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            if (entry.path() == path + ".lock") {
                ASSERT_EQ(ReadWholeFile(entry.path()), "") << "round " << round;
            } else if (entry.path() != path) {
                ASSERT_EQ(ReadWholeFile(entry.path()), newBytes) << "round " << round;
                // A leftover from this round is too fresh for the next save to clear away, so it
                // is removed here and the next round sees only its own.
                fs::remove(entry.path());
            }
        }
        // Puts the old contents back, so that the next round can again tell an unfinished save
        // from a finished one.
        if (now == newBytes) {
            ASSERT_TRUE(oldDoc.OnSaveDocument(path));
        }
    }
    EXPECT_GT(sawOld + sawNew, 0);
}

TEST(SafeSave, KillBeforeTheRenameLeavesNothingBehind) {
    TempDir dir;
    const std::string path = dir.File("contacts.pnx");
    WriteFile(path, kOld);
    const int status = InChild([&] {
        // The writer is killed after writing 1 MiB but before any rename, and its destructor does
        // not run. The folder still holds one entry, so the new data cannot have had a name there
        // yet.
        CSafeFileWriter writer(path);
        const std::string bytes(1 << 20, 'x');
        writer.Write(bytes.data(), bytes.size());
        raise(SIGKILL);
        return 0;
    });
    // Shows that the child really died in the middle of the save and did not return 0.
    EXPECT_EQ(status, 128 + SIGKILL);
    EXPECT_EQ(ReadWholeFile(path), kOld);
    EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(SafeSave, ATargetNamedWithTheLongestNameSaves) {
    TempDir dir;
    // 251 + 4 = 255 bytes, the longest name Linux file systems usually allow. A name made by
    // adding to it, such as one ending in ".lock", would have 260 and be refused, yet the save
    // must succeed.
    const std::string path = dir.File(std::string(251, 'n') + ".pnx");
    WriteFile(path, kOld);
    CQorDoc doc;
    ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.LastError();
    EXPECT_EQ(ReadWholeFile(path), std::string(4, '\0'));
    EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(SafeSave, ADanglingLinkMakesTheFileWhereItPoints) {
    TempDir dir;
    fs::create_directory(dir.File("real"));
    // The link is relative, so it must be resolved from the folder it lies in and not from the
    // working directory. Its target does not exist yet, so the save cannot rely on finding a file
    // there.
    fs::create_symlink("real/new.pnx", dir.File("link.pnx"));
    CQorDoc doc;
    ASSERT_TRUE(doc.OnSaveDocument(dir.File("link.pnx"))) << doc.LastError();
    EXPECT_TRUE(fs::is_symlink(dir.File("link.pnx")));
    EXPECT_EQ(ReadWholeFile(dir.File("real/new.pnx")), std::string(4, '\0'));
}

TEST(SafeSave, RootKeepsTheOwnerAndGroupOfAnotherUsersFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TempDir dir;
    const std::string path = dir.File("theirs.pnx");
    WriteFile(path, kOld);
    // A file newly made by root belongs to root, so the save has to carry the owner and group over
    // to the replacement.
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    CQorDoc doc;
    ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.LastError();
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(ReadWholeFile(path), std::string(4, '\0'));
}

TEST(SafeSave, ANewFileGetsWhatTheUmaskAllows) {
    TempDir dir;
    const std::string path = dir.File("new.pnx");
    const mode_t mask = umask(027);
    CQorDoc doc;
    const bool saved = doc.OnSaveDocument(path);
    // The umask belongs to the whole process and a failed ASSERT returns at once, so it is
    // restored before the result is checked.
    umask(mask);
    ASSERT_TRUE(saved) << doc.LastError();
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // 0666 without the bits of 027 is 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

namespace {

// Something that is not a regular file, made at path; its kind as stat shows it.
using MakeSpecial = mode_t (*)(const std::string& path);

// Like the other makers, returns 0 on failure, which SetUp reports as a failed test.
mode_t MakeFifo(const std::string& path) {
    return mkfifo(path.c_str(), 0644) == 0 ? S_IFIFO : 0;
}
mode_t MakeDevice(const std::string& path) {
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? S_IFCHR : 0;
}
mode_t MakeSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds, so the zeroed last byte still ends the
    // string.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // Closing the socket does not remove its name: the entry made by bind stays in the folder for
    // the test.
    close(fd);
    return bound ? S_IFSOCK : 0;
}
mode_t MakeFolder(const std::string& path) {
    return mkdir(path.c_str(), 0755) == 0 ? S_IFDIR : 0;
}

// name becomes part of the test's name, so it may hold only letters, digits and underscores.
// reason is the text expected after the path in the message.
struct SpecialCase {
    const char* name;
    MakeSpecial make;
    bool needsRoot;
    const char* reason;
};

const SpecialCase kSpecials[] = {
    {"Fifo", MakeFifo, false, "Not a regular file"},
    {"DeviceNode", MakeDevice, true, "Not a regular file"},
    {"Socket", MakeSocket, false, "Not a regular file"},
    {"Folder", MakeFolder, false, "Is a directory"},
};

class NotARegularFile : public ::testing::TestWithParam<SpecialCase> {
protected:
    // A skip or failed ASSERT here keeps the test body from running. The link is made last, so a
    // test that does run starts with exactly two entries.
    void SetUp() override {
        if (GetParam().needsRoot && geteuid() != 0)
            GTEST_SKIP() << "making a device node needs root";
        m_kind = GetParam().make(m_dir.File("thing"));
        ASSERT_NE(m_kind, 0u) << "cannot make " << GetParam().name;
        fs::create_symlink(m_dir.File("thing"), m_dir.File("link"));
    }
    std::string Message(const char* verb, const std::string& path) const {
        return std::string("Cannot ") + verb + " \"" + path + "\": " + GetParam().reason + ".";
    }
    // lstat looks at the entry itself, so a regular file or a link put in its place would be
    // noticed, and the count of 2 shows that no temporary or lock file stayed.
    void ExpectUnchanged() const {
        struct stat st {};
        ASSERT_EQ(lstat(m_dir.File("thing").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, m_kind);
        EXPECT_EQ(m_dir.EntryCount(), 2u);
    }
    TempDir m_dir;
    mode_t m_kind = 0;
};

} // namespace

// Opening a FIFO for reading normally blocks until a writer comes, so a wrong open would hang here
// instead of failing. Through the link, the message must name the path the caller gave and not the
// one it leads to.
TEST_P(NotARegularFile, IsNeitherReplacedBySavingNorWaitedForByOpening) {
    for (const char* name : {"thing", "link"}) {
        const std::string path = m_dir.File(name);
        CQorDoc doc;
        EXPECT_FALSE(doc.OnSaveDocument(path));
        EXPECT_EQ(doc.LastError(), Message("save", path));
        ExpectUnchanged();
        EXPECT_FALSE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.LastError(), Message("open", path));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotARegularFile, ::testing::ValuesIn(kSpecials),
                         [](const auto& param) { return std::string(param.param.name); });

// These devices never report an end of file, so reading until the end would not return. The
// refusal has to come from the kind of file.
TEST(SafeOpen, AnEndlessDeviceIsRefusedWithoutReadingIt) {
    for (const char* path : {"/dev/zero", "/dev/urandom"}) {
        CQorDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.LastError(),
                  std::string("Cannot open \"") + path + "\": Not a regular file.");
    }
}

// A file that grows or is cut short while it is read is refused, never taken
// as part old and part new; once it stays still it reads whole.
TEST(SafeOpen, AFileChangedWhileItIsReadIsRefused) {
    TempDir dir;
    const std::string path = dir.File("changing.vcf");
    // 32 MiB take long enough to read for the writer thread to change the size in the meantime.
    const std::string start(32 << 20, 'x');
    WriteFile(path, start);
    std::atomic<bool> stop = false;
    // Appends 63 bytes, then cuts the file back, over and over. The size moves between 32 MiB and
    // 63 bytes more, and the first 32 MiB never change, which is why a read that succeeds must
    // begin with them.
    std::thread writer([&] {
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        for (int i = 0; !stop; ++i) {
            if (i % 64 == 63)
                ftruncate(fd, static_cast<off_t>(start.size()));
            else
                (void)!write(fd, "y", 1);
        }
        close(fd);
    });
    int refused = 0;
    for (int round = 0; round < 20; ++round) {
        try {
            const std::string bytes = ReadWholeFile(path);
            EXPECT_EQ(bytes.compare(0, start.size(), start), 0);
        } catch (const CFileException& e) {
            EXPECT_STREQ(e.what(), "the file changed while it was read");
            ++refused;
        }
    }
    stop = true;
    // The last read comes after the join, when nothing changes the file any more, so it must
    // succeed.
    writer.join();
    EXPECT_GT(refused, 0);
    EXPECT_GE(ReadWholeFile(path).size(), start.size());
}
