// pnx export and import: formats, the summary, --strict, exit codes, and
// nothing written when the input is unusable.
#include "QorDoc.h"
#include "SafeFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace {

// One finished run: the exit code and the full text of both output streams. popen hands over
// standard output alone, so err comes from a file that the shell fills.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// Gives each test a fresh directory holding doc.pnx, then runs the real program at PNX_PATH
// through the shell. Tests write inputs with Write, run with Pnx, and judge exit code, messages
// and the files left behind. TearDown removes the whole directory, so tests can reuse names such
// as new.pnx.
class PnxExchange : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so the template has to be a writable array
        // rather than a string literal.
        char tmpl[] = "/tmp/pnx-exchange-XXXXXX";
        m_dir = mkdtemp(tmpl);
        Write("doc.pnx", Document());
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string File(const std::string& name) const { return m_dir + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before a following run opens it.
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

    // The arguments go to the shell as they stand, unquoted, so a caller must pass words the shell
    // splits as intended. Standard input is /dev/null, which means a run that tries to read it
    // gets end of file instead of waiting. The stderr file is replaced by the next run.
    Result Pnx(const std::string& arguments) const {
        const std::string err = File("stderr");
        const std::string command =
            std::string(PNX_PATH) + " " + arguments + " 2>" + err + " </dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        char buffer[65536];
        std::size_t got;
        // The pipe is read to its end before pclose, or a program with much output could block on
        // a full pipe. Appending by count keeps null bytes.
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        const int status = pclose(pipe);
        // pclose has waited for the command by now, so the stderr file is complete when it is
        // read.
        return {WEXITSTATUS(status), out, ReadWholeFile(err)};
    }

    // Builds a document of one group and three persons, the last with an empty name. That one is
    // why exports report two persons and one left out, while the document itself counts three.
    static std::string Document() {
        CQorDoc doc;
        doc.m_groupList = {"Work"};
        for (const char* name : {"Pat Example", "Caf\xE9 Owner", ""}) {
            auto* person = new CPerson;
            person->m_strName = name;
            person->m_strPhone = "555-0100 (home)";
            person->m_groups = {"Work"};
            doc.m_personList.AddTail(person);
        }
        CMemorySink bytes;
        CArchive ar(bytes);
        doc.Serialize(ar);
        // The archive is still alive when the bytes are taken, so its destructor would come too
        // late to pass on what it buffers.
        ar.Flush();
        return bytes.Bytes();
    }

    std::string m_dir;
};

TEST_F(PnxExchange, ExportWritesVCard3ToStandardOutputByDefault) {
    const Result result = Pnx("export " + File("doc.pnx"));
    EXPECT_EQ(result.code, 0) << result.err;
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // output begins with this text.
    EXPECT_EQ(result.out.rfind("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Pat Example\r\n", 0), 0u);
    // The document holds the accented letter as the single byte E9; the export must write it as
    // the UTF-8 pair C3 A9.
    EXPECT_NE(result.out.find("FN:Caf\xC3\xA9 Owner\r\n"), std::string::npos);
    EXPECT_NE(result.err.find("2 persons exported; 1 with empty names left out"),
              std::string::npos);
}

TEST_F(PnxExchange, ExportLeavesOutAndCountsAPersonWithAValueTooLongToImport) {
    CQorDoc doc;
    // The second size is 64 * 1,048,576 + 1 = 67,108,865, one byte over the limit. The size is
    // also part of the name, which lets the last check look for that person in the output.
    for (const std::size_t notes : {std::size_t(10), std::size_t(64 << 20) + 1}) {
        auto* person = new CPerson;
        person->m_strName = "Notes " + std::to_string(notes);
        person->m_strNotes = std::string(notes, 'n');
        doc.m_personList.AddTail(person);
    }
    CMemorySink bytes;
    CArchive ar(bytes);
    doc.Serialize(ar);
    ar.Flush();
    Write("long.pnx", bytes.Bytes());
    const Result result = Pnx("export " + File("long.pnx") + " -o " + File("long.vcf"));
    // Leaving a person out is reported but is no failure: the exit code stays 0.
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.err.find("1 persons exported; 1 with a value longer than 64 MB left out"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadWholeFile(File("long.vcf")).find("Notes 67108865"), std::string::npos);
}

