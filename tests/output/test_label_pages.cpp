// Labels on a device context with fixed metrics: where each label's text
// block goes on a 5160 sheet, its margins, the shrinking font and the cut of
// what does not fit even at 6 points.
#include "LabelPages.h"
#include "LabelSheet.h"
#include "RecordingDC.h"
#include "Text.h"

#include <QtTest>

namespace {

// A 5160 label is 2.625 by 1 inches (3780 by 1440 twips); the first one's top
// left corner is 0.1875 inches (270 twips) from the left and 0.5 inches (720
// twips) from the top of the sheet, the next ones 2.75 inches (3960 twips)
// across. Inside, the text keeps 0.15 inches (216 twips) left and right and
// 0.08 inches (115 twips) top and bottom: 3348 by 1210 twips of room.
constexpr int kFirstLeft = 270 + 216;
constexpr int kTop = 720 + 115;
constexpr int kRoomHeight = 1210;
constexpr int kPitch = 3960;

// 200 twips a line, 100 a character: 33 characters fit across a label.
constexpr int kLine = 200;

CPerson Person(const CString& name, const CString& address) {
    CPerson p;
    p.m_strName = name;
    p.m_strAddress = address;
    p.m_strCity = "Dayton";
    p.m_strState = "OH";
    p.m_strZip = "45402";
    return p;
}

struct Drawn {
    QStringList texts;
    QList<int> xs, ys;
    QList<int> fontHeights; // of every font selected, in order
};

Drawn Draw(CLabelPages& pages) {
    CRecordingDC dc(CDC::TextMetrics{kLine, 0});
    dc.SetMapModeTwips();
    pages.Paginate(dc);
    pages.DrawPage(dc, 1);
    Drawn drawn;
    for (const CRecordingDC::Call& call : dc.Calls()) {
        if (call.kind == CRecordingDC::Call::textOut) {
            drawn.texts << ToQString(call.text);
            drawn.xs << call.x;
            drawn.ys << call.y;
        } else if (call.kind == CRecordingDC::Call::selectFont) {
            drawn.fontHeights << call.font.height;
        }
    }
    return drawn;
}

// The tops of count lines from the first, in the y-up twips of the page.
QList<int> Tops(int first, int count) {
    QList<int> tops;
    for (int i = 0; i < count; ++i)
        tops << -(first + i * kLine);
    return tops;
}

const CString kWide = "Hohenzollern-Sigmaringen Strasse 12, Hinterhaus";

} // namespace

class LabelPagesTest : public QObject {
    Q_OBJECT
private slots:
    void the_text_block_is_centred_in_its_label_inside_the_margins_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("firstTop");
        // Three lines of 200 twips: 610 twips left over, half of it above.
        QTest::newRow("three lines, first label")
            << 1 << "12 Elm St" << QStringList({"Pat", "12 Elm St", "Dayton, OH 45402"})
            << kFirstLeft << kTop + (kRoomHeight - 600) / 2;
        QTest::newRow("five lines, second label")
            << 2 << "12 Elm St\r\nApt 4\r\nBack door"
            << QStringList({"Pat", "12 Elm St", "Apt 4", "Back door", "Dayton, OH 45402"})
            << kFirstLeft + kPitch << kTop + (kRoomHeight - 1000) / 2;
        QTest::newRow("fourth label, second row")
            << 4 << "12 Elm St" << QStringList({"Pat", "12 Elm St", "Dayton, OH 45402"})
            << kFirstLeft << kTop + 1440 + (kRoomHeight - 600) / 2;
    }
    void the_text_block_is_centred_in_its_label_inside_the_margins() {
        QFETCH(int, start);
        QFETCH(QString, address);
        QFETCH(QStringList, texts);
        QFETCH(int, left);
        QFETCH(int, firstTop);
        const CPerson pat = Person("Pat", FromQString(address));
        CLabelPages pages({&pat}, *FindLabelSheet("5160"), start);
        const Drawn drawn = Draw(pages);
        QCOMPARE(drawn.texts, texts);
        QCOMPARE(drawn.xs, QList<int>(texts.size(), left));
        QCOMPARE(drawn.ys, Tops(firstTop, static_cast<int>(texts.size())));
        // The 11-point font fits: no other is made.
        QCOMPARE(drawn.fontHeights, QList<int>({-220}));
        QVERIFY(pages.NotFitting().empty());
        QCOMPARE(pages.NotFittingText(), CString());
    }

    void what_does_not_fit_at_6_points_is_cut_at_the_labels_edge_and_counted() {
        const CPerson fits = Person("Ann", "1 Oak St");
        const CPerson wide = Person("Bo", kWide);
        const CPerson tall = Person("Cy", "1\r\n2\r\n3\r\n4\r\n5");
        CLabelPages pages({&fits, &wide, &tall}, *FindLabelSheet("5160"), 1);
        const Drawn drawn = Draw(pages);

        // The wide line loses what passes the right margin: 33 characters stay.
        const QStringList expected{"Ann", "1 Oak St", "Dayton, OH 45402", "Bo",
                                   ToQString(kWide.substr(0, 33)), "Dayton, OH 45402",
                                   // Six lines of seven fit the room, still centred.
                                   "Cy", "1", "2", "3", "4", "5"};
        QCOMPARE(drawn.texts, expected);
        QCOMPARE(drawn.xs.mid(3, 3), QList<int>(3, kFirstLeft + kPitch));
        QCOMPARE(drawn.ys.mid(3, 3), Tops(kTop + (kRoomHeight - 600) / 2, 3));
        QCOMPARE(drawn.ys.mid(6), Tops(kTop + (kRoomHeight - 1200) / 2, 6));
        // Each label that did not fit went down to 6 points first.
        QCOMPARE(drawn.fontHeights.first(), -220);
        QCOMPARE(drawn.fontHeights.count(-120), 2);
        QCOMPARE(drawn.fontHeights.last(), -120);

        QCOMPARE(pages.NotFitting(), (std::vector<const CPerson*>{&wide, &tall}));
        QCOMPARE(pages.NotFittingText(),
                 CString("2 persons did not fit their labels: \"Bo\", \"Cy\""));
        // Drawing the page again counts them once.
        Draw(pages);
        QCOMPARE(pages.NotFitting().size(), std::size_t(2));
    }

    void many_that_do_not_fit_are_counted_without_names_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << "1 person did not fit their labels: \"P1\"";
        QTest::newRow("five") << 5
                              << "5 persons did not fit their labels: \"P1\", \"P2\", \"P3\", "
                                 "\"P4\", \"P5\"";
        QTest::newRow("six") << 6 << "6 persons did not fit their labels";
    }
    void many_that_do_not_fit_are_counted_without_names() {
        QFETCH(int, count);
        QFETCH(QString, text);
        std::vector<CPerson> people;
        for (int n = 1; n <= count; ++n)
            people.push_back(Person("P" + std::to_string(n), kWide));
        std::vector<const CPerson*> persons;
        for (const CPerson& person : people)
            persons.push_back(&person);
        CLabelPages pages(persons, *FindLabelSheet("5160"), 1);
        Draw(pages);
        QCOMPARE(ToQString(pages.NotFittingText()), text);
    }
};

QTEST_GUILESS_MAIN(LabelPagesTest)
#include "test_label_pages.moc"
