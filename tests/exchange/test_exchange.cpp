// Import and export of contacts: hand-made files of other programs, round
// trips through every format, folding, UIDs, groups and bad input.
#include "Archive.h"
#include "CodePageFit.h"
#include "ContactExport.h"
#include "ContactImport.h"
#include "Cp1252.h"
#include "CsvContacts.h"
#include "DocumentCards.h"
#include "DocumentText.h"
#include "PersonCard.h"
#include "PersonFields.h"
#include "PieceThreads.h"
#include "TextBytes.h"
#include "Utf8Unicode.h"
#include "VCardReader.h"
#include "ValueLimits.h"
#include "WhiteSpace.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <thread>

#include <sys/resource.h>

namespace {

// A fixture that cannot be opened ends the whole run through qFatal instead of returning empty
// bytes. Callers can therefore use the result without a test, and no test can pass by comparing
// one empty input with another. The folder is a parameter because the files to import and the
// sample of the exports lie in different places.
QByteArray FixtureIn(const QString& folder, const char* name) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

QByteArray Fixture(const char* name) {
    return FixtureIn(QStringLiteral(EXCHANGE_DATA), name);
}

// A document of persons made to try every rule of the writers: names with
// commas, blanks and line breaks; phone lines with and without types, with
// "tel:"; labelled note lines in and out of order; other addresses with and
// without a main one; namesakes; folds across escapes and long characters;
// every odd byte; groups with separators. The expected files are its exports.
void LoadExportSample(CQorDoc& doc) {
    const QByteArray bytes = FixtureIn(QStringLiteral(EXPORT_DATA), "sample.pnx");
    // The string view only points into bytes and keeps nothing alive itself, so bytes has to be a
    // named local that lives until Serialize has run. A temporary passed here straight from
    // FixtureIn would leave the view dangling.
    CArchive archive(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    doc.Serialize(archive);
}

// Document text from UTF-8 with LF line breaks.
CString Bytes(const char* utf8) {
    // Literals are written as UTF-8 for readability while the document holds one Windows-1252 byte
    // for each character. "é\n" goes in as C3 A9 0A and comes out as E9 0D 0A.
    QString text = QString::fromUtf8(utf8);
    // Pass literals with LF alone. Each LF is replaced whatever stands before it, so a literal
    // that already had CR LF would end up with CR CR LF and match nothing in a document.
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    CString bytes;
    // Going by code points and not by UTF-16 units makes a character beyond the first plane, such
    // as an emoji, one '?' and not two. The '?' stands for whatever the code page has no byte for.
    for (const char32_t c : text.toUcs4())
        bytes += static_cast<char>(cp1252::FromUnicode(c).value_or('?'));
    return bytes;
}

// Finds the field through the table of pointers to members, so the data tables can name fields by
// text. A misspelt name in a table ends the run in qFatal, which does not return; that is why no
// return follows the loop.
CString Field(const CPerson& person, const QString& jsonName) {
    for (const PersonField& field : kPersonFields)
        if (jsonName == QLatin1String(field.jsonName))
            return person.*field.member;
    qFatal("no field %s", qPrintable(jsonName));
}

// The pointer returned is the one the list holds, so callers set further fields through it after
// the person is in the document. Groups are put on the person alone; a test that compares the
// document's own list of groups has to fill m_groupList itself, as FillSample does.
CPerson* AddPerson(CQorDoc& doc, const char* name, const char* notes = "",
                   CStringList groups = {}) {
    auto* person = new CPerson;
    person->m_strName = Bytes(name);
    person->m_strNotes = Bytes(notes);
    person->m_groups = std::move(groups);
    doc.m_personList.AddTail(person);
    return person;
}

// Every kind of text the formats must carry.
void FillSample(CQorDoc& doc) {
    // The tests that use this sample count on its four persons and three groups: a person or group
    // added here changes the numbers expected in the round trip and in the UID test. The labelled
    // lines at the end of these notes look like what an import would write there itself, and must
    // come back as the same lines in the same place.
    CPerson* jose = AddPerson(doc, "José Müller",
                              "Likes; semicolons, commas\\ and backslashes\n"
                              "E-mail: jose@example.com\nBirthday: 1980-01-02",
                              {"Work", Bytes("Family, close")});
    jose->m_strAddress = Bytes("12 Elm St\nApt 4");
    jose->m_strCity = Bytes("Saint-Étienne");
    jose->m_strState = "IL";
    jose->m_strZip = "62701";
    jose->m_strCountry = "USA";
    // Three forms of a phone line: types that vCard has names for, a comma within the number that
    // a writer must not take for a separator, and a remark in parentheses that is no type. All
    // have to return as the same three lines.
    jose->m_strPhone = Bytes("555-1234 (home)\n555,999 (mobile)\n555 (after 6pm)");
    AddPerson(doc, "Smith, Anna", "", {"Work"});
    // Here the labelled lines stand in another order than the one an import writes them in, which
    // has the e-mail before the nickname. A round trip that took them apart and put them together
    // again by its own order would change the notes.
    AddPerson(doc, "Pat Example", "Nickname: first\nE-mail: out of order\nOther address: nowhere");
    CPerson* second = AddPerson(doc, "Pat Example", "", {"Chess"});
    // Written as bytes and not through Bytes(), so the line break is spelt out as CR LF. The five
    // bytes 81, 8D, 8F, 90 and 9D have no character assigned in Windows-1252, yet have to survive
    // the way through UTF-8 and back. The 2,048 letters before them have no blank at which a line
    // could be broken.
    second->m_strNotes = std::string(2048, 'n') + "\r\n\x81\x8D\x8F\x90\x9D \x80 \xFF;";
    second->m_strAddress = "1 Main";
    second->m_strNotes += "\r\nOrganization: Acme\r\nOther address: 2 Side St, Town";
    // The order is that in which the persons first use the groups: Work and the family group with
    // the first person, Chess with the fourth. The round trip compares this list with one that an
    // import builds up in an empty document, so another order here would fail.
    doc.m_groupList = {"Work", Bytes("Family, close"), "Chess"};
}

// Copies the persons out of the list of pointers, so that comparing two such vectors compares what
// the persons hold and not where they lie.
std::vector<CPerson> Persons(const CQorDoc& doc) {
    std::vector<CPerson> persons;
    for (const CPerson* person : doc.m_personList)
        persons.push_back(*person);
    return persons;
}

// Without a progress callback nobody can cancel, so the result is used without testing it. Tests
// that look at the counts, give UIDs or cancel call contactexport themselves.
QByteArray Export(const CQorDoc& doc, contactexport::Format format) {
    return contactexport::Export(doc.m_personList, format)->bytes;
}

// UIDs are random unless a store keeps them: compared as one placeholder.
QByteArray MaskUids(QByteArray bytes) {
    // Without the multiline option the caret matches at the very start of the text only; later
    // lines are found by the CR LF before them. That line break is part of the match, so the
    // replacement puts it back with the first capture. The value ends before the next CR or LF,
    // which leaves the lines around it untouched.
    static const QRegularExpression uid(QStringLiteral("(^|\r\n)UID:[^\r\n]*"));
    return QString::fromUtf8(bytes).replace(uid, QStringLiteral("\\1UID:*")).toUtf8();
}

// A source of UIDs that gives the same person the same UID each time, for tests that compare two
// exports or look for a known line. Namesakes get the same UID from it, so it must not be used
// where UIDs have to differ.
std::string UidByName(const CPerson& person) {
    return "uid " + person.m_strName;
}

// The result is taken apart unchecked, since a read without a progress callback has no one to
// cancel it. A file that is refused still gives a batch, with the reason in its refusal and no
// persons, so tests that call front() check the number of persons first.
CImportBatch Import(const QByteArray& bytes) {
    return *contactimport::Read(bytes);
}

// A file kept from an import of a fixture into a new document.
QByteArray Recorded(const QString& name) {
    // For each imported fixture two files are kept, the document with .pnx and the text of the
    // summary with .summary added to the fixture's full name. As with the fixtures, a missing one
    // ends the run.
    QFile file(QStringLiteral(IMPORTED_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing recorded import %s", qPrintable(name));
    return file.readAll();
}

// Ends the text with a line break, so that what follows begins a line.
QByteArray Lines(QByteArray text) {
    // Only the LF is looked for, so a text with LF line breaks is left as it is and not given a
    // second break.
    if (!text.endsWith('\n'))
        text += "\r\n";
    return text;
}

// The fixtures' cards so many times over that cutting them into small pieces
// puts every kind of card near some cut, and the never ending one last.
QByteArray ManyCards() {
    QByteArray once;
    // Joining works only for texts that can share one stream of bytes. A fixture in UTF-16 has no
    // place in this list, as its two-byte units cannot stand between lines of single bytes.
    for (const char* name :
         {"twelve-exported.vcf", "transliterated.vcf", "bad-line.vcf", "windows-1252.vcf",
          "fold-utf8.vcf", "qp-soft-breaks.vcf", "agent.vcf", "item-groups.vcf",
          "labelled-lines.vcf", "quoted-parameters.vcf", "iso-8859-1-qp.vcf", "apple-groups.vcf"})
        once += Lines(Fixture(name));
    // A card without a name in each of the six rounds makes sure that entries are left out at many
    // places. The test that reads in pieces requires some, and compares the numbers in their
    // lines, which come out wrong if a piece does not know how many cards stand before it.
    once += "BEGIN:VCARD\r\nNOTE:no name\r\nEND:VCARD\r\n";
    return once.repeated(6) + Fixture("never-ends.vcf");
}

// The rows of our own export and of Google's after their header, with rows
// of no name, of letters the code page lacks and of line breaks in quotes,
// many times over.
QByteArray ManyRows(const char* name, const QByteArray& awkward) {
    const QByteArray file = textbytes::WithoutBom(Fixture(name));
    // The header is taken to end at the first LF, so it must have no line break in quotes. It is
    // put first once and only the rows are repeated; a header among the rows would be read as a
    // person.
    const qsizetype body = file.indexOf('\n') + 1;
    // Both parts need a line break at their end. Without one the last row of the fixture would run
    // into the first awkward row, and the last awkward row into the next copy.
    const QByteArray rows = file.sliced(body) + awkward;
    return file.first(body) + rows.repeated(8);
}

// Cut into as many pieces as most, however small.
contactimport::Cutting SmallPieces(std::size_t most) {
    return {0, 64, most};
}

// A failing QCOMPARE returns from this helper alone, not from the test that calls it. The failure
// is recorded, but the caller's next lines still run, so they must not depend on the batches being
// equal.
void CompareBatches(const CImportBatch& got, const CImportBatch& expected) {
    QCOMPARE(got.refusal, expected.refusal);
    QCOMPARE(got.skipped, expected.skipped);
    QCOMPARE(got.badLines, expected.badLines);
    // The sizes come first because a difference returns here, and the loop can then index both
    // vectors by the same number. The same holds for the cards of groups below.
    QCOMPARE(got.transliterated.size(), expected.transliterated.size());
    for (std::size_t i = 0; i < got.transliterated.size(); ++i) {
        QCOMPARE(got.transliterated[i].entry, expected.transliterated[i].entry);
        QCOMPARE(got.transliterated[i].field, expected.transliterated[i].field);
    }
    QCOMPARE(got.notStored.size(), expected.notStored.size());
    QVERIFY(got.unmapped == expected.unmapped);
    QCOMPARE(got.groupCards.size(), expected.groupCards.size());
    for (std::size_t i = 0; i < got.groupCards.size(); ++i) {
        QCOMPARE(got.groupCards[i].entry, expected.groupCards[i].entry);
        QCOMPARE(got.groupCards[i].name, expected.groupCards[i].name);
        QCOMPARE(got.groupCards[i].members, expected.groupCards[i].members);
        QCOMPARE(got.groupCards[i].card, expected.groupCards[i].card);
    }
    // The sizes are compared on their own first, so that a lost or doubled person shows as two
    // numbers. The comparison of the persons themselves is a QVERIFY, which says only that they
    // differ.
    QCOMPARE(got.persons.size(), expected.persons.size());
    QVERIFY(got.persons == expected.persons);
}

} // namespace

// Lets the enum be the type of a column in the data tables and be fetched from them. The macro
// specializes a template of Qt's, so it has to stand outside the unnamed namespace above.
Q_DECLARE_METATYPE(contactexport::Format)

class TestExchange : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs the private slots as tests, and before each one the slot of the same name with
    // _data added, which fills its table. The two names must stay in step: a table whose name no
    // longer fits its test is taken for a test, and the test then fetches from a table that is not
    // there.
    void importedFieldsOfEachKindOfFile_data();
    void importedFieldsOfEachKindOfFile();
    void importAccountsForWhatItLeavesOut_data();
    void importAccountsForWhatItLeavesOut();
    void exportThenImportGivesTheSamePersonsAndGroups_data();
    void exportThenImportGivesTheSamePersonsAndGroups();
    void exportIsByteForByteTheExpectedFile_data();
    void exportIsByteForByteTheExpectedFile();
    void exportInPiecesGivesTheSameBytes_data();
    void exportInPiecesGivesTheSameBytes();
    void vCardLinesAreFoldedAt75OctetsOnCharacterBoundaries();
    void csvExportHasBomHeaderAndCrLf();
    void eachCardCarriesTheUidItIsGiven();
    void categoriesJoinExistingGroupsWithoutRegardToCase();
    void personsWithEmptyNamesAreLeftOutAndCounted();
    void importThatWouldOverfillTheDocumentIsRefused();
    void cancelledProgressGivesNothing();
    void importGivesTheRecordedDocumentByteForByte_data();
    void importGivesTheRecordedDocumentByteForByte();
    void eachEntryReadAloneGivesItsPerson_data();
    void eachEntryReadAloneGivesItsPerson();
    void cardsHandOutTheirPropertiesWithTheirLines();
    void documentWhiteSpaceIsTheUnicodeWhiteSpaceOfEachByte();
    void utf8ValuesFollowTheRulesOfTheirUnicodeText_data();
    void utf8ValuesFollowTheRulesOfTheirUnicodeText();
    void readingInPiecesGivesWhatReadingWholeGives_data();
    void readingInPiecesGivesWhatReadingWholeGives();
    void piecesReportProgressOnTheCallingThreadAndCancelToNothing();
    void aPieceThatThrowsStopsTheOthersAndThrowsToTheCaller();
    void plainAsciiEndsAtTheFirstOtherByteWhereverItIs();
    void ownCsvKeepsAGroupNamedLikeGooglesAllContacts();
    void aDamagedEntryLeavesTheNextOnesWhole_data();
    void aDamagedEntryLeavesTheNextOnesWhole();
    void leavingOutManyEntriesIsAWarning_data();
    void leavingOutManyEntriesIsAWarning();
    void manyCategoriesOfACardAreEachKeptOnce_data();
    void manyCategoriesOfACardAreEachKeptOnce();
    void readingStopsPastTheMostADocumentHolds_data();
    void readingStopsPastTheMostADocumentHolds();
    void aCappedAddressSpaceReadsInFewerPieces();
    void theLongestValueExportedImportsBack_data();
    void theLongestValueExportedImportsBack();
    void aLongerValueIsLeftOutOfTheExportAndCounted();
    void groupNamesTrimmedAreCountedInTheSummary_data();
    void groupNamesTrimmedAreCountedInTheSummary();
    void propertiesNoFieldTakesAreCountedByNameInTheSummary_data();
    void propertiesNoFieldTakesAreCountedByNameInTheSummary();
    void entriesLeftOutOfSeveralFilesNameTheirFile();
    void aCardWithoutANameIsNamedByWhatItHas_data();
    void aCardWithoutANameIsNamedByWhatItHas();
    void ofSeveralNamesTheCardTakesThePreferredOneTheCodePageHolds_data();
    void ofSeveralNamesTheCardTakesThePreferredOneTheCodePageHolds();
    void aNameTheCodePageLacksIsFittedAsItsReading_data();
    void aNameTheCodePageLacksIsFittedAsItsReading();
    void groupCardsBecomeGroupsOfThePersonsTheyName_data();
    void groupCardsBecomeGroupsOfThePersonsTheyName();
    void textTheCodePageLacksIsComposedThenFittedAndCounted_data();
    void textTheCodePageLacksIsComposedThenFittedAndCounted();
    void theKindOfFileIsToldByItsContent_data();
    void theKindOfFileIsToldByItsContent();
};

void TestExchange::importedFieldsOfEachKindOfFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // The expected text is in UTF-8 with LF, as the literals below are typed; the test turns it
    // into document bytes with Bytes(). The field goes by the name the table of fields has for it.
    // Each row checks one field of a fixture that holds exactly one person.
    auto row = [](const char* tag, const char* file, const char* field, const char* expected) {
        QTest::newRow(tag) << QByteArray(file) << QString::fromLatin1(field)
                           << QString::fromUtf8(expected);
    };
    // The two bytes of "ë", C3 and AB, stand on different lines of the file. Folds therefore have
    // to be undone on the bytes before anything is decoded; decoding line by line would give two
    // broken characters.
    row("fold inside a UTF-8 sequence, LF, lower case", "fold-utf8.vcf", "name", "Zoë Quinn");
    row("quoted-printable soft breaks", "qp-soft-breaks.vcf", "notes",
        "First line\nsecond line café and more");
    // In Windows-1252 "ö" is the single byte F6, which cannot stand in UTF-8. The reader has to
    // notice that the file is not UTF-8 and fall back, as no parameter of the row's value is what
    // this row is about.
    row("2.1 in raw Windows-1252", "windows-1252.vcf", "city", "Köln");
    row("2.1 bare parameters as types", "windows-1252.vcf", "phone", "0221 – 123 (home)");
    // N has the family name before the given name, so the name is put together in the other order:
    // "Dupré" and "René" become "René Dupré".
    row("N when there is no FN", "iso-8859-1-qp.vcf", "name", "René Dupré");
    row("UTF-16LE with BOM", "utf-16le-bom.vcf", "name", "Åsa Berg");
    row("UTF-8 BOM", "utf-8-bom.vcf", "name", "Chloé Roux");
    row("quoted parameter holding ':' and ';'", "quoted-parameters.vcf", "address", "1 Main St");
    row("quoted type list, tel: stripped", "quoted-parameters.vcf", "phone",
        "+1-617-555-0100 (work)");
    row("item1. prefixes", "item-groups.vcf", "zip", "95014");
    row("item2. phone", "item-groups.vcf", "phone", "(408) 555-0199 (mobile)");
    row("nested AGENT skipped", "agent.vcf", "phone", "555-0002 (work)");
    row("bad line skipped", "bad-line.vcf", "phone", "555-0003");
    row("preferred address", "labelled-lines.vcf", "city", "Worktown");
    // This row fixes the order of the labelled lines: the note's own text, then e-mail,
    // organization, title, birthday, web page, nickname and other addresses. The parts of an
    // organization and of an address are joined with a comma and a blank.
    row("labelled lines after the note", "labelled-lines.vcf", "notes",
        "Met at the fair, 2019\nE-mail: lou@example.com\nOrganization: Acme, Research\n"
        "Title: Chemist\nBirthday: 1970-05-04\nWeb page: https://example.com/lou\n"
        "Nickname: Lulu\nOther address: 2 Home Rd, Hometown, 11111");
    row("transliterated", "transliterated.vcf", "city", "Moskva");
    // The fitting goes letter by letter. "Ł" has no byte in Windows-1252 and becomes "L", while
    // "ó" has one, F3, and stays as it is in the same word.
    row("transliteration keeps what the code page has", "transliterated.vcf", "name",
        "Lukasz Wójcik");
    row("own CSV, quoted line breaks", "own.csv", "address", "1 Oak St\nFlat 2");
    row("own CSV, doubled quotes", "own.csv", "notes", "Says \"hi\"");
    row("own CSV, name with a comma", "own.csv", "name", "Doe, Jane");
    row("Google", "google.csv", "name", "Grace B. Hopper");
    // Two numbers in one cell, parted by ":::", become two phone lines, and the type of the column
    // is repeated on both.
    row("Google, values split on :::", "google.csv", "phone",
        "+1 555 0102 (mobile)\n+1 555 0103 (mobile)");
    row("Google, columns without a field in the notes", "google.csv", "notes",
        "Admiral\nE-mail: grace@example.com\nOrganization: US Navy\nTitle: Rear Admiral\n"
        "Birthday: 1906-12-09");
    row("Google, older form", "google-old.csv", "address", "The Mansion");
    row("Outlook, home address first", "outlook.csv", "address", "7 Elm St\nApt 3");
    row("Outlook, phones typed", "outlook.csv", "phone",
        "555-0110 (work)\n555-0111 (home)\n555-0112 (mobile)");
    // With the home address taken for the address fields, the business one is not lost but becomes
    // a labelled line, its parts in the order street, city, state, ZIP and country.
    row("Outlook, business address in the notes", "outlook.csv", "notes",
        "Prefers e-mail\nE-mail: mary@example.com\nOrganization: Major Labs\nTitle: Director\n"
        "Other address: 5 Lab Rd, Labville, NY, 10001, USA");
    row("Outlook German, Windows-1252, ';'", "outlook-german.csv", "address", "Hauptstraße 1");
    row("Outlook German city", "outlook-german.csv", "city", "München");
    row("Thunderbird, trailing comma", "thunderbird.csv", "zip", "97001");
    row("tab-separated", "tabs.csv", "city", "Tabtown");
}

void TestExchange::importedFieldsOfEachKindOfFile() {
    QFETCH(QByteArray, file);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const CImportBatch batch = Import(Fixture(file.constData()));
    // The refusal is checked before the number of persons, so that a file not understood fails
    // with the reason in the output and not just with a zero. The number is checked before
    // front(), which must not be called on an empty vector.
    QVERIFY2(batch.refusal.isEmpty(), qPrintable(batch.refusal));
    QCOMPARE(batch.persons.size(), std::size_t(1));
    QCOMPARE(Field(batch.persons.front(), field), Bytes(expected.toUtf8().constData()));
}

void TestExchange::importAccountsForWhatItLeavesOut_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("persons");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("badLines");
    QTest::addColumn<int>("transliterated");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("groups");
    QTest::newRow("bad line") << QByteArray("bad-line.vcf") << 1 << 0 << 1 << 0 << false
                              << QStringList();
    // A card that runs to the end of the file without an end counts as one entry left out. It is
    // neither a bad line nor a reason to refuse the file.
    QTest::newRow("never ends") << QByteArray("never-ends.vcf") << 0 << 1 << 0 << 0 << false
                                << QStringList();
    QTest::newRow("three fields transliterated")
        << QByteArray("transliterated.vcf") << 1 << 0 << 0 << 3 << false << QStringList();
    // Refused files differ from files with nothing usable in them: the refusal is set, and no
    // count goes up, neither for entries left out nor for bad lines.
    QTest::newRow("binary") << QByteArray("binary.vcf") << 0 << 0 << 0 << 0 << true
                            << QStringList();
    QTest::newRow("unknown columns")
        << QByteArray("unknown-columns.csv") << 0 << 0 << 0 << 0 << true << QStringList();
    // The label Google gives to all contacts is dropped, and "Navy" alone is left. In our own CSV
    // the same name is kept, which another test checks.
    QTest::newRow("Google drops * myContacts")
        << QByteArray("google.csv") << 1 << 0 << 0 << 0 << false << QStringList{"Navy"};
    QTest::newRow("Outlook categories split on ;") << QByteArray("outlook.csv") << 1 << 0 << 0 << 0
                                                   << false << QStringList{"Science", "Board"};
    QTest::newRow("own groups split on :::")
        << QByteArray("own.csv") << 1 << 0 << 0 << 0 << false << QStringList{"Work", "Chess"};
}

