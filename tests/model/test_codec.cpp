// The .PNX file: encodings, the document both ways, damaged files.
#include "QorDoc.h"
#include "SafeFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Takes ints so that values such as 0xFF can stand in braces; as char elements they could be
// refused as narrowing where char is signed. The cast then keeps the byte's bit pattern.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

std::string Store(CQorDoc& doc) {
    CMemorySink sink;
    CArchive ar(sink);
    doc.Serialize(ar);
    ar.Flush();
    return sink.Bytes();
}

void Load(const std::string& bytes, CQorDoc& doc) {
    CArchive ar(bytes);
    doc.Serialize(ar);
}

// The new person goes into the document's list as a raw pointer, and no test here deletes it. The
// pointer is also returned so that a test can fill in further fields after the person has been
// added.
CPerson* AddPerson(CQorDoc& doc, const std::string& name, CStringList groups = {}) {
    auto* p = new CPerson;
    p->m_strName = name;
    p->m_groups = std::move(groups);
    doc.m_personList.AddTail(p);
    return p;
}

std::string StringBytes(const std::string& text) {
    CMemorySink sink;
    CArchive ar(sink);
    ar.WriteString(text);
    ar.Flush();
    return sink.Bytes();
}

class TempDir {
public:
    // mkdtemp writes the final name over the six X characters, so the template has to be a
    // writable array and not a pointer to a literal.
    TempDir() {
        char tmpl[] = "/tmp/zandrel-test-XXXXXX";
        m_path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    // An empty name gives the directory itself with a trailing slash, which the test of a refused
    // save uses to list what is there.
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void WriteFile(const std::string& path, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of the statement, which closes the file, so the
    // bytes are written out before a test opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Read in order: 01 00 is a count of one group, low byte first, then length 4 and "Work"; 01 00 is
// one person, then length 3 and "Ann"; seven zero bytes are the other seven text fields, all
// empty; 01 00 and "Work" again are that person's groups. That makes 2 + 5 + 2 + 4 + 7 + 2 + 5 =
// 27 bytes.
const std::string kWorkedExample =
    Bytes({0x01, 0x00, 0x04, 'W', 'o', 'r', 'k',  0x01, 0x00, 0x03, 'A', 'n', 'n', 0,
           0,    0,    0,    0,   0,   0,   0x01, 0x00, 0x04, 'W',  'o', 'r', 'k'});

} // namespace

TEST(DocumentFile, WorkedExampleStoresAs27Bytes) {
    CQorDoc doc;
    doc.m_groupList.push_back("Work");
    AddPerson(doc, "Ann", {"Work"});
    EXPECT_EQ(Store(doc), kWorkedExample);
}

TEST(DocumentFile, WorkedExampleLoads) {
    CQorDoc doc;
    Load(kWorkedExample, doc);
    ASSERT_EQ(doc.m_groupList, CStringList{"Work"});
    ASSERT_EQ(doc.m_personList.GetCount(), 1u);
    const CPerson* ann = *doc.m_personList.begin();
    EXPECT_EQ(ann->m_strName, "Ann");
    EXPECT_EQ(ann->m_strNotes, "");
    EXPECT_EQ(ann->m_groups, CStringList{"Work"});
}

TEST(DocumentFile, EmptyDocumentIsFourZeroBytes) {
    CQorDoc doc;
    EXPECT_EQ(Store(doc), Bytes({0, 0, 0, 0}));
    CQorDoc loaded;
    Load(Bytes({0, 0, 0, 0}), loaded);
    EXPECT_TRUE(loaded.m_groupList.empty());
    EXPECT_TRUE(loaded.m_personList.IsEmpty());
}

// Eight empty strings take one zero length byte each and the empty group list takes a two-byte
// count, 8 + 2 = 10.
TEST(DocumentFile, NewPersonIsTenBytes) {
    CPerson person;
    CMemorySink sink;
    CArchive ar(sink);
    person.Serialize(ar);
    ar.Flush();
    EXPECT_EQ(sink.Bytes(), std::string(10, '\0'));
}

TEST(DocumentFile, GroupsWithoutPersonsEndInZeroCount) {
    CQorDoc doc;
    doc.m_groupList = {"A", "B"};
    EXPECT_EQ(Store(doc), Bytes({2, 0, 1, 'A', 1, 'B', 0, 0}));
}

struct PrefixCase {
    const char* name;
    std::size_t length;
    std::string prefix;
};

class StringPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(StringPrefix, LengthPrefixAndRoundTrip) {
    const auto& c = GetParam();
    std::string text(c.length, 'x');
    // front() needs a non-empty string, so a case of length 0 can't be added to this suite.
    text.front() = '\r'; // any byte goes, line breaks included
    const std::string bytes = StringBytes(text);
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
    EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix);
    CArchive ar(bytes);
    EXPECT_EQ(ar.ReadString(), text);
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

// Each case sits on an edge of the length encoding. Up to 254 one byte is enough; from 255 an FF
// comes first and a 16-bit length follows; from 65534 the word FFFF follows that FF and a 32-bit
// length comes after it. Numbers are stored low byte first: 70000 is 0x00011170, hence 70 11 01
// 00. The case names become parts of test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, StringPrefix,
    ::testing::Values(PrefixCase{"one", 1, Bytes({1})}, PrefixCase{"l254", 254, Bytes({0xFE})},
                      PrefixCase{"l255", 255, Bytes({0xFF, 0xFF, 0x00})},
                      PrefixCase{"l65533", 65533, Bytes({0xFF, 0xFD, 0xFF})},
                      PrefixCase{"l65534", 65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0, 0})},
                      PrefixCase{"l65535", 65535, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
                      PrefixCase{"l70000", 70000,
                                 Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})}),
    [](const auto& param) { return std::string(param.param.name); });

