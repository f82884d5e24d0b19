// How the columns of Outlook's, Thunderbird's and Google's CSV files map to a
// person: what goes into which field, what into the notes, what nowhere.
#include "ContactImport.h"
#include "Cp1252.h"

#include <QtTest>

namespace {

// Document text from UTF-8 with LF line breaks.
QByteArray Bytes(const QString& utf8) {
    QString text = utf8;
    // Expects bare LF in the input: a CRLF already there would become CR CR LF.
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    QByteArray bytes;
    // Goes by whole code points, so a character beyond 16 bits becomes one question mark and not
    // two. A letter such as ß becomes the single byte 0xDF.
    for (const char32_t c : text.toUcs4())
        bytes += static_cast<char>(cp1252::FromUnicode(c).value_or('?'));
    return bytes;
}

// The one person a file of a header and one row gives.
CPerson ImportedRow(const QByteArray& csv) {
    const CImportBatch batch = *contactimport::Read(csv);
    // qFatal ends the whole run, not just the current row. QCOMPARE can't be used here, as it
    // leaves by a plain return and this function has to return a CPerson.
    if (!batch.refusal.isEmpty())
        qFatal("refused: %s", qPrintable(batch.refusal));
    // Guards front() below, and also catches a header taken for a person or a row split in two.
    if (batch.persons.size() != 1)
        qFatal("%d persons", int(batch.persons.size()));
    return batch.persons.front();
}

} // namespace

// Feeds small CSV files through ImportedRow and compares the resulting person with what is
// expected. Most slots look at the notes, since a column that maps to no field ends up there as a
// line "header: value", and a column that is wrongly mapped or wrongly dropped shows up as a line
// too many or too few.
class TestCsvMapping : public QObject {
    Q_OBJECT
private slots:
    void outlookDefaultsStayOutOfTheNotes_data();
    void outlookDefaultsStayOutOfTheNotes();
    void datesInColumnsOfTheirOwnAreIso_data();
    void datesInColumnsOfTheirOwnAreIso();
    void thunderbirdsFirstAndLastNameAreTheName_data();
    void thunderbirdsFirstAndLastNameAreTheName();
    void germanOutlookColumnsMapAsTheEnglishOnes_data();
    void germanOutlookColumnsMapAsTheEnglishOnes();
    void googlesLabelOfAllContactsIsNoGroup_data();
    void googlesLabelOfAllContactsIsNoGroup();
};

// Expected notes hold just what says something about the person. A value is dropped when it is the
// default of its own column, and the later rows show that the same columns keep other values.
void TestCsvMapping::outlookDefaultsStayOutOfTheNotes_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("notes");
    // The display name is dropped because it only repeats the name and the address of the same
    // row. The text of the Notes column comes first in the result, and the e-mail line last.
    QTest::newRow("English defaults")
        << QByteArray("First Name,Last Name,E-mail Address,E-mail Type,E-mail Display Name,"
                      "Gender,Priority,Private,Sensitivity,Birthday,Anniversary,Notes\n"
                      "Mary,Major,mary@example.com,SMTP,Mary Major (mary@example.com),"
                      "Unspecified,Normal,False,Normal,0/0/00,0/0/00,Hi\n")
        << QStringLiteral("Hi\nE-mail: mary@example.com");
    // The defaults are recognised in German too, such as "Aus" for False, and the columns are
    // split at semicolons. Here the display name is dropped for being the address alone.
    QTest::newRow("German defaults")
        << QStringLiteral("Vorname;Nachname;E-Mail-Adresse;E-Mail-Typ;E-Mail: Angezeigter Name;"
                          "Geschlecht;Priorität;Privat;Vertraulichkeit;Geburtstag;Jahrestag\n"
                          "Jörg;Weiß;j@example.de;SMTP;j@example.de;Nicht angegeben;Normal;Aus;"
                          "Normal;0.0.00;0.0.00\n")
               .toUtf8()
        << QStringLiteral("E-mail: j@example.de");
    // The comparison ignores case and the number of blanks, so "mary  major" equals Mary Major.
    // The title is not needed for a match.
    QTest::newRow("a display name that is the name alone, in another case")
        << QByteArray("Title,First Name,Last Name,E-mail Address,E-mail Display Name\n"
                      "Dr.,Mary,Major,mary@example.com,mary  major\n")
        << QStringLiteral("E-mail: mary@example.com");
    // The counterpart of the first row: the same columns with other values, each kept under its
    // header.
    QTest::newRow("values that say something")
        << QByteArray("First Name,Last Name,E-mail Address,E-mail Type,E-mail Display Name,"
                      "Gender,Priority,Private,Sensitivity\n"
                      "Mary,Major,mary@example.com,EX,Mary at work,Female,High,True,Private\n")
        << QStringLiteral("E-mail Type: EX\nE-mail Display Name: Mary at work\nGender: Female\n"
                          "Priority: High\nPrivate: True\nSensitivity: Private\n"
                          "E-mail: mary@example.com");
    // A display name is redundant only if it repeats the address of its own number. Here each of
    // the two names the other's address, so both stay.
    QTest::newRow("a display name with another address")
        << QByteArray("First Name,Last Name,E-mail Address,E-mail Display Name,"
                      "E-mail 2 Address,E-mail 2 Display Name\n"
                      "Mary,Major,mary@example.com,Mary Major (m2@example.com),m2@example.com,"
                      "mary@example.com\n")
        << QStringLiteral("E-mail Display Name: Mary Major (m2@example.com)\n"
                          "E-mail 2 Display Name: mary@example.com\n"
                          "E-mail: mary@example.com\nE-mail: m2@example.com");
    // Dropping depends on the column, not on the word: Normal, Unspecified and False all stay
    // under headers where they are no default.
    QTest::newRow("the same words in other columns are data")
        << QByteArray("First Name,Last Name,User 1,Hobby,Notes\n"
                      "Mary,Major,Normal,Unspecified,False\n")
        << QStringLiteral("False\nUser 1: Normal\nHobby: Unspecified");
}

