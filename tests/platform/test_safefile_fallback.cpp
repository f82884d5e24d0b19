// The safe writer on a file system without unnamed files (NFS, vfat): the
// preloaded SafeFileCallRecorder refuses them and records the calls. The new
// file must be written, synced, closed and renamed, then the folder synced,
// and get the target's mode, or what the umask allows of a new file. Where
// the file system has no locks either, the document is still saved.
#include "DocumentLock.h"
#include "SafeFile.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Events() {
    const auto events =
        reinterpret_cast<const char* (*)()>(dlsym(RTLD_DEFAULT, "SafeFileCallRecorderEvents"));
    return events ? events() : "<no recorder preloaded>";
}

void ClearEvents() {
    if (const auto clear =
            reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "SafeFileCallRecorderClear")))
        clear();
}

class SafeSaveFallback : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zandrel-fallback-XXXXXX";
        m_dir = mkdtemp(tmpl);
        ClearEvents();
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string File(const std::string& name) const { return m_dir + "/" + name; }
    static unsigned ModeOf(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    std::string m_dir;
};

TEST_F(SafeSaveFallback, SyncsTheFileBeforeTheRenameAndTheFolderAfter) {
    WriteFileSafely(File("new.pnx"), "new contents");
    EXPECT_EQ(Events(), "unnamed file refused\n"
                        "create 0666\n"
                        "write\n"
                        "fsync file\n"
                        "close file\n"
                        "rename\n"
                        "fsync folder\n");
    EXPECT_EQ(ReadWholeFile(File("new.pnx")), "new contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(SafeSaveFallback, TheFileGetsTheTargetsModeOrWhatTheUmaskAllows) {
    struct Case {
        int targetMode; // -1: no target
        mode_t umask;
        unsigned expected;
    };
    for (const Case& c : {Case{-1, 022, 0644}, Case{-1, 027, 0640}, Case{-1, 0, 0666},
                          Case{0604, 077, 0604}, Case{0640, 022, 0640}, Case{0666, 077, 0666}}) {
        const std::string path = File("doc.pnx");
        fs::remove(path);
        if (c.targetMode >= 0) {
            std::ofstream(path) << "old";
            chmod(path.c_str(), static_cast<mode_t>(c.targetMode));
        }
        const mode_t previous = umask(c.umask);
        WriteFileSafely(path, "new");
        umask(previous);
        EXPECT_EQ(ModeOf(path), c.expected)
            << "target " << std::oct << c.targetMode << ", umask " << c.umask;
        EXPECT_EQ(ReadWholeFile(path), "new");
    }
}

// Some network file systems have no locks: a document there is still saved,
// unguarded as before, and no lock file is left beside it.
TEST_F(SafeSaveFallback, AFileSystemWithoutLocksStillSaves) {
    const auto refuse =
        reinterpret_cast<void (*)(bool)>(dlsym(RTLD_DEFAULT, "SafeFileCallRecorderRefuseLocks"));
    ASSERT_TRUE(refuse);
    refuse(true);
    {
        const CDocumentLock lock(File("doc.pnx"), std::chrono::milliseconds(0));
        WriteFileSafely(File("doc.pnx"), "new");
    }
    refuse(false);
    EXPECT_EQ(ReadWholeFile(File("doc.pnx")), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

} // namespace

int main(int argc, char** argv) {
    // Runs itself again with the recorder preloaded when started without it.
    if (!dlsym(RTLD_DEFAULT, "SafeFileCallRecorderEvents") && !getenv("ZANDREL_RECORDER_TRIED")) {
        setenv("ZANDREL_RECORDER_TRIED", "1", 1);
        setenv("LD_PRELOAD", RECORDER_PATH, 1);
        execv("/proc/self/exe", argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