void TestExchange::importAccountsForWhatItLeavesOut() {
    QFETCH(QByteArray, file);
    QFETCH(int, persons);
    QFETCH(int, skipped);
    QFETCH(int, badLines);
    QFETCH(int, transliterated);
    QFETCH(bool, refused);
    QFETCH(QStringList, groups);
    const CImportBatch batch = Import(Fixture(file.constData()));
    QCOMPARE(int(batch.persons.size()), persons);
    QCOMPARE(int(batch.skipped.size()), skipped);
    QCOMPARE(batch.badLines, badLines);
    QCOMPARE(int(batch.transliterated.size()), transliterated);
    QCOMPARE(!batch.refusal.isEmpty(), refused);
    // An empty list in the table means that the groups are not looked at. This keeps front() away
    // from the rows that expect no persons.
    if (!groups.isEmpty()) {
        QStringList got;
        for (const CString& group : batch.persons.front().m_groups)
            got << QString::fromStdString(group);
        QCOMPARE(got, groups);
    }
}

void TestExchange::exportThenImportGivesTheSamePersonsAndGroups_data() {
    QTest::addColumn<contactexport::Format>("format");
    QTest::newRow("vCard 3.0") << contactexport::Format::VCard3;
    QTest::newRow("vCard 4.0") << contactexport::Format::VCard4;
    QTest::newRow("CSV") << contactexport::Format::Csv;
}

void TestExchange::exportThenImportGivesTheSamePersonsAndGroups() {
    QFETCH(contactexport::Format, format);
    CQorDoc doc;
    FillSample(doc);
    CImportBatch batch = Import(Export(doc, format));
    // Each byte a document can hold has a Unicode character that stands for it, so nothing of our
    // own export may need fitting on the way back. A count above zero would mean that some byte
    // was written as another character.
    QCOMPARE(batch.transliterated.size(), std::size_t(0));
    CQorDoc back;
    const contactimport::AddResult added = contactimport::Add(batch, back);
    QCOMPARE(added.personsAdded, 4);
    QCOMPARE(added.groupsAdded, 3);
    QCOMPARE(back.m_groupList, doc.m_groupList);
    const std::vector<CPerson> expected = Persons(doc);
    const std::vector<CPerson> got = Persons(back);
    QCOMPARE(got.size(), expected.size());
    // The fields are compared one at a time as byte arrays first, because a failure then prints
    // the two values with their odd bytes. The comparison of whole persons after it takes in the
    // groups as well, but tells nothing of where the difference is.
    for (std::size_t i = 0; i < got.size(); ++i)
        for (const PersonField& field : kPersonFields)
            QCOMPARE(QByteArray::fromStdString(got[i].*field.member),
                     QByteArray::fromStdString(expected[i].*field.member));
    QVERIFY(got == expected);
}

