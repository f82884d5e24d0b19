// Phone types in plain words, both ways: the import shows a card's types and
// label after each number, the export writes them back as TYPE and X-ABLabel.
#include "ContactExport.h"
#include "ContactImport.h"
#include "DocumentCards.h"

#include <QTest>

namespace {

// The caller passes the property lines joined by CRLF but without a final one, since the line
// break before END is added here. FN is fixed, so the phone is what differs between rows of the
// same version.
QByteArray Card(const QByteArray& version, const QByteArray& lines) {
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\nFN:Ann Lee\r\n" + lines + "\r\nEND:VCARD\r\n";
}

// The phone field of the one person the card gives, its line breaks as LF.
QByteArray PhoneOf(const QByteArray& card) {
    const auto batch = contactimport::Read(card);
    // A failed read, or a card that splits into several persons or none, turns into a text no row
    // expects. The comparison then fails with a readable value instead of reaching into an empty
    // batch.
    if (!batch || batch->persons.size() != 1)
        return "(no person)";
    return QByteArray::fromStdString(batch->persons.front().m_strPhone).replace("\r\n", "\n");
}

// The UID callback gives one fixed value, so the output doesn't vary from run to run. Without kept
// cards the export has only the person's fields to write from; the edit test passes cards to have
// old lines carried over.
QByteArray Exported(const CPersonList& persons, contactexport::Format format,
                    const contactexport::KeptCards& kept = {}) {
    return contactexport::Export(
               persons, format, {}, [](const CPerson&) { return std::string("uid-1"); }, kept)
        ->bytes;
}

// The card's TEL lines and the labels of their groups, one to a line.
QByteArray PhoneLinesOf(const QByteArray& card) {
    QByteArrayList lines;
    for (const QByteArray& line : card.split('\n')) {
        // Splitting at LF leaves a CR at the end of each line, which trimming removes so that the
        // expected texts can use plain LF.
        const QByteArray trimmed = line.trimmed();
        // A phone line starts with TEL, or has a group before it as in "item1.TEL". Labels are
        // taken from any group, not just those of phones, so the label of a grouped EMAIL shows up
        // in the result too.
        if (trimmed.startsWith("TEL") || trimmed.contains(".TEL") ||
            trimmed.contains(".X-ABLabel:"))
            lines << trimmed;
    }
    return lines.join('\n');
}

} // namespace

