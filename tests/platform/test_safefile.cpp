// Saving never damages the file on disk: whatever fails, the old file stays
// whole and no temporary file is left behind.
#include "QorDoc.h"
#include "SafeFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    explicit TempDir(const char* base = "/tmp") {
        std::string tmpl = std::string(base) + "/zandrel-save-XXXXXX";
        m_path = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        umount2(m_path.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::permissions(m_path, fs::perms::owner_all, ec);
        fs::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::size_t EntryCount() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(m_path), fs::directory_iterator()));
    }

private:
    std::string m_path;
};

const std::string kOld = "old file contents, byte for byte";

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A document whose file is about size bytes.
void Fill(CQorDoc& doc, std::size_t size) {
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
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST(SafeSave, DiskFullKeepsTheOldFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    TempDir dir;
    ASSERT_EQ(mount("tmpfs", dir.Path().c_str(), "tmpfs", 0, "size=64k"), 0);
    const std::string path = dir.File("contacts.pnx");
    WriteFile(path, kOld);
    CQorDoc doc;
    Fill(doc, 200 * 1024);
    doc.SetModifiedFlag();
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_EQ(doc.LastError(), "Cannot save \"" + path + "\": No space left on device.");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ReadWholeFile(path), kOld);
    EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(SafeSave, FileSizeLimitKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("contacts.pnx");
    WriteFile(path, kOld);
    const int status = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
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
    chmod(path.c_str(), 0666);
    chmod(dir.Path().c_str(), 0555);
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
        EXPECT_THROW(WriteFileSafely(path, "new"), CFileException);
        EXPECT_EQ(ReadWholeFile(path), kOld);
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
    EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(SafeSave, KeepsPermissionsAndFollowsALink) {
    TempDir dir;
    const std::string real = dir.File("real.pnx");
    const std::string link = dir.File("link.pnx");
    WriteFile(real, kOld);
    chmod(real.c_str(), 0640);
    fs::create_symlink(real, link);
    CQorDoc doc;
    ASSERT_TRUE(doc.OnSaveDocument(link)) << doc.LastError();
    EXPECT_TRUE(fs::is_symlink(link));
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
    CMemorySink sink;
    CArchive ar(sink);
    newDoc.Serialize(ar);
    ar.Flush();
    const std::string newBytes = sink.Bytes();

    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> delayMicros(0, 4000);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 300; ++round) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (;;)
                newDoc.OnSaveDocument(path);
        }
        usleep(static_cast<useconds_t>(delayMicros(random)));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::string now = ReadWholeFile(path);
        ASSERT_TRUE(now == oldBytes || now == newBytes)
            << "round " << round << ": " << now.size() << " bytes";
        (now == oldBytes ? sawOld : sawNew)++;
        // Leftover temporary files of a killed save are the only debris allowed.
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            if (entry.path() != path)
                fs::remove(entry.path());
        }
        if (now == newBytes) {
            ASSERT_TRUE(oldDoc.OnSaveDocument(path));
        }
    }
    EXPECT_GT(sawOld + sawNew, 0);
}
