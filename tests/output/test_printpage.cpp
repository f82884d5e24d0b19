// The printed page: lines, positions and font on a recording device context,
// and one real page printed to PDF through the painter device context.
#include "ExamplePerson.h"
#include "PainterDC.h"
#include "PrintPage.h"
#include "RecordingDC.h"

#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <string>
#include <utility>
#include <vector>

namespace {

// Line number (1 for the first) and text of each line drawn.
using PageLines = std::vector<std::pair<int, CString>>;

// The two values add up to kLineHeight, the distance between lines; change them together.
constexpr CDC::TextMetrics kMetrics{300, 20};
constexpr int kLineHeight = 320;

} // namespace

// Lets the test table carry these types in its columns. The macro specializes a Qt template and so
// has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(CPerson)
Q_DECLARE_METATYPE(PageLines)

class TestPrintPage : public QObject {
    Q_OBJECT

private slots:
    void linesAndPositions_data();
    void linesAndPositions();
    void fontIsSelectedAndPutBack();
    void printsTheExampleToPdf();
};

// MakePerson takes name, address, city, state, ZIP, country, phone and notes, in that order. An
// empty field takes no line at all, while an empty line inside a field takes one that is not
// drawn, so it shows as a gap in the expected line numbers.
void TestPrintPage::linesAndPositions_data() {
    QTest::addColumn<CPerson>("fields");
    QTest::addColumn<PageLines>("lines");

    const std::string x150(150, 'x');
    QTest::newRow("the example's seven lines")
        << Pat() << PageLines{{1, "Pat Example"},       {2, "12 Elm St"}, {3, "Apt 4"},
                              {4, "Dayton, OH 45402 "}, {5, "555-0100"},  {6, "Likes tea"},
                              {7, "Call after 6"}};
    QTest::newRow("all fields empty: nothing drawn")
        << MakePerson("", "", "", "", "", "", "", "") << PageLines{};
    QTest::newRow("only ZIP: one line with a trailing blank")
        << MakePerson("", "", "", "", "45402", "", "", "") << PageLines{{1, "45402 "}};
    // The comma appears only between a city and a state. City and ZIP each bring a blank after
    // them, hence "Dayton " here.
    QTest::newRow("city without state")
        << MakePerson("A", "", "Dayton", "", "", "", "", "") << PageLines{{1, "A"}, {2, "Dayton "}};
    QTest::newRow("state without city") << MakePerson("A", "", "", "OH", "45402", "", "", "")
                                        << PageLines{{1, "A"}, {2, "OH 45402 "}};
    // The typed blanks stay and one more is added after the city, which makes two at the end.
    QTest::newRow("place line as typed, not trimmed")
        << MakePerson("", "", " Day ", "", "", "", "", "") << PageLines{{1, " Day  "}};
    QTest::newRow("country on its own line")
        << MakePerson("A", "", "", "", "", "France", "", "") << PageLines{{1, "A"}, {2, "France"}};
    QTest::newRow("three-line note prints as the last three lines")
        << MakePerson("A", "", "", "", "", "", "1", "n1\r\nn2\r\nn3")
        << PageLines{{1, "A"}, {2, "1"}, {3, "n1"}, {4, "n2"}, {5, "n3"}};
    QTest::newRow("empty line inside a note still advances")
        << MakePerson("A", "", "", "", "", "", "", "a\r\n\r\nb")
        << PageLines{{1, "A"}, {2, "a"}, {4, "b"}};
    QTest::newRow("a field ending in CR LF adds an empty line")
        << MakePerson("A", "", "", "", "", "", "1\r\n", "n")
        << PageLines{{1, "A"}, {2, "1"}, {4, "n"}};
    QTest::newRow("an empty first line of the address")
        << MakePerson("", "\r\nb", "", "", "", "", "", "") << PageLines{{2, "b"}};
    // The rest of a line that is too long is dropped, not wrapped: 50 of the 150 characters go,
    // and the next line still follows directly. Exactly 100 characters stay whole.
    QTest::newRow("lines cut at 100 characters")
        << MakePerson("A", (x150 + "\r\n" + std::string(100, 'y')).c_str(), "", "", "", "", "", "")
        << PageLines{{1, "A"}, {2, std::string(100, 'x')}, {3, std::string(100, 'y')}};
    // Only the pair CR LF ends a line.
    QTest::newRow("lone CR and LF stay inside a line")
        << MakePerson("", "", "", "", "", "", "a\rb\nc", "") << PageLines{{1, "a\rb\nc"}};
    // The limit of 100 characters does not apply to the name.
    QTest::newRow("a long name is one line, whole")
        << MakePerson(x150.c_str(), "", "", "", "", "", "", "") << PageLines{{1, x150}};
}