void TestExchange::exportIsByteForByteTheExpectedFile_data() {
    QTest::addColumn<contactexport::Format>("format");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("vCard 3.0") << contactexport::Format::VCard3 << QByteArray("sample-3.0.vcf");
    QTest::newRow("vCard 4.0") << contactexport::Format::VCard4 << QByteArray("sample-4.0.vcf");
    QTest::newRow("CSV") << contactexport::Format::Csv << QByteArray("sample.csv");
}

void TestExchange::exportIsByteForByteTheExpectedFile() {
    QFETCH(contactexport::Format, format);
    QFETCH(QByteArray, expected);
    CQorDoc doc;
    LoadExportSample(doc);
    // Both sides are masked, the fixture too, as its UIDs are those of the export it was made
    // from. Everything else has to agree to the byte, line breaks and folds included.
    const QByteArray bytes = MaskUids(Export(doc, format));
    const QByteArray want = MaskUids(FixtureIn(QStringLiteral(EXPORT_DATA), expected.constData()));
    if (bytes != want) {
        // The walk stops at the end of the shorter text too. If one file is the beginning of the
        // other, the place reported is the shorter one's size, and its excerpt is empty.
        qsizetype at = 0;
        while (at < bytes.size() && at < want.size() && bytes[at] == want[at])
            ++at;
        // The texts go into one call of arg() on purpose. They are percent-encoded and may hold
        // sequences such as %22, which a chained second call would take for a place to fill in.
        // Forty bytes from the difference on are enough to find it, where a print of whole files
        // would be cut short.
        QFAIL(qPrintable(QStringLiteral("differs at byte %1: \"%2\" where \"%3\" was expected")
                             .arg(QString::number(at),
                                  QString::fromLatin1(bytes.mid(at, 40).toPercentEncoding(" ")),
                                  QString::fromLatin1(want.mid(at, 40).toPercentEncoding(" ")))));
    }
}

void TestExchange::exportInPiecesGivesTheSameBytes_data() {
    exportThenImportGivesTheSamePersonsAndGroups_data();
}

// Enough persons for several pieces; each piece ends after a whole card or row.
void TestExchange::exportInPiecesGivesTheSameBytes() {
    QFETCH(contactexport::Format, format);
    CQorDoc sample;
    LoadExportSample(sample);
    CQorDoc doc;
    // Whole copies of the sample are added until there are at least 12,000 persons, so the number
    // may go past that. The loop walks the sample's own list and not the one that grows; walking
    // the growing list would never reach its end.
    while (doc.m_personList.GetCount() < 12000)
        for (const CPerson* person : sample.m_personList)
            doc.m_personList.AddTail(new CPerson(*person));
    QByteArray joined;
    int pieces = 0;
    // Both exports get their UIDs from UidByName. Random ones would make the two texts differ in
    // each card even if the cutting were right.
    const auto result = contactexport::ExportTo(
        doc.m_personList, format,
        [&](QByteArrayView piece) {
            ++pieces;
            joined += piece;
            // The macro returns from the lambda only, so after a piece with a wrong end the export
            // goes on. The test still counts as failed.
            QVERIFY(
                piece.endsWith(format == contactexport::Format::Csv ? "\r\n" : "END:VCARD\r\n"));
        },
        {}, UidByName);
    // When the pieces are handed to a callback the result brings the counts but no bytes, since
    // the text would otherwise be held twice. The test for a result at all comes first, as the
    // lines below take it apart.
    QVERIFY(result && result->bytes.isEmpty());
    QVERIFY2(pieces >= 2, qPrintable(QString::number(pieces)));
    const auto whole = contactexport::Export(doc.m_personList, format, {}, UidByName);
    QCOMPARE(result->exported, whole->exported);
    QCOMPARE(result->leftOut, whole->leftOut);
    QVERIFY(joined == whole->bytes);
}

void TestExchange::vCardLinesAreFoldedAt75OctetsOnCharacterBoundaries() {
    CQorDoc doc;
    QString note;
    // The 700 letters are 1,400 bytes in UTF-8. The first line has room for "NOTE:" and 35 of
    // them, which makes 75 bytes; each further line for the blank and 37, which makes 75 again.
    // The 665 letters left need 18 lines, so the check for more than 15 holds with some to spare.
    for (int i = 0; i < 700; ++i)
        note += QStringLiteral("é");
    AddPerson(doc, "Long Note", note.toUtf8().constData());
    const QByteArray vcard = Export(doc, contactexport::Format::VCard3);
    QVERIFY(vcard.endsWith("END:VCARD\r\n"));
    // The last LF is cut off before splitting, because splitting would otherwise give an empty
    // last line, and that one has no CR. The limit of 75 is checked without the CR LF, which the
    // format does not count.
    const QList<QByteArray> lines = vcard.chopped(1).split('\n');
    int continuations = 0;
    for (const QByteArray& withCr : lines) {
        QVERIFY(withCr.endsWith('\r'));
        const QByteArray line = withCr.chopped(1);
        QVERIFY2(line.size() <= 75, line.constData());
        // A new decoder for each line carries no bytes over from the line before. If a fold cut a
        // letter in two, its second byte would stand alone at the start of the next line and count
        // as an error there; one decoder for the whole text would not see it as clearly.
        QStringDecoder utf8(QStringConverter::Utf8);
        const QString text = utf8(line);
        QVERIFY2(!utf8.hasError(), line.constData());
        if (line.startsWith(' ')) {
            ++continuations;
            // The first character is the blank the fold put in. The letter must follow at once: a
            // second blank would become part of the note when the fold is undone.
            QVERIFY(text.mid(1).startsWith(QStringLiteral("é")));
        }
    }
    QVERIFY(continuations > 15);
    QCOMPARE(Field(Import(vcard).persons.front(), "notes"), Bytes(note.toUtf8().constData()));
}

void TestExchange::csvExportHasBomHeaderAndCrLf() {
    CQorDoc doc;
    AddPerson(doc, "Doe, Jane", "one\ntwo", {"A", "B"});
    const QByteArray csv = Export(doc, contactexport::Format::Csv);
    // Only the cells that hold a comma, a quote or a line break are in quotes, so the groups,
    // joined with " ::: ", stand bare. The line break within the note is CR LF because the
    // document holds it so, and the empty fields keep their commas so that the columns stay in
    // place.
    QCOMPARE(csv,
             QByteArray("\xEF\xBB\xBFName,Address,City,State,ZIP,Country,Phone,Notes,Groups\r\n"
                        "\"Doe, Jane\",,,,,,,\"one\r\ntwo\",A ::: B\r\n"));
}

void TestExchange::eachCardCarriesTheUidItIsGiven() {
    CQorDoc doc;
    FillSample(doc);
    const QByteArray given =
        contactexport::Export(doc.m_personList, contactexport::Format::VCard3, {}, UidByName)
            ->bytes;
    QCOMPARE(given.count("UID:"), 4);
    // Two persons of the sample have this name, and both get this UID: the writer passes on what
    // the source gives and does not make it unique. The line breaks on both sides make sure that
    // nothing is added to the value.
    QVERIFY(given.contains("\r\nUID:uid Pat Example\r\n"));
    // Without a source, random UUIDs of version 4, none like another or the last export's.
    static const QRegularExpression v4(QStringLiteral(
        "UID:([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})\r\n"));
    QSet<QString> seen;
    // Four persons in each of two exports give eight UIDs. The set holds fewer than eight as soon
    // as one is repeated, within an export or between the two, or does not have the form above.
    for (int round = 0; round < 2; ++round) {
        const QString text = QString::fromUtf8(Export(doc, contactexport::Format::VCard3));
        for (auto it = v4.globalMatch(text); it.hasNext();)
            seen.insert(it.next().captured(1));
    }
    QCOMPARE(seen.size(), 8);
}

void TestExchange::categoriesJoinExistingGroupsWithoutRegardToCase() {
    CQorDoc doc;
    doc.m_groupList = {"Work"};
    CImportBatch batch =
        Import("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nCATEGORIES:work,New\r\n"
               "END:VCARD\r\nBEGIN:VCARD\r\nFN:B\r\nCATEGORIES:NEW\r\nEND:VCARD\r\n");
    // "work" finds the group the document has and takes over its spelling, so only "New" is added.
    // The second card writes "NEW" and gets "New", the spelling that came first. Persons thus name
    // groups letter for letter as the document's list does.
    const contactimport::AddResult added = contactimport::Add(batch, doc);
    QCOMPARE(added.groupsAdded, 1);
    QCOMPARE(doc.m_groupList, (CStringList{"Work", "New"}));
    QCOMPARE((*doc.m_personList.begin())->m_groups, (CStringList{"Work", "New"}));
    QCOMPARE((*std::prev(doc.m_personList.end()))->m_groups, (CStringList{"New"}));
}

void TestExchange::personsWithEmptyNamesAreLeftOutAndCounted() {
    CQorDoc doc;
    AddPerson(doc, "");
    // A name of blanks alone counts as empty, like the one before it. So two persons of three are
    // left out, and the text holds one card only.
    AddPerson(doc, "  ");
    AddPerson(doc, "Named");
    const auto result = contactexport::Export(doc.m_personList, contactexport::Format::VCard4);
    QCOMPARE(result->exported, 1);
    QCOMPARE(result->leftOut, 2);
    QCOMPARE(result->bytes.count("BEGIN:VCARD"), 1);
    QVERIFY(result->bytes.contains("VERSION:4.0\r\n"));
}

void TestExchange::importThatWouldOverfillTheDocumentIsRefused() {
    CQorDoc doc;
    // The document is filled to the last place with empty persons, so that the one person of the
    // fixture is one too many. The reason is asked for without adding, and the message has to give
    // the number with its thousands separator.
    for (std::size_t i = 0; i < CQorDoc::kMaxPersons; ++i)
        doc.m_personList.AddTail(new CPerson);
    const CImportBatch batch = Import(Fixture("utf-8-bom.vcf"));
    QVERIFY(contactimport::WhyNotAdded(batch, doc).contains("65,535"));
    CPerson* first = *doc.m_personList.begin();
    // The list holds plain pointers and does not delete what is taken out, so the person is
    // removed first and deleted after. The other way round the list would for a moment hold a
    // pointer to freed memory.
    doc.m_personList.RemoveAt(doc.m_personList.Find(first));
    delete first;
    QVERIFY(contactimport::WhyNotAdded(batch, doc).isEmpty());
}

void TestExchange::cancelledProgressGivesNothing() {
    CQorDoc doc;
    FillSample(doc);
    // A callback that returns false at its first call. Export and Read must then give no result at
    // all, not one with the entries done so far, so that a cancelled import cannot be taken for a
    // short file.
    auto cancel = [](qsizetype, qsizetype) { return false; };
    QVERIFY(!contactexport::Export(doc.m_personList, contactexport::Format::Csv, cancel));
    QVERIFY(!contactimport::Read(Export(doc, contactexport::Format::VCard3), cancel));
}

void TestExchange::importGivesTheRecordedDocumentByteForByte_data() {
    QTest::addColumn<QString>("file");
    const QStringList recorded = QDir(QStringLiteral(IMPORTED_DATA)).entryList({"*.pnx"});
    // The rows come from what lies in the folder. A wrong path gives an empty list and with it no
    // comparison worth the name; this check makes that a failure.
    QVERIFY(recorded.size() > 20);
    for (QString name : recorded) {
        // Four characters are the ending ".pnx". What is left still has the fixture's own ending,
        // as in google.csv from google.csv.pnx, and so names the file to import.
        name.chop(4);
        QTest::newRow(qPrintable(name)) << name;
    }
}

void TestExchange::importGivesTheRecordedDocumentByteForByte() {
    QFETCH(QString, file);
    CImportBatch batch = Import(Fixture(qPrintable(file)));
    CQorDoc doc;
    const contactimport::AddResult added = contactimport::Add(batch, doc);
    CDocumentCards cards;
    // The order counts: the summary says of properties that no field takes whether they are kept
    // beside the document, and that is decided by this call. A summary made before it would not be
    // the recorded one.
    contactimport::KeepCards(batch, cards);
    CMemorySink sink;
    {
        CArchive ar(sink);
        doc.Serialize(ar);
        ar.Flush();
    }
    QCOMPARE(QByteArray::fromStdString(sink.Bytes()), Recorded(file + QStringLiteral(".pnx")));
    // The recorded text ends with a line break, which the summary itself does not have, so one is
    // added before the two are compared.
    QCOMPARE(contactimport::Summary(batch, added) + QLatin1Char('\n'),
             QString::fromUtf8(Recorded(file + QStringLiteral(".summary"))));
}

