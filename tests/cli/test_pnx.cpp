// pnx: dump, build and check from the command line.
#include "QorDoc.h"
#include "SafeFile.h"
#include "Sha256.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Per test process, so two runs at once do not read each other's errors.
const std::string& ErrPath() {
    // The process id is read on the first call and the path stays fixed after that. The file lies
    // outside the scratch folder of a test, so TearDown has to remove it separately.
    static const std::string path = "/tmp/pnx-test-" + std::to_string(getpid()) + ".err";
    return path;
}

// What a finished run left behind: its exit code and the bytes of its standard output. Standard
// error is kept apart and read through Err().
struct Result {
    int code;
    std::string out;
};

// The command goes through a shell, so the arguments may hold a pipe. The redirection at the end
// then belongs to the last command of that pipe alone. It empties the file first, so Err() shows
// only the latest run.
Result RunPnxAt(const std::string& pnx, const std::string& arguments) {
    const std::string command = pnx + " " + arguments + " 2>" + ErrPath();
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t got;
    // The output is read to its end before pclose, or pnx could block on a full pipe or be cut off
    // while writing. Appending by count keeps zero bytes.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    const int status = pclose(pipe);
    return {WEXITSTATUS(status), out};
}

Result RunPnx(const std::string& arguments) {
    return RunPnxAt(PNX_PATH, arguments);
}

// Runs pnx with its standard output going to outPath and under a file size
// limit when one is given, with SIGXFSZ at its default as a shell leaves it;
// returns the exit code, or 128 and the signal that ended it.
int RunPnxInto(const std::vector<std::string>& arguments, const std::string& outPath,
               rlim_t sizeLimit = RLIM_INFINITY) {
    // Standard error through a pipe, which the size limit does not touch.
    int err[2];
    // No case expects -1, so a pipe that cannot be made fails the test.
    if (pipe(err) != 0)
        return -1;
    const pid_t pid = fork();
    // Up to execv this runs in the child, so the redirections and the limit leave the test process
    // alone. It leaves through _exit, which runs no exit handlers and flushes no stdio buffers
    // copied from the parent. The codes 120, 121 and 122 tell which step failed and lie apart from
    // the 0, 1 and 2 that the tests expect of pnx.
    if (pid == 0) {
        // An ignored signal stays ignored across execv, so a test runner that ignores this one
        // would hide a pnx that does not deal with it. At the default, a write past the limit ends
        // the process, which on x86 Linux comes back as 128 + 25 = 153 and not as the 1 the size
        // cases expect.
        signal(SIGXFSZ, SIG_DFL);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, 1) < 0 || dup2(err[1], 2) < 0)
            _exit(120);
        // The soft and the hard limit are equal, so an ordinary process cannot lift the soft one
        // again. The limit is in bytes and holds for regular files, not for devices such as
        // /dev/null.
        const rlimit limit{sizeLimit, sizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(121);
        // execv takes the program's name first and a null pointer last. No shell stands between,
        // so an argument with spaces arrives whole. The casts only suit the signature of execv;
        // the strings still belong to the caller's vector.
        std::vector<char*> argv{const_cast<char*>(PNX_PATH)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(PNX_PATH, argv.data());
        _exit(122);
    }
    // The parent has to give up its own write end, or the read below would never see the end of
    // the pipe.
    close(err[1]);
    // The stream is flushed when it goes out of scope, so Err() is complete only after this
    // function has returned.
    std::ofstream errFile(ErrPath(), std::ios::binary);
    char buffer[4096];
    // The pipe is drained before waitpid: a child with more to say than the pipe holds would
    // block, and both processes would wait for each other.
    for (ssize_t got; (got = read(err[0], buffer, sizeof buffer)) > 0;)
        errFile.write(buffer, got);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A normal exit gives its own code. A run ended by a signal gives a value above 128, which no
    // case can mistake for an ordinary failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Standard error of the latest run. The next run overwrites it, so a test that needs it must read
// it before starting another.
std::string Err() {
    return ReadWholeFile(ErrPath());
}

// Gives each test a new scratch folder, so file names such as in.pnx or out.pnx can be used again
// without one test seeing what another wrote.
class Pnx : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so it needs an array it may change
        // and not a string literal.
        char tmpl[] = "/tmp/pnx-test-XXXXXX";
        m_dir = mkdtemp(tmpl);
    }
    void TearDown() override {
        std::filesystem::remove_all(m_dir);
        std::filesystem::remove(ErrPath());
    }
    std::string File(const std::string& name) { return m_dir + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before pnx is started. Binary mode and the string's own length keep every byte, zero
        // bytes included.
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    std::string m_dir;
};