// Reading accepts more than writing produces: StringBytes gives a string of 65534 bytes the 32-bit
// form, yet the word FFFE after FF must still be taken as a plain length and not as a marker.
TEST(DocumentFile, WordFFFEAfterFFIsLength65534) {
    std::string bytes = Bytes({0xFF, 0xFE, 0xFF}) + std::string(65534, 'q');
    CArchive ar(bytes);
    EXPECT_EQ(ar.ReadString().size(), 65534u);
}

TEST(DocumentFile, StringListOf65535NamesUsesLongCount) {
    CStringList names(65535, "");
    // One name that isn't empty, among thousands of zero bytes, shows whether each entry comes
    // back at its own position.
    names[7] = "seven";
    CMemorySink sink;
    CArchive ar(sink);
    ar.WriteStringList(names);
    ar.Flush();
    EXPECT_EQ(sink.Bytes().substr(0, 6), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
    CArchive in(sink.Bytes());
    CStringList back;
    in.ReadStringList(back);
    EXPECT_EQ(back, names);

    CMemorySink shortSink;
    CArchive shortAr(shortSink);
    // A list count switches form one step later than a string length: 65534 still fits the plain
    // word FE FF, and only 65535 needs FFFF followed by 32 bits.
    shortAr.WriteStringList(CStringList(65534, ""));
    shortAr.Flush();
    EXPECT_EQ(shortSink.Bytes().substr(0, 2), Bytes({0xFE, 0xFF}));
}

TEST(DocumentFile, OrderAndDuplicatesKept) {
    CQorDoc doc;
    doc.m_groupList = {"Zeta", "alpha", "Zeta", "Mid"};
    AddPerson(doc, "Zed", {"Mid", "Zeta", "Mid"});
    AddPerson(doc, "amy", {});
    AddPerson(doc, "Zed", {"Unknown group"});
    CPerson* full = AddPerson(doc, "", {});
    full->m_strAddress = "1 Road\r\nTown  ";
    // The length is given because the text has a zero byte in the middle, where a plain C string
    // would end. The eight bytes are the seven written ones and the literal's own terminating
    // zero.
    full->m_strNotes = std::string("\x80\x81\xff\0nul", 8);

    CQorDoc back;
    Load(Store(doc), back);
    EXPECT_EQ(back.m_groupList, doc.m_groupList);
    ASSERT_EQ(back.m_personList.GetCount(), 4u);
    auto a = doc.m_personList.begin();
    for (const CPerson* p : back.m_personList) {
        const CPerson* q = *a++;
        EXPECT_TRUE(*p == *q) << p->m_strName;
    }
}

TEST(DocumentFile, MaximumPersonsRoundTrip) {
    CQorDoc doc;
    for (int i = 0; i < 65535; ++i)
        AddPerson(doc, "P" + std::to_string(i));
    const std::string bytes = Store(doc);
    // Bytes 0 and 1 are the empty group list's count, so the person count starts at byte 2. Here
    // FF FF means 65535 itself and doesn't announce a longer count as it does in a string list,
    // which is why 65535 is the limit.
    EXPECT_EQ(bytes.substr(2, 2), Bytes({0xFF, 0xFF}));
    CQorDoc back;
    Load(bytes, back);
    ASSERT_EQ(back.m_personList.GetCount(), 65535u);
    EXPECT_EQ((*std::prev(back.m_personList.end()))->m_strName, "P65534");
}

TEST(DocumentFile, MoreThanMaximumPersonsIsRefusedOnSave) {
    TempDir dir;
    const std::string path = dir.File("big.pnx");
    WriteFile(path, kWorkedExample);
    CQorDoc doc;
    for (int i = 0; i < 65536; ++i)
        AddPerson(doc, "x");
    // Set first so that the later check means something: a refused save must leave the document
    // marked as modified.
    doc.SetModifiedFlag();
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_NE(doc.LastError().find("65535"), std::string::npos) << doc.LastError();
    EXPECT_NE(doc.LastError().find(path), std::string::npos);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ReadWholeFile(path), kWorkedExample);
    // The old file must be the only entry in the directory, so a refused save may not leave a
    // second, partly written file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(DocumentFile, ExtraBytesAfterLastPersonAreIgnored) {
    CQorDoc doc;
    Load(kWorkedExample + "trailing junk", doc);
    EXPECT_EQ(doc.m_personList.GetCount(), 1u);
}