void TestCsvMapping::outlookDefaultsStayOutOfTheNotes() {
    QFETCH(QByteArray, csv);
    QFETCH(QString, notes);
    // Notes are stored as single-byte text with CRLF, so the expected text is converted to bytes
    // first; comparing it as UTF-8 would fail at the first umlaut or line break.
    QCOMPARE(QByteArray::fromStdString(ImportedRow(csv).m_strNotes), Bytes(notes));
}

void TestCsvMapping::datesInColumnsOfTheirOwnAreIso_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("notes");
    QTest::newRow("Outlook US")
        << QByteArray("First Name,Last Name,Birthday,Anniversary\nMary,Major,4/12/1970,6/1/1995\n")
        << QStringLiteral("Anniversary: 1995-06-01\nBirthday: 1970-04-12");
    // The anniversary keeps the header of its column, here the German one, while the birthday gets
    // the same label in every language. The dots put the day first, so 1.6.1995 is 1 June.
    QTest::newRow("Outlook German")
        << QByteArray("Vorname;Nachname;Geburtstag;Jahrestag\nMary;Major;12.4.1970;1.6.1995\n")
        << QStringLiteral("Jahrestag: 1995-06-01\nBirthday: 1970-04-12");
    // The three columns of each date are joined into one line. The empty anniversary year gives
    // --06-01 and doesn't spoil the date.
    QTest::newRow("Thunderbird, an anniversary without a year")
        << QByteArray("First Name,Last Name,Birth Year,Birth Month,Birth Day,Anniversary Year,"
                      "Anniversary Month,Anniversary Day\nTim,Bird,1970,4,12,,06,01\n")
        << QStringLiteral("Anniversary: --06-01\nBirthday: 1970-04-12");
    // A year alone makes no date, so the part that is filled falls back to a line under its own
    // header, and the empty month and day leave none.
    QTest::newRow("Thunderbird, parts that make no date")
        << QByteArray("First Name,Last Name,Birth Year,Birth Month,Birth Day\nTim,Bird,1970,,\n")
        << QStringLiteral("Birth Year: 1970");
    // The label column names the line, without the leading star and blank of "* Other". The third
    // event has no label column and is called Event, and its text is kept though it is no date.
    QTest::newRow("Google's events")
        << QByteArray("Name,Given Name,Event 1 - Label,Event 1 - Value,Event 2 - Label,"
                      "Event 2 - Value,Event 3 - Value\nAda Lamb,Ada,Anniversary,1995-06-01,"
                      "* Other,--07-04,someday\n")
        << QStringLiteral("Anniversary: 1995-06-01\nOther: --07-04\nEvent: someday");
    // The quotes keep "May, 1995" in one field despite its comma. Texts that are no date are kept
    // as written.
    QTest::newRow("a text that is no date")
        << QByteArray(
               "First Name,Last Name,Birthday,Anniversary\nMary,Major,spring,\"May, 1995\"\n")
        << QStringLiteral("Anniversary: May, 1995\nBirthday: spring");
}

