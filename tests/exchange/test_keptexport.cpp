// Exporting persons read from cards: an untouched person's card goes out as
// it came in, an edited one with only what was edited replaced.
#include "ContactExport.h"
#include "ContactImport.h"
#include "DocumentCards.h"

#include <QTest>

#include <set>

namespace {
// As an iPhone shares a contact: grouped e-mail with its label, two
// addresses, a folded photo, a social profile.
const QByteArray kPhoneCard = "BEGIN:VCARD\r\n"
                              "VERSION:3.0\r\n"
                              "PRODID:-//Apple Inc.//iPhone OS 17.4//EN\r\n"
                              "N:Lee;Ann;;;\r\n"
                              "FN:Ann Lee\r\n"
                              "NICKNAME:Annie\r\n"
                              "item1.EMAIL;type=INTERNET;type=pref:ann@work.example\r\n"
                              "item1.X-ABLabel:office\r\n"
                              "TEL;type=CELL;type=VOICE;type=pref:+1 555 0100\r\n"
                              "ADR;type=HOME;type=pref:;;1 Main St;Springfield;IL;62701;USA\r\n"
                              "ADR;type=WORK:;;9 Work Rd;Chicago;IL;60601;USA\r\n"
                              "X-SOCIALPROFILE;type=twitter:https://twitter.com/annlee\r\n"
                              "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP\r\n"
                              " //////////////////////////////////8=\r\n"
                              "UID:6D1F0C3A-2B7E-4F7B-9C1E-0A5B3C2D1E4F\r\n"
                              "END:VCARD\r\n";

// A set forgets the order of the lines and how often each occurs, so comparing two of them shows
// only which lines differ. Each line keeps its '\r', and the continuation of a folded line counts
// as a line of its own.
std::set<QByteArray> LinesOf(const QByteArray& card) {
    std::set<QByteArray> lines;
    for (const QByteArray& line : card.split('\n'))
        if (!line.isEmpty())
            lines.insert(line);
    return lines;
}

// The names of the properties whose lines are in one card and not the other.
QByteArrayList Differing(const QByteArray& one, const QByteArray& other) {
    // Collects from both sides, so a changed value, which gives one line here and another there,
    // still yields its property's name once.
    const std::set<QByteArray> a = LinesOf(one);
    const std::set<QByteArray> b = LinesOf(other);
    std::set<QByteArray> names;
    // The name ends at the first ':' or ';', is put in upper case and loses its group:
    // "item1.X-ABLabel:office" gives "X-ABLABEL". Without a dot lastIndexOf returns -1, so mid(0)
    // keeps the whole name.
    const auto add = [&names](const QByteArray& line) {
        qsizetype end = 0;
        while (end < line.size() && line[end] != ':' && line[end] != ';')
            ++end;
        const QByteArray name = line.left(end).toUpper();
        names.insert(name.mid(name.lastIndexOf('.') + 1));
    };
    for (const QByteArray& line : a)
        if (!b.count(line))
            add(line);
    for (const QByteArray& line : b)
        if (!a.count(line))
            add(line);
    // The set hands the names over in alphabetical order, so the lists the tests expect have to be
    // written in that order too.
    return {names.begin(), names.end()};
}

// Changes the first occurrence only. The check makes a text that is not there a failure; otherwise
// the edit would do nothing and the test would go on with an unedited person.
void Replace(CString& text, const char* what, const char* with) {
    const auto at = text.find(what);
    QVERIFY2(at != CString::npos, text.c_str());
    text.replace(at, std::string_view(what).size(), with);
}

// The card read into a document as an import does, with the store keeping it.
void Imported(CQorDoc& doc, CDocumentCards& cards, const QByteArray& card) {
    // For cards holding exactly one person. The batch first goes into the document and then gives
    // its cards to the store, so that an export from the two can find the card a person came from.
    auto batch = contactimport::Read(card);
    QVERIFY(batch && batch->persons.size() == 1);
    contactimport::Add(*batch, doc);
    contactimport::KeepCards(*batch, cards);
}

// UIDs, kept cards and group cards all come from the same card store. The test of a person without
// a card calls Export without the last two sources, to have something to compare with.
QByteArray Exported(CQorDoc& doc, CDocumentCards& cards, contactexport::Format format) {
    return contactexport::Export(doc.m_personList, format, {}, contactexport::UidsIn(cards),
                                 contactexport::KeptCardsIn(cards),
                                 contactexport::GroupCardsIn(cards, doc))
        ->bytes;
}

// Three persons and a group card naming two of them and someone who is no
// card of the file, as a Nextcloud address book exports them.
const QByteArray kTeamCards = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\n"
                              "UID:urn:uuid:AAAA0000-0000-4000-8000-000000000001\r\nEND:VCARD\r\n"
                              "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob Roe\r\n"
                              "UID:bbbb0000-0000-4000-8000-000000000002\r\nEND:VCARD\r\n"
                              "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Cy Poe\r\n"
                              "UID:cccc0000-0000-4000-8000-000000000003\r\nEND:VCARD\r\n"
                              "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\n"
                              "UID:7e3a0000-0000-4000-8000-0000000000ff\r\n"
                              "MEMBER:urn:uuid:aaaa0000-0000-4000-8000-000000000001\r\n"
                              "MEMBER:urn:uuid:BBBB0000-0000-4000-8000-000000000002\r\n"
                              "MEMBER:mailto:guest@example.com\r\nREV:20240115T102231Z\r\n"
                              "END:VCARD\r\n";

// The exported card whose FN is name, from BEGIN to END.
QByteArray CardNamed(const QByteArray& exported, const QByteArray& name) {
    // The line breaks on both sides make this match a whole FN line, so "Team" does not find a
    // longer name that contains it. No match gives an empty result.
    const qsizetype fn = exported.indexOf("\r\nFN:" + name + "\r\n");
    if (fn < 0)
        return {};
    // Searching backwards from the FN line finds the start of its own card and not that of the
    // first card in the file. The 11 is the length of "END:VCARD\r\n", so the card is cut with its
    // last line break.
    const qsizetype begin = exported.lastIndexOf("BEGIN:VCARD", fn);
    const qsizetype end = exported.indexOf("END:VCARD\r\n", fn) + 11;
    return exported.mid(begin, end - begin);
}

} // namespace