void TestExchange::eachEntryReadAloneGivesItsPerson_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("entries");
    // Wraps the lines in a card of version 3.0. The lines passed must end with CR LF themselves,
    // or the last of them would run into END:VCARD. A row may join several such cards and then
    // gives their number as the entries.
    auto card = [](const char* lines) {
        return QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\n") + lines + "END:VCARD\r\n";
    };
    const QByteArray own = "Name,Address,City,State,ZIP,Country,Phone,Notes,Groups\r\n";
    QTest::newRow("escapes") << card("FN:A\\, B\\; C\\\\ D\\nE\\x F\\\r\n"
                                     "NOTE:one\\Ntwo\\;\\:\\\\\r\nNOTE:\r\nNOTE:three\\\r\n")
                             << 1;
    QTest::newRow("empty and blank components")
        << card("N:;;;;\r\nN:Lamb;;Ada;\\;;Jr;extra\r\nADR:;;;;;;\r\nADR:;;  ;Town;;;\r\n"
                "ADR:x\\;y;ext;\\n;;;;\r\n")
        << 1;
    // The name has a fold between the bytes C3 and AB of one letter and another fold made with a
    // tab. The categories are the same word in lower and upper case with accents, so they are one
    // group only if case is ignored beyond ASCII too.
    QTest::newRow("fold inside UTF-8, no-break spaces")
        << card("FN:\xC2\xA0\r\nN:Zo\xC3\r\n \xAB;\xC2\xA0Qu\r\n\tinn \r\n"
                "CATEGORIES:\xC2\xA0\xC3\xA9t\xC3\xA9,\xC3\x89T\xC3\x89,\r\n")
        << 1;
    QTest::newRow("Windows-1252 beyond Latin-1, held C1")
        << card("FN:\xE2\x82\xAC \xE2\x80\x93 \xE2\x80\x99 "
                "\xC5\x93\r\nNOTE:\xC2\x81\xC2\x8D\xC2\x9D\r\n")
        << 1;
    QTest::newRow("types, preferences, tel:")
        << card("TEL;TYPE=WORK,voice;TYPE=\"cell,Work\":tel:+1 555\r\nTEL;HOME;PREF:555\\n 556\r\n"
                "TEL;type=a  b\t c:1\r\nTEL:tel:\r\nTEL: \\n \r\nADR;TYPE=home:;;1 Main;A;;;\r\n"
                "ADR;PREF=1:;;2 Side;B;;;\r\nADR;TYPE=pref:;;3 Far\\n Away;C;;;\r\nFN:P\r\n")
        << 1;
    QTest::newRow("labelled values")
        << card("EMAIL: a@b \r\nEMAIL:\r\nORG:Acme;;Research;\r\nORG:;\r\nTITLE: Boss \r\n"
                "BDAY:1970\r\nURL:\\n\r\nNICKNAME:a,,b\\,c\r\nCATEGORIES:x, X,  y ,x\r\n")
        << 1;
    QTest::newRow("a name from the organization, then the e-mail")
        << card("ORG:\\n\r\nEMAIL: x@y\r\n") + card("N:\\n;\r\nORG: Acme ;Lab\r\n") << 2;
    // The name is an escaped line break and nothing else, and a note does not stand in for a name.
    // This row leads the test into its branch for entries that are left out.
    QTest::newRow("no name") << card("FN:\\n\r\nNOTE:n\r\n") << 1;
    // Six cards with one oddity each, so that what one needs does not hide how another is read: a
    // letter to transliterate, a control character, a byte that is not UTF-8, a character that is
    // white space beyond ASCII, a character set and an encoding.
    QTest::newRow("beyond the code page, controls, bad UTF-8, encodings")
        << card("FN:\xC5\x81ukasz\r\n") + card("FN:a\x01z\r\n") +
               card("FN:ok\r\nN:a;b;c;d;e;\xFF\r\n") + card("FN:\xC2\x85\r\n") +
               card("FN;CHARSET=UTF-8:x\r\n") + card("FN;ENCODING=QUOTED-PRINTABLE:x=\r\n=41\r\n")
        << 6;
    QTest::newRow("binary and unknown values passed over")
        << card("FN:x\r\nPHOTO;ENCODING=b:\xFF\xFE\r\nX-ANY:\xC5\x81\r\nNOTE;ENCODING=b:AAAA\r\n")
        << 1;
    // Four rows follow the header, but two entries are expected. The second and third have nothing
    // but white space in their cells, a no-break space among it, and such rows are passed over
    // without being handed on.
    QTest::newRow("own CSV, line breaks of every kind")
        << own + "\"A\rB\",\"1 Elm\nFlat\r\n\r2\",Town,,,,\"555\r\n\r\n556 \",\"n\r\nm\",Work ::: "
                 "work ::: * myContacts\r\n \xC2\xA0,,,,,,,,\r\n,,,,,,,, \r\nZo\xC3\xAB,,,,,,,,\r\n"
        << 2;
    // The second row has no name but a city, so unlike a blank row it is handed on and counts as
    // an entry. Then it is left out for want of a name, alone as with the rest.
    QTest::newRow("own CSV in Windows-1252, with an empty name")
        << own + "Zo\xEB,\xA0,,,,,\x80,\"\xFF\",a:::b\r\n,,x,,,,,,\r\n"
        << 2;
    // The literal is split after \x01 because the B behind it is a hexadecimal digit and would
    // become part of the escape.
    QTest::newRow("CSV with a control character, and beyond the code page")
        << own + "A\x01"
                 "B,,,,,,,,\r\n\xC5\x81,,,,,,,,\r\n"
        << 2;
    QTest::newRow("CSV columns of other dialects, unknown ones into the notes")
        << QByteArray("First Name,Last Name,E-mail Address,Home Street,Home City,Business Phone,"
                      "Categories,File As,Unknown\r\n"
                      "Ada,Lamb,a@b ::: c@d,,,,x;y;x,as,\r\n"
                      "Ada,Lamb,,1 Elm,,,,,\r\nAda,Lamb,,,,555,,,\r\nAda,,,,,,,,what\r\n")
        << 4;
}

// Each card's or row's text, as the reader hands it on, read alone (a row
// under the file's header) gives the person, or the reason to leave it out,
// that it gives read with the rest of its file.
void TestExchange::eachEntryReadAloneGivesItsPerson() {
    QFETCH(QByteArray, file);
    QFETCH(int, entries);
    const bool isVCard = vcard::LooksLikeVCard(file);
    // A row means nothing without its columns, so the header, up to and with the first LF, goes
    // before each row that is read alone. A card brings all it needs, and its header stays empty.
    const QByteArray header = isVCard ? QByteArray() : file.left(file.indexOf('\n') + 1);
    int read = 0;
    std::string room;
    // The entry goes two ways to a person. Once it is turned into one straight from the reader's
    // hands, as in the reading of the whole file; once its text goes through a full import of its
    // own. The two must agree in fields, groups and the number of fields transliterated.
    auto compare = [&](const CCardRead& entry) {
        ++read;
        CImportBatch batch;
        CPerson expected;
        personcard::ToPerson(entry.Card(), isVCard ? "card" : "row", 1, batch, expected, room);
        const std::optional<CImportBatch> alone =
            contactimport::Read(header + entry.Source().toByteArray());
        QVERIFY(alone && alone->refusal.isEmpty());
        // When the entry has no name the import of it alone must leave it out and count it once.
        // There is no person then to compare, so the rest is not reached.
        if (personcard::HasNoName(expected)) {
            QVERIFY(alone->persons.empty());
            QCOMPARE(alone->skipped.size(), 1);
            return;
        }
        QCOMPARE(alone->persons.size(), std::size_t(1));
        const CPerson& person = alone->persons.front();
        for (const PersonField& field : kPersonFields)
            QCOMPARE(QByteArray::fromStdString(person.*field.member),
                     QByteArray::fromStdString(expected.*field.member));
        QCOMPARE(person.m_groups, expected.m_groups);
        QCOMPARE(alone->transliterated.size(), batch.transliterated.size());
    };
    // A failed check inside compare returns from that lambda alone. This asks QtTest whether the
    // test has failed, and the false it then returns stops the reader, so that one wrong entry
    // does not bring a failure for each one after it.
    const auto more = [] { return !QTest::currentTestFailed(); };
    if (isVCard)
        vcard::Read(file, [&](const CCardRead& entry, qsizetype, qsizetype) {
            compare(entry);
            return more();
        });
    else
        csvcontacts::Read(file, [&](const CCardRead& entry, int, qsizetype, qsizetype) {
            compare(entry);
            return more();
        });
    // After a stop the number of entries is too small for a known reason, and comparing it would
    // only hide the first failure behind another. If nothing failed, the number makes sure that
    // the reader handed on what the table says and did not pass over entries in silence.
    if (!more())
        return;
    QCOMPARE(read, entries);
}

// A card hands out its properties as its lines hold them, folds undone, with
// where the lines are in its text: what a later writer needs to keep the
// lines it does not change.
void TestExchange::cardsHandOutTheirPropertiesWithTheirLines() {
    // Around the plain properties stand the things a reader has to step over: a line before the
    // card, a line without a colon, and a whole card nested in AGENT. One source is expected, so
    // neither the outside line nor the inner card makes an entry.
    const QByteArray file = "X-BEFORE:outside\r\n"
                            "BEGIN:VCARD\r\nVERSION:3.0\r\n"
                            "item1.TEL;TYPE=\"work,voice\";PREF=1:555\r\n"
                            "NOTE:folded\r\n  twice\r\n"
                            "bad line\r\n"
                            "AGENT:BEGIN:VCARD\r\nFN:Agent\r\nEND:VCARD\r\n"
                            "FN;CHARSET=UTF-8:Ada\r\n"
                            "END:VCARD\r\n";
    QList<QByteArray> sources;
    vcard::Read(file, [&](const CCardRead& entry, qsizetype, qsizetype) {
        sources << entry.Source().toByteArray();
        return true;
    });
    QCOMPARE(sources.size(), 1);
    const QByteArray source = sources.front();
    QVERIFY(source.startsWith("BEGIN:VCARD\r\n"));
    QVERIFY(source.endsWith("END:VCARD\r\n"));
    QStringList seen;
    // The two positions count from the start of the card's text, not of the file, and the end lies
    // behind the line break. Cutting them out of the source gives the lines as written, with folds
    // and quotes, next to the value that has them undone.
    vcard::ForEachProperty(source, [&](const vcard::Property& property, qsizetype begin,
                                       qsizetype end) {
        QStringList parameters;
        for (const vcard::Parameter& parameter : property.parameters)
            parameters << QString::fromUtf8(parameter.name.toByteArray() + '=' +
                                            parameter.value.toByteArray());
        seen << QString::fromUtf8(property.group.toByteArray() + '|' + property.name.toByteArray() +
                                  '|' + parameters.join(QLatin1Char('&')).toUtf8() + '|' +
                                  property.value.toByteArray() + '|' +
                                  source.sliced(begin, end - begin));
        return true;
    });
    // In the folded note the first blank of the second line belongs to the fold and the second to
    // the text, which gives "folded twice" with one blank. Quotes around a parameter are gone from
    // its value but still there in the line. BEGIN, END, the bad line and the AGENT are not handed
    // out.
    QCOMPARE(seen, (QStringList{
                       "|VERSION||3.0|VERSION:3.0\r\n",
                       "item1|TEL|TYPE=work,voice&PREF=1|555|"
                       "item1.TEL;TYPE=\"work,voice\";PREF=1:555\r\n",
                       "|NOTE||folded twice|NOTE:folded\r\n  twice\r\n",
                       "|FN|CHARSET=UTF-8|Ada|FN;CHARSET=UTF-8:Ada\r\n",
                   }));
}

void TestExchange::readingInPiecesGivesWhatReadingWholeGives_data() {
    QTest::addColumn<QByteArray>("file");
    // False where the file cannot be cut where it would be, and is read whole.
    QTest::addColumn<bool>("inPieces");
    // Two nested cards in a row: the second begins right after an END:VCARD.
    const QByteArray padding = "NOTE:" + QByteArray(200, 'x') + "\r\n";
    const QByteArray agents = "BEGIN:VCARD\r\nFN:Boss\r\n" + padding +
                              "AGENT:\r\nBEGIN:VCARD\r\nFN:A\r\n"
                              "END:VCARD\r\nBEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\nEND:VCARD\r\n";
    // A soft break right before END:VCARD ends the value there, and the
    // cards after it can begin pieces.
    const QByteArray softBreak = "BEGIN:VCARD\r\nFN:Soft\r\n" + padding +
                                 "NOTE;ENCODING=QUOTED-PRINTABLE:a=\r\n"
                                 "END:VCARD\r\nBEGIN:VCARD\r\nFN:Inner\r\nEND:VCARD\r\n"
                                 "END:VCARD\r\n";
    // No name, beyond the code page, and a quoted line that looks like a row.
    const QByteArray ownRows = ",1 Elm,,,,,,,\r\n\xC5\x81ukasz,,,,,,,Work,\r\n"
                               "Ann,,,,,,,\"one\r\nBob,2 Oak,Town,,,,,,\r\n\",\r\n\r\n";
    // A quote inside a field that is not quoted puts counting quotes out.
    const QByteArray strayQuote = "Ann 5\" tall,,,,,,,,\r\n";
    // No name, and beyond the code page.
    const QByteArray googleRows = ",,,,,,,,,a note\r\n\xC5\x81ukasz\r\n";
    // Each table row is made for three numbers of pieces, so that the cuts fall at different
    // places of the same file.
    for (const int pieces : {3, 7, 16}) {
        auto row = [pieces](const char* name) -> QTestData& {
            // The test reads the number of pieces back out of this name, as the last word but one.
            // A change to the end of the format has to be made there too.
            return QTest::addRow("%s, %d pieces", name, pieces);
        };
        row("cards") << ManyCards() << true;
        row("cards, nested back to back") << agents.repeated(100) + ManyCards() << false;
        row("cards, soft break before a card") << softBreak.repeated(100) + ManyCards() << true;
        row("own CSV") << ManyRows("twelve-exported.csv", ownRows) << true;
        row("own CSV, stray quote")
            << ManyRows("twelve-exported.csv", ownRows + strayQuote) << false;
        row("Google CSV") << ManyRows("google.csv", googleRows) << true;
    }
}

