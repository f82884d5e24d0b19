// The N a card gets from a name typed here: its parts, titles and suffixes
// apart, and a company's name as an organization.
#include "ContactExport.h"
#include "ContactImport.h"
#include "DocumentCards.h"

#include <QTest>

namespace {

// Exports a list of just this one person under a constant UID, so two exports differ only by the
// person's fields and the format. The const_cast is there because the list takes non-const
// pointers.
QByteArray Exported(const CPerson& person, contactexport::Format format) {
    CPersonList persons;
    persons.AddTail(const_cast<CPerson*>(&person));
    return contactexport::Export(persons, format, {},
                                 [](const CPerson&) { return std::string("uid-1"); })
        ->bytes;
}

// The card's line of that property, without its line break; empty when none.
QByteArray LineOf(const QByteArray& card, const QByteArray& name) {
    // Asking for the name followed by ':' or ';' keeps "N" from matching a NICKNAME or NOTE line.
    // A property with a group prefix, such as "item1.EMAIL", is not found, and of a folded
    // property only the first physical line comes back.
    for (const QByteArray& line : card.split('\n'))
        if (line.startsWith(name + ':') || line.startsWith(name + ';'))
            return line.chopped(line.endsWith('\r') ? 1 : 0);
    return {};
}

// Both texts are taken byte for byte, so names with accents are given here in the single-byte code
// page, not in UTF-8.
CPerson Named(const char* name, const char* notes = "") {
    CPerson person;
    person.m_strName = name;
    person.m_strNotes = notes;
    return person;
}

} // namespace