// A document with every kind of text: line breaks, bytes above 0x7F, the
// code page's undefined bytes, duplicates, and trailing junk after it.
std::string Sample() {
    CQorDoc doc;
    // A hex escape takes all hex digits that follow it, so a letter from A to F right after \xE9
    // would change the byte. In Windows-1252, E9 is é, which the dump has to show as the two UTF-8
    // bytes C3 A9.
    doc.m_groupList = {"Work", "Caf\xE9", "Work"};
    auto* a = new CPerson;
    a->m_strName = "Pat Example";
    a->m_strAddress = "12 Elm St\r\nApt 4";
    // 81, 8D, 8F, 90 and 9D have no character in Windows-1252, yet they have to come back
    // unchanged after the way through JSON. The lone LF must not turn into CR LF.
    a->m_strNotes = "\x80 \x81\x8D\x8F\x90\x9D \xFF\n lone LF";
    a->m_groups = {"Caf\xE9", "Work", "Caf\xE9"};
    doc.m_personList.AddTail(a);
    // A person with nothing filled in, so that empty fields make the round trip too. It brings the
    // count to the 2 persons that check reports.
    doc.m_personList.AddTail(new CPerson);
    CMemorySink sink;
    CArchive ar(sink);
    doc.Serialize(ar);
    ar.Flush();
    // The bytes are taken only after Serialize and Flush, the same order as wherever else these
    // tests build a document in memory.
    return sink.Bytes();
}

} // namespace

// Goes from document to JSON and back, once through files and once through a pipe, and compares
// bytes and not fields, so a change in order, spelling or duplicates would show.
TEST_F(Pnx, DumpThenBuildGivesTheSameBytes) {
    const std::string original = Sample();
    // The junk goes into the input only. The rebuilt file has to equal the document without it, so
    // dump must stop after the last person and still exit 0.
    Write("in.pnx", original + "junk after the last person");
    const Result dump = RunPnx("dump " + File("in.pnx"));
    ASSERT_EQ(dump.code, 0) << Err();
    EXPECT_NE(dump.out.find("\"name\": \"Pat Example\""), std::string::npos);
    EXPECT_NE(dump.out.find("Caf\xC3\xA9"), std::string::npos); // é in UTF-8
    Write("doc.json", dump.out);
    ASSERT_EQ(RunPnx("build -o " + File("out.pnx") + " " + File("doc.json")).code, 0) << Err();
    EXPECT_EQ(ReadWholeFile(File("out.pnx")), original);
    // Without a file argument build reads standard input. The exit code is that of the last
    // command in the pipe, so it speaks for build and not for dump.
    ASSERT_EQ(
        RunPnx("dump " + File("in.pnx") + " | " + PNX_PATH + " build -o " + File("piped.pnx")).code,
        0);
    EXPECT_EQ(ReadWholeFile(File("piped.pnx")), original);
}

