// The formatted report's bytes, the listing order it follows, and its helpers.
#include "Collation.h"
#include "ExamplePerson.h"
#include "ListedPeople.h"
#include "ReportComposer.h"
#include "WhiteSpace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Each letter of on turns on one item: a address, c city, s state, z ZIP, o country, p phone, n
// notes. Options(kLines, "cz") thus gives city and ZIP only. Each of the seven flags is assigned,
// so nothing here rests on the defaults of CReportOptions. The name has no letter, since the
// expected reports below show it even with "".
CReportOptions Options(int format, const std::string& on) {
    CReportOptions options;
    options.m_nFormat = format;
    options.m_bAddress = on.find('a') != std::string::npos;
    options.m_bCity = on.find('c') != std::string::npos;
    options.m_bState = on.find('s') != std::string::npos;
    options.m_bZip = on.find('z') != std::string::npos;
    options.m_bCountry = on.find('o') != std::string::npos;
    options.m_bPhone = on.find('p') != std::string::npos;
    options.m_bNotes = on.find('n') != std::string::npos;
    return options;
}

constexpr int kLines = CReportOptions::lineBreaks;
constexpr int kTabs = CReportOptions::tabStops;
// The letters of all seven items, in the order of the report's columns. Only their presence
// counts, so "aszopn" is this string with the city off.
const std::string kAll = "acszopn";

struct ReportCase {
    const char* name;
    std::vector<CPerson> persons;
    CReportOptions options;
    std::string expected;
};