// The pieces' readers begin where a card or row begins, or the file is read
// whole; the lines about entries number them as one reading does.
void TestExchange::readingInPiecesGivesWhatReadingWholeGives() {
    QFETCH(QByteArray, file);
    QFETCH(bool, inPieces);
    const QByteArray tag = QTest::currentDataTag();
    // For "own CSV, 7 pieces" there are three blanks and four words, so the index is 2 and the
    // word is "7". Counting from the end lets the names have any number of words.
    const auto pieces = static_cast<std::size_t>(tag.split(' ').at(tag.count(' ') - 1).toInt());
    // This reader never cuts, which the check of its pieces confirms, and its batch is the measure
    // for the other one.
    contactimport::CPieceReader whole({std::numeric_limits<qsizetype>::max(), 0, 1});
    const CImportBatch expected = *whole.Read(file);
    QCOMPARE(whole.PiecesRead(), std::size_t(1));
    // Without persons, entries left out and fields transliterated, two batches could agree while
    // the numbers of the entries were never put to the test. These three checks keep the fixtures
    // from losing that by a change to them.
    QVERIFY(!expected.persons.empty());
    QVERIFY(!expected.skipped.isEmpty());
    QVERIFY(!expected.transliterated.empty());
    contactimport::CPieceReader cut(SmallPieces(pieces));
    const std::optional<CImportBatch> got = cut.Read(file);
    QVERIFY(got);
    CompareBatches(*got, expected);
    // A file that cannot be cut must be read in one piece, not in fewer pieces than asked for. The
    // number is checked after the batches, since the right result matters in both cases.
    if (inPieces)
        QCOMPARE(cut.PiecesRead(), pieces);
    else
        QCOMPARE(cut.PiecesRead(), std::size_t(1));
}

void TestExchange::piecesReportProgressOnTheCallingThreadAndCancelToNothing() {
    const QByteArray file = ManyCards();
    const std::thread::id caller = std::this_thread::get_id();
    int calls = 0;
    bool onCaller = true;
    qsizetype lastDone = 0;
    qsizetype lastTotal = 0;
    auto note = [&](qsizetype done, qsizetype total) {
        ++calls;
        // Once false it stays false, so a single call from another thread is remembered to the
        // end. The counters are plain variables, which is right only as long as the calls do come
        // from the calling thread.
        onCaller = onCaller && std::this_thread::get_id() == caller;
        lastDone = done;
        lastTotal = total;
    };
    contactimport::CPieceReader reader(SmallPieces(8));
    const std::optional<CImportBatch> read =
        reader.Read(file, [&](qsizetype done, qsizetype total) {
            note(done, total);
            return true;
        });
    QVERIFY(read);
    QCOMPARE(reader.PiecesRead(), std::size_t(8));
    QVERIFY(calls > 0);
    QVERIFY(onCaller);
    QVERIFY(lastDone <= lastTotal);
    QVERIFY(!reader.Read(file, [](qsizetype, qsizetype) { return false; }));
    // Pieces still being read stop when progress cancels.
    calls = 0;
    // Work that has no end of its own: it stops only when Read returns false. If cancelling did
    // not reach the pieces, Run would never return and the test would hang.
    auto endless = [](std::size_t, piecethreads::CPieceProgress& progress) {
        for (qsizetype bytes = 0; progress.Read(bytes); ++bytes)
            std::this_thread::yield();
    };
    QVERIFY(!piecethreads::Run(4, 100, endless, [&](qsizetype done, qsizetype total) {
        note(done, total);
        // The third call returns false. Exactly three calls are expected after it, so progress
        // must not be reported again once it has cancelled.
        return calls < 3;
    }));
    QCOMPARE(calls, 3);
    QVERIFY(onCaller);
}

void TestExchange::aPieceThatThrowsStopsTheOthersAndThrowsToTheCaller() {
    // Atomic because the pieces count it up from their own threads.
    std::atomic<int> stopped = 0;
    auto work = [&stopped](std::size_t piece, piecethreads::CPieceProgress& progress) {
        if (piece == 2)
            throw std::bad_alloc();
        // The others would go on for ever, were they not cancelled.
        for (qsizetype bytes = 0; progress.Read(bytes); ++bytes)
            std::this_thread::yield();
        // Reached only by a piece whose loop was ended from outside. Of four pieces the third
        // throws and three get here, so the count of 3 also shows that Run waits for all its
        // pieces before it throws; a piece still running could be missing from the count.
        ++stopped;
    };
    QVERIFY_THROWS_EXCEPTION(std::bad_alloc, piecethreads::Run(4, 100, work, {}));
    QCOMPARE(stopped.load(), 3);
    // The same again with a progress callback that never cancels, as the caller then has reports
    // to take in while it waits and must still learn of the exception.
    stopped = 0;
    QVERIFY_THROWS_EXCEPTION(
        std::bad_alloc, piecethreads::Run(4, 100, work, [](qsizetype, qsizetype) { return true; }));
    QCOMPARE(stopped.load(), 3);
}

// The length is found many bytes at a time: every kind of byte, at every
// place in and around such a run of bytes.
void TestExchange::plainAsciiEndsAtTheFirstOtherByteWhereverItIs() {
    // The ten characters repeated here are plain ones from the edges of what counts: tab, CR, LF,
    // blank and "~" among letters. With 80 of them the places tried lie at the start, in the
    // middle and at the end of longer runs.
    QByteArray plain;
    for (int i = 0; i < 80; ++i)
        plain += "ab\tc d\r\n~ "[i % 10];
    for (qsizetype at = 0; at < plain.size(); ++at) {
        // The other bytes are the neighbours of the plain ones: 08 before tab, 0B behind LF, 1F
        // before the blank, 7F behind "~" and 80 as the first beyond ASCII. A test of ranges that
        // is off by one shows at one of them.
        for (const char other :
             {'\0', '\x01', '\x08', '\x0B', '\x1F', '\x7F', '\x80', '\xC3', '\xFF'}) {
            QByteArray text = plain;
            text[at] = other;
            QCOMPARE(textbytes::PlainAsciiLength(text), at);
        }
        // A text with no other byte in it gives its whole length, and this is tried for each
        // length from 0 to 79, the empty text included.
        QCOMPARE(textbytes::PlainAsciiLength(QByteArrayView(plain).first(at)), at);
    }
}

// Google's label of all contacts means nothing in its own columns; a group
// of that name, from an Outlook category, is the person's in ours.
void TestExchange::ownCsvKeepsAGroupNamedLikeGooglesAllContacts() {
    CQorDoc doc;
    AddPerson(doc, "Ada", "", {"* myContacts", "Work"});
    const CImportBatch batch = Import(Export(doc, contactexport::Format::Csv));
    QVERIFY(batch.persons == Persons(doc));
}

// The writers trim and test the document's bytes for white space as the
// Unicode text they stand for has it.
void TestExchange::documentWhiteSpaceIsTheUnicodeWhiteSpaceOfEachByte() {
    for (unsigned byte = 0; byte < 256; ++byte) {
        // The character meant is that of the code page and not the one with the same number. Byte
        // 85 is an ellipsis in Windows-1252 and no white space, though U+0085 is; byte A0 is the
        // no-break space in both and has to be trimmed.
        const auto c = static_cast<char>(byte);
        QCOMPARE(IsUnicodeSpace(c),
                 QChar::isSpace(cp1252::ToUnicode(static_cast<unsigned char>(byte))));
        // Two of the byte before an "x" and one behind make four characters. If the byte is white
        // space only the "x" is left, so trimming must work at both ends and take more than one.
        QCOMPARE(TrimmedOfUnicodeSpace(std::string(2, c) + "x" + std::string(1, c)).size(),
                 IsUnicodeSpace(c) ? std::size_t(1) : std::size_t(4));
    }
}

// A card's values are UTF-8 bytes: trimming, case, white space and the
// conversion to the document's bytes must give what the Unicode text gives.
void TestExchange::utf8ValuesFollowTheRulesOfTheirUnicodeText_data() {
    QTest::addColumn<QString>("text");
    // Among these are texts whose length changes with their case: U+1E9E takes three bytes in
    // UTF-8 and its lower case, "ß", takes two. A conversion that wrote over the text in place
    // with a fixed width would go wrong there. A U+FEFF at the start is part of the value and must
    // not be dropped as a byte order mark.
    const char16_t* const texts[] = {
        u"",
        u"  Ada Lamb \t",
        u"\u00A0Zo\u00EB\u00A0",
        u"\u3000\u2028 Kana \u1680\u2009",
        u"\u0085x\u0085",
        u"\uFEFFbom\uFEFF",
        u"\uFEFF\uFEFFtwo",
        u"\u200B zero width \u200B",
        u"\u20AC \u2013 \u0153 \u0081\u008D",
        u"\u0141\u00F3d\u017A",
        u"WORK \u00C9T\u00C9 \u0130stanbul \u1E9E",
        u"line\r\nbreaks\rof\nevery kind\r",
        u"emoji \U0001F600 and e\u0301",
        u" \t a \t\t b \u00A0 c \u3000 ",
    };
    for (const char16_t* text : texts) {
        const QString unicode = QString::fromUtf16(text);
        // The text itself is the name of the row, percent-encoded so that line breaks and
        // invisible characters can be read in the output.
        QTest::newRow(qPrintable(unicode.toUtf8().toPercentEncoding(" "))) << unicode;
    }
}

void TestExchange::utf8ValuesFollowTheRulesOfTheirUnicodeText() {
    QFETCH(QString, text);
    const std::string utf8 = text.toStdString();
    const auto bytes = [](std::string_view view) {
        return QByteArray(view.data(), static_cast<qsizetype>(view.size()));
    };
    QCOMPARE(bytes(utf8text::Trimmed(utf8)), text.trimmed().toUtf8());
    QCOMPARE(utf8text::IsBlank(utf8), text.trimmed().isEmpty());
    QCOMPARE(bytes(utf8text::Simplified(utf8)), text.simplified().toUtf8());
    QCOMPARE(bytes(utf8text::Lower(utf8)), text.toLower().toUtf8());
    // An emoji is one character of four bytes but counts two here, as QString counts it.
    QCOMPARE(utf8text::Utf16Length(utf8), text.size());
    QCOMPARE(utf8text::ToUnicode(utf8), text);
    for (const bool multiLine : {false, true}) {
        CString fitted;
        // False means that the text has to go the longer way through Unicode, and that is allowed
        // only if the code page cannot hold it. True promises the same bytes as the longer way.
        // Both are asked for with and without line breaks kept, as fields of one line and of
        // several differ there.
        if (utf8text::AssignCp1252(utf8, multiLine, fitted))
            QCOMPARE(QByteArray::fromStdString(fitted),
                     QByteArray::fromStdString(documenttext::FromUnicode(text, multiLine)));
        else
            QVERIFY(!codepage::Holds(text));
    }
}

// A main function without a graphical application, so the tests run where there is no display. The
// moc file is included because the class with Q_OBJECT is defined in this source file and not in a
// header. Methods may be defined below it, as the class above declares them already.
QTEST_GUILESS_MAIN(TestExchange)
#include "test_exchange.moc"