class TestKeptExport : public QObject {
    Q_OBJECT

private slots:
    // Each row names one edit and the properties whose lines may then differ from the card that
    // was read; all others must stay as they were, byte for byte.
    void aKeptCardGoesOutWithOnlyTheEditedPropertiesReplaced_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QByteArrayList>("differing");
        QTest::newRow("untouched") << "" << QByteArrayList{};
        QTest::newRow("phone") << "phone" << QByteArrayList{"TEL"};
        QTest::newRow("nickname line") << "nickname" << QByteArrayList{"NICKNAME"};
        // The edited e-mail's label goes with it: the line shows none to keep.
        QTest::newRow("e-mail line") << "email" << QByteArrayList{"EMAIL", "X-ABLABEL"};
        // The card has two addresses and the person's city belongs to the one marked as preferred,
        // the home address, so that is the ADR replaced.
        QTest::newRow("main address") << "city" << QByteArrayList{"ADR"};
    }
    void aKeptCardGoesOutWithOnlyTheEditedPropertiesReplaced() {
        QFETCH(QString, edit);
        QFETCH(QByteArrayList, differing);
        CQorDoc doc;
        CDocumentCards cards;
        Imported(doc, cards, kPhoneCard);
        // Phone and city are fields of the person, while nickname and e-mail are lines in the
        // notes, which is why those two are edited by replacing text.
        CPerson& person = **doc.m_personList.begin();
        if (edit == "phone")
            person.m_strPhone = "+1 555 0199";
        else if (edit == "nickname")
            Replace(person.m_strNotes, "Annie", "Nan");
        else if (edit == "email")
            Replace(person.m_strNotes, "ann@work.example", "ann@new.example");
        else if (edit == "city")
            person.m_strCity = "Shelbyville";

        const QByteArray card = Exported(doc, cards, contactexport::Format::VCard3);
        // Stronger than the comparison after it, which ignores the order of lines: an untouched
        // card has to come out with the same bytes in the same order.
        if (edit.isEmpty())
            QCOMPARE(card, kPhoneCard);
        // An edited phone leaves the old TEL line on one side and the new one on the other, and
        // the list holds "TEL" once.
        QCOMPARE(Differing(card, kPhoneCard), differing);
        if (edit == "city") // the other address stays as it was
            QVERIFY(card.contains("ADR;type=WORK:;;9 Work Rd;Chicago;IL;60601;USA\r\n"));
        // Read again, the card gives the person as edited here.
        const auto back = contactimport::Read(card);
        QVERIFY(back && back->persons.size() == 1);
        const CPerson& read = back->persons.front();
        // The notes comparison covers the edited nickname and e-mail as well, since both are lines
        // in them.
        QCOMPARE(read.m_strPhone, person.m_strPhone);
        QCOMPARE(read.m_strCity, person.m_strCity);
        QCOMPARE(read.m_strNotes, person.m_strNotes);
    }

    // A name fitted to the code page as its reading, and not edited, goes
    // out in its own script, whatever else was edited.
    void aNameFittedAsItsReadingGoesOutInItsOwnScript_data() {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("editPhone");
        // The name stands in its own script in N and FN, and the two X-PHONETIC lines give its
        // reading in Latin letters. The bytes are split over several literals, but it is one card.
        const QByteArray phonetic = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:\xE5\xB1\xB1\xE7\x94\xB0;"
                                    "\xE5\xA4\xAA\xE9\x83\x8E;;;\r\nFN:\xE5\xB1\xB1\xE7\x94\xB0 "
                                    "\xE5\xA4\xAA\xE9\x83\x8E\r\nX-PHONETIC-FIRST-NAME:Taro\r\n"
                                    "X-PHONETIC-LAST-NAME:Yamada\r\nTEL;type=CELL:090-1234-5678\r\n"
                                    "UID:0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9\r\nEND:VCARD\r\n";
        // The same card in 4.0 form, where the reading is a parameter of N instead of two
        // properties. The line break before "N:" in the replaced text keeps the FN line from being
        // changed as well.
        QByteArray sortAs = phonetic;
        sortAs.replace("VERSION:3.0", "VERSION:4.0");
        sortAs.replace("\r\nN:", "\r\nN;SORT-AS=\"Yamada,Taro\":");
        sortAs.replace("X-PHONETIC-FIRST-NAME:Taro\r\nX-PHONETIC-LAST-NAME:Yamada\r\n", "");
        QTest::newRow("X-PHONETIC, untouched")
            << phonetic << int(contactexport::Format::VCard3) << false;
        QTest::newRow("X-PHONETIC, phone edited")
            << phonetic << int(contactexport::Format::VCard3) << true;
        QTest::newRow("SORT-AS, untouched")
            << sortAs << int(contactexport::Format::VCard4) << false;
    }
    // The format travels through the test data as an int and is cast back to the enum for the
    // export.
    void aNameFittedAsItsReadingGoesOutInItsOwnScript() {
        QFETCH(QByteArray, card);
        QFETCH(int, format);
        QFETCH(bool, editPhone);
        CQorDoc doc;
        CDocumentCards cards;
        Imported(doc, cards, card);
        CPerson& person = **doc.m_personList.begin();
        // In the document the person has the reading as the name. The card's own script is
        // therefore only in the kept card, and the export has to take it from there.
        QCOMPARE(person.m_strName, CString("Yamada Taro"));
        if (editPhone)
            person.m_strPhone = "090-0000-0000";
        const QByteArray exported =
            Exported(doc, cards, static_cast<contactexport::Format>(format));
        QByteArrayList differing = Differing(exported, card);
        // 4.0 gives its UID as a URN.
        differing.removeAll("UID");
        // An edited phone may change TEL and nothing else; the name must not be rewritten from the
        // reading because another field was touched.
        QCOMPARE(differing, editPhone ? QByteArrayList{"TEL"} : QByteArrayList{});
        // Checks the N and FN lines of the card directly. Each is searched for with its '\r', so
        // nothing may be added at its end.
        for (const QByteArray& line : card.split('\n'))
            if (line.startsWith("FN") || line.startsWith("N"))
                QVERIFY2(exported.contains(line), line.constData());
    }

    // A kept card read in another version goes out in the version asked,
    // with all it holds beyond the fields; an edit replaces only the edited
    // field's properties. check_versions.py compares such cards property by
    // property.
    void aKeptCardOfAnotherVersionGoesOutInTheVersionAsked_data() {
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("edited");
        // The phone card written as 4.0: the preference becomes PREF=1 and the photo a data URI.
        // The UID stays bare, so an export to 3.0 has nothing to strip from it.
        QByteArray v4 = kPhoneCard;
        v4.replace("VERSION:3.0", "VERSION:4.0");
        v4.replace("type=pref", "PREF=1");
        v4.replace("PHOTO;ENCODING=b;TYPE=JPEG:", "PHOTO:data:image/jpeg;base64,");
        // The phone card written as 2.1, where parameters may stand without a name: "type=CELL"
        // becomes "CELL". The replacement minds the case, so the photo's "TYPE=JPEG" remains.
        QByteArray v21 = kPhoneCard;
        v21.replace("VERSION:3.0", "VERSION:2.1");
        v21.replace("type=", "");
        v21.replace("ENCODING=b", "ENCODING=BASE64");
        // Each of the four conversions runs twice, untouched and with the phone edited, which
        // gives eight rows.
        for (const bool edited : {false, true}) {
            const char* how = edited ? ", phone edited" : "";
            QTest::addRow("3.0 to 4.0%s", how)
                << kPhoneCard << int(contactexport::Format::VCard4) << edited;
            QTest::addRow("4.0 to 3.0%s", how)
                << v4 << int(contactexport::Format::VCard3) << edited;
            QTest::addRow("2.1 to 3.0%s", how)
                << v21 << int(contactexport::Format::VCard3) << edited;
            QTest::addRow("2.1 to 4.0%s", how)
                << v21 << int(contactexport::Format::VCard4) << edited;
        }
    }
    void aKeptCardOfAnotherVersionGoesOutInTheVersionAsked() {
        QFETCH(QByteArray, kept);
        QFETCH(int, format);
        QFETCH(bool, edited);
        CQorDoc doc;
        CDocumentCards cards;
        Imported(doc, cards, kept);
        const auto as = static_cast<contactexport::Format>(format);
        // Exported before the edit, as the measure for the edited card. The kept card itself would
        // not do: its lines are written in another version's manner and would differ without an
        // edit.
        const QByteArray untouched = Exported(doc, cards, as);
        CPerson& person = **doc.m_personList.begin();
        if (edited)
            person.m_strPhone = "+1 555 0199";
        const QByteArray card = Exported(doc, cards, as);
        const bool v4 = as == contactexport::Format::VCard4;
        QVERIFY(card.startsWith(v4 ? "BEGIN:VCARD\r\nVERSION:4.0\r\n"
                                   : "BEGIN:VCARD\r\nVERSION:3.0\r\n"));
        // The parameter has to come out as "TYPE=twitter" from every source, including the 2.1
        // card, where it is a bare "twitter".
        QVERIFY2(card.contains("X-SOCIALPROFILE;TYPE=twitter:https://twitter.com/annlee"),
                 card.constData());
        QVERIFY(card.contains("item1.X-ABLabel:office"));
        // The photo has to be in the form of the version asked, whichever form it was read in: a
        // data URI in 4.0, and ENCODING=b with a type in 3.0.
        QVERIFY(card.contains(v4 ? "PHOTO:data:image/jpeg;base64,/9j/"
                                 : "PHOTO;ENCODING=b;TYPE=JPEG:/9j/"));
        // The UID itself stays the same with its capital letters; 4.0 only puts "urn:uuid:" in
        // front of it.
        QVERIFY(card.contains(v4 ? "UID:urn:uuid:6D1F0C3A-2B7E-4F7B-9C1E-0A5B3C2D1E4F"
                                 : "UID:6D1F0C3A-2B7E-4F7B-9C1E-0A5B3C2D1E4F"));
        // With both exports in the same version, the conversion cancels out and only the edit is
        // left: TEL, or nothing in the untouched rows.
        QCOMPARE(Differing(card, untouched), edited ? QByteArrayList{"TEL"} : QByteArrayList{});
        // Read again, the card gives the person as it is here.
        const auto back = contactimport::Read(card);
        QVERIFY(back && back->persons.size() == 1);
        const CPerson& read = back->persons.front();
        QCOMPARE(read.m_strName, person.m_strName);
        QCOMPARE(read.m_strCity, person.m_strCity);
        QCOMPARE(read.m_strNotes, person.m_strNotes);
        if (edited)
            QCOMPARE(read.m_strPhone, person.m_strPhone);
    }

    // N comes from the kept card until the name is edited here; a name
    // edited into the organization's makes the card a company's, and back.
    void theKeptNameStaysUntilTheNameIsEdited_data() {
        // An empty name or phone means that the field is not edited. The entries of "lines" are
        // whole lines that must be there; those of "gone" are beginnings of lines that must not.
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("phone");
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QByteArrayList>("gone");
        // "Ann Marie" is a single given name in this card. Taking "Ann Marie Lee" apart would make
        // Marie a middle name, so N shows whether it came from the card or was made from the name.
        const QByteArray person = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann Marie;;;\r\n"
                                  "FN:Ann Marie Lee\r\nORG:Blue Bottle Coffee\r\n"
                                  "TEL:555-0100\r\nUID:card-1\r\nEND:VCARD\r\n";
        // ORG ends in a ';' here, which lets the rows below tell a kept ORG line from one written
        // anew.
        const QByteArray company = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\n"
                                   "FN:Blue Bottle Coffee\r\nORG:Blue Bottle Coffee;\r\n"
                                   "X-ABShowAs:COMPANY\r\nUID:card-2\r\nEND:VCARD\r\n";
        const int v3 = int(contactexport::Format::VCard3);
        const int v4 = int(contactexport::Format::VCard4);
        QTest::newRow("untouched") << person << QByteArray() << QByteArray() << v3
                                   << QByteArrayList{"N:Lee;Ann Marie;;;"} << QByteArrayList{};
        QTest::newRow("phone edited")
            << person << QByteArray() << QByteArray("555-0199") << v3
            << QByteArrayList{"N:Lee;Ann Marie;;;", "TEL:555-0199"} << QByteArrayList{};
        // An edited name is taken apart afresh, so Marie moves from the given name to the middle
        // names and "Dr." to the prefixes.
        QTest::newRow("name edited")
            << person << QByteArray("Dr. Ann Marie Park") << QByteArray() << v3
            << QByteArrayList{"FN:Dr. Ann Marie Park", "N:Park;Ann;Marie;Dr.;"}
            << QByteArrayList{"N:Lee;Ann Marie;;;", "X-ABShowAs"};
        // The new name equals the card's ORG, so the person becomes a company: N is emptied and
        // the mark added, while ORG stays as it was.
        QTest::newRow("renamed to the organization")
            << person << QByteArray("Blue Bottle Coffee") << QByteArray() << v3
            << QByteArrayList{"N:;;;;", "X-ABShowAs:COMPANY", "ORG:Blue Bottle Coffee"}
            << QByteArrayList{"N:Lee"};
        // The mark is converted with the version: X-ABShowAs of the 3.0 card becomes KIND:org.
        QTest::newRow("company untouched, as 4.0")
            << company << QByteArray() << QByteArray() << v4 << QByteArrayList{"KIND:org", "N:;;;;"}
            << QByteArrayList{"X-ABShowAs"};
        // The way back: the mark goes and N is filled from the new name, but the organization
        // stays, with its ';', because only the name was edited.
        QTest::newRow("company renamed to a person")
            << company << QByteArray("Ann Lee") << QByteArray() << v3
            << QByteArrayList{"N:Lee;Ann;;;", "ORG:Blue Bottle Coffee;"}
            << QByteArrayList{"X-ABShowAs", "N:;;;;"};
        QTest::newRow("company renamed to a person, as 4.0")
            << company << QByteArray("Ann Lee") << QByteArray() << v4
            << QByteArrayList{"N:Lee;Ann;;;"} << QByteArrayList{"KIND", "X-ABShowAs"};
    }
    void theKeptNameStaysUntilTheNameIsEdited() {
        QFETCH(QByteArray, kept);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, phone);
        QFETCH(int, format);
        QFETCH(QByteArrayList, lines);
        QFETCH(QByteArrayList, gone);
        CQorDoc doc;
        CDocumentCards cards;
        Imported(doc, cards, kept);
        CPerson& person = **doc.m_personList.begin();
        if (!name.isEmpty())
            person.m_strName = name.toStdString();
        if (!phone.isEmpty())
            person.m_strPhone = phone.toStdString();
        const QByteArray card = Exported(doc, cards, static_cast<contactexport::Format>(format));
        // With a line break on both sides the entry must be a complete line, so "TEL:555-0199" is
        // not satisfied by a longer number.
        for (const QByteArray& line : lines)
            QVERIFY2(card.contains("\r\n" + line + "\r\n"), (line + " in\n" + card).constData());
        // Only the break before the entry is asked for here, so "X-ABShowAs" rules the property
        // out whatever its value, and "N:Lee" any N beginning that way.
        for (const QByteArray& line : gone)
            QVERIFY2(!card.contains("\r\n" + line), (line + " in\n" + card).constData());
    }

    // A 4.0 card's UID is a URN already: it goes out as it came in.
    void anUntouched40CardKeepsItsUidAsItCameIn() {
        // The card has no N line either, and since the 4.0 export is compared as a whole, none may
        // be added to it.
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Linda Chen\r\n"
                                "UID:urn:uuid:5e2e8e8a-7d0e-4c5b-a2a1-3f3b1c9d0e11\r\n"
                                "END:VCARD\r\n";
        CQorDoc doc;
        CDocumentCards cards;
        Imported(doc, cards, card);
        QCOMPARE(Exported(doc, cards, contactexport::Format::VCard4), card);
        // For 3.0 the "urn:uuid:" in front is taken off and the bare UID is left.
        QVERIFY(Exported(doc, cards, contactexport::Format::VCard3)
                    .contains("\r\nUID:5e2e8e8a-7d0e-4c5b-a2a1-3f3b1c9d0e11\r\n"));
    }

    // A person without a card is written afresh, as a document without a
    // store writes it.
    void aPersonWithoutACardIsWrittenAfresh() {
        // Nothing is given to the card store here, so it has no card to offer for Bob.
        CQorDoc doc;
        CDocumentCards cards;
        auto* person = new CPerson;
        person->m_strName = "Bob Stone";
        person->m_strPhone = "555-0123";
        doc.m_personList.AddTail(person);
        for (const auto as : {contactexport::Format::VCard3, contactexport::Format::VCard4}) {
            const contactexport::UidSource uids = contactexport::UidsIn(cards);
            // The whole bytes are compared, so both exports must give Bob the same UID; they take
            // it from the same cards.
            const QByteArray fresh = contactexport::Export(doc.m_personList, as, {}, uids)->bytes;
            QCOMPARE(Exported(doc, cards, as), fresh);
        }
    }

    // A kept group card goes out after the persons, as it came in while its
    // members are the same; a person who left or joined the group here
    // changes only that member's line, and a member who is none of the
    // document's persons stays.
    void aGroupCardGoesOutWithItsMembersAsTheGroupsSay_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArrayList>("members");
        // Cards and MEMBER lines write the UIDs in different case: Ann's card has AAAA and her
        // MEMBER line aaaa, and with Bob it is the other way round. Members must be matched
        // regardless of case, yet each line goes out as it was written.
        const QByteArrayList asRead{"MEMBER:urn:uuid:aaaa0000-0000-4000-8000-000000000001",
                                    "MEMBER:urn:uuid:BBBB0000-0000-4000-8000-000000000002",
                                    "MEMBER:mailto:guest@example.com"};
        const int v4 = int(contactexport::Format::VCard4);
        QTest::newRow("untouched") << "" << v4 << asRead;
        // Only Bob's line goes. The guest is no person of the document and so cannot have left the
        // group here.
        QTest::newRow("Bob left") << "Bob Roe-" << v4 << QByteArrayList{asRead[0], asRead[2]};
        // A new member comes after all the old ones, the guest included. Cy's card has a bare UID,
        // but the MEMBER line gives it as a URN.
        QTest::newRow("Cy joined")
            << "Cy Poe+" << v4
            << QByteArrayList{asRead[0], asRead[1], asRead[2],
                              "MEMBER:urn:uuid:cccc0000-0000-4000-8000-000000000003"};
        // In 3.0 the members go out under another property name, with the same values in the same
        // order.
        QTest::newRow("as vCard 3.0")
            << "" << int(contactexport::Format::VCard3)
            << QByteArrayList{
                   "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:aaaa0000-0000-4000-8000-000000000001",
                   "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:BBBB0000-0000-4000-8000-000000000002",
                   "X-ADDRESSBOOKSERVER-MEMBER:mailto:guest@example.com"};
        // An empty list stands for a group card that must not be in the export at all.
        QTest::newRow("group deleted") << "Team deleted" << v4 << QByteArrayList{};
    }
    void aGroupCardGoesOutWithItsMembersAsTheGroupsSay() {
        QFETCH(QString, edit);
        QFETCH(int, format);
        QFETCH(QByteArrayList, members);
        CQorDoc doc;
        CDocumentCards cards;
        // The steps of Imported are repeated here because that helper insists on one person. The
        // file has four cards but gives three persons, as the group card is not one.
        auto batch = contactimport::Read(kTeamCards);
        QVERIFY(batch && batch->persons.size() == 3);
        contactimport::Add(*batch, doc);
        contactimport::KeepCards(*batch, cards);
        // The edit is a person's full name and a sign: "Bob Roe-" takes Bob out of his groups, "Cy
        // Poe+" puts Cy into Team. Text without such a match changes nobody.
        for (CPerson* person : doc.m_personList) {
            if (edit == QString::fromStdString(person->m_strName) + '-')
                person->m_groups.clear();
            if (edit == QString::fromStdString(person->m_strName) + '+')
                person->m_groups.push_back("Team");
        }
        // The group is taken out of the document's list and out of every person, so that no trace
        // of it is left to export.
        if (edit == "Team deleted") {
            doc.m_groupList.clear();
            for (CPerson* person : doc.m_personList)
                person->m_groups.clear();
        }
        const QByteArray exported =
            Exported(doc, cards, static_cast<contactexport::Format>(format));
        const QByteArray team = CardNamed(exported, "Team");
        // A card must be there exactly when members are expected. With the group deleted the test
        // ends here, as there is nothing more to look at.
        QCOMPARE(team.isEmpty(), members.isEmpty());
        if (members.isEmpty())
            return;
        // The exported file has to end with the group card, which puts it behind all the persons.
        QVERIFY2(exported.endsWith(team), exported.constData());
        QByteArrayList named;
        // Searching within the line finds both "MEMBER:" and "X-ADDRESSBOOKSERVER-MEMBER:";
        // trimming takes off the '\r' that the split leaves. The comparison then checks the order
        // too.
        for (const QByteArray& line : team.split('\n'))
            if (line.contains("MEMBER:"))
                named << line.trimmed();
        QCOMPARE(named, members);
        // An untouched group in its own version must be found in the input as one unbroken piece,
        // its REV line included.
        if (edit.isEmpty() && format == int(contactexport::Format::VCard4))
            QVERIFY(kTeamCards.contains(team));
    }
};

QTEST_GUILESS_MAIN(TestKeptExport)
#include "test_keptexport.moc"
