// Birthdays and anniversaries in the forms contact files write them, read
// into one ISO 8601 form.
#include "ContactDate.h"
#include "ContactExport.h"
#include "ContactImport.h"
#include "QorDoc.h"

#include <QRegularExpression>
#include <QtTest>

// Checks how dates in contact files are read, at three levels. Single texts go through
// CContactDate::Parse and Normalised, a separate year, month and day go through FromParts, and
// whole files go through contactimport into a CQorDoc and out again through contactexport. Qt Test
// pairs each slot with the slot of the same name ending in _data and runs it once per row, so the
// two names must change together. The rows share no state, and an empty expected value stands for
// "no date".
class TestContactDate : public QObject {
    Q_OBJECT
private slots:
    void formsOfFilesReadAsIso_data();
    void formsOfFilesReadAsIso();
    void partsWrittenApartMakeOneDate_data();
    void partsWrittenApartMakeOneDate();
    void birthdaysOfEveryFileGoIntoTheNotesAndBdayAlike_data();
    void birthdaysOfEveryFileGoIntoTheNotesAndBdayAlike();
};

// An empty iso: not a date; the notes keep the text.
void TestContactDate::formsOfFilesReadAsIso_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("iso");
    auto row = [](const char* tag, const char* text, const char* iso) {
        QTest::newRow(tag) << QByteArray(text) << QByteArray(iso);
    };
    row("vCard basic", "19700412", "1970-04-12");
    row("vCard extended", "1970-04-12", "1970-04-12");
    row("blanks around", "  1970-04-12\t", "1970-04-12");
    row("with a time in UTC", "1970-04-12T00:00:00Z", "1970-04-12");
    row("with a basic time and offset", "19700412T102200+0100", "1970-04-12");
    row("with fractions of a second", "1970-04-12T00:00:00.000Z", "1970-04-12");
    // Without a year, ISO 8601 puts two hyphens in its place, and the result keeps them rather
    // than inventing a year.
    row("no year, basic", "--0412", "--04-12");
    row("no year, extended", "--04-12", "--04-12");
    // Accepted because no year is there to contradict it; the 1900 row below has the same day
    // refused.
    row("29 February without a year", "--02-29", "--02-29");
    row("29 February of a leap year", "2000-02-29", "2000-02-29");
    row("Outlook US", "4/12/1970", "1970-04-12");
    // The separator decides the order: with slashes the month comes first, so 12/04/1970 is 4
    // December. The German row 04.12.1970 gives the same day with the parts swapped.
    row("Outlook US, two digits", "12/04/1970", "1970-12-04");
    // As long as the basic form 19700412, so length alone can't tell the two forms apart.
    row("Outlook US, eight characters", "6/1/1995", "1995-06-01");
    row("Outlook German", "12.4.1970", "1970-04-12");
    row("Outlook German, eight characters", "1.6.1995", "1995-06-01");
    row("Outlook German, two digits", "04.12.1970", "1970-12-04");
    row("Outlook's no date, US", "0/0/00", "");
    row("Outlook's no date, German", "0.0.00", "");
    // Refused since the century would be a guess: 70 could be 1970 or 2070.
    row("two-digit year", "4/12/70", "");
    row("year 0000", "0000-04-12", "");
    // 1900 divides by 100 but not by 400, so it is no leap year, while 2000 above is one.
    row("29 February of another year", "1900-02-29", "");
    row("31 April", "1970-04-31", "");
    row("month 13", "1970-13-01", "");
    row("day 0", "--04-00", "");
    row("month alone", "1970-04", "");
    row("a time that is not one", "1970-04-12Tnoon", "");
    row("words", "spring 1970", "");
    // Slashes are taken only with the month first and the year last.
    row("US order of ISO parts", "1970/04/12", "");
    row("four parts", "1.2.3.1970", "");
    row("empty", "", "");
}

void TestContactDate::formsOfFilesReadAsIso() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, iso);
    const std::optional<CContactDate> date = CContactDate::Parse(text.toStdString());
    QCOMPARE(date.has_value(), !iso.isEmpty());
    const std::string normalised = CContactDate::Normalised(text.toStdString());
    // Normalised has a result even where Parse has none: the text itself without the blanks around
    // it. "spring 1970" therefore comes back unchanged.
    QCOMPARE(QByteArray::fromStdString(normalised), iso.isEmpty() ? text.trimmed() : iso);
    // Rows that are no date leave the optional empty, and it must not be dereferenced then.
    if (date)
        QCOMPARE(QByteArray::fromStdString(date->Iso()), iso);
}

void TestContactDate::partsWrittenApartMakeOneDate_data() {
    QTest::addColumn<QByteArray>("year");
    QTest::addColumn<QByteArray>("month");
    QTest::addColumn<QByteArray>("day");
    QTest::addColumn<QByteArray>("iso");
    QTest::newRow("all three") << QByteArray("1970") << QByteArray("4") << QByteArray("12")
                               << QByteArray("1970-04-12");
    QTest::newRow("leading zeros")
        << QByteArray("1970") << QByteArray("04") << QByteArray("02") << QByteArray("1970-04-02");
    // An empty year is allowed and gives the form with two hyphens. An empty day, as in the next
    // row, leaves no date at all.
    QTest::newRow("no year") << QByteArray() << QByteArray("4") << QByteArray("12")
                             << QByteArray("--04-12");
    QTest::newRow("year and month alone")
        << QByteArray("1970") << QByteArray("4") << QByteArray() << QByteArray();
    QTest::newRow("a day no month has")
        << QByteArray("1970") << QByteArray("2") << QByteArray("30") << QByteArray();
    QTest::newRow("a year of two digits")
        << QByteArray("70") << QByteArray("4") << QByteArray("12") << QByteArray();
}