void TestPrintPage::linesAndPositions() {
    QFETCH(CPerson, fields);
    QFETCH(PageLines, lines);

    CRecordingDC dc(kMetrics);
    PrintPersonPage(dc, fields);

    PageLines drawn;
    for (const CRecordingDC::Call& call : dc.TextOuts()) {
        QCOMPARE(call.x, 720);
        const int offset = -1440 - call.y;
        QVERIFY2(offset > 0 && offset % kLineHeight == 0, std::to_string(call.y).c_str());
        drawn.emplace_back(offset / kLineHeight, call.text);
    }
    QCOMPARE(drawn, lines);
}

void TestPrintPage::fontIsSelectedAndPutBack() {
    CRecordingDC dc(kMetrics);
    PrintPersonPage(dc, Pat());

    // Twips first, then the font, its metrics, the lines, and the old font back.
    using Call = CRecordingDC::Call;
    // Compares the order of the calls first; their contents follow below.
    std::vector<Call::Kind> kinds;
    for (const Call& call : dc.Calls())
        kinds.push_back(call.kind);
    // The map mode has to come before the font, whose height is given in twips, and the metrics
    // can only be read once the font is selected.
    std::vector<Call::Kind> expectedKinds{Call::mapModeTwips, Call::selectFont, Call::textMetrics};
    // One call for each of the example's seven lines.
    expectedKinds.insert(expectedKinds.end(), 7, Call::textOut);
    expectedKinds.push_back(Call::restoreFont);
    QCOMPARE(kinds, expectedKinds);

    CDC::FontSpec expected;
    // 280 twips are 14 points; the minus sign asks for the height of the characters without
    // internal leading.
    expected.height = -280;
    expected.weight = 400;
    expected.charSet = 0;
    expected.pitchAndFamily = 0x30;
    expected.face = "Courier New";
    // Index 1 is the font selection, as the comparison of the kinds has just established.
    const Call& select = dc.Calls()[1];
    QVERIFY(select.font == expected);
    // The handle recorded with the selection is that of the font selected before. The last call
    // must pass it back, and the device context must end up with it selected.
    QCOMPARE(dc.Calls().back().handle, select.handle);
    QCOMPARE(dc.SelectedFont(), select.handle);
}

void TestPrintPage::printsTheExampleToPdf() {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath("page.pdf");

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Without margins the painter's origin is the corner of the paper, so the positions below can
    // be compared with the page itself.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    QVERIFY(painter.begin(&printer));
    CPainterDC dc(painter);
    PrintPersonPage(dc, Pat());
    // Ending the painter completes the PDF, so this has to precede the extraction.
    QVERIFY(painter.end());

    QProcess extract;
    // With -bbox each word comes with its edges in points.
    extract.start(pdftotext, {"-bbox", pdf, "-"});
    QVERIFY(extract.waitForFinished());
    QCOMPARE(extract.exitCode(), 0);
    const QString html = QString::fromUtf8(extract.readAllStandardOutput());

    // Words grouped into lines by their top edge, in points from the page's top left.
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
    std::vector<std::pair<double, QString>> rows;
    std::vector<double> lefts;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double top = m.captured(2).toDouble();
        // Words whose tops differ by at most 1 point share a row: "Pat" and "Example" become one
        // text. Only the first word's left edge is kept, as the row's own.
        if (rows.empty() || std::abs(rows.back().first - top) > 1) {
            rows.emplace_back(top, m.captured(3));
            lefts.push_back(m.captured(1).toDouble());
        } else {
            rows.back().second += " " + m.captured(3);
        }
    }
    QStringList texts;
    for (const auto& row : rows)
        texts << row.second;
    // Also ensures that there are seven rows before the first and last are used below.
    QCOMPARE(texts, (QStringList{"Pat Example", "12 Elm St", "Apt 4", "Dayton, OH 45402",
                                 "555-0100", "Likes tea", "Call after 6"}));

    // Half an inch in; lines a fixed step apart, the first one line below one inch.
    for (const double left : lefts)
        QVERIFY2(std::abs(left - 36) < 1.5, QByteArray::number(left));
    // Seven rows have six steps between them. The step is measured, not fixed, because it depends
    // on the font that is really used.
    const double step = (rows.back().first - rows.front().first) / 6;
    QVERIFY2(step > 14 && step < 20, QByteArray::number(step));
    // With a step of 16, for example, the tops would be 88 for the first row and 184 for the
    // seventh. Checking each row against the same step also finds a single misplaced line.
    for (std::size_t i = 0; i < rows.size(); ++i)
        QVERIFY2(std::abs(rows[i].first - (72 + step * double(i + 1))) < 1.5,
                 QByteArray::number(rows[i].first));
}

QTEST_MAIN(TestPrintPage)
#include "test_printpage.moc"