void TestExchange::aDamagedEntryLeavesTheNextOnesWhole_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    // The notes' first 20 characters.
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QStringList>("mended");
    // The "=" at the end of the note would join END:VCARD to it and swallow the next card. The
    // card ends there all the same, and as it does have its end, nothing is reported as mended.
    QTest::newRow("soft break before END:VCARD")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ada\r\n"
                      "NOTE;ENCODING=QUOTED-PRINTABLE:ends with soft break=\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bo\r\nEND:VCARD\r\n")
        << QStringList{"Ada", "Bo"} << QStringList{"ends with soft break", ""} << QStringList();
    const QString card1 =
        QStringLiteral("card 1: it has no END:VCARD; it ends where the next card begins");
    // Here the soft break stands before the next card's beginning, in lower case. The first card
    // gets its note without the "=", ends there and is reported, while the two cards after it stay
    // whole.
    QTest::newRow("soft break before the next BEGIN:VCARD")
        << QByteArray("BEGIN:VCARD\nFN:Ada\nNOTE;QUOTED-PRINTABLE:caf=C3=A9=\nbegin:vcard\n"
                      "FN:Bo\nEND:VCARD\nBEGIN:VCARD\nFN:Cy\nEND:VCARD\n")
        << QStringList{"Ada", "Bo", "Cy"} << QStringList{"caf\xC3\xA9", "", ""}
        << QStringList{card1};
    QTest::newRow("no END:VCARD before the next card")
        << QByteArray("BEGIN:VCARD\r\nFN:Ada\r\nBEGIN:VCARD\r\nFN:Bo\r\nEND:VCARD\r\n")
        << QStringList{"Ada", "Bo"} << QStringList{"", ""} << QStringList{card1};
    // Bo is the card nested in AGENT and never becomes a person. Neither card has an end when the
    // third begins, so both end there, but only the outer one is an entry and it alone is
    // reported.
    QTest::newRow("no END:VCARD of an AGENT's card before the next card")
        << QByteArray("BEGIN:VCARD\r\nFN:Ada\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Bo\r\n"
                      "BEGIN:VCARD\r\nFN:Cy\r\nEND:VCARD\r\n")
        << QStringList{"Ada", "Cy"} << QStringList{"", ""} << QStringList{card1};
    QTest::newRow("an AGENT's card inside")
        << QByteArray("BEGIN:VCARD\r\nFN:Ada\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Bo\r\n"
                      "END:VCARD\r\nNOTE:after\r\nEND:VCARD\r\n")
        << QStringList{"Ada"} << QStringList{"after"} << QStringList();
    // The first END:VCARD has a blank before it, so it is not the end of the card but goes on with
    // the value, which loses the blank. The card ends at the second one.
    QTest::newRow("soft break joins the lines between")
        << QByteArray("BEGIN:VCARD\r\nFN:Ada\r\nNOTE;ENCODING=QUOTED-PRINTABLE:one=\r\n"
                      "two=\r\n END:VCARD\r\nEND:VCARD\r\n")
        << QStringList{"Ada"} << QStringList{"onetwoEND:VCARD"} << QStringList();
    // Rows are counted with the header as row 1, so Ann is row 2 and Bo, with the open quote, row
    // 3.
    const QString row3 =
        QStringLiteral("row 3: a quote is never closed; it was read as a plain character");
    QTest::newRow("quote open to the end of the file")
        << QByteArray("Name,Notes\r\nAnn,one\r\nBo,\"never closed\r\nCy,three\r\n")
        << QStringList{"Ann", "Bo", "Cy"} << QStringList{"one", "\"never closed", "three"}
        << QStringList{row3};
    // When the quote turns out never to close, the cell is read again as plain text. The doubled
    // quotes in it then stay doubled and the first quote stays too, while those in Ann's cell,
    // which is closed, become single ones.
    QTest::newRow("doubled quote, then open to the end")
        << QByteArray("Name,Notes\nAnn,\"a \"\"b\"\" c\"\nBo,\"say \"\"hi\nCy,three")
        << QStringList{"Ann", "Bo", "Cy"} << QStringList{"a \"b\" c", "\"say \"\"hi", "three"}
        << QStringList{row3};
    // The next quote in the file is Dee's, further away than a value may be long. Taking Bo's cell
    // to reach that far would swallow two rows, so the quote counts as never closed, and Dee's own
    // quotes work as usual.
    QTest::newRow("quote closed only past the longest value")
        << "Name,Notes\r\nAnn,one\r\nBo,\"open\r\nCy," +
               QByteArray(valuelimits::kMaxValueBytes, 'x') + "\r\nDee,\"closed\"\r\n"
        << QStringList{"Ann", "Bo", "Cy", "Dee"}
        << QStringList{"one", "\"open", QString(20, QLatin1Char('x')), "closed"}
        << QStringList{row3};
}

void TestExchange::aDamagedEntryLeavesTheNextOnesWhole() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QFETCH(QStringList, notes);
    QFETCH(QStringList, mended);
    const CImportBatch batch = Import(file);
    QStringList gotNames;
    QStringList gotNotes;
    for (const CPerson& person : batch.persons) {
        // Reading the document's bytes as Latin-1 is enough for these names and notes, as the two
        // code pages agree from A0 up, where "é" is.
        gotNames << QString::fromLatin1(person.m_strName.c_str());
        gotNotes << QString::fromLatin1(person.m_strNotes.substr(0, 20));
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotNotes, notes);
    QCOMPARE(batch.mended, mended);
    QVERIFY(batch.skipped.isEmpty());
    // The second argument is an empty result of adding, since only the lines about mended entries
    // matter here. The singular in the text holds because no row of the table mends more than one
    // entry.
    for (const QString& line : mended)
        QVERIFY(contactimport::Summary(batch, {}).contains(
            QStringLiteral("1 entry was read as well as it could be:\n  ") + line));
}

void TestExchange::leavingOutManyEntriesIsAWarning_data() {
    QTest::addColumn<int>("persons");
    QTest::addColumn<int>("leftOut");
    QTest::addColumn<QString>("warning");
    QTest::newRow("none left out") << 5 << 0 << QString();
    QTest::newRow("one in a hundred") << 99 << 1 << QString();
    // There are two limits, and going past either one gives the warning. 1 of 100 is just one in a
    // hundred and gives none, 1 of 99 is more. 10 left out give none, however many there are,
    // while 11 of 100,011 do, though they are far less than one in a hundred.
    QTest::newRow("more than one in a hundred")
        << 98 << 1 << QStringLiteral("1 of 99 entries was left out.");
    QTest::newRow("ten of many") << 100000 << 10 << QString();
    QTest::newRow("eleven of many")
        << 100000 << 11 << QStringLiteral("11 of 100,011 entries were left out.");
    QTest::newRow("all") << 0 << 3 << QStringLiteral("3 of 3 entries were left out.");
}

void TestExchange::leavingOutManyEntriesIsAWarning() {
    QFETCH(int, persons);
    QFETCH(int, leftOut);
    QFETCH(QString, warning);
    CImportBatch batch;
    // The batch is made by hand: the warning goes by the numbers of persons and of entries left
    // out, whose sum is the total in its text. Empty persons will do.
    batch.persons.resize(static_cast<std::size_t>(persons));
    for (int i = 0; i < leftOut; ++i)
        batch.skipped << QStringLiteral("card %1: it has no name").arg(i + 1);
    QCOMPARE(contactimport::LeftOutWarning(batch), warning);
}

void TestExchange::manyCategoriesOfACardAreEachKeptOnce_data() {
    QTest::addColumn<QByteArray>("file");
    QByteArray categories;
    QByteArray column;
    // With 40,000 names, comparing each new one with those before it would take some 800 million
    // comparisons. The names are told apart by their numbers alone, so no two of these are the
    // same.
    for (int i = 0; i < 40000; ++i) {
        categories += "Group " + QByteArray::number(i) + ",";
        column += "Group " + QByteArray::number(i) + " ::: ";
    }
    // Again in another case, and with letters beyond ASCII.
    const QByteArray again = "group 7,GROUP 39999,gr\xC3\x9C\x45N,Gr\xC3\xBC\x65n";
    QTest::newRow("plain vCard") << "BEGIN:VCARD\r\nFN:Many\r\nCATEGORIES:" + categories + again +
                                        "\r\nEND:VCARD\r\n";
    QTest::newRow("vCard with a group beyond the code page")
        << "BEGIN:VCARD\r\nFN:Many\r\nCATEGORIES:" + categories + again +
               ",\xCE\xA9\r\nEND:VCARD\r\n";
    QTest::newRow("own CSV") << "Name,Groups\r\nMany," + column +
                                    QByteArray(again).replace(",", " ::: ") + "\r\n";
}

void TestExchange::manyCategoriesOfACardAreEachKeptOnce() {
    QFETCH(QByteArray, file);
    const CImportBatch batch = Import(file);
    QCOMPARE(batch.persons.size(), std::size_t(1));
    const CStringList& groups = batch.persons.front().m_groups;
    const bool beyond = QByteArray(QTest::currentDataTag()).contains("beyond");
    // 40,000 numbered groups, one for the name with "Ü" in its two spellings, and one more in the
    // row whose name says "beyond". That word in the row's name is what the test goes by.
    QCOMPARE(groups.size(), std::size_t(40000 + 1 + (beyond ? 1 : 0)));
    // The spelling met first is kept: "Group 7" and not the later "group 7", and likewise the one
    // with the capitals for the last name. The places in the list show that the order of the file
    // is kept as well.
    QCOMPARE(groups[7], CString("Group 7"));
    QCOMPARE(groups[39999], CString("Group 39999"));
    QCOMPARE(groups[40000], CString("gr\xDC"
                                    "EN"));
}

void TestExchange::readingStopsPastTheMostADocumentHolds_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<std::size_t>("pieces");
    // More than the 65,535 persons a document holds, by some 4,500, so that reading must stop
    // before the end of the file when it is done in one piece.
    const int entries = 70000;
    const QByteArray cards = QByteArray("BEGIN:VCARD\r\nFN:a\r\nEND:VCARD\r\n").repeated(entries);
    const QByteArray rows = "Name\r\n" + QByteArray("a\r\n").repeated(entries);
    QTest::newRow("cards") << cards << std::size_t(1);
    QTest::newRow("cards in pieces") << cards << std::size_t(4);
    QTest::newRow("rows") << rows << std::size_t(1);
    QTest::newRow("rows in pieces") << rows << std::size_t(4);
}

void TestExchange::readingStopsPastTheMostADocumentHolds() {
    QFETCH(QByteArray, file);
    QFETCH(std::size_t, pieces);
    contactimport::CPieceReader reader(pieces == 1 ? contactimport::Cutting{}
                                                   : SmallPieces(pieces));
    const CImportBatch batch = *reader.Read(file);
    QVERIFY(batch.persons.size() > CQorDoc::kMaxPersons);
    // A piece does not know what the others have read, so each may go on to one past the limit
    // before it stops. In one piece that makes exactly 65,536 persons: enough to show that there
    // are too many, without reading the rest.
    QVERIFY(batch.persons.size() <= pieces * (CQorDoc::kMaxPersons + 1));
    QCOMPARE(reader.PiecesRead(), pieces);
    QCOMPARE(contactimport::WhyNotAdded(batch, CQorDoc()),
             QStringLiteral("A document holds at most 65,535 persons; the files imported hold "
                            "more."));
}

void TestExchange::aCappedAddressSpaceReadsInFewerPieces() {
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_AS, &before), 0);
    // The hard limit can be lowered but not raised again by an ordinary process, so under a low
    // one the case without a cap cannot be set up, and the test is skipped. The number is made as
    // an rlim_t before the shift, which would overflow an int.
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < (rlim_t(4) << 30))
        QSKIP("the address space is capped below 4 GB already");
    std::vector<std::size_t> most;
    for (const rlim_t cap : {rlim_t(600) << 20, rlim_t(1200) << 20, RLIM_INFINITY}) {
        rlimit capped = before;
        // Only the soft limit is changed, which may be raised again up to the hard one. The cap is
        // held to the hard limit because a soft limit above it is refused.
        capped.rlim_cur = std::min(cap, before.rlim_max);
        QCOMPARE(setrlimit(RLIMIT_AS, &capped), 0);
        most.push_back(contactimport::Cutting::MostPiecesHere());
        // The limit is put back at once and the numbers are compared after the loop. A difference
        // found under the cap would leave it in force for the tests that follow.
        QCOMPARE(setrlimit(RLIMIT_AS, &before), 0);
    }
    // The number of threads may be reported as 0 when it is not known, hence the lower bound of 1.
    // On a machine with a single thread the middle cap can give no more than 1 either, which the
    // smaller of 2 and this number takes care of.
    const std::size_t machine = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
    QCOMPARE(most, (std::vector<std::size_t>{1, std::min<std::size_t>(2, machine), machine}));
}

void TestExchange::theLongestValueExportedImportsBack_data() {
    QTest::addColumn<contactexport::Format>("format");
    QTest::addColumn<qsizetype>("bytes");
    for (const auto& [name, format] : {std::pair{"vCard 3.0", contactexport::Format::VCard3},
                                       {"vCard 4.0", contactexport::Format::VCard4},
                                       {"CSV", contactexport::Format::Csv}}) {
        QTest::addRow("%s, 5 MB", name) << format << qsizetype(5 << 20);
        if (format != contactexport::Format::VCard4)
            QTest::addRow("%s, the longest", name) << format << valuelimits::kMaxValueBytes;
    }
}