class TestPhoneWords : public QObject {
    Q_OBJECT

private slots:
    void theImportShowsTypesAndLabelsInWords_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QByteArray>("phone");
        // Only CELL gives a word. VOICE and pref must leave no trace in the brackets, though pref
        // still affects the order of several phones.
        QTest::newRow("cell, voice and pref")
            << QByteArray("3.0") << QByteArray("TEL;type=CELL;type=VOICE;type=pref:555-0100")
            << QByteArray("555-0100 (mobile)");
        QTest::newRow("iPhone") << QByteArray("3.0")
                                << QByteArray("TEL;type=IPHONE;type=CELL;type=VOICE:555")
                                << QByteArray("555 (mobile)");
        // A comma list in one TYPE must read like the repeated TYPE parameters of the next row.
        QTest::newRow("work, voice") << QByteArray("3.0") << QByteArray("TEL;TYPE=work,voice:555")
                                     << QByteArray("555 (work)");
        QTest::newRow("work fax") << QByteArray("3.0") << QByteArray("TEL;TYPE=WORK;TYPE=FAX:555")
                                  << QByteArray("555 (work, fax)");
        QTest::newRow("main") << QByteArray("3.0") << QByteArray("TEL;TYPE=MAIN:555")
                              << QByteArray("555 (main)");
        QTest::newRow("pager") << QByteArray("4.0") << QByteArray("TEL;TYPE=pager:555")
                               << QByteArray("555 (pager)");
        // When no type gives a word, the brackets are left out altogether rather than written
        // empty.
        QTest::newRow("voice alone")
            << QByteArray("3.0") << QByteArray("TEL;TYPE=VOICE:555") << QByteArray("555");
        // Version 2.1 allows types as bare parameters, without "TYPE=".
        QTest::newRow("2.1 bare") << QByteArray("2.1") << QByteArray("TEL;CELL;PREF:555")
                                  << QByteArray("555 (mobile)");
        // The type and the label both say mobile, and the word must appear once, not as "mobile,
        // mobile".
        QTest::newRow("Apple's Mobile") << QByteArray("3.0")
                                        << QByteArray("item1.TEL;type=CELL:555\r\n"
                                                      "item1.X-ABLabel:_$!<Mobile>!$_")
                                        << QByteArray("555 (mobile)");
        // One label can give two words, the same ones that the types HOME and FAX would.
        QTest::newRow("Apple's HomeFAX")
            << QByteArray("3.0") << QByteArray("item1.TEL:555\r\nitem1.X-ABLabel:_$!<HomeFAX>!$_")
            << QByteArray("555 (home, fax)");
        QTest::newRow("Apple's Main")
            << QByteArray("3.0") << QByteArray("item3.TEL:555\r\nitem3.X-ABLabel:_$!<Main>!$_")
            << QByteArray("555 (main)");
        QTest::newRow("Apple's Other")
            << QByteArray("3.0") << QByteArray("item1.TEL:555\r\nitem1.X-ABLabel:_$!<Other>!$_")
            << QByteArray("555 (other)");
        // The group is "item2" on one line and "ITEM2" on the other, so group names must match
        // regardless of case, while the label's own capitals are kept.
        QTest::newRow("the user's label, as written")
            << QByteArray("3.0")
            << QByteArray("item2.TEL;type=VOICE:555\r\nITEM2.X-ABLabel:Boat house")
            << QByteArray("555 (Boat house)");
        QTest::newRow("types and a label")
            << QByteArray("3.0") << QByteArray("item1.TEL;type=WORK:555\r\nitem1.X-ABLabel:Desk")
            << QByteArray("555 (work, Desk)");
        QTest::newRow("a label of another group")
            << QByteArray("3.0") << QByteArray("item1.TEL:555\r\nitem2.X-ABLabel:Boat")
            << QByteArray("555");
        // The preferred phone moves to the front: number 2 is second in the card but first in the
        // field.
        QTest::newRow("pref first")
            << QByteArray("3.0") << QByteArray("TEL;TYPE=home:1\r\nTEL;TYPE=cell,pref:2")
            << QByteArray("2 (mobile)\n1 (home)");
        // A lower PREF comes first and a phone without one comes last, so card order 1, 3, 2
        // becomes 2, 1, 3.
        QTest::newRow("4.0 PREF in order")
            << QByteArray("4.0")
            << QByteArray("TEL;TYPE=home;PREF=2:1\r\nTEL;TYPE=work:3\r\nTEL;TYPE=cell;PREF=1:2")
            << QByteArray("2 (mobile)\n1 (home)\n3 (work)");
    }
    void theImportShowsTypesAndLabelsInWords() {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, lines);
        QFETCH(QByteArray, phone);
        QCOMPARE(PhoneOf(Card(version, lines)), phone);
    }

    // The words go back to TYPE parameters, and a label to Apple's
    // X-ABLabel in a group of its own; the words the import wrote before
    // read as the types they were.
    void theExportWritesTheWordsBackAsTypesAndLabels_data() {
        QTest::addColumn<QByteArray>("phone");
        QTest::addColumn<QByteArray>("lines");
        // The text read back has its own column because some words don't survive the round trip:
        // "cell" returns as "mobile", and "voice" and "pref" disappear.
        QTest::addColumn<QByteArray>("readBack");
        QTest::newRow("mobile") << QByteArray("555 (mobile)") << QByteArray("TEL;TYPE=cell:555")
                                << QByteArray("555 (mobile)");
        QTest::newRow("work, fax")
            << QByteArray("555 (work, fax)") << QByteArray("TEL;TYPE=work,fax:555")
            << QByteArray("555 (work, fax)");
        QTest::newRow("main") << QByteArray("555 (main)") << QByteArray("TEL;TYPE=main:555")
                              << QByteArray("555 (main)");
        QTest::newRow("pager, home")
            << QByteArray("1 (pager)\n2 (home)") << QByteArray("TEL;TYPE=pager:1\nTEL;TYPE=home:2")
            << QByteArray("1 (pager)\n2 (home)");
        QTest::newRow("old cell") << QByteArray("555 (cell)") << QByteArray("TEL;TYPE=cell:555")
                                  << QByteArray("555 (mobile)");
        // The export still writes voice as a type, so nothing is lost in the card; it is the
        // import that drops the word.
        QTest::newRow("old work, voice")
            << QByteArray("555 (work, voice)") << QByteArray("TEL;TYPE=work,voice:555")
            << QByteArray("555 (work)");
        QTest::newRow("old cell, voice, pref")
            << QByteArray("555 (cell, voice, pref)") << QByteArray("TEL;TYPE=cell,voice,pref:555")
            << QByteArray("555 (mobile)");
        // Type names with no plain word of their own pass through unchanged both ways and must not
        // become a label.
        QTest::newRow("old x- type")
            << QByteArray("555 (x-car, isdn)") << QByteArray("TEL;TYPE=x-car,isdn:555")
            << QByteArray("555 (x-car, isdn)");
        QTest::newRow("a label") << QByteArray("555 (Boat house)")
                                 << QByteArray("item1.TEL:555\nitem1.X-ABLabel:Boat house")
                                 << QByteArray("555 (Boat house)");
        QTest::newRow("a type and a label")
            << QByteArray("555 (work, Desk)")
            << QByteArray("item1.TEL;TYPE=work:555\nitem1.X-ABLabel:Desk")
            << QByteArray("555 (work, Desk)");
        // This word has no TYPE here and goes out as a label in Apple's marked form, unlike a
        // user's label, which is written bare.
        QTest::newRow("other, as Apple's")
            << QByteArray("555 (other)")
            << QByteArray("item1.TEL:555\nitem1.X-ABLabel:_$!<Other>!$_")
            << QByteArray("555 (other)");
        QTest::newRow("two labels, two groups")
            << QByteArray("1 (Boat)\n2 (Cabin)")
            << QByteArray("item1.TEL:1\nitem1.X-ABLabel:Boat\nitem2.TEL:2\nitem2.X-ABLabel:Cabin")
            << QByteArray("1 (Boat)\n2 (Cabin)");
        // Brackets after a number aren't always types or a label. This text must stay in the TEL
        // value, with no TYPE and no group.
        QTest::newRow("an extension is the number's")
            << QByteArray("555 (ext. 12)") << QByteArray("TEL:555 (ext. 12)")
            << QByteArray("555 (ext. 12)");
        QTest::newRow("a time is the number's")
            << QByteArray("555 (after 6pm)") << QByteArray("TEL:555 (after 6pm)")
            << QByteArray("555 (after 6pm)");
        QTest::newRow("an area code in brackets")
            << QByteArray("(555) 123-4567") << QByteArray("TEL:(555) 123-4567")
            << QByteArray("(555) 123-4567");
    }
    void theExportWritesTheWordsBackAsTypesAndLabels() {
        QFETCH(QByteArray, phone);
        QFETCH(QByteArray, lines);
        QFETCH(QByteArray, readBack);
        CPerson person;
        person.m_strName = "Ann Lee";
        person.m_strPhone = QByteArray(phone).replace("\n", "\r\n").toStdString();
        CPersonList persons;
        persons.AddTail(&person);
        // Both versions must give identical phone lines, so even "pref" stays a TYPE value in 4.0
        // instead of becoming a PREF parameter.
        for (const auto format : {contactexport::Format::VCard3, contactexport::Format::VCard4}) {
            const QByteArray card = Exported(persons, format);
            QCOMPARE(PhoneLinesOf(card), lines);
            QCOMPARE(PhoneOf(card), readBack);
        }
    }

    // An edited phone replaces that phone of the kept card and its label; the
    // other phones keep their lines, the labels of other properties stay, and
    // the new groups take other names.
    void anEditedPhoneReplacesThatPhoneAndItsLabel() {
        // The email holds group item1 and the first phone item2, so a new group for the edited
        // phone must not collide with the email's. The last phone has no group and spells its type
        // differently from the export's own "TYPE=cell".
        const QByteArray kept = Card("3.0", "item1.EMAIL;type=INTERNET:ann@work.example\r\n"
                                            "item1.X-ABLabel:office\r\n"
                                            "item2.TEL:555-0100\r\n"
                                            "item2.X-ABLabel:Boat\r\n"
                                            "TEL;type=CELL:555-0101");
        CQorDoc doc;
        CDocumentCards cards;
        auto batch = contactimport::Read(kept);
        QVERIFY(batch && batch->persons.size() == 1);
        contactimport::Add(*batch, doc);
        contactimport::KeepCards(*batch, cards);
        // This refers to the person in the document itself, so the edit below is what the export
        // sees.
        CPerson& person = **doc.m_personList.begin();
        QCOMPARE(QByteArray::fromStdString(person.m_strPhone),
                 QByteArray("555-0100 (Boat)\r\n555-0101 (mobile)"));
        // Number and label change in the first line only. The second stays exactly as imported,
        // which lets its phone be recognised as unedited.
        person.m_strPhone = "555-0199 (Cabin)\r\n555-0101 (mobile)";
        const QByteArray card = Exported(doc.m_personList, contactexport::Format::VCard3,
                                         contactexport::KeptCardsIn(cards));
        QVERIFY2(card.contains("item1.EMAIL;type=INTERNET:ann@work.example\r\n"
                               "item1.X-ABLabel:office\r\n"),
                 card.constData());
        // The office label is the email's, picked up because labels of all groups are collected.
        // The edited phone gets item2, free again once the old phone and its Boat label are gone,
        // and "type=CELL" shows that the other line was kept rather than written anew.
        QCOMPARE(PhoneLinesOf(card), QByteArray("item1.X-ABLabel:office\n"
                                                "item2.TEL:555-0199\n"
                                                "item2.X-ABLabel:Cabin\n"
                                                "TEL;type=CELL:555-0101"));
        QCOMPARE(PhoneOf(card), QByteArray("555-0199 (Cabin)\n555-0101 (mobile)"));
    }
};

// The tests need no window system, so a main without a GUI application is enough. The moc file is
// included because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestPhoneWords)
#include "test_phonewords.moc"