// The group list of Sample() names Work twice and check counts entries, not different names, hence
// 3 groups. The sample cut to 20 bytes ends in the middle of the document.
TEST_F(Pnx, CheckCountsOrNamesTheDamage) {
    Write("good.pnx", Sample());
    Result r = RunPnx("check " + File("good.pnx"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "3 groups, 2 persons\n");
    Write("cut.pnx", Sample().substr(0, 20));
    r = RunPnx("check " + File("cut.pnx"));
    EXPECT_EQ(r.code, 1);
    // The damage is what check was asked about, so it is expected on standard output. For dump,
    // report and merge, the exit code cases look for the same message on standard error.
    EXPECT_NE(r.out.find("unexpected end of file at byte"), std::string::npos) << r.out;
}

// The list drops the person whose name is only spaces and trims " amy". It puts amy before Pat
// Example although she was added last and "a" comes after "P" in byte order, so the sorting does
// not go by bytes.
TEST_F(Pnx, ReportListsPeopleAsTheFormDoes) {
    CQorDoc doc;
    auto* pat = new CPerson;
    pat->m_strName = "Pat Example";
    pat->m_strAddress = "12 Elm St\r\nApt 4";
    pat->m_strCity = "Dayton";
    pat->m_strState = "OH";
    pat->m_strZip = "45402";
    pat->m_strPhone = "555-0100";
    pat->m_strNotes = "Likes tea\r\nCall after 6";
    auto* blank = new CPerson; // an empty name is never listed
    blank->m_strName = "  ";
    auto* amy = new CPerson;
    amy->m_strName = " amy";
    doc.m_personList.AddTail(pat);
    doc.m_personList.AddTail(blank);
    doc.m_personList.AddTail(amy);
    CMemorySink sink;
    CArchive ar(sink);
    doc.Serialize(ar);
    ar.Flush();
    Write("people.pnx", sink.Bytes());

    const Result tabs = RunPnx("report --tabs " + File("people.pnx"));
    ASSERT_EQ(tabs.code, 0) << Err();
    // Each of the 8 columns is there even when empty, so amy's row has seven tabs in a row. CR LF
    // inside a field becomes two spaces, which keeps a person on one line. The notes column ends
    // in a space, also when there are no notes.
    EXPECT_EQ(tabs.out, "Name\tAddress\tCity\tState\tZIP\tCountry\tPhone\tNotes\n"
                        "amy\t\t\t\t\t\t\t \n"
                        "Pat Example\t12 Elm St  Apt 4\tDayton\tOH\t45402\t\t555-0100\t"
                        "Likes tea  Call after 6 \n");
    ASSERT_EQ(
        RunPnx("report --only city,zip -o " + File("out.txt") + " " + File("people.pnx")).code, 0);
    // With only city and ZIP asked for, the name is still printed. A person without either gets no
    // line for them, so amy's name is followed directly by the line with a single space that ends
    // each person.
    EXPECT_EQ(ReadWholeFile(File("out.txt")), "amy\n \nPat Example\nDayton 45402\n \n");
    EXPECT_EQ(RunPnx("report --only bogus " + File("people.pnx")).code, 2);
}

// One JSON text that build has to refuse, and a part of the message that has to say why.
struct BadCase {
    // Becomes the end of the test's name, where GoogleTest takes only letters, digits and
    // underscores and wants no name twice.
    const char* name;
    const char* json;
    const char* expected;
};

class PnxBadJson : public Pnx, public ::testing::WithParamInterface<BadCase> {};

// A refusal means exit code 2, one line of error text and no target, so a script can neither miss
// the failure nor pick up half a document.
TEST_P(PnxBadJson, IsRefusedWithoutWritingAFile) {
    Write("bad.json", GetParam().json);
    const Result r = RunPnx("build -o " + File("out.pnx") + " " + File("bad.json"));
    EXPECT_EQ(r.code, 2);
    const std::string err = Err();
    EXPECT_NE(err.find(GetParam().expected), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(std::filesystem::exists(File("out.pnx")));
}

// The city in notCp1252 is the UTF-8 sequence E5 8C 97: 5 shifted by 12 bits, 0C by 6 and 17 give
// U+5317, which Windows-1252 does not have. The message counts persons from 1. 1e309 is larger
// than a double can hold, about 1.8e308, and is refused even under a key that the document does
// not know.
INSTANTIATE_TEST_SUITE_P(
    Cases, PnxBadJson,
    ::testing::Values(
        BadCase{"syntax", "{\"groups\": [", "bad JSON"},
        BadCase{"notCp1252",
                "{\"groups\":[],\"persons\":[{\"name\":\"Li\",\"city\":\"\xE5\x8C\x97\"}]}",
                "person 1 (Li), field \"city\", holds the character U+5317"},
        BadCase{"wrongType", "{\"persons\":[{\"name\":5}]}", "field \"name\", is not a text"},
        BadCase{"groupNotText", "{\"groups\":[1]}", "the group list entry 1 is not a text"},
        BadCase{"hugeNumberInAnUnknownKey", "{\"x\":1e309}", "number overflow"},
        BadCase{"hugeNegativeName", "{\"persons\":[{\"name\":-1e400}]}", "number overflow"},
        BadCase{"nestedTooDeep",
                "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]",
                "nested deeper than 64 levels"},
        BadCase{"empty", "", "bad JSON"},
        BadCase{"zeroBytes", std::string(16, '\0').c_str(), "bad JSON"}),
    [](const auto& param) { return std::string(param.param.name); });

// Wrong usage and a file that cannot be found share the code 2, which leaves 1 for damaged
// documents and failed output. The first entry runs pnx without an argument.
TEST_F(Pnx, BadArgumentsAndMissingFilesExitWithTwo) {
    for (const std::string args : {"", "frobnicate", "dump", "dump a b",
                                   "dump /nonexistent/file.pnx", "build -o", "build --fast"}) {
        EXPECT_EQ(RunPnx(args).code, 2) << args;
    }
    // Help that was asked for is a success and goes to standard output, unlike the empty command
    // line above.
    const Result help = RunPnx("--help");
    EXPECT_EQ(help.code, 0);
    for (const char* command : {"dump", "build", "check"})
        EXPECT_NE(help.out.find(command), std::string::npos);
}

// The 65th bracket already goes past the limit. The text is also never closed, so the message
// shows that the depth was noticed before the missing end.
TEST_F(Pnx, AMillionOpeningBracketsAreRefusedEarly) {
    Write("deep.json", std::string(1'000'000, '['));
    const Result r = RunPnx("build -o " + File("out.pnx") + " " + File("deep.json"));
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(Err().find("nested deeper than 64 levels"), std::string::npos) << Err();
    EXPECT_FALSE(std::filesystem::exists(File("out.pnx")));
}

// Every command reads and writes through the same checks: a missing or
// unreadable input exits 2, a damaged document 1, output that cannot be
// written 1, and nothing but the target ever changes.
struct ExitCase {
    const char* name;
    std::vector<std::string> args; // '@' stands for the scratch folder
    const char* out;               // standard output: "@/..." or a device
    int code;
    // Part of the one line on standard error; an '@' in it is replaced as in args.
    const char* message;
    // In bytes, for each regular file the run writes. The cases with a limit send standard output
    // to /dev/null, so that only the target can reach it.
    rlim_t sizeLimit = RLIM_INFINITY;
};

class PnxExitCodes : public Pnx, public ::testing::WithParamInterface<ExitCase> {
protected:
    // The base class comes first, because it makes the folder that File() and Write() need. A
    // failed ASSERT in here keeps the test body from running.
    void SetUp() override {
        Pnx::SetUp();
        Write("good.pnx", Sample());
        Write("cut.pnx", Sample().substr(0, 20));
        // The long name makes a built document of more than 100000 bytes, far past the limit of
        // 4096 that one case sets.
        Write("doc.json", "{\"persons\":[{\"name\":\"" + std::string(100000, 'x') + "\"}]}");
        // Not a document at all, only a known content. Each case checks at its end that it is
        // still there, also where this file was the target.
        Write("old.pnx", "old");
        std::filesystem::create_directory(File("folder"));
        // Opening a fifo for reading normally waits for a writer, and here there is none, so a pnx
        // that merely opened its input would hang.
        ASSERT_EQ(mkfifo(File("fifo").c_str(), 0644), 0);
        if (geteuid() == 0) {
            // The node lies in the scratch folder, so a build that replaced its target by mistake
            // would not touch the system's own device.
            ASSERT_EQ(mknod(File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        }
    }
    std::string Expand(std::string text) const {
        // Only the first '@' is replaced, so a text can hold one path in the folder. A text
        // without it, such as /dev/full, comes back as it is.
        const auto at = text.find('@');
        return at == std::string::npos ? text : text.replace(at, 1, m_dir);
    }
};

TEST_P(PnxExitCodes, TellTheTruthAboutInputAndOutput) {
    const ExitCase& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
        // GTEST_SKIP returns from the test, so pnx is not run at all. SetUp made the node under
        // the same condition.
        if (arg == "@/null" && geteuid() != 0)
            GTEST_SKIP() << "making a device node needs root";
        args.push_back(Expand(arg));
    }
    EXPECT_EQ(RunPnxInto(args, Expand(c.out), c.sizeLimit), c.code) << Err();
    const std::string err = Err();
    EXPECT_NE(err.find(Expand(c.message)), std::string::npos) << err;
    // One line for one failure: a second message, for instance from a later step that failed as a
    // consequence, would break this.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(ReadWholeFile(File("old.pnx")), "old");
    struct stat st {};
    // Had the output been moved over its target, a regular file would now stand where the fifo
    // was. The same goes for the device node below.
    EXPECT_TRUE(stat(File("fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    if (geteuid() == 0) {
        EXPECT_TRUE(stat(File("null").c_str(), &st) == 0 && S_ISCHR(st.st_mode));
    }
    // A name with a leading dot would be something pnx left behind, such as a half written
    // temporary beside the target. The message with front() is evaluated only when the check
    // fails, so an empty list does no harm.
    std::vector<std::string> hidden;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
        if (entry.path().filename().string().starts_with("."))
            hidden.push_back(entry.path());
    }
    EXPECT_TRUE(hidden.empty()) << hidden.front();
}

// /dev/full takes an open but fails each write with "No space left on device", which buffered
// output may notice only when it is flushed. "File too large" is the error a write gives at the
// size limit once the signal no longer ends the process. /dev/zero never ends, so report must
// refuse it by its kind and not read it first.
INSTANTIATE_TEST_SUITE_P(
    Cases, PnxExitCodes,
    ::testing::Values(
        ExitCase{"dumpMissing", {"dump", "@/missing.pnx"}, "@/out", 2, "No such file"},
        ExitCase{"checkMissing", {"check", "@/missing.pnx"}, "@/out", 2, "No such file"},
        ExitCase{"reportMissing", {"report", "@/missing.pnx"}, "@/out", 2, "No such file"},
        ExitCase{"buildMissing", {"build", "@/missing.json"}, "@/out", 2, "No such file"},
        ExitCase{"dumpFolder", {"dump", "@/folder"}, "@/out", 2, "Is a directory"},
        ExitCase{"checkFifo", {"check", "@/fifo"}, "@/out", 2, "Not a regular file"},
        ExitCase{"reportEndlessDevice", {"report", "/dev/zero"}, "@/out", 2, "Not a regular file"},
        ExitCase{"dumpDamaged", {"dump", "@/cut.pnx"}, "@/out", 1, "unexpected end of file"},
        ExitCase{"reportDamaged", {"report", "@/cut.pnx"}, "@/out", 1, "unexpected end of file"},
        ExitCase{"dumpToAFullDisk",
                 {"dump", "@/good.pnx"},
                 "/dev/full",
                 1,
                 "cannot write to standard output: No space left on device"},
        ExitCase{"buildToAFullDisk",
                 {"build", "@/doc.json"},
                 "/dev/full",
                 1,
                 "cannot write to standard output"},
        ExitCase{"checkToAFullDisk",
                 {"check", "@/good.pnx"},
                 "/dev/full",
                 1,
                 "cannot write to standard output"},
        ExitCase{"reportToAFullDisk",
                 {"report", "@/good.pnx"},
                 "/dev/full",
                 1,
                 "cannot write to standard output"},
        ExitCase{"helpToAFullDisk", {"--help"}, "/dev/full", 1, "cannot write to standard output"},
        ExitCase{"buildOverAFifo",
                 {"build", "-o", "@/fifo", "@/doc.json"},
                 "@/out",
                 1,
                 "cannot write \"@/fifo\": Not a regular file"},
        ExitCase{"buildOverADevice",
                 {"build", "-o", "@/null", "@/doc.json"},
                 "@/out",
                 1,
                 "cannot write \"@/null\": Not a regular file"},
        ExitCase{"reportOverAFolder",
                 {"report", "@/good.pnx", "-o", "@/folder"},
                 "@/out",
                 1,
                 "Is a directory"},
        ExitCase{"buildBeyondTheSizeLimit",
                 {"build", "-o", "@/old.pnx", "@/doc.json"},
                 "/dev/null",
                 1,
                 "cannot write \"@/old.pnx\": File too large",
                 4096},
        ExitCase{"duplicatesMissing", {"duplicates", "@/missing.pnx"}, "@/out", 2, "No such file"},
        ExitCase{"mergeDamaged",
                 {"merge", "@/cut.pnx", "-o", "@/old.pnx"},
                 "@/out",
                 1,
                 "unexpected end of file"},
        ExitCase{"duplicatesToAFullDisk",
                 {"duplicates", "--json", "@/good.pnx"},
                 "/dev/full",
                 1,
                 "cannot write to standard output"},
        ExitCase{"mergeOverAFifo",
                 {"merge", "@/good.pnx", "-o", "@/fifo", "--all"},
                 "@/out",
                 1,
                 "cannot write \"@/fifo\": Not a regular file"},
        ExitCase{"reportBeyondTheSizeLimit",
                 {"report", "@/good.pnx", "-o", "@/old.pnx"},
                 "/dev/null",
                 1,
                 "File too large",
                 16}),
    [](const auto& param) { return std::string(param.param.name); });

// The same people twice, spelt differently, and two that only look alike.
const char* const kTwiceJson = R"({"groups": ["Work", "Chess"], "persons": [
  {"name": "Ann Smith", "city": "Rome", "phone": "555 010 0100", "groups": ["Work"]},
  {"name": "Bob Jones", "city": "Oslo", "zip": "0150", "notes": "tall"},
  {"name": "Cy Young", "city": "Rome"},
  {"name": "Smith, Ann", "address": "1 Via Roma", "notes": "likes tea"},
  {"name": "Bob Jonnes", "city": "oslo", "zip": "0150", "notes": "tall\r\nplays chess",
   "groups": ["Chess"]},
  {"name": "", "phone": "+1 (555) 010-0100"},
  {"name": "Cy Yang", "city": "Paris"}
]})";

// Persons count from 0 in the order of kTwiceJson. 2 and 6 have similar names but different cities
// and nothing else in common, so they must not appear.
TEST_F(Pnx, DuplicatesListsPairsWithTheirReasonsAndTheDigest) {
    Write("twice.json", kTwiceJson);
    ASSERT_EQ(RunPnx("build -o " + File("twice.pnx") + " " + File("twice.json")).code, 0) << Err();
    const Result json = RunPnx("duplicates --json --region us " + File("twice.pnx"));
    ASSERT_EQ(json.code, 0) << Err();
    auto expected = nlohmann::json::parse(R"({"region": "US", "clusters": [
        {"persons": [0, 3, 5], "pairs": [{"persons": [0, 3], "reasons": ["same name"]},
                                         {"persons": [0, 5], "reasons": ["same phone"]}]},
        {"persons": [1, 4],
         "pairs": [{"persons": [1, 4], "reasons": ["similar name", "same ZIP", "same city"]}]}]})");
    // The digest is that of the file's bytes. It cannot stand in the literal above, so it is added
    // before comparing; merge later takes it to see that the file is still the one listed.
    expected["digest"] = CSha256::HexOf(ReadWholeFile(File("twice.pnx")));
    EXPECT_EQ(nlohmann::json::parse(json.out), expected);
    const Result text = RunPnx("duplicates --region US " + File("twice.pnx"));
    // Clusters count from 1 and persons from 0. Person 5 has no name, which leaves only its number
    // and spaces. 3 and 5 share a cluster through 0, though no pair joins them directly.
    EXPECT_EQ(text.out, "cluster 1:\n  0  Ann Smith\n  3  Smith, Ann\n  5  \n"
                        "    0 and 3: same name\n    0 and 5: same phone\n"
                        "cluster 2:\n  1  Bob Jones\n  4  Bob Jonnes\n"
                        "    1 and 4: similar name, same ZIP, same city\n");
    // In region GB the number without a country code is another one.
    EXPECT_EQ(nlohmann::json::parse(RunPnx("duplicates --json --region GB " + File("twice.pnx"))
                                        .out)["clusters"][0]["persons"],
              nlohmann::json::parse("[0, 3]"));
    EXPECT_EQ(RunPnx("duplicates --region XX " + File("twice.pnx")).code, 2);
    // Without --region, the program's Phone region.
    std::filesystem::create_directories(File("config"));
    Write("config/Zandrel.ini", "[Duplicates]\nPhoneRegion=GB\n");
    // The shell and pnx inherit the variable from this process, so it is removed right after the
    // run, or later tests in the process would read this setting too.
    setenv("XDG_CONFIG_HOME", File("config").c_str(), 1);
    const Result saved = RunPnx("duplicates --json " + File("twice.pnx"));
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(nlohmann::json::parse(saved.out)["region"], "GB");
}