// Builds the cases afresh on each call, which matters because composing a report trims the persons
// it is given. MakePerson takes name, address, city, state, ZIP, country, phone and notes, in that
// order.
std::vector<ReportCase> ReportCases() {
    const CPerson cityOnly = MakePerson("A", "", "Dayton", "", "45402", "", "", "");
    const CPerson stateOnly = MakePerson("A", "", "", "OH", "45402", "", "", "");
    const CPerson zipOnly = MakePerson("A", "", "", "", "45402", "", "", "");
    const CPerson noPlace = MakePerson("A", "Main St", "", "", "", "US", "", "");
    // In line breaks each filled item ends in a line feed and an empty one leaves no line; a
    // record closes with a blank and a line feed, so "A" alone gives "A\n \n". In tab stops an
    // item that is on keeps its column even when empty, and a tab follows each column but the
    // notes. With the notes off, header and record therefore both end in a tab, the record before
    // its closing blank: "Name\t\nPat Example\t \n".
    return {
        {"example, line breaks",
         {Pat()},
         Options(kLines, kAll),
         "Pat Example\n12 Elm St\r\nApt 4\nDayton, OH 45402\n555-0100\nLikes tea\r\nCall after 6\n "
         "\n"},
        {"example, tab stops",
         {Pat()},
         Options(kTabs, kAll),
         "Name\tAddress\tCity\tState\tZIP\tCountry\tPhone\tNotes\n"
         "Pat Example\t12 Elm St  Apt 4\tDayton\tOH\t45402\t\t555-0100\tLikes tea  Call after 6 "
         "\n"},
        {"example with city and ZIP on, line breaks",
         {Pat()},
         Options(kLines, "cz"),
         "Pat Example\nDayton 45402\n \n"},
        {"example with city and ZIP on, tab stops",
         {Pat()},
         Options(kTabs, "cz"),
         "Name\tCity\tZIP\t\nPat Example\tDayton\t45402\t \n"},
        {"every item off, line breaks", {Pat()}, Options(kLines, ""), "Pat Example\n \n"},
        {"every item off, tab stops", {Pat()}, Options(kTabs, ""), "Name\t\nPat Example\t \n"},
        {"state off: the city alone",
         {Pat()},
         Options(kLines, "aczopn"),
         "Pat Example\n12 Elm St\r\nApt 4\nDayton 45402\n555-0100\nLikes tea\r\nCall after 6\n \n"},
        {"city off: the state alone",
         {Pat()},
         Options(kLines, "aszopn"),
         "Pat Example\n12 Elm St\r\nApt 4\nOH 45402\n555-0100\nLikes tea\r\nCall after 6\n \n"},
        {"city filled, state empty", {cityOnly}, Options(kLines, kAll), "A\nDayton 45402\n \n"},
        {"state filled, city empty", {stateOnly}, Options(kLines, kAll), "A\nOH 45402\n \n"},
        {"city without ZIP has no trailing blank",
         {MakePerson("A", "", "Dayton", "", "", "", "", "")},
         Options(kLines, kAll),
         "A\nDayton\n \n"},
        {"ZIP alone has no trailing blank", {zipOnly}, Options(kLines, kAll), "A\n45402\n \n"},
        {"only ZIP on", {Pat()}, Options(kLines, "z"), "Pat Example\n45402\n \n"},
        {"city, state and ZIP empty: no place line",
         {noPlace},
         Options(kLines, kAll),
         "A\nMain St\nUS\n \n"},
        {"city, state and ZIP empty: three empty columns",
         {noPlace},
         Options(kTabs, kAll),
         "Name\tAddress\tCity\tState\tZIP\tCountry\tPhone\tNotes\nA\tMain St\t\t\t\tUS\t\t \n"},
        {"header without notes ends in a tab",
         {Pat()},
         Options(kTabs, "p"),
         "Name\tPhone\t\nPat Example\t555-0100\t \n"},
        {"white space around fields is trimmed, line breaks",
         {MakePerson(" \tAl\r\n", "\v1 Road\f", "  Rome ", " ", "\n", "\r\nItaly\t", " ",
                     " x\r\n")},
         Options(kLines, kAll),
         "Al\n1 Road\nRome\nItaly\nx\n \n"},
        {"white space around fields is trimmed, tab stops",
         {MakePerson(" Al ", " 1 Road ", " Rome ", " LZ ", " 00100 ", " Italy ", " 06 ", " x ")},
         Options(kTabs, kAll),
         "Name\tAddress\tCity\tState\tZIP\tCountry\tPhone\tNotes\n"
         "Al\t1 Road\tRome\tLZ\t00100\tItaly\t06\tx \n"},
        {"notes lose a trailing line break, keep inner ones",
         {MakePerson("A", "", "", "", "", "", "", "one\r\n\r\ntwo\r\n")},
         Options(kLines, "n"),
         "A\none\r\n\r\ntwo\n \n"},
        {"inner line breaks become two spaces each in tab stops",
         {MakePerson("A", "a\r\nb", "", "", "", "", "1\r\n2", "one\r\n\r\ntwo\r\n")},
         Options(kTabs, "apn"),
         "Name\tAddress\tPhone\tNotes\nA\ta  b\t1  2\tone    two \n"},
        {"line breaks in single-line fields stay in tab stops",
         {MakePerson("A\r\nB", "", "Ci\r\nty", "", "", "", "", "")},
         Options(kTabs, "c"),
         "Name\tCity\t\nA\r\nB\tCi\r\nty\t \n"},
        {"lone CR and LF stay in tab stops",
         {MakePerson("A", "a\rb", "", "", "", "", "", "c\nd")},
         Options(kTabs, "an"),
         "Name\tAddress\tNotes\nA\ta\rb\tc\nd \n"},
        {"several persons in list order, one header, line breaks",
         {MakePerson("B", "", "", "", "", "", "", ""),
          MakePerson("A", "", "X", "", "", "", "", "")},
         Options(kLines, kAll),
         "B\n \nA\nX\n \n"},
        {"several persons in list order, one header, tab stops",
         {MakePerson("B", "", "", "", "", "", "", ""),
          MakePerson("A", "", "X", "", "", "", "", "")},
         Options(kTabs, "c"),
         "Name\tCity\t\nB\t\t \nA\tX\t \n"},
        {"empty list, line breaks", {}, Options(kLines, kAll), ""},
        {"empty list, tab stops", {}, Options(kTabs, kAll), ""},
    };
}