// Escapes, quotes, line breaks and letters of two UTF-8 bytes all through.
void TestExchange::theLongestValueExportedImportsBack() {
    QFETCH(contactexport::Format, format);
    QFETCH(qsizetype, bytes);
    CQorDoc doc;
    const std::string pattern = "a,b;c\\d\"e\r\n\xE9\xE8 ";
    std::string note;
    note.reserve(static_cast<std::size_t>(bytes));
    // Only whole patterns of 14 bytes are added, so none is cut between its CR and LF; the rest is
    // filled with "x" to the exact length. For 5,242,880 bytes that makes 374,491 patterns, or
    // 5,242,874 bytes, and six letters.
    while (note.size() + pattern.size() <= static_cast<std::size_t>(bytes))
        note += pattern;
    note.resize(static_cast<std::size_t>(bytes), 'x');
    AddPerson(doc, "Long Note")->m_strNotes = note;
    // The person after the long one shows that the reader finds the end of the value and goes on
    // from the right place.
    AddPerson(doc, "After");
    const auto exported = contactexport::Export(doc.m_personList, format);
    QCOMPARE(exported->exported, 2);
    // The text in the file is longer than the note, as each accented letter takes two bytes in
    // UTF-8 and escapes or doubled quotes are added. A note just at the limit must still go out
    // and come back whole.
    QCOMPARE(exported->overlong, 0);
    const CImportBatch batch = Import(exported->bytes);
    QCOMPARE(batch.skipped, QStringList());
    QCOMPARE(batch.badLines, 0);
    QCOMPARE(batch.persons.size(), std::size_t(2));
    // Compared with QVERIFY, so that a failure does not try to print megabytes.
    QVERIFY(batch.persons.front().m_strNotes == note);
}

void TestExchange::aLongerValueIsLeftOutOfTheExportAndCounted() {
    for (const contactexport::Format format :
         {contactexport::Format::VCard3, contactexport::Format::Csv}) {
        CQorDoc doc;
        AddPerson(doc, "Before");
        AddPerson(doc, "Too Long")->m_strNotes =
            std::string(static_cast<std::size_t>(valuelimits::kMaxValueBytes) + 1, 'x');
        // A group name of a megabyte is within the limit, and the person with it is exported. So
        // the two exported are the first and the last.
        AddPerson(doc, "After")->m_groups = {std::string(1 << 20, 'g')};
        const auto exported = contactexport::Export(doc.m_personList, format);
        QCOMPARE(exported->exported, 2);
        QCOMPARE(exported->overlong, 1);
        QVERIFY(!exported->bytes.contains("Too Long"));
    }
}

void TestExchange::groupNamesTrimmedAreCountedInTheSummary_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("trimmed");
    // " Work" and "Chess" with a tab behind it are the two; "Home" and the second card's "Work"
    // have no blanks to lose. Once trimmed, the first is the same group as the second card's.
    QTest::newRow("vCard") << QByteArray("BEGIN:VCARD\r\nFN:A\r\nCATEGORIES: Work,Chess\t,Home\r\n"
                                         "END:VCARD\r\nBEGIN:VCARD\r\nFN:B\r\n"
                                         "CATEGORIES:Work\r\nEND:VCARD\r\n")
                           << 2;
    QTest::newRow("vCard beyond the code page")
        << QByteArray("BEGIN:VCARD\r\nFN:\xCE\xA9\r\nCATEGORIES:Work \r\nEND:VCARD\r\n") << 1;
    // The blanks around ":::" belong to the separator and do not count as trimmed.
    QTest::newRow("none") << QByteArray("Name,Groups\r\nA,Work ::: Chess\r\n") << 0;
}

void TestExchange::groupNamesTrimmedAreCountedInTheSummary() {
    QFETCH(QByteArray, file);
    QFETCH(int, trimmed);
    const CImportBatch batch = Import(file);
    QCOMPARE(batch.trimmedGroups, trimmed);
    QCOMPARE(batch.persons.front().m_groups.front(), CString("Work"));
    const QString summary = contactimport::Summary(batch, {});
    if (trimmed == 0)
        QVERIFY(!summary.contains(QLatin1String("trimmed")));
    else
        QVERIFY2(summary.contains(QStringLiteral("%1 group name%2 trimmed of the blanks at")
                                      .arg(trimmed)
                                      .arg(QLatin1String(trimmed == 1 ? " was" : "s were"))),
                 qPrintable(summary));
}

void TestExchange::propertiesNoFieldTakesAreCountedByNameInTheSummary_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("line");
    const auto card = [](const char* lines) {
        return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + QByteArray(lines) + "END:VCARD\r\n";
    };
    // The names come with the highest count first, and those with the same count in alphabetical
    // order, which makes the line the same each time.
    QTest::newRow("iPhone: photos, dates, social profiles")
        << Fixture("iphone-extras.vcf") << true
        << "Kept beside the document, in no field: 3 X-SOCIALPROFILE, 2 PHOTO, 1 IMPP, "
           "1 X-ABADR, 1 X-ABDATE, 1 X-ABRELATEDNAMES.";
    QTest::newRow("not kept") << card("FN:A\r\nPHOTO;VALUE=uri:http://example.com/a.jpg\r\n")
                              << false << "In no field, and not kept: 1 PHOTO.";
    // These properties say something about the card or about another of its lines, not about the
    // person, so the summary passes over them.
    QTest::newRow("about the card alone")
        << card("PRODID:x\r\nUID:1\r\nREV:2020-01-01\r\nX-ABUID:1\\:ABPerson\r\n"
                "CLIENTPIDMAP:1;urn:uuid:1\r\nFN:A\r\nitem1.TEL:1\r\nitem1.X-ABLabel:Boat\r\n")
        << true << QString();
    // The two lines differ in case and one has a group prefix, yet they are counted under one
    // name, written in capitals.
    QTest::newRow("any case, any group prefix")
        << card("FN:A\r\nitem1.x-abdate:2000-01-01\r\nX-ABDate:2001-01-01\r\n") << true
        << "Kept beside the document, in no field: 2 X-ABDATE.";
    QTest::newRow("a card left out counts nothing")
        << card("FN:A\r\nGEO:1;2\r\n") + card("NOTE:nameless\r\nPHOTO:x\r\n") << true
        << "Kept beside the document, in no field: 1 GEO.";
    // Eight names are in no field, of which six are shown. GEO and X-B lead with two each, then
    // KEY, LOGO, MAILER and SOUND follow by the alphabet. TZ and X-A are left, one line each,
    // which makes the 2 others.
    QTest::newRow("past six names, the rest counted")
        << card("FN:A\r\nGEO:1\r\nGEO:2\r\nKEY:k\r\nLOGO:l\r\nSOUND:s\r\nTZ:t\r\nMAILER:m\r\n"
                "X-A:1\r\nX-B:1\r\nX-B:2\r\n")
        << true
        << "Kept beside the document, in no field: 2 GEO, 2 X-B, 1 KEY, 1 LOGO, 1 MAILER, 1 "
           "SOUND and 2 others.";
}

void TestExchange::propertiesNoFieldTakesAreCountedByNameInTheSummary() {
    QFETCH(QByteArray, file);
    QFETCH(bool, kept);
    QFETCH(QString, line);
    CImportBatch batch = Import(file);
    CQorDoc doc;
    const contactimport::AddResult added = contactimport::Add(batch, doc);
    CDocumentCards cards;
    // Whether this is called decides between the two wordings of the line, so it has to come
    // before the summary is made.
    if (kept)
        contactimport::KeepCards(batch, cards);
    // The line about these properties is the last of the summary, so only that one is compared and
    // the counts before it do not matter here.
    const QStringList lines = contactimport::Summary(batch, added).split(QLatin1Char('\n'));
    if (line.isEmpty())
        QVERIFY2(!lines.back().contains(QLatin1String("in no field")), qPrintable(lines.back()));
    else
        QCOMPARE(lines.back(), line);
}

void TestExchange::entriesLeftOutOfSeveralFilesNameTheirFile() {
    const QByteArray unnamed = "BEGIN:VCARD\r\nNOTE:n\r\nEND:VCARD\r\n";
    const QByteArray unended = "BEGIN:VCARD\r\nFN:A\r\nBEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n";
    CImportBatch one;
    one.Append(Import("BEGIN:VCARD\r\nFN:Ok\r\nEND:VCARD\r\n" + unnamed), "a.vcf");
    QCOMPARE(contactimport::Summary(one, {}).split('\n').at(2), "  card 2: it has no name");
    CImportBatch several;
    several.Append(Import(unnamed + unnamed), "a.vcf");
    several.Append(Import("Name\r\nok\r\n"), "b.csv");
    // The card without an end is card 1 and the one that ends it card 2, so the nameless card is
    // card 3. The numbers begin anew with each file.
    several.Append(Import(unended + unnamed), "c.vcf");
    const QStringList expected{
        "2 persons and 0 groups added.",
        "3 entries left out:",
        "  a.vcf, card 1: it has no name",
        "  a.vcf, card 2: it has no name",
        "  c.vcf, card 3: it has no name",
        "1 entry was read as well as it could be:",
        "  c.vcf, card 1: it has no END:VCARD; it ends where the next card begins",
    };
    // The first line is made from the result passed in and not from the batch, so the numbers here
    // are free. Entries left out and entries mended have a heading each, with the files in the
    // order in which they were appended.
    QCOMPARE(contactimport::Summary(several, {2, 0}).split('\n'), expected);
}

void TestExchange::aCardWithoutANameIsNamedByWhatItHas_data() {
    QTest::addColumn<QByteArray>("file");
    // Empty when the card is left out.
    QTest::addColumn<QByteArray>("name");
    const auto card = [](const char* lines) {
        // The empty N is there in each card, so a name of nothing but separators must count as no
        // name, and the other properties come into play.
        return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\n" + QByteArray(lines) + "END:VCARD\r\n";
    };
    QTest::newRow("organization first")
        << card("TEL:555\r\nEMAIL:x@example.com\r\nORG:Acme;Lab\r\n") << QByteArray("Acme, Lab");
    QTest::newRow("e-mail before phone")
        << card("TEL;TYPE=CELL:555\r\nEMAIL: x@example.com \r\n") << QByteArray("x@example.com");
    QTest::newRow("phone alone") << card("TEL;TYPE=CELL:+1 555 0100\r\n")
                                 << QByteArray("+1 555 0100");
    // Two cards, whose names the test joins with a line break. From the first the "tel:" is taken
    // off. The second's number has escaped line breaks in it, and its first line that is not
    // blank, trimmed, becomes the name.
    QTest::newRow("4.0 tel: URI, first of its lines")
        << card("TEL;VALUE=uri:tel:+49-30-1\r\n") + card("TEL:\\n 555 \\n556\r\n")
        << QByteArray("+49-30-1\n555");
    QTest::newRow("CSV row with a phone alone")
        << QByteArray("Name,Phone\r\n,555-0100\r\n") << QByteArray("555-0100");
    QTest::newRow("a note alone") << card("NOTE:who?\r\n") << QByteArray();
}

void TestExchange::aCardWithoutANameIsNamedByWhatItHas() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, name);
    const CImportBatch batch = Import(file);
    QStringList names;
    for (const CPerson& person : batch.persons)
        names << QString::fromStdString(person.m_strName);
    QCOMPARE(names.join('\n').toUtf8(), name);
    // An empty name in the table means that no person came of the card, and then an entry must be
    // counted as left out; otherwise none may be.
    QCOMPARE(batch.skipped.isEmpty(), !name.isEmpty());
}

void TestExchange::ofSeveralNamesTheCardTakesThePreferredOneTheCodePageHolds_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("transliterated");
    const auto card = [](const char* version, const char* lines) {
        return "BEGIN:VCARD\r\nVERSION:" + QByteArray(version) + "\r\n" + QByteArray(lines) +
               "END:VCARD\r\n";
    };
    QTest::newRow("the first") << card("3.0", "FN:First\r\nFN:Second\r\n") << QByteArray("First")
                               << 0;
    // The lowest PREF wins over the order of the lines and over a name without one. C and D have
    // the same, and the earlier one is taken.
    QTest::newRow("4.0 PREF=1 before PREF=2")
        << card("4.0", "FN:A\r\nFN;PREF=2:B\r\nFN;PREF=1:C\r\nFN;PREF=1:D\r\n") << QByteArray("C")
        << 0;
    QTest::newRow("3.0 TYPE=PREF")
        << card("3.0", "FN:A\r\nFN;TYPE=work,pref:B\r\n") << QByteArray("B") << 0;
    // Names with the same ALTID are one name written in several ways, so the second can take the
    // place of the first without loss. Nothing is transliterated then, and the count stays 0.
    QTest::newRow("of ALTID alternatives, the one the code page holds")
        << card("4.0", "FN;ALTID=1;LANGUAGE=ja:\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E\r\n"
                       "FN;ALTID=1;LANGUAGE=en:Taro Yamada\r\n")
        << QByteArray("Taro Yamada") << 0;
    QTest::newRow("the preferred one when the code page holds it")
        << card("4.0", "FN;ALTID=1;LANGUAGE=en:Zoe\r\nFN;ALTID=1;PREF=1;LANGUAGE=fr:Zo\xC3\xAB\r\n")
        << QByteArray("Zo\xEB") << 0;
    // The accent follows its letter as a character of its own, which the code page lacks. Put
    // together the two are "é", byte E9, so this name counts as held and is taken before the Greek
    // one.
    QTest::newRow("accents written apart count as held")
        << card("4.0", "FN;ALTID=1:\xCE\xA9mega\r\nFN;ALTID=1:Jose\xCC\x81\r\n")
        << QByteArray("Jos\xE9") << 0;
    // Another ALTID means another name and not another writing of this one. The first name stays
    // the choice and is transliterated, though the second would have fitted as it is.
    QTest::newRow("not of another ALTID")
        << card("4.0", "FN;ALTID=1:\xC5\x81ukasz\r\nFN;ALTID=2:Lukas\r\n") << QByteArray("Lukasz")
        << 1;
    QTest::newRow("none held: the preferred, transliterated")
        << card("4.0", "FN;ALTID=1:\xC5\x81ukasz\r\nFN;ALTID=1:\xCE\xA9\r\n")
        << QByteArray("Lukasz") << 1;
}

