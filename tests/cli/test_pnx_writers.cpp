// pnx commands that write a document, run at once as separate processes:
// each holds the document's lock for its whole read-modify-write, so no
// change is lost, and one that cannot get it gives up without writing.
// An input that shrinks while it is read is reported, never a fault.
#include "DocumentLock.h"
#include "QorDoc.h"
#include "SafeFile.h"
#include "Sha256.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// A pnx run in the background; its standard error goes to a file.
class PnxProcess {
public:
    PnxProcess(const std::vector<std::string>& arguments, const std::string& errorFile)
        : m_errorFile(errorFile) {
        std::vector<std::string> all{PNX_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&m_pid, PNX_PATH, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    PnxProcess(const PnxProcess&) = delete;
    PnxProcess& operator=(const PnxProcess&) = delete;
    ~PnxProcess() {
        if (m_pid > 0 && !m_status)
            Wait();
    }
    pid_t Pid() const { return m_pid; }

    // The raw wait status.
    int Wait() {
        if (!m_status) {
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_status = status;
        }
        return *m_status;
    }
    std::string Errors() const { return ReadWholeFile(m_errorFile); }

private:
    std::string m_errorFile;
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

class PnxWriters : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pnx-writers-XXXXXX";
        m_dir = mkdtemp(tmpl);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string File(const std::string& name) const { return m_dir + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    std::unique_ptr<PnxProcess> Start(std::vector<std::string> arguments) {
        const std::string err = File("stderr-" + std::to_string(++m_runs));
        auto process = std::make_unique<PnxProcess>(arguments, err);
        EXPECT_GT(process->Pid(), 0);
        return process;
    }

    // Names unlike each other, so that no two look like duplicates.
    static std::string Name(const std::string& prefix, int i) {
        std::string name = prefix;
        unsigned x = static_cast<unsigned>(i) * 2654435761u + 12345u;
        for (int letter = 0; letter < 10; ++letter, x = x * 1103515245u + 12345u)
            name += static_cast<char>('a' + (x >> 16) % 26);
        return name;
    }
    void WriteCards(const std::string& name, const std::string& prefix, int count,
                    std::size_t noteSize = 0) const {
        const std::string note =
            noteSize > 0 ? "NOTE:" + std::string(noteSize, 'n') + "\r\n" : std::string();
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + Name(prefix, i) + "\r\n" + note +
                    "END:VCARD\r\n";
        Write(name, text);
    }
    // A document holding these names.
    void WriteDocument(const std::string& name, const std::vector<std::string>& names) const {
        CQorDoc doc;
        for (const std::string& personName : names) {
            auto* person = new CPerson;
            person->m_strName = personName;
            doc.m_personList.AddTail(person);
        }
        ASSERT_TRUE(doc.SaveDocumentAs(File(name))) << doc.LastError();
    }
    std::multiset<std::string> NamesIn(const std::string& name) const {
        CQorDoc doc;
        EXPECT_TRUE(doc.OpenDocumentFile(File(name))) << doc.LastError();
        std::multiset<std::string> names;
        for (const CPerson* person : doc.m_personList)
            names.insert(person->m_strName);
        return names;
    }

    std::string m_dir;
    int m_runs = 0;
};

// A merge that found the document changed since its digest was taken.
bool Refused(PnxProcess& merge) {
    return merge.Errors().find("has changed since it was listed") != std::string::npos;
}

int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Two imports into the document and a merge in place, all at once: every
// import's persons arrive and the duplicate is merged, round after round.
TEST_F(PnxWriters, ImportsAndAnInPlaceMergeAtOnceLoseNothing) {
    constexpr int kCards = 5000;
    WriteCards("a.vcf", "A", kCards);
    WriteCards("b.vcf", "B", kCards);
    const std::string doc = File("doc.pnx");
    for (int round = 0; round < 8; ++round) {
        WriteDocument("doc.pnx", {"Pat Example", "Pat Example"});
        const std::string digest = CSha256::HexOf(ReadWholeFile(doc));
        auto first = Start({"import", File("a.vcf"), "--into", doc});
        auto merge = Start({"merge", doc, "-o", doc, "--all", "--digest", digest});
        auto second = Start({"import", File("b.vcf"), "--into", doc});
        ASSERT_EQ(ExitCode(first->Wait()), 0) << first->Errors();
        // The merge goes first, or finds the document changed since it was listed.
        const int merged = ExitCode(merge->Wait());
        ASSERT_TRUE(merged == 0 || (merged == 2 && Refused(*merge))) << merge->Errors();
        ASSERT_EQ(ExitCode(second->Wait()), 0) << second->Errors();
        std::map<char, std::size_t> byFirstLetter;
        for (const std::string& name : NamesIn("doc.pnx"))
            ++byFirstLetter[name[0]];
        ASSERT_EQ(byFirstLetter, (std::map<char, std::size_t>{
                                     {'A', kCards}, {'B', kCards}, {'P', merged == 0 ? 1u : 2u}}))
            << "round " << round;
    }
}

// Every command that writes a document waits while another program holds
// its lock, and goes on once it is free.
TEST_F(PnxWriters, WritersWaitForTheLockAndThenGoOn) {
    WriteCards("a.vcf", "A", 10);
    WriteDocument("doc.pnx", {"Pat Example", "Pat Example"});
    Write("doc.json", R"({"groups": [], "persons": [{"name": "Built"}]})");
    std::vector<std::unique_ptr<PnxProcess>> runs;
    {
        const std::string digest = CSha256::HexOf(ReadWholeFile(File("doc.pnx")));
        const CDocumentLock held(File("doc.pnx"));
        runs.push_back(Start({"import", File("a.vcf"), "--into", File("doc.pnx")}));
        runs.push_back(Start({"import", File("a.vcf"), "-o", File("doc.pnx")}));
        runs.push_back(
            Start({"merge", File("doc.pnx"), "-o", File("doc.pnx"), "--all", "--digest", digest}));
        runs.push_back(Start({"build", File("doc.json"), "-o", File("doc.pnx")}));
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        const auto names = NamesIn("doc.pnx");
        EXPECT_EQ(names, (std::multiset<std::string>{"Pat Example", "Pat Example"}));
    }
    // The merge may find the document changed by the writers before it.
    for (auto& run : runs) {
        const int code = ExitCode(run->Wait());
        EXPECT_TRUE(code == 0 || (code == 2 && Refused(*run))) << run->Errors();
    }
}

// A holder that keeps the lock: every writer gives up with a message and
// exit code 1, and the document is as it was.
TEST_F(PnxWriters, WritersGiveUpOnALockHeldTooLongAndWriteNothing) {
    WriteCards("a.vcf", "A", 10);
    WriteDocument("doc.pnx", {"Pat Example", "Pat Example"});
    Write("doc.json", R"({"groups": [], "persons": [{"name": "Built"}]})");
    const std::string before = ReadWholeFile(File("doc.pnx"));
    const CDocumentLock held(File("doc.pnx"));
    std::vector<std::unique_ptr<PnxProcess>> runs;
    runs.push_back(Start({"import", File("a.vcf"), "--into", File("doc.pnx")}));
    runs.push_back(Start({"merge", File("doc.pnx"), "-o", File("doc.pnx"), "--all", "--digest",
                          CSha256::HexOf(before)}));
    runs.push_back(Start({"build", File("doc.json"), "-o", File("doc.pnx")}));
    for (auto& run : runs) {
        EXPECT_EQ(ExitCode(run->Wait()), 1);
        EXPECT_NE(
            run->Errors().find("\"" + File("doc.pnx") + "\" is being changed by another program"),
            std::string::npos)
            << run->Errors();
    }
    EXPECT_EQ(ReadWholeFile(File("doc.pnx")), before);
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        EXPECT_EQ(entry.path().filename().string().rfind(".zandrel-", 0), std::string::npos);
}

// Cutting the input short while pnx reads it: a clear refusal or a whole
// import, never a fault, and the document only ever whole.
TEST_F(PnxWriters, AnInputCutShortWhileItIsReadIsNeverAFault) {
    constexpr int kCards = 60000;
    WriteCards("full.vcf", "A", kCards, 1000);
    const std::string full = ReadWholeFile(File("full.vcf"));
    constexpr std::size_t kCut = 4096;
    std::size_t cardsAfterTheCut = 0;
    for (auto at = full.find("END:VCARD\r\n"); at != std::string::npos && at + 11 <= kCut;
         at = full.find("END:VCARD\r\n", at + 1))
        ++cardsAfterTheCut;
    for (int round = 0; round < 6; ++round) {
        Write("input.vcf", full);
        std::filesystem::remove(File("new.pnx"));
        auto run = Start({"import", File("input.vcf"), "-o", File("new.pnx")});
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 15 * round));
        ASSERT_EQ(truncate(File("input.vcf").c_str(), kCut), 0);
        const int code = ExitCode(run->Wait());
        ASSERT_TRUE(code == 0 || code == 1 || code == 2)
            << "round " << round << ": exit " << code << "\n"
            << run->Errors();
        // A whole read is of the file before the cut, or, started late, after it.
        if (code == 0) {
            const std::size_t persons = NamesIn("new.pnx").size();
            EXPECT_TRUE(persons == static_cast<std::size_t>(kCards) || persons == cardsAfterTheCut)
                << "round " << round << ": " << persons << " persons";
        } else {
            // Refused naming the file, or, started after the cut, a file whose
            // last card is cut off: too many entries left out to import.
            const std::string& errors = run->Errors();
            EXPECT_TRUE(errors.find(File("input.vcf")) != std::string::npos ||
                        errors.find("left out") != std::string::npos)
                << errors;
        }
    }
}

// An import that runs out of address space, in reading the input or in
// holding what it read (the caps leave no room for the input and its
// persons together): a message and exit code 1, and the document as it was.
TEST_F(PnxWriters, AnImportShortOfMemoryWritesNothing) {
    constexpr int kCards = 65000;
    WriteCards("big.vcf", "A", kCards, 600);
    WriteDocument("doc.pnx", {"Pat Example"});
    const std::string before = ReadWholeFile(File("doc.pnx"));
    for (const int megabytes : {100, 128}) {
        const std::string command = "ulimit -v " + std::to_string(megabytes * 1024) + "; exec " +
                                    PNX_PATH + " import " + File("big.vcf") + " --into " +
                                    File("doc.pnx") + " 2>" + File("stderr");
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << megabytes << " MB: signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1) << megabytes << " MB";
        EXPECT_EQ(ReadWholeFile(File("stderr")), "pnx import: Not enough memory to import \"" +
                                                     File("big.vcf") + "\"; nothing was written.\n")
            << megabytes << " MB";
        EXPECT_EQ(ReadWholeFile(File("doc.pnx")), before);
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            EXPECT_EQ(entry.path().filename().string().rfind(".zandrel-", 0), std::string::npos);
    }
}

} // namespace