// pnx-duplicates loads the phone number module from its own folder, and only
// for lines whose digits do not tell: the same digits need no library, and
// without the module the others fail with its name.
TEST_F(Pnx, DuplicatesLoadThePhoneModuleOnlyWhereDigitsDoNotTell) {
    // The layout beside bin is what pnx searches from its own place. Copies are used so that the
    // module can be missing at first.
    const std::filesystem::path helpers = File("libexec/zandrel");
    std::filesystem::create_directories(File("bin"));
    std::filesystem::create_directories(helpers);
    std::filesystem::copy_file(PNX_PATH, File("bin/pnx"));
    std::filesystem::copy_file(PNX_DUPLICATES_PATH, helpers / "pnx-duplicates");
    const std::string pnx = File("bin/pnx");
    // Both spellings come down to the digits 2125550100, so comparing digits is enough. In the
    // second file one number has 11 digits and the other 10, and only the library can tell that
    // they are the same.
    Write("digits.json", R"({"groups": [], "persons": [
      {"name": "Dan Kerr", "city": "Leeds", "phone": "(212) 555-0100"},
      {"name": "Dan Kerr", "city": "York", "phone": "212.555.0100"}]})");
    Write("other.json", R"({"groups": [], "persons": [
      {"name": "Dan Kerr", "city": "Leeds", "phone": "(212) 555-0100"},
      {"name": "Dan Kerr", "city": "York", "phone": "+1 212 555 0100"}]})");
    for (const char* name : {"digits", "other"})
        ASSERT_EQ(RunPnx("build -o " + File(name) + ".pnx " + File(name) + ".json").code, 0);
    // Both documents must give this same text, whether digits or the library found the phone to be
    // equal.
    const std::string listed = "cluster 1:\n  0  Dan Kerr\n  1  Dan Kerr\n"
                               "    0 and 1: same name, same phone, different city\n";

    Result r = RunPnxAt(pnx, "duplicates --region US " + File("digits.pnx"));
    EXPECT_EQ(r.code, 1) << "--region is checked by the library at once";
    EXPECT_NE(Err().find("cannot load the phone number module \"" +
                         (helpers / "zandrel-phone.so").string() + "\""),
              std::string::npos)
        << Err();
    r = RunPnxAt(pnx, "duplicates " + File("digits.pnx"));
    EXPECT_EQ(r.code, 0) << Err();
    EXPECT_EQ(r.out, listed);
    r = RunPnxAt(pnx, "duplicates " + File("other.pnx"));
    EXPECT_EQ(r.code, 1);
    // Nothing is printed before the failure, so half a list cannot pass for a whole one.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(Err().find("pnx duplicates: cannot load the phone number module \"" +
                         (helpers / "zandrel-phone.so").string() + "\""),
              std::string::npos)
        << Err();

    // With the module in place, the document that failed above gives the expected list.
    std::filesystem::copy_file(PHONE_MODULE_PATH, helpers / "zandrel-phone.so");
    r = RunPnxAt(pnx, "duplicates --region US " + File("other.pnx"));
    EXPECT_EQ(r.code, 0) << Err();
    EXPECT_EQ(r.out, listed);
}