TEST_F(PnxExchange, ExportFormatsToAFile) {
    // The first pair spells out its type so that the list's element type can be deduced; the
    // second converts to it. EF BB BF is the UTF-8 byte order mark, which the CSV must start with.
    for (const auto& [format, start] :
         {std::pair<std::string, std::string>{"vcard4", "BEGIN:VCARD\r\nVERSION:4.0\r\n"},
          {"csv", "\xEF\xBB\xBFName,Address,City,State,ZIP,Country,Phone,Notes,Groups\r\n"}}) {
        const Result result = Pnx("export " + File("doc.pnx") + " --format " + format + " -o " +
                                  File("out." + format));
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(ReadWholeFile(File("out." + format)).rfind(start, 0), 0u) << format;
    }
}

// Follows the counts through two round trips. The export drops the nameless person, so the first
// import adds 2 persons and 1 group.
TEST_F(PnxExchange, ImportOfAnExportGivesTheDocumentBack) {
    ASSERT_EQ(Pnx("export " + File("doc.pnx") + " -o " + File("a.vcf")).code, 0);
    const Result result = Pnx("import " + File("a.vcf") + " -o " + File("new.pnx"));
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.err.find("2 persons and 1 group added."), std::string::npos) << result.err;
    EXPECT_EQ(Pnx("check " + File("new.pnx")).out, "1 groups, 2 persons\n");

    ASSERT_EQ(Pnx("export " + File("doc.pnx") + " --format csv -o " + File("a.csv")).code, 0);
    // Two inputs of different formats in one run add 2 + 2 = 4 persons to the 2 already there.
    // Persons with the same names are added again, giving 6, while the group Work is found and not
    // added twice.
    const Result into =
        Pnx("import " + File("a.csv") + " " + File("a.vcf") + " --into " + File("new.pnx"));
    EXPECT_EQ(into.code, 0) << into.err;
    EXPECT_NE(into.err.find("4 persons and 0 groups added."), std::string::npos) << into.err;
    EXPECT_EQ(Pnx("check " + File("new.pnx")).out, "1 groups, 6 persons\n");
}

TEST_F(PnxExchange, TheSummaryCountsWhatNoFieldTookAndWhetherItIsKept) {
    // The first card has a PHOTO that no field takes; the second has no name and is left out.
    // --keep-going lets the runs succeed despite that.
    Write("photo.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Pic\r\nPHOTO;VALUE=uri:http://x/p.jpg\r\n"
                       "END:VCARD\r\nBEGIN:VCARD\r\nNOTE:no name\r\nEND:VCARD\r\n");
    Write("named.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Named\r\nEND:VCARD\r\n");
    const std::string inputs = File("named.vcf") + " " + File("photo.vcf");
    const Result kept = Pnx("import " + inputs + " -o " + File("new.pnx") + " --keep-going");
    EXPECT_EQ(kept.code, 0) << kept.err;
    // With two inputs the entry is listed under its file's path. The run below has one input, and
    // its line starts at "card 2" without a path.
    EXPECT_NE(kept.err.find("1 entry left out:\n  " + File("photo.vcf") +
                            ", card 2: it has no name\nKept beside the document, in no field: "
                            "1 PHOTO.\n"),
              std::string::npos)
        << kept.err;
    // Writing to standard output changes the wording: the PHOTO is then reported as not kept,
    // whereas a run into a file keeps it beside the document.
    const Result out = Pnx("import " + File("photo.vcf") + " -o - --keep-going");
    EXPECT_EQ(out.code, 0) << out.err;
    EXPECT_NE(out.err.find("\n  card 2: it has no name\nIn no field, and not kept: 1 PHOTO.\n"),
              std::string::npos)
        << out.err;
}