TEST(DocumentFile, ZeroLengthFileOpensEmpty) {
    TempDir dir;
    const std::string path = dir.File("empty.pnx");
    WriteFile(path, "");
    CQorDoc doc;
    // A person is put in first so that the empty list afterwards proves that opening replaced the
    // old content.
    AddPerson(doc, "Old");
    ASSERT_TRUE(doc.OpenDocumentFile(path)) << doc.LastError();
    EXPECT_TRUE(doc.m_personList.IsEmpty());
    EXPECT_EQ(doc.GetTitle(), "empty.pnx");
}

// The bytes give no groups, one person, and a name whose length takes the 32-bit form: 00 00 00 40
// is 0x40000000, or 2^30. The input ends right after that length, hence byte 11 in the message.
TEST(DocumentFile, LengthBeyondTheFileFailsBeforeAllocating) {
    // A 4-byte length of 1 GB in an eleven-byte file.
    const std::string bytes =
        Bytes({0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40});
    CQorDoc doc;
    try {
        Load(bytes, doc);
        FAIL() << "loaded";
    } catch (const CArchiveException& e) {
        EXPECT_STREQ(e.what(), "unexpected end of file at byte 11");
    }
}

// The first input has six bytes left after its counts, less than the ten that even an empty person
// takes. The second asks for 0x7FFFFFFF names with four bytes left. The time limit catches a
// loader that reserves or loops by the count before it notices the end.
TEST(DocumentFile, HugeCountsInATinyFileFailQuickly) {
    const std::string cases[] = {
        Bytes({0x00, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}),       // 65535 persons
        Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}), // 2^31 group names
    };
    for (const auto& bytes : cases) {
        const auto start = std::chrono::steady_clock::now();
        CQorDoc doc;
        EXPECT_THROW(Load(bytes, doc), CArchiveException);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

TEST(DocumentFile, FileCutAtEveryByteFailsAndChangesNothing) {
    CQorDoc source;
    source.m_groupList = {"Work", "Home"};
    AddPerson(source, "Ann", {"Work"})->m_strCity = "Dayton";
    // 300 bytes need the longer length form, FF 2C 01, so some of the cuts below fall inside a
    // length prefix as well as inside text.
    AddPerson(source, "Bob", {"Home", "Work"})->m_strNotes = std::string(300, 'n');
    const std::string whole = Store(source);

    TempDir dir;
    const std::string current = dir.File("current.pnx");
    WriteFile(current, kWorkedExample);
    CQorDoc doc;
    ASSERT_TRUE(doc.OpenDocumentFile(current));
    CPerson* ann = *doc.m_personList.begin();
    ann->m_strPhone = "edited";
    doc.SetModifiedFlag();

    const std::string cut = dir.File("cut.pnx");
    // Starts at 1 because a file of length zero opens as an empty document, and stops short of the
    // full size, which would load.
    for (std::size_t size = 1; size < whole.size(); ++size) {
        WriteFile(cut, whole.substr(0, size));
        ASSERT_FALSE(doc.OnOpenDocument(cut)) << "cut at " << size;
        EXPECT_NE(doc.LastError().find("unexpected end of file at byte"), std::string::npos);
        EXPECT_NE(doc.LastError().find(cut), std::string::npos);
        ASSERT_EQ(doc.m_personList.GetCount(), 1u);
        // Compares pointers, not values: after a failed open the list must still hold the same
        // object, so that pointers to it taken earlier stay usable.
        EXPECT_EQ(*doc.m_personList.begin(), ann);
        EXPECT_EQ(ann->m_strPhone, "edited");
        EXPECT_EQ(doc.m_groupList, CStringList{"Work"});
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.GetPathName(), current);
    }
}

