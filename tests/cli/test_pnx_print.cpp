// pnx print: the list and the labels to PDF, read back with pdftotext -bbox.
#include "QorDoc.h"
#include "SafeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Word {
    int page;                      // from 1
    double xMin, yMin, xMax, yMax; // points from the top left of the page
    std::string text;
};

// What Read gathers from one PDF. The page size is overwritten at each page, so it ends as that of
// the last one; the words keep the order in which pdftotext lists them.
struct Pdf {
    double pageWidth = 0, pageHeight = 0;
    int pages = 0;
    std::vector<Word> words;
};

// Runs a command through the shell and returns its exit code, or -1 when it did not exit normally,
// for example when a signal ended it.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Prints documents with the real program and reads the PDF back as words with positions. A test
// usually goes from Document, which saves persons and returns the path, to Pnx, which prints, and
// then to Read. Err gives the messages of the latest run. The files lie in a directory made for
// the one test.
class PnxPrint : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pnx-print-XXXXXX";
        m_dir = mkdtemp(tmpl);
        // The directory is made before this check, so TearDown has a valid path to remove even
        // when the test is skipped.
        if (Shell("command -v pdftotext >/dev/null") != 0)
            GTEST_SKIP() << "pdftotext is not installed";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string File(const std::string& name) const { return m_dir + "/" + name; }

    // Writes the persons as a document.
    std::string Document(const std::vector<CPerson>& persons) const {
        CQorDoc doc;
        // The list takes pointers to heap objects, so each person is copied and the caller's
        // vector stays untouched.
        for (const CPerson& person : persons)
            doc.m_personList.AddTail(new CPerson(person));
        CMemorySink sink;
        CArchive ar(sink);
        doc.Serialize(ar);
        // Flushed by hand because the sink is read while the archive is still alive and may hold
        // buffered bytes.
        ar.Flush();
        const std::string path = File("doc.pnx");
        WriteFileSafely(path, sink.Bytes());
        return path;
    }

    // Adds the print command itself, so callers pass just what follows it. err.txt is replaced at
    // each run.
    int Pnx(const std::string& arguments) const {
        return Shell(std::string(PNX_PATH) + " print " + arguments + " 2>" + File("err.txt"));
    }
    std::string Err() const { return ReadWholeFile(File("err.txt")); }

    // Turns the PDF into pdftotext's page and word elements and scans them in order. A word has no
    // page number of its own there: it belongs to the latest page element before it.
    Pdf Read(const std::string& pdf) const {
        const std::string html = File("bbox.html");
        // EXPECT is used because ASSERT returns without a value, which a function returning a Pdf
        // cannot do.
        EXPECT_EQ(Shell("pdftotext -bbox " + pdf + " " + html), 0);
        Pdf result;
        const std::string text = ReadWholeFile(html);
        // One pattern with two alternatives, so that pages and words are met in file order. Groups
        // 1 and 2 are the page size, 3 to 6 the word's box and 7 its text.
        const std::regex item(
            R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
        for (std::sregex_iterator it(text.begin(), text.end(), item), end; it != end; ++it) {
            const std::smatch& m = *it;
            // Group 1 takes part only in the page alternative, which tells the two kinds of match
            // apart.
            if (m[1].matched) {
                ++result.pages;
                result.pageWidth = std::stod(m[1]);
                result.pageHeight = std::stod(m[2]);
            } else {
                result.words.push_back({result.pages, std::stod(m[3]), std::stod(m[4]),
                                        std::stod(m[5]), std::stod(m[6]), m[7]});
            }
        }
        return result;
    }

    std::string m_dir;
};