void TestCsvMapping::datesInColumnsOfTheirOwnAreIso() {
    QFETCH(QByteArray, csv);
    QFETCH(QString, notes);
    QCOMPARE(QByteArray::fromStdString(ImportedRow(csv).m_strNotes), Bytes(notes));
}

void TestCsvMapping::thunderbirdsFirstAndLastNameAreTheName_data() {
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("notes");
    // The name comes from the first and last name. The display name says more than these, so it is
    // kept as a line instead of being lost.
    QTest::newRow("a display name with more")
        << QByteArray("Linda,Chen,Linda Chen (work),linda@example.com")
        << QStringLiteral("Linda Chen")
        << QStringLiteral("Display name: Linda Chen (work)\nE-mail: linda@example.com");
    QTest::newRow("the same name")
        << QByteArray("Linda,Chen,Linda Chen,") << QStringLiteral("Linda Chen") << QString();
    // The blank in front, the double blank and the small letters don't count as a difference, so
    // no line is added.
    QTest::newRow("the same name in other case and blanks")
        << QByteArray("Linda,Chen, linda  chen,") << QStringLiteral("Linda Chen") << QString();
    // The first name wins even alone. The display name then differs from it and goes to the notes,
    // so the surname is not lost.
    QTest::newRow("a first name alone")
        << QByteArray("Linda,,Linda Chen,") << QStringLiteral("Linda")
        << QStringLiteral("Display name: Linda Chen");
    // With neither first nor last name, the display name becomes the name itself and needs no line
    // in the notes.
    QTest::newRow("a display name alone")
        << QByteArray(",,Linda Chen (work),") << QStringLiteral("Linda Chen (work)") << QString();
}

void TestCsvMapping::thunderbirdsFirstAndLastNameAreTheName() {
    QFETCH(QByteArray, row);
    QFETCH(QString, name);
    QFETCH(QString, notes);
    // The header ends in a comma, which makes a fifth column without a name. The comma added after
    // the row gives that column an empty value, so header and row have five fields each.
    const CPerson person =
        ImportedRow("First Name,Last Name,Display Name,Primary Email,\n" + row + ",\n");
    QCOMPARE(QByteArray::fromStdString(person.m_strName), Bytes(name));
    QCOMPARE(QByteArray::fromStdString(person.m_strNotes), Bytes(notes));
}

// The same values under Outlook's English and German headers.
void TestCsvMapping::germanOutlookColumnsMapAsTheEnglishOnes_data() {
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("values");
    // The values are joined into the file without quotes, so none may contain a comma, and their
    // order must fit both lists of headers: the nth value stands under the nth header of each.
    // fromUtf8 is needed for the umlauts in the literals.
    auto row = [](const char* tag, const char* english, const char* german, const char* values) {
        QTest::newRow(tag) << QString::fromUtf8(english) << QString::fromUtf8(german)
                           << QString::fromUtf8(values);
    };
    row("second and third e-mail", "E-mail 2 Address,E-mail 3 Address",
        "E-Mail 2: Adresse,E-Mail 3: Adresse", "b@example.de,c@example.de");
    // The same two columns with a hyphen where the row above has a colon; both spellings must
    // reach the same field.
    row("e-mail headers of other versions", "E-mail 2 Address,E-mail 3 Address",
        "E-Mail 2-Adresse,E-Mail 3-Adresse", "b@example.de,c@example.de");
    // The types and display names are all defaults or repetitions, so this also shows that they
    // are recognised under the numbered German headers.
    row("an e-mail's type and display name",
        "E-mail 2 Address,E-mail 2 Type,E-mail 2 Display Name,E-mail 3 Address,E-mail 3 Type,"
        "E-mail 3 Display Name",
        "E-Mail 2: Adresse,E-Mail 2: Typ,E-Mail 2: Angezeigter Name,E-Mail 3: Adresse,"
        "E-Mail 3: Typ,E-Mail 3: Angezeigter Name",
        "b@example.de,SMTP,b@example.de,c@example.de,SMTP,Jörg Weiß (c@example.de)");
    // Each column has its own digit, so two German headers mapped the wrong way round give a
    // person that differs from the English one.
    row("other phones and faxes",
        "Business Phone 2,Home Phone 2,Business Fax,Home Fax,Other Fax,Other Phone,Car Phone,"
        "Primary Phone",
        "Telefon geschäftlich 2,Telefon privat 2,Fax geschäftlich,Fax privat,Weiteres Fax,"
        "Weiteres Telefon,Autotelefon,Haupttelefon",
        "1,2,3,4,5,6,7,8");
    // Some of these headers contain slashes, which belong to the name; only commas separate one
    // header from the next.
    row("the other address",
        "Other Street,Other Street 2,Other Street 3,Other City,Other State,Other Postal Code,"
        "Other Country/Region,Other Address PO Box",
        "Weitere Straße,Weitere Straße 2,Weitere Straße 3,Weiterer Ort,"
        "Weiteres/r Bundesland/Kanton,Weitere Postleitzahl,Weiteres/r Land/Region,"
        "Weiteres Postfach",
        "Seeweg 2,Hinterhaus,3. Stock,Starnberg,Bayern,82319,Deutschland,Postfach 12");
    row("the business address",
        "Business Street,Business City,Business State,Business Postal Code,"
        "Business Country/Region,Business Address PO Box",
        "Straße geschäftlich,Ort geschäftlich,Region geschäftlich,Postleitzahl geschäftlich,"
        "Land/Region geschäftlich,Postfach geschäftlich",
        "Industriestraße 5,Augsburg,Bayern,86150,Deutschland,Postfach 7");
    row("the home address's post box", "Home Street,Home Address PO Box",
        "Straße privat,Postfach privat", "Hauptstraße 1,Postfach 3");
    row("web page", "Web Page", "Webseite", "https://example.de");
}