// The pointers lead into the caller's vector, so they hold only while it lives and doesn't grow.
// The parameter is not const because the report functions trim the persons' fields in place.
std::vector<CPerson*> Pointers(std::vector<CPerson>& persons) {
    std::vector<CPerson*> pointers;
    for (CPerson& person : persons)
        pointers.push_back(&person);
    return pointers;
}

TEST(ReportComposer, ComposesEachCaseByteForByte) {
    // The loop keeps the returned vector alive to its end, so the pointers made from c.persons
    // stay good. A plain reference is needed, as Pointers takes a vector it may change.
    for (ReportCase& c : ReportCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComposeReport(Pointers(c.persons), c.options), c.expected);
    }
}

// Collects what the report writer hands over, and how often.
class CPiecesSink : public COutputSink {
public:
    // A piece may be cut anywhere in the report, so the pieces are simply joined in the order they
    // come. The bytes are copied at once, and data need not outlive the call.
    void Write(const char* data, std::size_t size) override {
        bytes.append(data, size);
        ++pieces;
    }
    std::string bytes;
    int pieces = 0;
};

TEST(ReportComposer, WrittenReportIsTheComposedOne) {
    for (ReportCase& c : ReportCases()) {
        SCOPED_TRACE(c.name);
        CPiecesSink sink;
        WriteReport(Pointers(c.persons), c.options, sink);
        EXPECT_EQ(sink.bytes, c.expected);
    }
    // Enough persons for the report to go out in several pieces.
    std::vector<CPerson> persons(3000, Pat());
    // The white space around each name gives the writer something to trim. For i = 7 the field
    // starts as " Person 7\r\n" and has to end as "Person 7".
    for (std::size_t i = 0; i < persons.size(); ++i)
        persons[i].m_strName = " Person " + std::to_string(i) + "\r\n";
    for (int format : {kLines, kTabs}) {
        // The writer gets a copy, so its trimming doesn't reach persons. In the first round
        // ComposeReport thus also starts from the untrimmed names, and the two outputs are
        // compared from equal input.
        std::vector<CPerson> copy = persons;
        CPiecesSink sink;
        WriteReport(Pointers(copy), Options(format, kAll), sink);
        // At least three calls of Write, which shows that the comparison of bytes below covers the
        // seams between pieces too.
        EXPECT_GT(sink.pieces, 2);
        EXPECT_EQ(sink.bytes, ComposeReport(Pointers(persons), Options(format, kAll)));
        EXPECT_EQ(copy[7].m_strName, "Person 7");
    }
}

// A person's report alone, without the header of the tab-stop format.
std::string RecordOf(CPerson person, int format) {
    // The person comes in by value and is moved into a list of one, so the trimming done by
    // ComposeReport stays in here and the caller's person keeps its fields.
    std::vector<CPerson> one{std::move(person)};
    const std::string report = ComposeReport(Pointers(one), Options(format, kAll));
    // The header holds no line feed before its own end, so everything after the first one is the
    // record. An address with "\r\n" can't disturb this, since it comes later. The other format
    // has no header to cut off.
    return format == kTabs ? report.substr(report.find('\n') + 1) : report;
}

// The report composed in one piece takes its room from the length of its first
// persons, which may be far from that of the rest: its bytes are still every
// person's record in turn.
TEST(ReportComposer, ReportOfPersonsOfUnevenLengthsIsTheirRecordsInTurn) {
    // Persons from longFrom up to, but not including, longTo get long notes. With 0 and 15 out of
    // 15 that is everybody; with 0 and 0 it is nobody.
    const struct {
        const char* name;
        std::size_t count;
        std::size_t longFrom;
        std::size_t longTo;
    } cases[] = {
        {"a few persons", 15, 0, 15},
        {"long records after the first persons", 400, 40, 400},
        {"long records among the first persons only", 400, 0, 40},
        {"records alike", 1000, 0, 0},
    };
    for (const auto& c : cases) {
        for (int format : {kLines, kTabs}) {
            SCOPED_TRACE(std::string(c.name) + (format == kTabs ? ", tab stops" : ", line breaks"));
            std::vector<CPerson> persons;
            for (std::size_t i = 0; i < c.count; ++i) {
                CPerson person = Pat();
                person.m_strName = "Person " + std::to_string(i);
                // Each long note has its own length and its own end, so a lost, doubled or swapped
                // record shows in the comparison. Person 40 gets 2040 letters, a line break and
                // "40"; in tab stops the break turns into two spaces.
                if (i >= c.longFrom && i < c.longTo)
                    person.m_strNotes = std::string(2000 + i, 'n') + "\r\n" + std::to_string(i);
                persons.push_back(person);
            }
            // The header stands once before the records, however many there are. RecordOf leaves
            // it out of each person's part, so it has to be put in front here.
            std::string expected =
                format == kTabs ? "Name\tAddress\tCity\tState\tZIP\tCountry\tPhone\tNotes\n" : "";
            for (const CPerson& person : persons)
                expected += RecordOf(person, format);
            EXPECT_EQ(ComposeReport(Pointers(persons), Options(format, kAll)), expected);
        }
    }
}