void TestContactDate::partsWrittenApartMakeOneDate() {
    QFETCH(QByteArray, year);
    QFETCH(QByteArray, month);
    QFETCH(QByteArray, day);
    QFETCH(QByteArray, iso);
    const std::optional<CContactDate> date =
        CContactDate::FromParts(year.toStdString(), month.toStdString(), day.toStdString());
    // Maps "no date" to an empty array, so that one comparison covers both outcomes.
    QCOMPARE(date ? QByteArray::fromStdString(date->Iso()) : QByteArray(), iso);
}

// A file of one entry, the notes it gives, and the BDAY the export of that
// person has in either version (empty: none).
void TestContactDate::birthdaysOfEveryFileGoIntoTheNotesAndBdayAlike_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<QByteArray>("bday");
    // Takes the whole BDAY line, parameters included but without its line break, which is added
    // here. FN makes the card one person with a name.
    auto card = [](const char* bday) {
        return QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada Lamb\r\n") + bday +
               "\r\nEND:VCARD\r\n";
    };
    QTest::newRow("vCard basic") << card("BDAY:19700412") << QByteArray("Birthday: 1970-04-12")
                                 << QByteArray("1970-04-12");
    QTest::newRow("vCard date and time")
        << card("BDAY:1970-04-12T00:00:00Z") << QByteArray("Birthday: 1970-04-12")
        << QByteArray("1970-04-12");
    QTest::newRow("vCard 4.0 without a year")
        << card("BDAY:--0412") << QByteArray("Birthday: --04-12") << QByteArray("--04-12");
    // The parameter names the year that stands for "none". It equals the year of the value here,
    // so 1604-04-12 becomes --04-12.
    QTest::newRow("Apple's year for none")
        << card("BDAY;X-APPLE-OMIT-YEAR=1604:1604-04-12") << QByteArray("Birthday: --04-12")
        << QByteArray("--04-12");
    // The parameter says 1604 but the value says 1970, so the year is real and stays.
    QTest::newRow("Apple's mark of another year")
        << card("BDAY;X-APPLE-OMIT-YEAR=1604:1970-04-12") << QByteArray("Birthday: 1970-04-12")
        << QByteArray("1970-04-12");
    // Free text stays in the notes as written, but the export has no BDAY for it.
    QTest::newRow("vCard text") << card("BDAY;VALUE=text:circa 1800")
                                << QByteArray("Birthday: circa 1800") << QByteArray();
    QTest::newRow("Outlook US") << QByteArray("First Name,Last Name,Birthday\nAda,Lamb,4/12/1970\n")
                                << QByteArray("Birthday: 1970-04-12") << QByteArray("1970-04-12");
    QTest::newRow("Outlook German")
        << QByteArray("Vorname;Nachname;Geburtstag\nAda;Lamb;12.4.1970\n")
        << QByteArray("Birthday: 1970-04-12") << QByteArray("1970-04-12");
    // Unlike free text, this placeholder leaves no line in the notes at all.
    QTest::newRow("Outlook's no date")
        << QByteArray("First Name,Last Name,Birthday\nAda,Lamb,0/0/00\n") << QByteArray()
        << QByteArray();
    QTest::newRow("Google without a year")
        << QByteArray("Name,Given Name,Birthday\nAda Lamb,Ada, --04-12\n")
        << QByteArray("Birthday: --04-12") << QByteArray("--04-12");
    QTest::newRow("Thunderbird's columns")
        << QByteArray("First Name,Last Name,Birth Year,Birth Month,Birth Day\nAda,Lamb,1970,4,12\n")
        << QByteArray("Birthday: 1970-04-12") << QByteArray("1970-04-12");
    // The import leaves the user's own line as typed, and yet the export reads it as a date and
    // writes it in ISO form.
    QTest::newRow("a line written by hand in a date of Outlook's")
        << QByteArray("Name,Notes\nAda Lamb,Birthday: 12.4.1970\n")
        << QByteArray("Birthday: 12.4.1970") << QByteArray("1970-04-12");
}

void TestContactDate::birthdaysOfEveryFileGoIntoTheNotesAndBdayAlike() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, notes);
    QFETCH(QByteArray, bday);
    CImportBatch batch = *contactimport::Read(file);
    // QCOMPARE leaves the function on failure, so front() below is never called on an empty list.
    QCOMPARE(batch.persons.size(), std::size_t(1));
    QCOMPARE(QByteArray::fromStdString(batch.persons.front().m_strNotes), notes);
    CQorDoc doc;
    contactimport::Add(batch, doc);
    for (const contactexport::Format format :
         {contactexport::Format::VCard3, contactexport::Format::VCard4}) {
        const QString card =
            QString::fromUtf8(contactexport::Export(doc.m_personList, format)->bytes);
        // The line break in front ties the match to the start of a line. If BDAY had parameters
        // they would be captured too and the comparison would fail, so the plain form is required.
        // Without a BDAY line captured(1) is empty, which is what rows with no expected date want.
        static const QRegularExpression line(QStringLiteral("\r\nBDAY[;:]([^\r\n]*)"));
        QCOMPARE(line.match(card).captured(1).toUtf8(), bday);
    }
}

QTEST_GUILESS_MAIN(TestContactDate)
#include "test_contactdate.moc"