TEST_F(Pnx, MergeTakesOnlyWhatIsNamedAndKeepsEveryValue) {
    Write("twice.json", kTwiceJson);
    ASSERT_EQ(RunPnx("build -o " + File("twice.pnx") + " " + File("twice.json")).code, 0) << Err();
    const std::string twice = File("twice.pnx");
    // Nothing named: the clusters are listed and nothing is written.
    const Result none = RunPnx("merge " + twice + " -o " + File("x.pnx"));
    EXPECT_EQ(none.code, 2);
    EXPECT_NE(none.out.find("cluster 2:"), std::string::npos);
    EXPECT_NE(Err().find("--cluster N"), std::string::npos);

    const Result one = RunPnx("merge " + twice + " -o " + File("one.pnx") + " --cluster 2");
    ASSERT_EQ(one.code, 0) << Err();
    // Cluster 2 holds persons 1 and 4, so one of the 7 goes and 6 are left.
    EXPECT_EQ(one.out, "1 merge, 1 person removed, 6 left\n");
    CQorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(File("one.pnx"))) << doc.LastError();
    std::vector<const CPerson*> persons(doc.m_personList.begin(), doc.m_personList.end());
    ASSERT_EQ(persons.size(), 6u);
    // The merged person stands where person 1 was, with the name of person 4 and the city of
    // person 1. The notes of 4 already begin with "tall", so it is not repeated; the name and
    // address that lost are kept as "Also:" lines.
    EXPECT_EQ(persons[1]->m_strName, "Bob Jonnes");
    EXPECT_EQ(persons[1]->m_strCity, "Oslo");
    EXPECT_EQ(persons[1]->m_strNotes, "tall\r\nplays chess\r\nAlso: Name: Bob Jones\r\n"
                                      "Also: Address: oslo, 0150");
    EXPECT_EQ(persons[1]->m_groups, CStringList{"Chess"});

    // A dry run shows the merged person and writes nothing.
    const Result dry = RunPnx("merge " + twice + " --dry-run --persons 3,0");
    ASSERT_EQ(dry.code, 0) << Err();
    EXPECT_EQ(dry.out, "merged from 2 persons:\n  Name: Smith, Ann\n  Address: 1 Via Roma\n"
                       "  Phone: 555 010 0100\n  Notes: likes tea\n    Also: Name: Ann Smith\n"
                       "    Also: Address: Rome\n  Groups: Work\n"
                       "1 merge would remove 1 person, 6 left\n");

    // In place only with the listing's digest, and only while it is the same.
    const std::string digest = CSha256::HexOf(ReadWholeFile(twice));
    EXPECT_EQ(RunPnx("merge " + twice + " -o " + twice + " --persons 1,4").code, 2);
    ASSERT_EQ(RunPnx("merge " + twice + " -o " + twice + " --persons 1,4 --digest " + digest).code,
              0)
        << Err();
    const Result again =
        RunPnx("merge " + twice + " -o " + twice + " --persons 0,3 --digest " + digest);
    EXPECT_EQ(again.code, 2);
    EXPECT_NE(Err().find("has changed since it was listed"), std::string::npos);

    ASSERT_EQ(RunPnx("merge " + File("one.pnx") + " -o " + File("all.pnx") + " --all").code, 0)
        << Err();
    ASSERT_TRUE(doc.OnOpenDocument(File("all.pnx"))) << doc.LastError();
    // one.pnx has 6 persons, and its remaining cluster of three becomes one, which leaves 4. The
    // count also holds only if opening replaces the persons that doc had from one.pnx.
    EXPECT_EQ(doc.m_personList.GetCount(), 4u);

    // By now the file has one cluster left, so 3 is too high and 0 too low, while --all with
    // --cluster 1 fails for the combination alone. "1,2" and "2,3" both claim person 2. The
    // explicit std::string is needed because a braced list in a range loop must have elements of
    // one type.
    for (const std::string& args :
         {"merge " + twice, "merge " + twice + " -o " + File("x.pnx") + " --cluster 3",
          "merge " + twice + " -o " + File("x.pnx") + " --cluster 0",
          "merge " + twice + " -o " + File("x.pnx") + " --persons 1",
          "merge " + twice + " -o " + File("x.pnx") + " --persons 1,99",
          "merge " + twice + " -o " + File("x.pnx") + " --persons 1,x",
          "merge " + twice + " -o " + File("x.pnx") + " --persons 1,2 --persons 2,3",
          "merge " + twice + " -o " + File("x.pnx") + " --all --cluster 1",
          std::string("duplicates"), "duplicates --csv " + twice})
        EXPECT_EQ(RunPnx(args).code, 2) << args;
    EXPECT_FALSE(std::filesystem::exists(File("x.pnx")));
    EXPECT_EQ(RunPnx("duplicates " + File("missing.pnx")).code, 2);
}