TEST(DocumentFile, MissingFileFailsWithTheSystemsReason) {
    CQorDoc doc;
    AddPerson(doc, "Kept");
    EXPECT_FALSE(doc.OpenDocumentFile("/nonexistent/zandrel/file.pnx"));
    EXPECT_EQ(doc.LastError(),
              "Cannot open \"/nonexistent/zandrel/file.pnx\": No such file or directory.");
    EXPECT_EQ(doc.m_personList.GetCount(), 1u);
}

TEST(DocumentFile, SaveAndOpenSetPathTitleAndFlag) {
    TempDir dir;
    const std::string path = dir.File("people.pnx");
    CQorDoc doc;
    doc.m_groupList.push_back("Work");
    AddPerson(doc, "Ann", {"Work"});
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.SaveDocumentAs(path)) << doc.LastError();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle(), "people.pnx");
    EXPECT_EQ(ReadWholeFile(path), kWorkedExample);

    // The document is emptied between saving and opening, so the person and path found at the end
    // can only come from the file.
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.m_personList.IsEmpty());
    EXPECT_TRUE(doc.m_groupList.empty());
    EXPECT_EQ(doc.GetPathName(), "");
    ASSERT_TRUE(doc.OpenDocumentFile(path));
    EXPECT_EQ(doc.m_personList.GetCount(), 1u);
    EXPECT_EQ(doc.GetPathName(), path);
}

TEST(DocumentString, SevenFields) {
    EXPECT_EQ(CQorDoc::GetDocString(CQorDoc::windowTitle), "Zandrel");
    EXPECT_EQ(CQorDoc::GetDocString(CQorDoc::docName), "");
    EXPECT_EQ(CQorDoc::GetDocString(CQorDoc::fileNewName), "Qor");
    EXPECT_EQ(CQorDoc::GetDocString(CQorDoc::filterName), "Address Files (*.pnx)");
    EXPECT_EQ(CQorDoc::GetDocString(CQorDoc::filterExt), ".PNX");
    EXPECT_EQ(CQorDoc::GetDocString(CQorDoc::regFileTypeId), "Pnx.Document");
    EXPECT_EQ(CQorDoc::GetDocString(CQorDoc::regFileTypeName), "Address Document");
}
