// How the columns of Outlook's, Thunderbird's and Google's CSV files map to a
// person: what goes into which field, what into the notes, what nowhere.
#include "ContactImport.h"
#include "Cp1252.h"

#include <QtTest>

namespace {

// Document text from UTF-8 with LF line breaks.
QByteArray Bytes(const QString& utf8) {
    QString text = utf8;
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    QByteArray bytes;
    for (const char32_t c : text.toUcs4())
        bytes += static_cast<char>(cp1252::FromUnicode(c).value_or('?'));
    return bytes;
}

// The one person a file of a header and one row gives.
CPerson ImportedRow(const QByteArray& csv) {
    const CImportBatch batch = *contactimport::Read(csv);
    if (!batch.refusal.isEmpty())
        qFatal("refused: %s", qPrintable(batch.refusal));
    if (batch.persons.size() != 1)
        qFatal("%d persons", int(batch.persons.size()));
    return batch.persons.front();
}

} // namespace

class TestCsvMapping : public QObject {
    Q_OBJECT
private slots:
    void outlookDefaultsStayOutOfTheNotes_data();
    void outlookDefaultsStayOutOfTheNotes();
    void datesInColumnsOfTheirOwnAreIso_data();
    void datesInColumnsOfTheirOwnAreIso();
    void thunderbirdsFirstAndLastNameAreTheName_data();
    void thunderbirdsFirstAndLastNameAreTheName();
};

void TestCsvMapping::outlookDefaultsStayOutOfTheNotes_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("notes");
    QTest::newRow("English defaults")
        << QByteArray("First Name,Last Name,E-mail Address,E-mail Type,E-mail Display Name,"
                      "Gender,Priority,Private,Sensitivity,Birthday,Anniversary,Notes\n"
                      "Mary,Major,mary@example.com,SMTP,Mary Major (mary@example.com),"
                      "Unspecified,Normal,False,Normal,0/0/00,0/0/00,Hi\n")
        << QStringLiteral("Hi\nE-mail: mary@example.com");
    QTest::newRow("German defaults")
        << QStringLiteral("Vorname;Nachname;E-Mail-Adresse;E-Mail-Typ;E-Mail: Angezeigter Name;"
                          "Geschlecht;Priorität;Privat;Vertraulichkeit;Geburtstag;Jahrestag\n"
                          "Jörg;Weiß;j@example.de;SMTP;j@example.de;Nicht angegeben;Normal;Aus;"
                          "Normal;0.0.00;0.0.00\n")
               .toUtf8()
        << QStringLiteral("E-mail: j@example.de");
    QTest::newRow("a display name that is the name alone, in another case")
        << QByteArray("Title,First Name,Last Name,E-mail Address,E-mail Display Name\n"
                      "Dr.,Mary,Major,mary@example.com,mary  major\n")
        << QStringLiteral("E-mail: mary@example.com");
    QTest::newRow("values that say something")
        << QByteArray("First Name,Last Name,E-mail Address,E-mail Type,E-mail Display Name,"
                      "Gender,Priority,Private,Sensitivity\n"
                      "Mary,Major,mary@example.com,EX,Mary at work,Female,High,True,Private\n")
        << QStringLiteral("E-mail Type: EX\nE-mail Display Name: Mary at work\nGender: Female\n"
                          "Priority: High\nPrivate: True\nSensitivity: Private\n"
                          "E-mail: mary@example.com");
    QTest::newRow("a display name with another address")
        << QByteArray("First Name,Last Name,E-mail Address,E-mail Display Name,"
                      "E-mail 2 Address,E-mail 2 Display Name\n"
                      "Mary,Major,mary@example.com,Mary Major (m2@example.com),m2@example.com,"
                      "mary@example.com\n")
        << QStringLiteral("E-mail Display Name: Mary Major (m2@example.com)\n"
                          "E-mail 2 Display Name: mary@example.com\n"
                          "E-mail: mary@example.com\nE-mail: m2@example.com");
    QTest::newRow("the same words in other columns are data")
        << QByteArray("First Name,Last Name,User 1,Hobby,Notes\n"
                      "Mary,Major,Normal,Unspecified,False\n")
        << QStringLiteral("False\nUser 1: Normal\nHobby: Unspecified");
}