void TestCsvMapping::germanOutlookColumnsMapAsTheEnglishOnes() {
    QFETCH(QString, english);
    QFETCH(QString, german);
    QFETCH(QString, values);
    // Fills the two name columns that both files start with. Commas separate the German file too,
    // so the two differ in nothing but their headers.
    const QString person = QStringLiteral("Jörg,Weiß,");
    const CPerson fromEnglish = ImportedRow(
        (QStringLiteral("First Name,Last Name,") + english + '\n' + person + values + '\n')
            .toUtf8());
    const CPerson fromGerman = ImportedRow(
        (QStringLiteral("Vorname,Nachname,") + german + '\n' + person + values + '\n').toUtf8());
    // Compared before the whole person because a failure here prints both texts, while the QVERIFY
    // below can only say that something differs.
    QCOMPARE(QByteArray::fromStdString(fromGerman.m_strNotes),
             QByteArray::fromStdString(fromEnglish.m_strNotes));
    QVERIFY(fromGerman == fromEnglish);
    // Mapped to fields, not kept as lines under the header's name.
    for (const QString& header : german.split(QLatin1Char(',')))
        QVERIFY2(!QByteArray::fromStdString(fromGerman.m_strNotes).contains(Bytes(header + ": ")),
                 qPrintable(header));
}

// A label is dropped only if it has the star, is one of the two spellings for all contacts, and
// stands in a column of Google's. The last two rows each take away one of these conditions.
void TestCsvMapping::googlesLabelOfAllContactsIsNoGroup_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("groups");
    // Three colons separate the labels; the first is dropped and Chess remains.
    QTest::newRow("current form")
        << QByteArray("Name,Given Name,Labels\nAda Lamb,Ada,* myContacts ::: Chess\n")
        << QStringList{"Chess"};
    QTest::newRow("older form")
        << QByteArray("Name,Given Name,Group Membership\nAda Lamb,Ada,* My Contacts ::: Chess\n")
        << QStringList{"Chess"};
    // Without the star it is a group the user named so, and it is kept in its place before Chess.
    QTest::newRow("a group of that name without the star")
        << QByteArray("Name,Given Name,Group Membership\nAda Lamb,Ada,My Contacts ::: Chess\n")
        << QStringList{"My Contacts", "Chess"};
    // Under the header Groups the names are taken as they stand, star included, so that groups
    // with such names survive being written to a file and read back.
    QTest::newRow("our own file's groups")
        << QByteArray("Name,Groups\nAda Lamb,* My Contacts ::: * myContacts\n")
        << QStringList{"* My Contacts", "* myContacts"};
}

void TestCsvMapping::googlesLabelOfAllContactsIsNoGroup() {
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, groups);
    QStringList got;
    // The loop runs over a member of a temporary person, which the range-for keeps alive because
    // m_groups is accessed directly; behind a getter returning a reference the person could be
    // gone before the first pass. Reading the bytes as Latin-1 is enough for the ASCII names in
    // these rows, but would be wrong for Windows-1252 characters such as the euro sign, 0x80.
    for (const CString& group : ImportedRow(csv).m_groups)
        got << QString::fromLatin1(group.c_str());
    // Compares the order as well as the names, so the groups must come in the order of the file.
    QCOMPARE(got, groups);
}

QTEST_GUILESS_MAIN(TestCsvMapping)
#include "test_csvmapping.moc"