// Pads to two digits, so 7 gives "07" and 42 gives "42". Below 100 this makes text order equal
// number order and lets a two-digit search find the whole number.
std::string Two(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Every line of a label carries the person's number, so each word can be
// traced to its label.
CPerson Addressee(int n) {
    CPerson p;
    p.m_strName = "Name" + Two(n) + " Example";
    // The line break inside the address puts the flat on a line of its own, which the label tests
    // look for separately.
    p.m_strAddress = "Street" + Two(n) + " Elm\r\nFlat" + Two(n);
    p.m_strCity = "City" + Two(n);
    p.m_strState = "OH";
    p.m_strZip = "Zip" + Two(n);
    p.m_strCountry = "Land" + Two(n);
    return p;
}

// The sheets as their makers publish them, in points.
struct Sheet {
    const char* name;
    double paperWidth, paperHeight;
    int columns, rows;
    // left and top locate the first label; a pitch is the distance from one label's edge to the
    // same edge of the next. On the 5160 the columns are 2.75 inches apart and the labels 2.625
    // wide, leaving a gap of 0.125, while rows touch.
    double left, top, horizontalPitch, verticalPitch, width, height;
};
// There are 72 points to an inch and 25.4 mm to an inch, so 210 mm is about 595.3 points.
constexpr double kInch = 72, kMm = 72 / 25.4;
const Sheet kSheets[] = {
    {"5160", 8.5 * kInch, 11 * kInch, 3, 10, 0.1875 * kInch, 0.5 * kInch, 2.75 * kInch, 1 * kInch,
     2.625 * kInch, 1 * kInch},
    {"5163", 8.5 * kInch, 11 * kInch, 2, 5, 0.15625 * kInch, 0.5 * kInch, 4.1875 * kInch, 2 * kInch,
     4 * kInch, 2 * kInch},
    {"L7160", 210 * kMm, 297 * kMm, 3, 7, 7.21 * kMm, 15.15 * kMm, 66.04 * kMm, 38.1 * kMm,
     63.5 * kMm, 38.1 * kMm},
    {"L7163", 210 * kMm, 297 * kMm, 2, 7, 4.65 * kMm, 15.15 * kMm, 101.6 * kMm, 38.1 * kMm,
     99.1 * kMm, 38.1 * kMm},
};

// Runs the grid test once for each entry of kSheets, on top of the printing fixture.
class LabelGrid : public PnxPrint, public ::testing::WithParamInterface<Sheet> {};

TEST_P(LabelGrid, each_labels_text_lies_inside_its_rectangle_from_the_start_position) {
    const Sheet& sheet = GetParam();
    const int perSheet = sheet.columns * sheet.rows;
    // On the 5160 this is position 5 of 30. The 30 persons then fill 26 labels on the first sheet
    // and 4 on the second.
    const int start = sheet.columns + 2; // row 2, column 2
    const int count = perSheet;          // runs onto a second sheet
    std::vector<CPerson> persons;
    for (int n = 0; n < count; ++n)
        persons.push_back(Addressee(n));
    const std::string pdf = File("labels.pdf");
    ASSERT_EQ(Pnx(Document(persons) + " --labels " + sheet.name + " --start " +
                  std::to_string(start) + " -o " + pdf),
              0)
        << Err();

    const Pdf read = Read(pdf);
    // One point of tolerance allows for page sizes that were rounded.
    EXPECT_NEAR(read.pageWidth, sheet.paperWidth, 1);
    EXPECT_NEAR(read.pageHeight, sheet.paperHeight, 1);
    EXPECT_EQ(read.pages, 2);
    std::map<int, std::set<std::string>> seen;
    for (const Word& word : read.words) {
        // Finds the person's number in the word. The match refers into word.text, which lives in
        // read, so it stays valid after the lambda returns.
        const std::smatch number = [&] {
            std::smatch m;
            std::regex_search(word.text, m, std::regex(R"(\d\d)"));
            return m;
        }();
        if (number.empty())
            continue; // "Example", "OH"
        const int n = std::stoi(number[0]);
        // Slots count from 0 across sheets. On the 5160, person 28 has slot 5 - 1 + 28 = 32: page
        // 1 + 32/30 = 2, column 2, row 0. The label's left edge is then 13.5 + 2 * 198 = 409.5
        // points.
        const int slot = start - 1 + n;
        ASSERT_EQ(word.page, 1 + slot / perSheet) << word.text;
        const int column = slot % perSheet % sheet.columns;
        const int row = slot % perSheet / sheet.columns;
        const double left = sheet.left + column * sheet.horizontalPitch;
        const double top = sheet.top + row * sheet.verticalPitch;
        EXPECT_GE(word.xMin, left) << word.text;
        EXPECT_LE(word.xMax, left + sheet.width) << word.text;
        EXPECT_GE(word.yMin, top) << word.text;
        EXPECT_LE(word.yMax, top + sheet.height) << word.text;
        // Keeps the part before the number, so "Street07" is noted as "Street" for person 7.
        seen[n].insert(word.text.substr(0, static_cast<std::size_t>(number.position(0))));
    }
    // Position checks alone would pass if text were missing, so the next checks require that each
    // person appears, with all six kinds of numbered word.
    ASSERT_EQ(seen.size(), std::size_t(count));
    for (const auto& [n, kinds] : seen)
        EXPECT_EQ(kinds, (std::set<std::string>{"Name", "Street", "Flat", "City", "Zip", "Land"}))
            << n;
}

// Names the tests after the sheets, so a failure shows which one it concerns.
INSTANTIATE_TEST_SUITE_P(Sheets, LabelGrid, ::testing::ValuesIn(kSheets),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(PnxPrint, a_label_shrinks_its_text_to_fit_and_a_person_without_an_address_is_left_out) {
    // Four address lines besides the name, city and country have to share a label one inch high,
    // which forces smaller text.
    CPerson crowded = Addressee(1);
    crowded.m_strName = "Name01 Bartholomew Featherstonehaugh";
    crowded.m_strAddress = "Street01\r\nFlat01\r\nFloor01\r\nWing01";
    // Has a phone but neither address nor city, so there is nothing to post to: left out with a
    // message, and the run still succeeds.
    CPerson nowhere;
    nowhere.m_strName = "Nowhere02";
    nowhere.m_strPhone = "555-0100";
    const std::string pdf = File("labels.pdf");
    ASSERT_EQ(Pnx(Document({crowded, nowhere}) + " --labels 5160 -o " + pdf), 0) << Err();
    EXPECT_NE(Err().find("1 persons without an address or city left out"), std::string::npos);

    const Pdf read = Read(pdf);
    // The right and bottom edges of the first label on the sheet: 13.5 + 189 = 202.5 and 36 + 72 =
    // 108 points. Person 1 lands there because no start position is given.
    const double right = 0.1875 * kInch + 2.625 * kInch, bottom = 1.5 * kInch;
    int lines = 0;
    for (const Word& word : read.words) {
        EXPECT_EQ(word.text.find("Nowhere"), std::string::npos);
        EXPECT_LE(word.xMax, right) << word.text;
        EXPECT_LE(word.yMax, bottom) << word.text;
        // Adds 1 for each word carrying the number, so a line dropped to make room would lower the
        // total.
        lines += word.text.find("01") != std::string::npos;
    }
    EXPECT_EQ(lines, 8); // Name01, four address lines, City01, Zip01, Land01
}

// Persons whose rows take two or three lines, enough for three pages.
std::vector<CPerson> ListPersons(int count) {
    std::vector<CPerson> persons;
    for (int n = 0; n < count; ++n) {
        CPerson p;
        p.m_strName = "Name" + Two(n);
        p.m_strAddress = "Line1of" + Two(n) + "\r\nLine2of" + Two(n);
        // Every third person gets a third line, so row heights vary. Of 55 persons 19 do, which
        // makes 55 * 2 + 19 = 129 address lines in all.
        if (n % 3 == 0)
            p.m_strAddress += "\r\nLine3of" + Two(n);
        p.m_strCity = "Dayton";
        p.m_strPhone = "555-01" + Two(n);
        persons.push_back(p);
    }
    // Filed out of order: the list sorts by name.
    std::reverse(persons.begin(), persons.end());
    return persons;
}

TEST_F(PnxPrint, the_list_runs_in_name_order_over_pages_with_whole_rows_and_page_n_of_m) {
    const std::string pdf = File("list.pdf");
    ASSERT_EQ(Pnx(Document(ListPersons(55)) + " --list --columns phone,address,place -o " + pdf), 0)
        << Err();
    const Pdf read = Read(pdf);
    ASSERT_EQ(read.pages, 3);

    // The pointers refer into read.words, which is const and outlives them. Keys are the persons'
    // numbers, so the map later yields them in name order.
    std::map<int, const Word*> names;
    std::map<int, std::vector<const Word*>> addressLines;
    std::vector<std::string> footers;
    std::map<int, int> headers;
    for (std::size_t i = 0; i < read.words.size(); ++i) {
        const Word& word = read.words[i];
        // The footer arrives as four separate words. The bound keeps the look ahead inside the
        // vector.
        if (word.text == "Page" && i + 3 < read.words.size())
            footers.push_back(word.text + " " + read.words[i + 1].text + " " +
                              read.words[i + 2].text + " " + read.words[i + 3].text);
        if (word.text == "City/State/ZIP")
            ++headers[word.page];
        // The column heading is "Name" alone and must be skipped, as stoi throws on the empty
        // rest.
        if (word.text.starts_with("Name") && word.text != "Name")
            names[std::stoi(word.text.substr(4))] = &word;
        if (word.text.starts_with("Line"))
            addressLines[std::stoi(word.text.substr(7))].push_back(&word);
    }
    EXPECT_EQ(footers, (std::vector<std::string>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
    // The heading row must be repeated on each page, exactly once.
    EXPECT_EQ(headers, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
    ASSERT_EQ(names.size(), std::size_t(55));
    const Word* previous = nullptr;
    for (const auto& [n, name] : names) {
        // In order: down the page, then on the next page.
        if (previous) {
            // Within a page a name has to start below the end of the one before; otherwise it has
            // to be on a later page.
            EXPECT_TRUE(name->page > previous->page ||
                        (name->page == previous->page && name->yMin > previous->yMax))
                << n;
        }
        previous = name;
        // The address keeps its lines, one under the other, on the name's page.
        const std::vector<const Word*>& lines = addressLines[n];
        // The count comes first because the loop and the check after it index into the lines.
        ASSERT_EQ(lines.size(), std::size_t(n % 3 == 0 ? 3 : 2)) << n;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            EXPECT_EQ(lines[l]->text, "Line" + std::to_string(l + 1) + "of" + Two(n));
            // A row must not be split: an address line carried over to the next page would differ
            // in page from its name.
            EXPECT_EQ(lines[l]->page, name->page) << lines[l]->text;
            EXPECT_NEAR(lines[l]->xMin, lines[0]->xMin, 0.5);
            if (l > 0) {
                EXPECT_GT(lines[l]->yMin, lines[l - 1]->yMax - 0.5);
            }
        }
        // The first address line sits level with the name, so the cells of a row are aligned at
        // the top.
        EXPECT_NEAR(lines[0]->yMin, name->yMin, 0.5);
    }
}

TEST_F(PnxPrint, a_long_cell_wraps_inside_its_column) {
    CPerson p;
    p.m_strName = "Pat";
    p.m_strNotes = "Likes tea and long walks along the river on sunny afternoons; call after six "
                   "in the evening, never on Sundays or during the football";
    const std::string pdf = File("list.pdf");
    ASSERT_EQ(Pnx(Document({p}) + " --list --columns phone,notes -o " + pdf), 0) << Err();
    const Pdf read = Read(pdf);
    // 1e9 stands for a heading not found yet. Words are considered only once "Notes" has given the
    // column's left edge, so this relies on the heading coming before the cells.
    double notesLeft = 1e9, right = 0;
    std::set<double> tops;
    for (const Word& word : read.words) {
        if (word.text == "Notes")
            notesLeft = word.xMin;
        if (word.text == "Likes") {
            EXPECT_NEAR(word.xMin, notesLeft, 0.5);
        }
        // Picks the words in the notes column by position, leaving out the heading and the footer.
        if (word.yMin > 0 && notesLeft < 1e9 && word.xMin >= notesLeft - 0.5 &&
            word.text != "Notes" && word.text.find("Page") == std::string::npos) {
            right = std::max(right, word.xMax);
            // Rounding makes words on the same line count as one top, so the size of the set is
            // the number of lines.
            tops.insert(std::round(word.yMin));
        }
    }
    EXPECT_GE(tops.size(), std::size_t(2));
    EXPECT_LT(right, read.pageWidth);
}

TEST_F(PnxPrint, wrong_arguments_exit_with_2) {
    const std::string doc = Document({Addressee(1)});
    const std::string out = " -o " + File("out.pdf");
    // In turn: no kind of print, two kinds, an unknown sheet, start positions just outside 1 to
    // 30, options that belong to the other kind, an unknown column, no output, an unknown order,
    // an order given twice, and an order whose value is missing so that -o follows it directly.
    for (const std::string& arguments :
         {doc + out, doc + " --list --labels 5160" + out, doc + " --labels 9999" + out,
          doc + " --labels 5160 --start 31" + out, doc + " --labels 5160 --start 0" + out,
          doc + " --list --start 2" + out, doc + " --labels 5160 --columns phone" + out,
          doc + " --list --columns phone,shoe" + out, doc + " --list",
          doc + " --list --order street" + out, doc + " --list --order city --order zip" + out,
          doc + " --list --order" + out})
        EXPECT_EQ(Pnx(arguments), 2) << arguments;
    EXPECT_EQ(Pnx(File("missing.pnx") + " --list" + out), 2);
    // One check at the end is enough, since the runs that name an output share this file.
    EXPECT_FALSE(std::filesystem::exists(File("out.pdf")));
}

TEST_F(PnxPrint, a_label_line_too_wide_even_at_6_points_is_cut_and_its_person_counted) {
    // Named while few, counted alone when many.
    for (const int count : {1, 2, 6}) {
        std::vector<CPerson> persons{Addressee(0)};
        for (int n = 1; n <= count; ++n) {
            CPerson wide = Addressee(n);
            wide.m_strAddress = "Street" + Two(n) +
                                " Hohenzollern-Sigmaringen-Hohenzollern-"
                                "Sigmaringen-Hohenzollern-Sigmaringen III";
            persons.push_back(wide);
        }
        const std::string pdf = File("labels.pdf");
        ASSERT_EQ(Pnx(Document(persons) + " --labels 5160 -o " + pdf), 0) << Err();
        // For two persons the message reads: pnx print: 2 persons did not fit their labels:
        // "Name01 Example", "Name02 Example". The comparison below is exact, so other output on
        // standard error also fails.
        std::string expected = "pnx print: " + std::to_string(count) +
                               (count == 1 ? " person" : " persons") + " did not fit their labels";
        if (count <= 5)
            for (int n = 1; n <= count; ++n)
                expected += (n == 1 ? ": \"" : ", \"") + Addressee(n).m_strName + "\"";
        EXPECT_EQ(Err(), expected + "\n");

        // Each cut line ends at the right edge of its own label.
        int cut = 0, label = 0;
        // The loop binds to a member of the temporary Pdf, which keeps the whole of it alive until
        // the loop ends.
        for (const Word& word : Read(pdf).words) {
            // The long word itself has no number, so it is placed by the street word that comes
            // just before it.
            if (word.text.starts_with("Street"))
                label = std::stoi(word.text.substr(6));
            if (!word.text.starts_with("Hohenzollern"))
                continue;
            ++cut;
            // Person n fills label n because person 0 comes first; the remainder by 3 is the
            // column. Label 4 is in column 1, with its right edge at 13.5 + 198 + 189 = 400.5
            // points.
            const double right = 0.1875 * kInch + (label % 3) * 2.75 * kInch + 2.625 * kInch;
            EXPECT_LE(word.xMax, right + 0.5) << word.text;
            // The cut may not come too early: the text must reach into the last quarter inch, 18
            // points, of the label.
            EXPECT_GT(word.xMax, right - 0.25 * kInch) << word.text;
            EXPECT_EQ(word.text.find("III"), std::string::npos);
        }
        EXPECT_EQ(cut, count);
    }
}

TEST_F(PnxPrint, order_puts_the_persons_as_listed_or_by_city_or_zip_code) {
    const struct {
        const char *name, *city, *zip;
    } people[] = {{"Ann", "Zurich", "20000"}, {"Bob", "Akron", "30000"}, {"Cy", "Mesa", "10000"}};
    std::vector<CPerson> persons;
    for (const auto& person : people) {
        CPerson p;
        p.m_strName = person.name;
        p.m_strCity = person.city;
        p.m_strZip = person.zip;
        persons.push_back(p);
    }
    const std::string doc = Document(persons);
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {"Ann", "Bob", "Cy"}},
        {" --order listed", {"Ann", "Bob", "Cy"}},
        {" --order city", {"Bob", "Cy", "Ann"}},
        {" --order zip", {"Cy", "Ann", "Bob"}},
    };
    for (const char* kind : {" --list", " --labels 5160"}) {
        for (const auto& [order, expected] : cases) {
            const std::string pdf = File("ordered.pdf");
            ASSERT_EQ(Pnx(doc + kind + order + " -o " + pdf), 0) << Err();
            std::vector<std::pair<double, std::string>> names;
            for (const Word& word : Read(pdf).words)
                if (word.text == "Ann" || word.text == "Bob" || word.text == "Cy")
                    names.emplace_back(word.yMin * 10000 + word.xMin, word.text);
            std::sort(names.begin(), names.end());
            std::vector<std::string> seen;
            for (const auto& name : names)
                seen.push_back(name.second);
            EXPECT_EQ(seen, expected) << kind << order;
        }
    }
}

TEST_F(PnxPrint, a_pdf_that_cannot_be_written_whole_leaves_the_old_file_and_exits_1) {
    std::vector<CPerson> persons;
    // Ninety persons fill three sheets of 30 labels, enough output to run into the limit.
    for (int n = 0; n < 90; ++n)
        persons.push_back(Addressee(n));
    const std::string doc = Document(persons);
    const std::string pdf = File("out.pdf");
    WriteFileSafely(pdf, "the older output");
    // A file size limit of 8 KB, far below the PDF's size.
    const int code = Shell("ulimit -f 16; exec " + std::string(PNX_PATH) + " print " + doc +
                           " --labels 5160 -o " + pdf + " 2>" + File("err.txt"));
    EXPECT_EQ(code, 1);
    EXPECT_EQ(Err(), "pnx print: cannot write \"" + pdf + "\": File too large\n");
    EXPECT_EQ(ReadWholeFile(pdf), "the older output");
    // The exact list of names shows that no partly written file stays beside the target.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"doc.pnx", "err.txt", "out.pdf"}));
}

TEST_F(PnxPrint, printing_uses_no_temporary_folder_and_says_nothing_of_the_session) {
    const std::string doc = Document({Addressee(1)});
    const std::string tmp = File("tmp");
    std::filesystem::create_directory(tmp);
    const std::string pdf = File("out.pdf");
    // With XDG_RUNTIME_DIR unset, Qt falls back to a folder of its own under the temporary
    // directory and would normally warn about it. TMPDIR points at an empty folder, so whatever is
    // left there came from this run.
    ASSERT_EQ(Shell("env -u XDG_RUNTIME_DIR TMPDIR=" + tmp + " " + PNX_PATH + " print " + doc +
                    " --list -o " + pdf + " 2>" + File("err.txt")),
              0);
    EXPECT_EQ(Err(), "");
    // Qt's own runtime folder, made once for the user, is all there is.
    for (const auto& entry : std::filesystem::directory_iterator(tmp))
        EXPECT_TRUE(entry.path().filename().string().starts_with("runtime-")) << entry.path();
    EXPECT_EQ(Read(pdf).pages, 1);
}

// The parameter says whether the system offers unnamed files; false preloads the library
// NO_UNNAMED_FILES into pnx.
class PnxPrintEnded : public PnxPrint, public ::testing::WithParamInterface<bool> {};

// With unnamed files nothing is ever named; without them the file named
// beside the target is removed before the signal ends pnx.
TEST_P(PnxPrintEnded, by_a_signal_leaves_nothing_behind) {
    const bool unnamedFiles = GetParam();
    std::vector<CPerson> persons;
    // At 30 labels a sheet this makes 667 pages, so the drawing is still going on when the signal
    // comes. The remainder keeps the numbers at two digits.
    for (int n = 0; n < 20000; ++n)
        persons.push_back(Addressee(n % 100));
    const std::string doc = Document(persons);
    const std::string tmp = File("tmp");
    std::filesystem::create_directory(tmp);
    // A runtime directory has to be accessible to its owner alone, and this folder serves as one
    // below.
    std::filesystem::permissions(tmp, std::filesystem::perms::owner_all);
    for (const int signal : {SIGINT, SIGTERM}) {
        // Forked here rather than run through Shell, so that pid is pnx itself: the signal reaches
        // it directly and waitpid reports its own end.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("TMPDIR", tmp.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", tmp.c_str(), 1);
            if (!unnamedFiles)
                setenv("LD_PRELOAD", NO_UNNAMED_FILES, 1);
            // Messages are dropped instead of written to err.txt, because the directory is
            // compared with an exact list of names afterwards.
            dup2(open("/dev/null", O_WRONLY), STDERR_FILENO);
            const std::string out = File("out.pdf");
            execl(PNX_PATH, PNX_PATH, "print", doc.c_str(), "--labels", "5160", "-o", out.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit ends the child without running the test program's
            // own cleanup; the parent then sees a normal exit and fails the signal check.
            _exit(127);
        }
        // Ended while it draws, after the output has been opened.
        usleep(700 * 1000);
        // Proves that the signal comes at the moment that matters: a named file exists, so its
        // absence afterwards means it was removed.
        if (!unnamedFiles) {
            bool named = false;
            for (const auto& entry : std::filesystem::directory_iterator(m_dir))
                named = named || entry.path().filename().string().starts_with(".zandrel-");
            EXPECT_TRUE(named) << "the output has a name while it is written";
        }
        kill(pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // pnx must end by the signal itself, so that its caller can tell an interruption from an
        // ordinary error code.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            names.insert(entry.path().filename().string());
        // out.pdf must be missing too. Both signals use the same directory, so the second pass
        // starts from the state checked here.
        EXPECT_EQ(names, (std::set<std::string>{"doc.pnx", "tmp"})) << signal;
        EXPECT_TRUE(std::filesystem::is_empty(tmp)) << signal;
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, PnxPrintEnded, ::testing::Bool(), [](const auto& test) {
    return std::string(test.param ? "with" : "without") + "_unnamed_files";
});

} // namespace