void TestCsvMapping::outlookDefaultsStayOutOfTheNotes() {
    QFETCH(QByteArray, csv);
    QFETCH(QString, notes);
    QCOMPARE(QByteArray::fromStdString(ImportedRow(csv).m_strNotes), Bytes(notes));
}

void TestCsvMapping::datesInColumnsOfTheirOwnAreIso_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("notes");
    QTest::newRow("Outlook US")
        << QByteArray("First Name,Last Name,Birthday,Anniversary\nMary,Major,4/12/1970,6/1/1995\n")
        << QStringLiteral("Anniversary: 1995-06-01\nBirthday: 1970-04-12");
    QTest::newRow("Outlook German")
        << QByteArray("Vorname;Nachname;Geburtstag;Jahrestag\nMary;Major;12.4.1970;1.6.1995\n")
        << QStringLiteral("Jahrestag: 1995-06-01\nBirthday: 1970-04-12");
    QTest::newRow("Thunderbird, an anniversary without a year")
        << QByteArray("First Name,Last Name,Birth Year,Birth Month,Birth Day,Anniversary Year,"
                      "Anniversary Month,Anniversary Day\nTim,Bird,1970,4,12,,06,01\n")
        << QStringLiteral("Anniversary: --06-01\nBirthday: 1970-04-12");
    QTest::newRow("Thunderbird, parts that make no date")
        << QByteArray("First Name,Last Name,Birth Year,Birth Month,Birth Day\nTim,Bird,1970,,\n")
        << QStringLiteral("Birth Year: 1970");
    QTest::newRow("Google's events")
        << QByteArray("Name,Given Name,Event 1 - Label,Event 1 - Value,Event 2 - Label,"
                      "Event 2 - Value,Event 3 - Value\nAda Lamb,Ada,Anniversary,1995-06-01,"
                      "* Other,--07-04,someday\n")
        << QStringLiteral("Anniversary: 1995-06-01\nOther: --07-04\nEvent: someday");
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
    QTest::newRow("a display name with more")
        << QByteArray("Linda,Chen,Linda Chen (work),linda@example.com")
        << QStringLiteral("Linda Chen")
        << QStringLiteral("Display name: Linda Chen (work)\nE-mail: linda@example.com");
    QTest::newRow("the same name")
        << QByteArray("Linda,Chen,Linda Chen,") << QStringLiteral("Linda Chen") << QString();
    QTest::newRow("the same name in other case and blanks")
        << QByteArray("Linda,Chen, linda  chen,") << QStringLiteral("Linda Chen") << QString();
    QTest::newRow("a first name alone")
        << QByteArray("Linda,,Linda Chen,") << QStringLiteral("Linda")
        << QStringLiteral("Display name: Linda Chen");
    QTest::newRow("a display name alone")
        << QByteArray(",,Linda Chen (work),") << QStringLiteral("Linda Chen (work)") << QString();
}

void TestCsvMapping::thunderbirdsFirstAndLastNameAreTheName() {
    QFETCH(QByteArray, row);
    QFETCH(QString, name);
    QFETCH(QString, notes);
    const CPerson person =
        ImportedRow("First Name,Last Name,Display Name,Primary Email,\n" + row + ",\n");
    QCOMPARE(QByteArray::fromStdString(person.m_strName), Bytes(name));
    QCOMPARE(QByteArray::fromStdString(person.m_strNotes), Bytes(notes));
}

QTEST_GUILESS_MAIN(TestCsvMapping)
#include "test_csvmapping.moc"