// The process's address space limited to what it holds now and some more,
// for as long as the object lives.
class CAddressSpaceLimit {
public:
    // The first number in statm is the process's total size in pages; times the page size it gives
    // bytes, the unit of RLIMIT_AS. Only the soft limit is lowered. The hard one stays as it was,
    // so the destructor may raise the soft limit again without special rights.
    explicit CAddressSpaceLimit(std::size_t more) {
        getrlimit(RLIMIT_AS, &m_saved);
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        rlimit limit = m_saved;
        limit.rlim_cur = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + more;
        setrlimit(RLIMIT_AS, &limit);
    }
    ~CAddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_saved); }

private:
    rlimit m_saved{};
};

// The first persons' notes are far longer than the rest's, so the room the
// report foresees for itself is far more than there is to be had: it is
// composed all the same.
TEST(ReportComposer, ReportWhoseFirstPersonsAreFarLongerIsComposedInFull) {
    std::vector<CPerson> persons(64, Pat());
    for (std::size_t i = 0; i < persons.size(); ++i)
        persons[i].m_strName = "Person " + std::to_string(i);
    // 4 MiB. The notes of the first four persons come to 16 MiB, and the limit below leaves 80 MiB
    // more than the process holds. Room for all 64 persons foreseen from the first four would be
    // sixteen times 16 MiB, or 256 MiB, which can't be had.
    constexpr std::size_t kLongNotes = std::size_t{4} << 20;
    for (std::size_t i = 0; i < 4; ++i)
        persons[i].m_strNotes.assign(kLongNotes, 'n');
    // Composed before the limit is set, so that its own memory is already counted in what the
    // process holds and the limit bears on the one call under test.
    std::string expected;
    for (const CPerson& person : persons)
        expected += RecordOf(person, kLines);
    // Declared outside the block so that the report outlives the limit. The comparison, and any
    // message it prints on failure, then runs with the old limit back in force.
    std::string report;
    {
        // Room for the report as it grows, but not for sixteen times its first
        // persons.
        const CAddressSpaceLimit limit(20 * kLongNotes);
        report = ComposeReport(Pointers(persons), Options(kLines, kAll));
    }
    EXPECT_EQ(report, expected);
}

TEST(ReportComposer, DefaultOptionsAreEveryItemInLineBreaks) {
    std::vector<CPerson> persons{Pat()};
    EXPECT_EQ(ComposeReport(Pointers(persons), CReportOptions{}),
              ComposeReport(Pointers(persons), Options(kLines, kAll)));
}

TEST(ReportComposer, ListedPersonsKeepTheirTrimmedFields) {
    std::vector<CPerson> persons{MakePerson(" Al\t", "\r\n1 Road\r\n", " Rome", "LZ ", "\f00100\v",
                                            "\tItaly", "06 ", " x\r\n")};
    persons[0].m_groups = {" g "};
    // Only the effect on the persons matters here, so the returned text is dropped. With no item
    // on, the address, city and the rest stay out of the report but are trimmed nevertheless. The
    // group " g " is not one of the eight fields and keeps its blanks.
    ComposeReport(Pointers(persons), Options(kTabs, ""));
    const CPerson& p = persons[0];
    const std::vector<std::string> fields{p.m_strName, p.m_strAddress, p.m_strCity,  p.m_strState,
                                          p.m_strZip,  p.m_strCountry, p.m_strPhone, p.m_strNotes};
    EXPECT_EQ(fields, (std::vector<std::string>{"Al", "1 Road", "Rome", "LZ", "00100", "Italy",
                                                "06", "x"}));
    EXPECT_EQ(p.m_groups, std::vector<std::string>{" g "});
}