class TestExportName : public QObject {
    Q_OBJECT

private slots:
    // N holds family; given; additional names; prefixes; suffixes, in that order, with commas
    // between several values of one part. So "Prof. Dr. Anna Schmidt" has to become
    // "Schmidt;Anna;;Prof.,Dr.;".
    void aNameIsTakenApartIntoItsParts_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("n");
        QTest::newRow("given family") << QByteArray("John Smith") << QByteArray("N:Smith;John;;;");
        QTest::newRow("Last, First") << QByteArray("Smith, John") << QByteArray("N:Smith;John;;;");
        QTest::newRow("Last, First Middle")
            << QByteArray("Smith, John Quincy") << QByteArray("N:Smith;John;Quincy;;");
        QTest::newRow("middle names")
            << QByteArray("Mary Ann Elizabeth Smith") << QByteArray("N:Smith;Mary;Ann,Elizabeth;;");
        QTest::newRow("Mr. and an initial")
            << QByteArray("Mr. John Q. Public") << QByteArray("N:Public;John;Q.;Mr.;");
        QTest::newRow("Mrs.") << QByteArray("Mrs. Jane Doe") << QByteArray("N:Doe;Jane;;Mrs.;");
        QTest::newRow("Ms without a stop")
            << QByteArray("Ms Jane Doe") << QByteArray("N:Doe;Jane;;Ms;");
        QTest::newRow("Prof. Dr.")
            << QByteArray("Prof. Dr. Anna Schmidt") << QByteArray("N:Schmidt;Anna;;Prof.,Dr.;");
        QTest::newRow("Herr") << QByteArray("Herr Karl Weber") << QByteArray("N:Weber;Karl;;Herr;");
        // The typed name has one byte for each accented letter and the card has two, since the
        // card is UTF-8: \xE4 goes out as \xC3\xA4.
        QTest::newRow("Frau, accented") << QByteArray("Frau K\xE4the M\xFCller")
                                        << QByteArray("N:M\xC3\xBCller;K\xC3\xA4the;;Frau;");
        QTest::newRow("Jr.") << QByteArray("John Smith Jr.") << QByteArray("N:Smith;John;;;Jr.");
        // The comma here does not mean "Last, First": what follows it is a suffix, so Smith
        // remains the family name. The next row has both kinds of comma in one name.
        QTest::newRow(", Jr.") << QByteArray("John Smith, Jr.") << QByteArray("N:Smith;John;;;Jr.");
        QTest::newRow("Last, First, Sr.")
            << QByteArray("Smith, John, Sr.") << QByteArray("N:Smith;John;;;Sr.");
        QTest::newRow("III") << QByteArray("Dr. John Doe III") << QByteArray("N:Doe;John;;Dr.;III");
        QTest::newRow("II and PhD")
            << QByteArray("Henry Ford II, PhD") << QByteArray("N:Ford;Henry;;;II,PhD");
        // A lower-case particle belongs to the family name, giving "van Beethoven"; the next row
        // shows that the capital letter alone makes "Van" a given name.
        QTest::newRow("particle") << QByteArray("Ludwig van Beethoven")
                                  << QByteArray("N:van Beethoven;Ludwig;;;");
        QTest::newRow("capitalised particle is a given name")
            << QByteArray("Van Morrison") << QByteArray("N:Morrison;Van;;;");
        // A single word fills the family part and leaves the given name empty. A lone "Dr." is
        // treated the same way, as taking it for a title would leave no name at all.
        QTest::newRow("one word") << QByteArray("Madonna") << QByteArray("N:Madonna;;;;");
        QTest::newRow("a title alone is the name") << QByteArray("Dr.") << QByteArray("N:Dr.;;;;");
        QTest::newRow("tabs and blanks")
            << QByteArray(" Ann \t Lee ") << QByteArray("N:Lee;Ann;;;");
    }
    // Runs each name through both formats. The persons have no notes, hence no organization, so
    // neither format may mark the card as a company's.
    void aNameIsTakenApartIntoItsParts() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, n);
        const CPerson person = Named(name.constData());
        for (const auto format : {contactexport::Format::VCard3, contactexport::Format::VCard4}) {
            const QByteArray card = Exported(person, format);
            QCOMPARE(LineOf(card, "N"), n);
            QVERIFY(LineOf(card, "KIND").isEmpty());
            QVERIFY(LineOf(card, "X-ABShowAs").isEmpty());
            // Read again, the card gives the name as it is here.
            const auto back = contactimport::Read(card);
            // The size is checked before front() is used. The name is compared with the text as
            // typed, so the tab and the outer blanks of the last row must come back although N has
            // none of them.
            QVERIFY(back && back->persons.size() == 1);
            QCOMPARE(back->persons.front().m_strName, person.m_strName);
        }
    }

    // A person whose name is its "Organization:" line is a company.
    void aCompanysNameGoesOutAsAnOrganization_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("notes");
        QTest::addColumn<bool>("organization");
        // The organization stands on the second line of the notes, after other text, so the line
        // has to be found wherever it is.
        QTest::newRow("the name is the organization")
            << QByteArray("Blue Bottle Coffee")
            << QByteArray("Roasts on Mondays\r\nOrganization: Blue Bottle Coffee") << true;
        // Upper and lower case make no difference to the match: "ACME Corp" equals "Acme Corp".
        QTest::newRow("in another case")
            << QByteArray("ACME Corp") << QByteArray("Organization: Acme Corp") << true;
        QTest::newRow("a person of a company")
            << QByteArray("Ann Lee") << QByteArray("Organization: Blue Bottle Coffee") << false;
        // The whole name must match; an organization that is only the beginning of the name leaves
        // the card a person's.
        QTest::newRow("part of the organization")
            << QByteArray("Blue Bottle Coffee") << QByteArray("Organization: Blue Bottle") << false;
        QTest::newRow("only in the note text")
            << QByteArray("Blue Bottle Coffee") << QByteArray("Blue Bottle Coffee") << false;
    }
    // Each format has its own mark for a company, X-ABShowAs in 3.0 and KIND in 4.0, and neither
    // may show the other's. An empty LineOf result stands for a property that is absent.
    void aCompanysNameGoesOutAsAnOrganization() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, notes);
        QFETCH(bool, organization);
        const CPerson person = Named(name.constData(), notes.constData());
        const QByteArray v3 = Exported(person, contactexport::Format::VCard3);
        const QByteArray v4 = Exported(person, contactexport::Format::VCard4);
        QCOMPARE(LineOf(v3, "X-ABShowAs"), organization ? QByteArray("X-ABShowAs:COMPANY") : "");
        QCOMPARE(LineOf(v4, "KIND"), organization ? QByteArray("KIND:org") : "");
        QVERIFY(LineOf(v3, "KIND").isEmpty());
        QVERIFY(LineOf(v4, "X-ABShowAs").isEmpty());
        if (organization) {
            // A company has no family or given name, so N is there with all five parts empty.
            QCOMPARE(LineOf(v3, "N"), QByteArray("N:;;;;"));
            QCOMPARE(LineOf(v4, "N"), QByteArray("N:;;;;"));
            // 4.0 says what the card is before anything else.
            QVERIFY(v4.startsWith("BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:org\r\n"));
        }
        // Reading back has to restore the notes too, with the "Organization:" line where it stood
        // and in its own spelling, in the rows that are companies and in those that are not.
        for (const QByteArray& card : {v3, v4}) {
            const auto back = contactimport::Read(card);
            QVERIFY(back && back->persons.size() == 1);
            QCOMPARE(back->persons.front().m_strName, person.m_strName);
            QCOMPARE(back->persons.front().m_strNotes, person.m_strNotes);
        }
    }
};

QTEST_GUILESS_MAIN(TestExportName)
#include "test_exportname.moc"
