// Fitting typed or imported text into the documents' code page.
#include "CodePageFit.h"

#include <QTest>

// Each row of fit_data gives a text, what Fit must make of it, and whether Holds accepts it as it
// stands. Where Holds says true, the fitted text is the same as the input.
class TestCodePage : public QObject {
    Q_OBJECT
private slots:
    void fit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fitted");
        QTest::addColumn<bool>("held");
        QTest::newRow("plain") << u"Ann Smith"_qs << u"Ann Smith"_qs << true;
        QTest::newRow("code page accents kept") << u"Müller €5 œ"_qs << u"Müller €5 œ"_qs << true;
        QTest::newRow("only the missing letters change") << u"Łódź"_qs << u"Lódz"_qs << false;
        QTest::newRow("double acute") << u"Erdős"_qs << u"Erdos"_qs << false;
        QTest::newRow("runs apart") << u"Łódź 中村"_qs << u"Lódz zhong cun"_qs << false;
        QTest::newRow("han run kept together") << u"中村"_qs << u"zhong cun"_qs << false;
        QTest::newRow("cyrillic") << u"Иван"_qs << u"Ivan"_qs << false;
        // The emoji takes two UTF-16 units in a QString, yet one question mark must replace it.
        QTest::newRow("emoji has no latin form") << u"hi 😀"_qs << u"hi ?"_qs << false;
        QTest::newRow("empty") << QString() << QString() << true;
        QTest::newRow("line breaks kept") << u"a\r\nŁ"_qs << u"a\r\nL"_qs << false;
    }
    void fit() {
        QFETCH(QString, text);
        QFETCH(QString, fitted);
        QFETCH(bool, held);
        QCOMPARE(codepage::Holds(text), held);
        QCOMPARE(codepage::Fit(text), fitted);
        // Whatever Fit returns must itself pass Holds, including the question mark put in for a
        // character without a Latin form.
        QVERIFY(codepage::Holds(codepage::Fit(text)));
    }
};

QTEST_GUILESS_MAIN(TestCodePage)
#include "test_codepage.moc"