TEST_F(PnxExchange, StrictMakesATransliteratedFieldAnErrorAndWritesNothing) {
    // The first card is plain and the second has Greek letters in the fourth ADR part, the city. A
    // good card ahead of the bad one shows that --strict does not save what it read before the
    // error.
    Write("greek.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ok Person\r\nEND:VCARD\r\n"
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ok Too\r\nADR:;;;\xCE\x91\xCE\xB8\xCE\xAE"
                       "\xCE\xBD\xCE\xB1;;;\r\nEND:VCARD\r\n");
    const std::string before = ReadWholeFile(File("doc.pnx"));
    const Result strict =
        Pnx("import " + File("greek.vcf") + " --into " + File("doc.pnx") + " --strict");
    EXPECT_EQ(strict.code, 1);
    EXPECT_NE(strict.err.find("card 2 (Ok Too): the City field"), std::string::npos) << strict.err;
    EXPECT_EQ(ReadWholeFile(File("doc.pnx")), before);

    // Without --strict the same input is accepted, and the changed field is merely counted.
    const Result loose = Pnx("import " + File("greek.vcf") + " -o " + File("new.pnx"));
    EXPECT_EQ(loose.code, 0) << loose.err;
    EXPECT_NE(loose.err.find("1 field was transliterated"), std::string::npos) << loose.err;
}

TEST_F(PnxExchange, UnusableInputIsRefusedAndNothingIsWritten) {
    Write("empty.vcf", "");
    // The length is given because the first byte is null, where a plain C string would end. The 14
    // bytes take in the literal's own closing null.
    Write("binary.csv", std::string("\x00\x01\x02\xFF\xFE garbage", 14));
    Write("unended.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Open\r\n");
    Write("columns.csv", "Foo,Bar\r\n1,2\r\n");
    // A single line of more than 104,857,600 bytes, to exercise the refusal of a line that is too
    // long.
    Write("huge.vcf",
          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + std::string(100 << 20, 'x') + "\r\nEND:VCARD\r\n");
    const std::pair<const char*, const char*> cases[] = {
        {"empty.vcf", "It is empty."},
        {"binary.csv", "neither a vCard nor a CSV file"},
        {"unended.vcf", "card 1: it never ends"},
        {"columns.csv", "Its columns (Foo, Bar) are none of the known kinds"},
        {"huge.vcf", "1 line could not be read"},
    };
    for (const auto& [input, message] : cases) {
        const Result result = Pnx(std::string("import ") + File(input) + " -o " + File("new.pnx"));
        EXPECT_EQ(result.code, 1) << input;
        EXPECT_NE(result.err.find(message), std::string::npos) << input << ": " << result.err;
        // The inputs share one output name, so this is checked after each run, before the next
        // could hide which input created it.
        EXPECT_FALSE(Exists("new.pnx")) << input;
    }
}