TEST(ReportComposer, LineBreaksToSpacesReplacesOnlyPairs) {
    // Only a CR directly followed by an LF counts, and it gives two spaces, so the length stays
    // the same. In "\r\r\n" the first CR has no LF after it and stays, while the next two bytes
    // become spaces. "\n\r" has the two the wrong way round and is left alone.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},           {"a\r\nb", "a  b"}, {"a\r\n", "a  "}, {"\r\n\r\n", "    "},
        {"a\rb", "a\rb"},   {"a\nb", "a\nb"},   {"\n\r", "\n\r"}, {"\r\r\n", "\r  "},
        {"\r\n\n", "  \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LineBreaksToSpaces(c.text), c.expected);
    }
}

TEST(ReportComposer, PlaceLineIsNotTrimmed) {
    // Each filled part brings its own blank: a state follows a city after ", ", and a lone city, a
    // state or a ZIP ends in a blank. The report drops the one at the end, so its line reads
    // "Dayton, OH 45402". The last case shows that filled means not empty: a city of one blank
    // counts and gives two blanks.
    const struct {
        const char* city;
        const char* state;
        const char* zip;
        const char* expected;
    } cases[] = {
        {"Dayton", "OH", "45402", "Dayton, OH 45402 "},
        {"Dayton", "OH", "", "Dayton, OH "},
        {"Dayton", "", "45402", "Dayton 45402 "},
        {"", "OH", "45402", "OH 45402 "},
        {"", "", "45402", "45402 "},
        {"", "", "", ""},
        {" ", "", "", "  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.city) + "|" + c.state + "|" + c.zip);
        EXPECT_EQ(PlaceLine(c.city, c.state, c.zip), c.expected);
    }
}

TEST(ListedPeople, ListsNamedPersonsSortedWithoutLeadingWhiteSpace) {
    CQorDoc doc;
    const char* const names[] = {"bob", " \tAnn", "", " \r\n", "carl ", "Bob", "bob"};
    // Keeps the persons in document order, so that the expected list can name them by their place
    // in names.
    std::vector<CPerson*> made;
    for (const char* name : names) {
        auto* person = new CPerson;
        person->m_strName = name;
        doc.m_personList.AddTail(person);
        made.push_back(person);
    }
    // The second "Bob" comes later in the document than the first "bob" but is listed before it,
    // so the case decides between them and not the place. The names "" and " \r\n" are empty once
    // their leading white space is gone, and both persons are left out of the list.
    const std::vector<CPerson*> listed = ListedPersons(doc);
    // "bob" twice: equal names keep their document order.
    EXPECT_EQ(listed, (std::vector<CPerson*>{made[1], made[5], made[0], made[6], made[4]}));
    EXPECT_EQ(made[1]->m_strName, "Ann");
    EXPECT_EQ(made[3]->m_strName, "");
    EXPECT_EQ(made[4]->m_strName, "carl ");
    // Persons left out of the list still stay in the document.
    EXPECT_EQ(doc.m_personList.GetCount(), 7u);
}

// Names that share long beginnings, differ in case or accents only, repeat,
// or begin another name: the list's order is a stable sort by the collation.
TEST(ListedPeople, OrderIsAStableSortByTheCollation) {
    const char* const stems[] = {"Anna-Maria Lindqvist",
                                 "anna-maria lindqvist",
                                 "Anna-Maria Lindqvis",
                                 "\xC1nna-Maria Lindqvist",
                                 "Anna-Maria Lindqvist Jr",
                                 "Anna",
                                 "Anna-Maria Lindqvi\xDFt",
                                 "Anna-Maria",
                                 "Ben",
                                 "b\xE9n",
                                 "BEN"};
    CQorDoc doc;
    std::vector<CPerson*> expected;
    for (int i = 0; i < 200; ++i) {
        auto* person = new CPerson;
        // 7 and 11, the number of stems, have no common factor, so each run of eleven persons
        // takes every stem once, in mixed order: 0, 7, 3, 10 and so on. With 200 persons each stem
        // comes 18 or 19 times, which gives the sort many equal names to keep in order.
        person->m_strName = stems[(i * 7) % std::size(stems)];
        person->m_strPhone = std::to_string(i);
        doc.m_personList.AddTail(person);
        expected.push_back(person);
    }
    // The stems have no leading white space, so the trimming in ListedPersons doesn't change what
    // is compared here.
    std::stable_sort(expected.begin(), expected.end(), [](const CPerson* a, const CPerson* b) {
        return collation::Less(a->m_strName, b->m_strName);
    });
    // Compares pointers and not names, so two namesakes in the wrong order fail the test as well.
    EXPECT_EQ(ListedPersons(doc), expected);
}

// Names beginning with every byte that is not white space, each alone, before
// and after others, in both cases: the order is still a stable sort by the
// collation, across names of every first letter, digit, mark and control.
TEST(ListedPeople, OrderIsAStableSortByTheCollationWhateverTheFirstByte) {
    CQorDoc doc;
    std::vector<CPerson*> expected;
    // Rounds 0 and 2 make the same names and round 1 adds a last byte to each. Every name of the
    // first round therefore has a namesake far behind it in the document, which must stay behind
    // it in the list.
    for (int round = 0; round < 3; ++round) {
        // Counts down, so the document doesn't start out in the order of the byte values.
        for (int byte = 255; byte >= 0; --byte) {
            const char first = static_cast<char>(byte);
            // ListedPersons strips white space from the front and leaves out names that are empty
            // after it, while expected holds every person made. Such a byte in front would make
            // the two differ for reasons other than the order.
            if (kWhiteSpace.find(first) != std::string_view::npos)
                continue;
            // Some bytes give the same name twice: for 'A' both the third and the fourth are "AA".
            // These are neighbouring namesakes, next to those from the other rounds.
            for (const std::string& name :
                 {std::string(1, first), std::string(1, first) + "b", "A" + std::string(1, first),
                  std::string(1, first) + "A", std::string(1, first) + "a"}) {
                auto* person = new CPerson;
                person->m_strName = round == 1 ? name + "\xFF" : name;
                person->m_strPhone = std::to_string(expected.size());
                doc.m_personList.AddTail(person);
                expected.push_back(person);
            }
        }
    }
    std::stable_sort(expected.begin(), expected.end(), [](const CPerson* a, const CPerson* b) {
        return collation::Less(a->m_strName, b->m_strName);
    });
    EXPECT_EQ(ListedPersons(doc), expected);
}

// Names, each times times, one after the other.
std::vector<std::string> Repeated(const std::vector<std::string>& names, int times) {
    std::vector<std::string> repeated;
    for (int i = 0; i < times; ++i)
        repeated.insert(repeated.end(), names.begin(), names.end());
    return repeated;
}

// count names: stem followed by a number, some numbers twice.
std::vector<std::string> Numbered(const std::string& stem, int count) {
    // For count 120 the numbers run through 120 - 15 = 105 values. 37 has no common factor with
    // 105, so the first 105 steps give each number once, and the last 15 repeat those of the first
    // 15 steps.
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(stem + std::to_string((i * 37) % (count - count / 8)));
    return names;
}

// Parts of 31, 32, 33, 64 and 65 names that share their beginning up to the
// byte that parts them, at the start, after eight bytes and after fifteen.
std::vector<std::string> PartsAroundTheirSorts() {
    std::vector<std::string> names;
    // Goes on from stem to stem without starting again, so each of the fifteen parts has a letter
    // of its own, 'a' to 'o', and the sizes stay exact.
    char letter = 'a';
    for (const std::string& stem :
         {std::string(), std::string("Anna B. "), std::string("Anna B. Lindqvi")})
        for (const int size : {31, 32, 33, 64, 65}) {
            // The second letter comes round again after 26 names. Within a part, 0 and 26 give "a"
            // and "ax", a name that begins another, while 2 and 28 both give "kx", a pair of
            // namesakes.
            for (int i = 0; i < size; ++i)
                names.push_back(stem + letter + static_cast<char>('a' + (i * 5) % 26) +
                                (i % 3 == 0 ? "" : "x"));
            ++letter;
        }
    return names;
}

// Names of every length around eight and sixteen bytes, the prefix's halves.
std::vector<std::string> LengthsAroundTheHalves() {
    std::vector<std::string> names;
    // At length 1 there is nothing before the last letter, so both lines add the same name. From
    // length 2 on they differ in the case of the letters before it.
    for (std::size_t length = 1; length <= 20; ++length)
        for (const char last : {'a', 'B', 'b', '\xE1'}) {
            names.push_back(std::string(length - 1, 'a') + last);
            names.push_back(std::string(length - 1, 'A') + last);
        }
    return names;
}

// Lists of every shape the sort meets: none and one person, names alike in
// their first sixteen key bytes and apart after them, namesakes and names
// apart in case or accents alone, parts of about as many persons as are moved
// into place one by one, and names about as long as the prefix's halves. In
// shuffled document order, the list is a stable sort by the collation.
TEST(ListedPeople, OrderIsAStableSortByTheCollationWhateverTheShape) {
    // The literals broken after an escape such as "\xC1" have to stay so: the letters that follow
    // are hex digits and would be read as part of the escape. The names with zero bytes give their
    // length, since a string made from a bare literal ends at the first zero.
    const struct {
        const char* shape;
        std::vector<std::string> names;
    } cases[] = {
        {"no one", {}},
        {"one person", {"Ann"}},
        {"sixteen bytes alike, apart after them",
         {"Abcdefghijklmnopz", "abcdefghijklmnop", "Abcdefghijklmnopa", "ABCDEFGHIJKLMNOPA",
          "Abcdefghijklmnop",
          "\xC1"
          "bcdefghijklmnop",
          "Abcdefghijklmnop\xE1", "Abcdefghijklmnop q", "Abcdefghijklmnoq"}},
        {"namesakes apart in case and accents", Repeated({"Lee", "lee", "Lee", "LEE",
                                                          "L\xE9"
                                                          "e",
                                                          "Lee"},
                                                         60)},
        {"long namesakes", Repeated({"Anna-Maria Lindqvist Jr", "Anna-Maria Lindqvist"}, 50)},
        {"one long stem, apart at the end", Numbered("Department of Internal Affairs, ", 120)},
        {"parts around their sorts", PartsAroundTheirSorts()},
        {"lengths around the halves", LengthsAroundTheHalves()},
        {"zero bytes",
         {std::string("ab\0", 3), "ab", std::string("ab\0c", 4), "Ab", std::string("ab\0", 3),
          std::string(17, '\0') + "a", std::string(17, '\0')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        std::vector<std::string> names = c.names;
        // The seed is the number of names, so a failing order comes back on the next run with the
        // same library. The shuffle works on a copy, as the cases are const.
        std::shuffle(names.begin(), names.end(), std::mt19937(static_cast<unsigned>(names.size())));
        CQorDoc doc;
        std::vector<CPerson*> expected;
        for (const std::string& name : names) {
            auto* person = new CPerson;
            person->m_strName = name;
            doc.m_personList.AddTail(person);
            // Filled after the shuffle and in step with the document, because a stable sort keeps
            // equal names in the order it finds them.
            expected.push_back(person);
        }
        std::stable_sort(expected.begin(), expected.end(), [](const CPerson* a, const CPerson* b) {
            return collation::Less(a->m_strName, b->m_strName);
        });
        EXPECT_EQ(ListedPersons(doc), expected);
    }
}

} // namespace
