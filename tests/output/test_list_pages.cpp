// The list's layout on a device context with fixed metrics: rows kept whole,
// a row taller than a page continued, text wrapped inside its column.
#include "ListPages.h"
#include "RecordingDC.h"
#include "Text.h"

#include <QtTest>

namespace {

// 240 twips a line, 100 twips a character, 108 characters across the page.
CRecordingDC Dc() {
    return CRecordingDC(CDC::TextMetrics{240, 0});
}

QStringList Drawn(CListPages& pages, int page) {
    CRecordingDC dc = Dc();
    pages.DrawPage(dc, page);
    QStringList texts;
    for (const CRecordingDC::Call& call : dc.TextOuts())
        texts << ToQString(call.text);
    return texts;
}

CString Lines(int count) {
    CString text;
    for (int n = 1; n <= count; ++n)
        text += (n > 1 ? "\r\n" : "") + std::string("line ") + std::to_string(n);
    return text;
}

} // namespace

class ListPagesTest : public QObject {
    Q_OBJECT
private slots:
    void a_row_taller_than_a_page_starts_a_page_and_goes_on_over_the_next() {
        CPerson a, tall, c;
        a.m_strName = "Ann";
        tall.m_strName = "Tall";
        tall.m_strNotes = Lines(120);
        c.m_strName = "Cid";
        CListPages pages({&a, &tall, &c}, {ListColumn::notes}, "Title", "Date");
        CRecordingDC dc = Dc();
        dc.SetMapModeTwips();
        // 54 lines fit between the header and the page number.
        QCOMPARE(pages.Paginate(dc), 4);

        QCOMPARE(Drawn(pages, 1).mid(2), QStringList({"Name", "Notes", "Ann", "Page 1 of 4"}));
        const QStringList second = Drawn(pages, 2);
        QCOMPARE(second.mid(4, 2), QStringList({"Tall", "line 1"}));
        QVERIFY(second.contains("line 54") && !second.contains("line 55"));
        const QStringList last = Drawn(pages, 4);
        QVERIFY(last.contains("line 120") && last.contains("Cid"));
        QCOMPARE(last.last(), QString("Page 4 of 4"));
    }

    void text_wraps_between_words_and_inside_a_word_too_long_for_its_column() {
        CPerson p;
        p.m_strName = CString(100, 'a') + " " + CString(20, 'b') + " " + CString(250, 'c');
        CListPages pages({&p}, {}, "Title", "Date");
        CRecordingDC dc = Dc();
        dc.SetMapModeTwips();
        QCOMPARE(pages.Paginate(dc), 1);
        const QStringList drawn = Drawn(pages, 1);
        QCOMPARE(drawn.mid(3, 5),
                 QStringList({QString(100, 'a'), QString(20, 'b'), QString(108, 'c'),
                              QString(108, 'c'), QString(34, 'c')}));
    }
};

QTEST_GUILESS_MAIN(ListPagesTest)
#include "test_list_pages.moc"
