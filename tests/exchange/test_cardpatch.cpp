// Uploading an edit: the server's card keeps everything but what was edited here.
#include "CardPatch.h"
#include "ContactImport.h"

#include <QTest>

namespace {
// The base card of three tests. It mixes properties whose values end up in the person's own fields
// with ones that must survive untouched, such as the grouped e-mail with its label and the second
// address. The PHOTO is folded: its second line starts with a space that belongs to the fold, so a
// byte comparison also covers how the card was wrapped.
const QByteArray kServerCard = "BEGIN:VCARD\r\n"
                               "VERSION:3.0\r\n"
                               "UID:card-7\r\n"
                               "FN:Ann Lee\r\n"
                               "N:Lee;Ann;;;\r\n"
                               "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP\r\n"
                               " //////////////////////////////////8=\r\n"
                               "item1.EMAIL;TYPE=INTERNET,WORK:ann@work.example\r\n"
                               "item1.X-ABLabel:office\r\n"
                               "TEL;TYPE=CELL:555-0100\r\n"
                               "ADR;TYPE=HOME,PREF:;;1 Main St;Springfield;IL;62701;USA\r\n"
                               "ADR;TYPE=WORK:;;9 Work Rd;Chicago;IL;60601;USA\r\n"
                               "X-SOCIALPROFILE;TYPE=twitter:https://twitter.com/annlee\r\n"
                               "NOTE:Likes tea\r\n"
                               "CATEGORIES:Family\r\n"
                               "END:VCARD\r\n";

// Several values of each kind, with groups, labels and types only the card
// holds.
const QByteArray kManyValues = "BEGIN:VCARD\r\n"
                               "VERSION:3.0\r\n"
                               "UID:card-9\r\n"
                               "FN:Ann Lee\r\n"
                               "N:Lee;Ann;;;\r\n"
                               "EMAIL;TYPE=INTERNET,WORK:ann@work.example\r\n"
                               "item1.EMAIL;TYPE=HOME;PREF=1:ann@home.example\r\n"
                               "item1.X-ABLabel:personal\r\n"
                               "TEL;TYPE=WORK,VOICE:555-0100\r\n"
                               "item2.TEL;TYPE=CELL:555-0111\r\n"
                               "item2.X-ABLabel:_$!<Mobile>!$_\r\n"
                               "TEL;TYPE=HOME:555-0122\r\n"
                               "ADR;TYPE=HOME,PREF:;;1 Main St;Springfield;IL;62701;USA\r\n"
                               "item3.ADR;TYPE=WORK:;;9 Work Rd;Chicago;IL;60601;USA\r\n"
                               "item3.X-ABLabel:office\r\n"
                               "ADR;TYPE=OTHER:;;5 Lake Dr;Madison;WI;53703;USA\r\n"
                               "URL;TYPE=WORK:https://ann.example\r\n"
                               "item4.URL:https://blog.ann.example\r\n"
                               "item4.X-ABLabel:blog\r\n"
                               "END:VCARD\r\n";

// Splits at the line feed alone, so each line keeps its trailing carriage return; that is why the
// expected lines in the data rows end in "\r". The empty piece after the last line feed is
// dropped.
QByteArrayList LinesOf(const QByteArray& card) {
    QByteArrayList lines = card.split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

// Changes the first occurrence only, so the text looked for must be specific enough to hit the
// intended line. QVERIFY2 returns from the enclosing function when it fails, which is why this
// returns void, and the check keeps npos from reaching replace().
void Replace(std::string& text, const std::string& what, const std::string& with) {
    const auto at = text.find(what);
    QVERIFY2(at != std::string::npos, text.c_str());
    text.replace(at, what.size(), with);
}

// Reads a card through the real import and expects exactly one person in it. The tests use it for
// the base and again on the patched card, so both sides of a round trip go through the same
// mapping.
CPerson Mapped(const QByteArray& card) {
    const auto batch = contactimport::Read(card);
    Q_ASSERT(batch && batch->persons.size() == 1);
    return batch->persons.front();
}

} // namespace

// The tests share one pattern: map a card to a person, copy it, edit the copy, and hand card, base
// and copy to Patched, which can tell an edit from the difference between the two persons. The
// result is checked twice, as bytes against the original card and as a person when read again. Qt
// Test runs each function ending in _data first, to supply the rows of its namesake.
class TestCardPatch : public QObject {
    Q_OBJECT

private slots:
    void an_unedited_person_gives_the_card_back_unchanged() {
        const CPerson base = Mapped(kServerCard);
        QCOMPARE(cardpatch::Patched(kServerCard, base, base, "card-7"), kServerCard);
    }