TEST_F(PnxExchange, ManyEntriesLeftOutWriteNothingUnlessKeepGoing) {
    // Twelve whole cards, shared by the vCard input, which ends with a thirteenth that is never
    // closed.
    std::string cards;
    for (int i = 0; i < 12; ++i)
        cards += "BEGIN:VCARD\r\nFN:Person " + std::to_string(i) + "\r\nEND:VCARD\r\n";
    // One left out of 13 entries, then 11 of 1,011.
    Write("one.vcf", cards + "BEGIN:VCARD\r\nFN:Open\r\n");
    std::string rows = "Name,Notes\r\n";
    for (int i = 0; i < 1000; ++i)
        rows += "Row " + std::to_string(i) + ",\r\n";
    for (int i = 0; i < 11; ++i)
        rows += ",no name\r\n";
    Write("eleven.csv", rows);
    const std::string before = ReadWholeFile(File("doc.pnx"));
    // The shares left out are 1/13, about 7.7%, and 11/1,011, about 1.1%; both are refused. The
    // two messages also cover singular and plural, and the comma in thousands.
    for (const auto& [input, message] :
         {std::pair<std::string, std::string>{"one.vcf", "1 of 13 entries was left out."},
          {"eleven.csv", "11 of 1,011 entries were left out."}}) {
        const Result refused = Pnx("import " + File(input) + " --into " + File("doc.pnx"));
        EXPECT_EQ(refused.code, 1) << input;
        EXPECT_NE(refused.err.find("pnx import: " + message + " Nothing was written"),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(ReadWholeFile(File("doc.pnx")), before) << input;
        // A new output file is refused just like an existing document.
        EXPECT_EQ(Pnx("import " + File(input) + " -o " + File("new.pnx")).code, 1) << input;
        EXPECT_FALSE(Exists("new.pnx")) << input;
    }
    const Result kept =
        Pnx("import " + File("one.vcf") + " --into " + File("doc.pnx") + " --keep-going");
    EXPECT_EQ(kept.code, 0) << kept.err;
    EXPECT_NE(kept.err.find("1 of 13 entries was left out.\n12 persons"), std::string::npos)
        << kept.err;
    // The 3 persons of doc.pnx, the nameless one included, plus 12 cards make 15. Anything added
    // by the refused runs above would raise the count.
    EXPECT_EQ(Pnx("check " + File("doc.pnx")).out, "1 groups, 15 persons\n");
    EXPECT_NE(Pnx("--help").out.find("--keep-going"), std::string::npos);
}

TEST_F(PnxExchange, StrictRefusesAtTheFirstEntryLeftOutOrMended) {
    // One input has an entry that must be left out, the other a quote that could be mended.
    // --keep-going is passed as well, to show that --strict wins. Rows count from the header, so
    // the open quote is in row 3.
    Write("unended.vcf", "BEGIN:VCARD\r\nFN:Ok\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Open\r\n");
    Write("quote.csv", "Name,Notes\r\nOk,\"fine\"\r\nBo,\"never closed\r\n");
    for (const auto& [input, message] :
         {std::pair<std::string, std::string>{"unended.vcf", "card 2: it never ends"},
          {"quote.csv", "row 3: a quote is never closed"}}) {
        const Result result =
            Pnx("import " + File(input) + " -o " + File("new.pnx") + " --strict --keep-going");
        EXPECT_EQ(result.code, 1) << input;
        // The expected text starts with the quotation mark that closes the input's path in the
        // message.
        EXPECT_NE(result.err.find("\", " + message), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("(--strict)"), std::string::npos) << result.err;
        EXPECT_FALSE(Exists("new.pnx")) << input;
    }
}

TEST_F(PnxExchange, AFileWhoseSizeSaysNothingIsReadToItsEnd) {
    // Files under /proc report a size of 0 yet have content, so a reader that trusts the size
    // would call this one empty. Its first line begins with "Name:", which the message then quotes
    // as a column.
    const Result result = Pnx("import /proc/self/status -o " + File("new.pnx"));
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err.find("It is empty."), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Its columns (Name:"), std::string::npos) << result.err;
    EXPECT_FALSE(Exists("new.pnx"));
}

TEST_F(PnxExchange, BadArgumentsAndUnreadableInputExitWith2) {
    // The export must succeed first, so that the cases using a.vcf fail for their arguments and
    // not for a missing input.
    ASSERT_EQ(Pnx("export " + File("doc.pnx") + " -o " + File("a.vcf")).code, 0);
    // Code 2 covers wrong usage and files that cannot be opened: an unknown format, no input, no
    // target, two targets, or a missing file. Input that opens but has unusable content gives 1
    // instead, as the other tests check.
    for (const std::string& arguments : {
             "export " + File("doc.pnx") + " --format vcard5",
             "export " + File("missing.pnx"),
             std::string("export"),
             "import " + File("a.vcf"),
             "import " + File("a.vcf") + " -o " + File("x.pnx") + " --into " + File("doc.pnx"),
             "import -o " + File("x.pnx"),
             "import " + File("missing.vcf") + " -o " + File("x.pnx"),
             "import " + File("a.vcf") + " --into " + File("missing.pnx"),
         }) {
        const Result result = Pnx(arguments);
        EXPECT_EQ(result.code, 2) << arguments << ": " << result.err;
        EXPECT_FALSE(result.err.empty()) << arguments;
        EXPECT_FALSE(Exists("x.pnx")) << arguments;
    }
}

TEST_F(PnxExchange, ADamagedDocumentExitsWith1) {
    // The second byte is null, so the length must be given. The file opens but does not hold a
    // whole document, hence exit code 1 and not the 2 of a missing file.
    Write("damaged.pnx", std::string("\x05\x00", 2));
    ASSERT_EQ(Pnx("export " + File("doc.pnx") + " -o " + File("a.vcf")).code, 0);
    EXPECT_EQ(Pnx("export " + File("damaged.pnx")).code, 1);
    EXPECT_EQ(Pnx("import " + File("a.vcf") + " --into " + File("damaged.pnx")).code, 1);
    // A document that cannot be read must not be replaced by the import that failed on it.
    EXPECT_EQ(ReadWholeFile(File("damaged.pnx")), std::string("\x05\x00", 2));
}

} // namespace