void TestExchange::ofSeveralNamesTheCardTakesThePreferredOneTheCodePageHolds() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, name);
    QFETCH(int, transliterated);
    const CImportBatch batch = Import(file);
    QCOMPARE(batch.persons.size(), std::size_t(1));
    QCOMPARE(QByteArray::fromStdString(batch.persons.front().m_strName), name);
    // The file is a single card, so its kept text must be the file to the last byte, with the
    // names that were not chosen.
    QCOMPARE(int(batch.transliterated.size()), transliterated);
    // The card kept holds every name.
    QCOMPARE(QByteArray::fromStdString(batch.cards.begin()->second), file);
}

void TestExchange::aNameTheCodePageLacksIsFittedAsItsReading_data() {
    QTest::addColumn<QByteArray>("file");
    // One for each card, in order.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("transliterated");
    // In the third card only the family name has a reading, which is used, and the given name is
    // transliterated by itself. The fourth has no reading, and the whole name is transliterated.
    // All four count as transliterated, as none is stored as it was written.
    QTest::newRow("iPhone: kana readings, Latin ones, a family reading alone, none")
        << Fixture("japanese-phonetic.vcf")
        << QStringList{"yamada tarou", "Wang Xiaoming", "satou hua zi", "ling mu yi lang"} << 4;
    const auto card = [](const char* version, const char* lines) {
        return "BEGIN:VCARD\r\nVERSION:" + QByteArray(version) + "\r\n" + QByteArray(lines) +
               "END:VCARD\r\n";
    };
    // The comma in SORT-AS parts the family reading from the given one. The name itself has the
    // family name first, so the readings are put in that order, with a blank between them.
    QTest::newRow("4.0 SORT-AS of N")
        << card("4.0", "FN:\xE5\xB1\xB1\xE7\x94\xB0 \xE8\x8A\xB1\xE5\xAD\x90\r\n"
                       "N;SORT-AS=\"Yamada,Hanako\":\xE5\xB1\xB1\xE7\x94\xB0;"
                       "\xE8\x8A\xB1\xE5\xAD\x90;;;\r\n")
        << QStringList{"Yamada Hanako"} << 1;
    // The two sources are mixed part by part: the given name has a phonetic property, which goes
    // before the "Olezhek" of SORT-AS, while the family name has only SORT-AS. The order is that
    // of FN, not that of N.
    QTest::newRow("X-PHONETIC before SORT-AS, the given name first as the name has it")
        << card("4.0", "X-PHONETIC-FIRST-NAME:Oleg\r\nFN:\xD0\x9E\xD0\xBB\xD0\xB5\xD0\xB3 "
                       "\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2\r\n"
                       "N;SORT-AS=\"Petrov,Olezhek\":\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE"
                       "\xD0\xB2;\xD0\x9E\xD0\xBB\xD0\xB5\xD0\xB3;;;\r\n")
        << QStringList{"Oleg Petrov"} << 1;
    QTest::newRow("a name the code page holds keeps it")
        << card("3.0", "FN:Anna M\xC3\xBCller\r\nN:M\xC3\xBCller;Anna;;;\r\n"
                       "X-PHONETIC-LAST-NAME:Myuller\r\n")
        << QStringList{"Anna M\u00FCller"} << 0;
    // The reading belongs to a person's name, and this name was borrowed from the organization. It
    // is fitted letter by letter, which keeps the "ó". The literal is split because the "d" behind
    // the escape is a hexadecimal digit.
    QTest::newRow("a name from the organization has no reading")
        << card("3.0", "ORG:\xC5\x81\xC3\xB3"
                       "d\xC5\xBA\r\nX-PHONETIC-LAST-NAME:Woodge\r\n")
        << QStringList{"L\u00F3dz"} << 1;
}

void TestExchange::aNameTheCodePageLacksIsFittedAsItsReading() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    // How many names were counted as transliterated.
    QFETCH(int, transliterated);
    const CImportBatch batch = Import(file);
    QStringList got;
    for (const CPerson& person : batch.persons)
        got << documenttext::ToUnicode(person.m_strName);
    QCOMPARE(got, names);
    // Other fields of a card can be transliterated too and have lines of their own, so only those
    // of the name are counted.
    const auto fittedNames = std::count_if(
        batch.transliterated.begin(), batch.transliterated.end(),
        [](const CTransliteratedField& field) { return field.field == QLatin1String("Name"); });
    QCOMPARE(int(fittedNames), transliterated);
}

void TestExchange::groupCardsBecomeGroupsOfThePersonsTheyName_data() {
    QTest::addColumn<QByteArray>("file");
    // "Name: group, group" for each person, in order.
    QTest::addColumn<QStringList>("persons");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("summary");
    // Work is in each expected list because the test puts it into the document beforehand. A group
    // card without members still gives its group. A member whose UID no card has is counted in the
    // summary and not taken for an entry left out.
    QTest::newRow("Apple 3.0, a member not in the file, a group without members")
        << Fixture("apple-groups.vcf")
        << QStringList{"John Appleseed: Book Club", "Kate Bell: Book Club", "Anna Haro: "}
        << QStringList{"Work", "Book Club", "Neighbours"}
        << "3 persons and 2 groups added.\n1 member named by group cards was not among the "
           "cards read.";
    // The group card comes before the cards it names, so members can only be matched with persons
    // once the whole file has been read.
    QTest::newRow("Nextcloud 4.0, the group first, UIDs in any case and with urn:uuid:")
        << Fixture("nextcloud-4.0-group.vcf")
        << QStringList{"Lena Vogel: Team", "Omar Haddad: Team"} << QStringList{"Work", "Team"}
        << "2 persons and 1 group added.\n1 member named by group cards was not among the "
           "cards read.";
    const QByteArray member = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nUID:1\r\nEND:VCARD\r\n";
    // The name is trimmed and compared without regard to case, so no group is added and the person
    // gets the document's spelling. The member is named with "urn:uuid:" and the card's UID is
    // without it; they are the same all the same.
    QTest::newRow("a group the document has, in another case")
        << "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:Group\r\nFN:WORK \r\nMEMBER:urn:uuid:1\r\n"
           "END:VCARD\r\n" +
               member
        << QStringList{"Ann: Work"} << QStringList{"Work"} << "1 person and 0 groups added.";
    // Without a name there is no group to make, so the card is left out with a reason of its own.
    // The person it names is still added, without a group.
    QTest::newRow("a group card without a name is left out")
        << "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nMEMBER:urn:uuid:1\r\nEND:VCARD\r\n" + member
        << QStringList{"Ann: "} << QStringList{"Work"}
        << "1 person and 0 groups added.\n1 entry left out:\n  card 1: it is a group card "
           "without a name";
    QTest::newRow("other kinds are persons")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:org\r\nFN:Acme\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nX-ADDRESSBOOKSERVER-KIND:individual\r\n"
                      "FN:Bo\r\nEND:VCARD\r\n")
        << QStringList{"Acme: ", "Bo: "} << QStringList{"Work"} << "2 persons and 0 groups added.";
}

void TestExchange::groupCardsBecomeGroupsOfThePersonsTheyName() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, persons);
    QFETCH(QStringList, groups);
    QFETCH(QString, summary);
    CImportBatch batch = Import(file);
    CQorDoc doc;
    doc.m_groupList = {"Work"};
    const contactimport::AddResult added = contactimport::Add(batch, doc);
    QStringList got;
    for (const CPerson* person : doc.m_personList) {
        QStringList names;
        for (const CString& group : person->m_groups)
            names << QString::fromStdString(group);
        // A person without groups gives the name, a colon and a blank, which is why the table has
        // texts such as "Ann: ".
        got << QString::fromStdString(person->m_strName) + ": " + names.join(", ");
    }
    QCOMPARE(got, persons);
    QStringList documentGroups;
    for (const CString& group : doc.m_groupList)
        documentGroups << QString::fromStdString(group);
    QCOMPARE(documentGroups, groups);
    QCOMPARE(contactimport::Summary(batch, added), summary);
}

void TestExchange::textTheCodePageLacksIsComposedThenFittedAndCounted_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("transliterated");
    QTest::addColumn<int>("notStored");
    const auto card = [](const char* name) {
        return "BEGIN:VCARD\r\nFN:" + QByteArray(name) + "\r\nEND:VCARD\r\n";
    };
    // e and o with their accents apart, as macOS writes them.
    QTest::newRow("decomposed accents")
        << card("Jose\xCC\x81 Mu\xCC\x88ller") << QByteArray("Jos\xE9 M\xFCller") << 0 << 0;
    QTest::newRow("decomposed in CSV") << QByteArray("Name\r\nRene\xCC\x81"
                                                     "e\r\n")
                                       << QByteArray("Ren\xE9"
                                                     "e")
                                       << 0 << 0;
    // The emoji becomes one "?", though it is two units in UTF-16. That is counted as a character
    // not stored, apart from transliteration, since here something is lost and not only written in
    // another way.
    QTest::newRow("emoji") << card("Ana \xF0\x9F\x98\x80") << QByteArray("Ana ?") << 0 << 1;
    // One field can be counted in both ways: the "Ł" is transliterated and the emoji not stored.
    QTest::newRow("transliterated and emoji")
        << card("\xC5\x81ukasz \xF0\x9F\x98\x80") << QByteArray("Lukasz ?") << 1 << 1;
    QTest::newRow("transliterated") << card("\xC5\x81ukasz") << QByteArray("Lukasz") << 1 << 0;
}

void TestExchange::textTheCodePageLacksIsComposedThenFittedAndCounted() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, name);
    QFETCH(int, transliterated);
    QFETCH(int, notStored);
    const CImportBatch batch = Import(file);
    QCOMPARE(batch.persons.size(), std::size_t(1));
    QCOMPARE(QByteArray::fromStdString(batch.persons.front().m_strName), name);
    QCOMPARE(int(batch.transliterated.size()), transliterated);
    QCOMPARE(int(batch.notStored.size()), notStored);
    const QString summary = contactimport::Summary(batch, {});
    // Both texts are compared with their counts in both directions, so a summary that mentions
    // them when the count is 0 fails as well.
    QCOMPARE(summary.contains(QLatin1String("1 field has characters that could not be stored; "
                                            "they became \"?\".")),
             notStored > 0);
    QCOMPARE(summary.contains(QLatin1String("transliterated")), transliterated > 0);
}

void TestExchange::theKindOfFileIsToldByItsContent_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("badLines");
    const QString card = QStringLiteral("BEGIN:VCARD\r\nFN:Zo\u00EB\r\nEND:VCARD\r\n");
    const QString rows = QStringLiteral("Name,Notes\r\nZo\u00EB,one\r\n");
    // An encoder made without the flag for it writes no byte order mark. The reader then has only
    // the bytes themselves to tell the encoding by, in these texts the zero that goes with each
    // ASCII letter, behind it in the little-endian form and before it in the other.
    const auto utf16 = [](const QString& text, QStringConverter::Encoding encoding) {
        return QByteArray(QStringEncoder(encoding)(text));
    };
    QTest::newRow("vCard in UTF-16LE without BOM")
        << utf16(card, QStringConverter::Utf16LE) << QStringList{"Zo\u00EB"} << 0;
    QTest::newRow("vCard in UTF-16BE without BOM")
        << utf16(card, QStringConverter::Utf16BE) << QStringList{"Zo\u00EB"} << 0;
    QTest::newRow("CSV in UTF-16LE without BOM")
        << utf16(rows, QStringConverter::Utf16LE) << QStringList{"Zo\u00EB"} << 0;
    // The end without a beginning is no card, but it must not keep the file from being taken for a
    // vCard. It is counted as one bad line, and the card after it is read as usual.
    QTest::newRow("a stray END:VCARD first")
        << QByteArray("end:vcard\r\nBEGIN:VCARD\r\nFN:Zo\r\nEND:VCARD\r\n") << QStringList{"Zo"}
        << 1;
}

void TestExchange::theKindOfFileIsToldByItsContent() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QFETCH(int, badLines);
    const CImportBatch batch = Import(file);
    // The refusal is compared first, so that a file whose kind was not recognized shows the reason
    // and not just a missing name.
    QCOMPARE(batch.refusal, QString());
    QStringList got;
    for (const CPerson& person : batch.persons)
        got << QString::fromLatin1(person.m_strName.c_str());
    QCOMPARE(got, names);
    QCOMPARE(batch.badLines, badLines);
}