    // The field column picks the branch that edits the person; gone must be absent from the
    // patched card and added must be present.
    void only_the_edited_fields_properties_are_replaced_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("gone");
        QTest::addColumn<QByteArray>("added");
        // Only the number is expected, so the parameters of the new TEL line are left open here.
        QTest::newRow("phone") << "phone" << QByteArray("TEL;TYPE=CELL:555-0100")
                               << QByteArray("555-0199");
        QTest::newRow("name") << "name" << QByteArray("FN:Ann Lee") << QByteArray("FN:Ann Park");
        // The semicolons on both sides tie the match to one whole component of the address.
        QTest::newRow("city") << "city" << QByteArray(";Springfield;")
                              << QByteArray(";Shelbyville;");
        QTest::newRow("note text")
            << "notes" << QByteArray("NOTE:Likes tea") << QByteArray("NOTE:Likes coffee");
        // The line break is part of the text that must be gone: "CATEGORIES:Family" alone is also
        // the start of "CATEGORIES:Family,Chess" and would still be found after a correct edit.
        QTest::newRow("groups") << "groups" << QByteArray("CATEGORIES:Family\r\n")
                                << QByteArray("CATEGORIES:Family,Chess");
    }
    // The notes edit overwrites the first nine characters of m_strNotes, the length of "Likes
    // tea", so it relies on the note text coming before the lines made from other properties.
    void only_the_edited_fields_properties_are_replaced() {
        QFETCH(QString, field);
        QFETCH(QByteArray, gone);
        QFETCH(QByteArray, added);
        const CPerson base = Mapped(kServerCard);
        CPerson now = base;
        if (field == "phone")
            now.m_strPhone = "555-0199";
        else if (field == "name")
            now.m_strName = "Ann Park";
        else if (field == "city")
            now.m_strCity = "Shelbyville";
        else if (field == "notes")
            now.m_strNotes.replace(0, std::string("Likes tea").size(), "Likes coffee");
        else
            now.m_groups.push_back("Chess");

        const QByteArray patched = cardpatch::Patched(kServerCard, base, now, "card-7");
        QVERIFY2(!patched.contains(gone), patched.constData());
        QVERIFY2(patched.contains(added), patched.constData());
        // Everything the person does not hold is still there, as it was.
        for (const QByteArray& kept :
             {QByteArray("PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP\r\n "
                         "//////////////////////////////////8="),
              QByteArray("item1.EMAIL;TYPE=INTERNET,WORK:ann@work.example"),
              QByteArray("item1.X-ABLabel:office"),
              QByteArray("ADR;TYPE=WORK:;;9 Work Rd;Chicago;IL;60601;USA"),
              QByteArray("X-SOCIALPROFILE;TYPE=twitter:https://twitter.com/annlee"),
              QByteArray("UID:card-7")})
            QVERIFY2(patched.contains(kept), kept.constData());
        // Whatever was replaced or added has to lie between the unchanged opening lines and the
        // closing one.
        QVERIFY(patched.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
        QVERIFY(patched.endsWith("END:VCARD\r\n"));
        // Read again, the card gives the person as edited here.
        const CPerson back = Mapped(patched);
        // Compared as QString so that a failure prints both texts.
        QCOMPARE(QString::fromStdString(back.m_strName), QString::fromStdString(now.m_strName));
        QCOMPARE(QString::fromStdString(back.m_strCity), QString::fromStdString(now.m_strCity));
        QCOMPARE(QString::fromStdString(back.m_strPhone), QString::fromStdString(now.m_strPhone));
        QVERIFY(back.m_groups == now.m_groups);
    }

    // The person keeps e-mails as lines inside m_strNotes, together with the note text. An edit
    // there changes one string that stands for several properties, and just the EMAIL among them
    // may be rewritten.
    void an_edited_e_mail_line_replaces_the_e_mails_only() {
        const CPerson base = Mapped(kServerCard);
        CPerson now = base;
        const auto at = now.m_strNotes.find("ann@work.example");
        QVERIFY(at != std::string::npos);
        now.m_strNotes.replace(at, std::string("ann@work.example").size(), "ann@new.example");
        const QByteArray patched = cardpatch::Patched(kServerCard, base, now, "card-7");
        QVERIFY(!patched.contains("ann@work.example"));
        QVERIFY(patched.contains("ann@new.example"));
        QVERIFY(patched.contains("NOTE:Likes tea"));
        QVERIFY(patched.contains("ADR;TYPE=WORK:;;9 Work Rd;Chicago;IL;60601;USA"));
        QVERIFY(patched.contains("TEL;TYPE=CELL:555-0100"));
    }

    // Of several values, those the person still has as they were keep their
    // lines byte for byte; exactly the edited ones differ.
    void only_the_edited_values_lines_differ_data() {
        // The first occurrence of what in the chosen field becomes with. The gone and added
        // columns hold whole lines, in card order, because they are compared as lists.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QByteArrayList>("gone");
        QTest::addColumn<QByteArrayList>("added");
        // The new line has no TYPE: the edited text gives only the address, and the old line's
        // parameters are not carried over.
        QTest::newRow("one of two e-mails edited")
            << "notes"
            << "E-mail: ann@work.example"
            << "E-mail: ann@new.example"
            << QByteArrayList{"EMAIL;TYPE=INTERNET,WORK:ann@work.example\r"}
            << QByteArrayList{"EMAIL:ann@new.example\r"};
        // A label is tied to its value by the group prefix, so item1.X-ABLabel has to go along
        // with item1.EMAIL. The text removed starts with the line break, which leaves no empty
        // line in the notes.
        QTest::newRow("labelled e-mail removed")
            << "notes"
            << "\r\nE-mail: ann@home.example"
            << ""
            << QByteArrayList{"item1.EMAIL;TYPE=HOME;PREF=1:ann@home.example\r",
                              "item1.X-ABLabel:personal\r"}
            << QByteArrayList{};
        QTest::newRow("one phone removed")
            << "phone"
            << "\r\n555-0122 (home)"
            << "" << QByteArrayList{"TEL;TYPE=HOME:555-0122\r"} << QByteArrayList{};
        // This phone is followed by another, so the break after it is removed; in the row above
        // the phone comes last and the break before it goes.
        QTest::newRow("labelled phone removed")
            << "phone"
            << "555-0111 (mobile)\r\n"
            << ""
            << QByteArrayList{"item2.TEL;TYPE=CELL:555-0111\r", "item2.X-ABLabel:_$!<Mobile>!$_\r"}
            << QByteArrayList{};
        // The word in parentheses becomes the TYPE of the new line. No existing line may change.
        QTest::newRow("phone added") << "phone"
                                     << "555-0122 (home)"
                                     << "555-0122 (home)\r\n555-0133 (pager)" << QByteArrayList{}
                                     << QByteArrayList{"TEL;TYPE=pager:555-0133\r"};
        // The number stays the same, yet the line counts as edited: it is written anew from the
        // person's text, so VOICE is dropped along with WORK.
        QTest::newRow("one phone's type word changed")
            << "phone"
            << "555-0100 (work)"
            << "555-0100 (home)" << QByteArrayList{"TEL;TYPE=WORK,VOICE:555-0100\r"}
            << QByteArrayList{"TEL;TYPE=home:555-0100\r"};
        // In the notes this address is plain text, with nothing to show which part is the city or
        // the state. The edited one therefore goes whole into the street component, its commas
        // escaped, and the other components stay empty.
        QTest::newRow("one of two other addresses edited")
            << "notes"
            << "5 Lake Dr"
            << "7 Lake Dr" << QByteArrayList{"ADR;TYPE=OTHER:;;5 Lake Dr;Madison;WI;53703;USA\r"}
            << QByteArrayList{"ADR:;;7 Lake Dr\\, Madison\\, WI\\, 53703\\, USA;;;;\r"};
        QTest::newRow("one of two web pages edited")
            << "notes"
            << "https://ann.example"
            << "https://ann.example/new" << QByteArrayList{"URL;TYPE=WORK:https://ann.example\r"}
            << QByteArrayList{"URL:https://ann.example/new\r"};
    }
    void only_the_edited_values_lines_differ() {
        QFETCH(QString, field);
        QFETCH(QString, what);
        QFETCH(QString, with);
        QFETCH(QByteArrayList, gone);
        QFETCH(QByteArrayList, added);
        const CPerson base = Mapped(kManyValues);
        CPerson now = base;
        Replace(field == "phone" ? now.m_strPhone : now.m_strNotes, what.toStdString(),
                with.toStdString());

        const QByteArray patched = cardpatch::Patched(kManyValues, base, now, "card-9");
        const QByteArrayList before = LinesOf(kManyValues);
        const QByteArrayList after = LinesOf(patched);
        QByteArrayList lost;
        // Lines are compared whole, so one changed parameter makes a line both lost and come.
        for (const QByteArray& line : before)
            if (!after.contains(line))
                lost.append(line);
        QByteArrayList come;
        for (const QByteArray& line : after)
            if (!before.contains(line))
                come.append(line);
        QCOMPARE(lost, gone);
        QCOMPARE(come, added);
        // The lines kept are in the order they had.
        QByteArrayList kept = before;
        for (const QByteArray& line : gone)
            kept.removeAll(line);
        QByteArrayList stayed = after;
        for (const QByteArray& line : added)
            stayed.removeAll(line);
        // Membership alone would miss a line that was moved or doubled; comparing the remaining
        // lists catches both. For the labelled e-mail, 20 lines less the 2 gone must equal the 18
        // of the patched card, in sequence.
        QCOMPARE(stayed, kept);
        // Read again, the card gives the person as edited here.
        const CPerson back = Mapped(patched);
        QCOMPARE(QString::fromStdString(back.m_strPhone), QString::fromStdString(now.m_strPhone));
        QCOMPARE(QString::fromStdString(back.m_strNotes), QString::fromStdString(now.m_strNotes));
    }

    // 4.0's tel: URIs are the numbers the person has; the preferred phone,
    // first in the person's lines, is still the card's second.
    void a_phone_of_a_40_card_keeps_its_uri_line() {
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:card-4\r\nFN:Ann Lee\r\n"
                                "TEL;VALUE=uri;TYPE=work:tel:+1-555-0100\r\n"
                                "TEL;VALUE=uri;TYPE=cell;PREF=1:tel:+1-555-0111\r\n"
                                "END:VCARD\r\n";
        // The person lists +1-555-0111 first while the card has it second, so pairing values with
        // lines by position would rewrite the wrong TEL.
        const CPerson base = Mapped(card);
        CPerson now = base;
        Replace(now.m_strPhone, "+1-555-0100 (work)", "+1-555-0100 (home)");
        const QByteArray patched = cardpatch::Patched(card, base, now, "card-4");
        // The line breaks at both ends pin the complete line, with nothing added before or after
        // it.
        QVERIFY2(patched.contains("\r\nTEL;VALUE=uri;TYPE=cell;PREF=1:tel:+1-555-0111\r\n"),
                 patched.constData());
        QVERIFY2(!patched.contains("TYPE=work"), patched.constData());
        // Comparing the whole phone text also checks that the preferred number still comes first.
        QCOMPARE(QString::fromStdString(Mapped(patched).m_strPhone),
                 QString::fromStdString(now.m_strPhone));
    }

    // Here there is no earlier card to keep anything from: NewCard builds one from the person and
    // the given UID, and the import must accept it as a single person.
    void a_new_card_reads_back_as_the_person() {
        CPerson person;
        person.m_strName = "Bob Stone";
        person.m_strPhone = "555-0123";
        person.m_groups = {"Work"};
        const QByteArray card = cardpatch::NewCard(person, "uid-bob");
        QVERIFY(card.contains("UID:uid-bob"));
        const CPerson back = Mapped(card);
        QCOMPARE(QString::fromStdString(back.m_strName), QStringLiteral("Bob Stone"));
        QVERIFY(back.m_groups == person.m_groups);
    }
};

// The tests need no GUI, so the main function made here creates just a core application. Since the
// Q_OBJECT class is defined in this source file, its moc output has to be included below.
QTEST_GUILESS_MAIN(TestCardPatch)
#include "test_cardpatch.moc"
