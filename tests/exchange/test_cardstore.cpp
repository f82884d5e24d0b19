// The card store beside a document: persons found again among its entries,
// entries kept through edits, deletions, other programs' changes, damage,
// Save As and a kill at any moment of a save.
#include "CardMatcher.h"
#include "CardStore.h"
#include "CardUnion.h"
#include "DocumentCards.h"
#include "SafeFile.h"
#include "Sha256.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Fields left out are empty strings, so a test names just the fields its matching or comparing
// depends on.
CPerson Person(const char* name, const char* address = "", const char* city = "",
               const char* phone = "", const char* notes = "") {
    CPerson person;
    person.m_strName = name;
    person.m_strAddress = address;
    person.m_strCity = city;
    person.m_strPhone = phone;
    person.m_strNotes = notes;
    return person;
}

// Puts a heap copy in the list, so the argument may be a temporary or a person who belongs to
// another document.
void Add(CQorDoc& doc, const CPerson& person) {
    doc.m_personList.AddTail(new CPerson(person));
}

// Walks the list from its start, with no check of the bound: i must be below the number of
// persons. The pointer refers to the document's own person, so edits through it change the
// document.
CPerson* At(CQorDoc& doc, std::size_t i) {
    auto it = doc.m_personList.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(i));
    return *it;
}

// Deletes a person the way the program does. Forget takes a reference to the person, so it has to
// run before the delete; it is also what tells the cards that the person was removed here and not
// by another program.
void RemoveAt(CQorDoc& doc, CDocumentCards& cards, std::size_t i) {
    CPerson* person = At(doc, i);
    cards.Forget(*person);
    doc.m_personList.RemoveAt(doc.m_personList.Find(person));
    delete person;
}

// Writes the document first and tells the cards after, since AfterSave works from the file as it
// now stands on disk. Tests that play another program call OnSaveDocument alone, which leaves the
// store with the state before. A failed check returns from this helper only, though the test is
// still marked as failed.
void Save(CQorDoc& doc, CDocumentCards& cards, const std::string& path) {
    QVERIFY(doc.OnSaveDocument(path));
    QCOMPARE(QString::fromStdString(cards.AfterSave(doc, path)), QString());
}

// Opened as the program opens it; the store's message, if any.
std::string Open(CQorDoc& doc, CDocumentCards& cards, const std::string& path) {
    // The prefix keeps a document that fails to open apart from a message about the store. An
    // empty result means that both went well.
    if (!doc.OnOpenDocument(path))
        return "document: " + doc.LastError();
    return cards.AfterOpen(doc, path);
}

// Every person's UID as an export would give it, by name and position.
std::vector<std::string> Uids(CQorDoc& doc, CDocumentCards& cards) {
    // Asking for a UID is not a mere read: a person without one is given one here, and AfterExport
    // or the next save writes it to the store. That is why some tests call this and ignore the
    // result.
    std::vector<std::string> uids;
    for (const CPerson* person : doc.m_personList)
        uids.push_back(cards.UidFor(*person));
    return uids;
}

// Opens the store anew, so the tests see what is on disk and not what a CDocumentCards holds in
// memory. A store that does not open gives an empty list, which then fails the caller's check of
// the count.
std::vector<CCardEntry> Entries(const std::string& documentPath) {
    CCardStore store;
    if (!store.Open(CCardStore::PathFor(documentPath)))
        return {};
    return store.ReadEntries();
}

// Keyed by UID, so two entries with the same UID would show as one. A test that looks for doubled
// entries has to compare the size of Entries as well.
std::map<std::string, CardState> StatesByUid(const std::string& documentPath) {
    std::map<std::string, CardState> states;
    for (const CCardEntry& entry : Entries(documentPath))
        states[entry.uid] = entry.state;
    return states;
}

// An SQL blob literal of bytes.
std::string BlobOf(const std::string& bytes) {
    // Two upper-case digits a byte, so the bytes 0A FF become X'0AFF'. The loop variable is
    // unsigned because a signed char of 0x80 would be widened to FFFFFF80 and cut to FF by the
    // buffer of three.
    std::string hex = "X'";
    for (const unsigned char c : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", c);
        hex += digits;
    }
    return hex + "'";
}

// Looks into the file through a connection of its own, past CCardStore. A statement that cannot be
// prepared or gives no row yields -1, which no count can equal, so the comparison in the caller
// fails.
std::int64_t SqlCount(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    const std::int64_t count =
        sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

// A card as a phone writes one, for person i.
std::string CardFor(int i) {
    // The number marks the card's contents: CardFor(7) has the name Person 7, the phone 555-1007
    // and uid-7. Tests may take such a card under another UID, so that a changed card can be told
    // from the first one.
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + std::to_string(i) +
           "\r\nTEL;type=CELL:555-" + std::to_string(1000 + i) + "\r\nUID:uid-" +
           std::to_string(i) + "\r\nEND:VCARD\r\n";
}

// Runs one or more statements separated by semicolons. A file that is not there is created by
// sqlite3_open, which tests use to build a store from nothing.
void Sql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

// Each test has document names of its own in the one shared directory, so the tests leave each
// other's files alone. A slot ending in _data supplies the rows for the slot of the same name.
class TestCardStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void matcherFindsPersons_data();
    void matcherFindsPersons();
    void matcherGivesNamesakesTheEntriesOfTheirRank();
    void aDocumentWithoutStoreGetsNone();
    void aCardTakenInIsKeptWholeWithItsUid();
    void exportedUidsStayWithTheirPersonsThroughEdits();
    void anEditedDocumentsFirstExportKeepsItsUidsForTheNextSave();
    void twoNamesakesKeepTheirOwnEntries();
    void aPersonDeletedHereIsMarkedAndDroppedLater();
    void aDocumentChangedElsewhereOrphansButDropsNothing();
    void aDocumentRewrittenInPlaceWithItsOldTimesIsNoticed();
    void aStoreThatCannotBeUsedIsReportedAndLeftAlone_data();
    void aStoreThatCannotBeUsedIsReportedAndLeftAlone();
    void saveAsCopiesTheCardsWithoutTheBinding();
    void aStoreOfTheSchemaBeforeKeepsItsBinding();
    void theSyncScheduleStaysThroughSavesButNotInACopy();
    void aMergedPersonsEntryNamesTheOneItWentInto();
    void mergedCardsAddWhatTheKeptOneLacks_data();
    void mergedCardsAddWhatTheKeptOneLacks();
    void aKillDuringSaveLosesAndDoublesNothing();
    void aKillWhileAStoreIsFirstWrittenLeavesNoneOrAWholeOne();
    void aGroupCardIsKeptForGoodAndNeverTakenForAPerson();
    void aStoreOfSchemaTwoKeepsItsCardsAndPacksThoseThatChange();
    void manyCardsComeBackFromTheirPacks();
    void aWriteKeepsTheEntriesItWasNotGiven();

private:
    std::string PathIn(const char* name) const { return m_dir.filePath(name).toStdString(); }
    // Lives as long as the test object and removes the directory with all documents and stores
    // when it is destroyed.
    QTemporaryDir m_dir;
};

void TestCardStore::init() {
    // The date is set on the class and not on one object, so a test that moves it on would pass
    // its date to the next. Qt runs init before each test and each row, which puts it back.
    CDocumentCards::SetToday("2026-03-01");
}

// In expected, position i holds the index of the entry found for person i, or -1 for none. The
// rows go from full agreement down to persons with too little in common with an entry.
void TestCardStore::matcherFindsPersons_data() {
    QTest::addColumn<std::vector<CPerson>>("persons");
    QTest::addColumn<std::vector<CPerson>>("entries");
    QTest::addColumn<std::vector<int>>("expected");
    const CPerson ann = Person("Ann", "1 Road", "Town", "555", "note");
    const CPerson bob = Person("Bob", "2 Lane", "City", "777", "other");
    CPerson annMoved = ann;
    annMoved.m_strAddress = "9 Street";
    CPerson annRenamed = ann;
    annRenamed.m_strName = "Ann Smith";
    CPerson annRenamedAndMoved = annRenamed;
    annRenamedAndMoved.m_strAddress = "9 Street";
    annRenamedAndMoved.m_strCity = "Elsewhere";
    // Person 0 is Bob, who is entry 1, and person 1 is Ann, who is entry 0: hence 1, 0. Content
    // decides here, not position.
    QTest::newRow("equal fields, any order")
        << std::vector{bob, ann} << std::vector{ann, bob} << std::vector{1, 0};
    QTest::newRow("equal fields, in the same order")
        << std::vector{ann, bob} << std::vector{ann, bob} << std::vector{0, 1};
    QTest::newRow("in the same order, one edited")
        << std::vector{annMoved, bob} << std::vector{ann, bob} << std::vector{0, 1};
    // The third person equals the first, but entry 0 is already given away. An entry goes to one
    // person at most, so the third gets -1.
    QTest::newRow("in the same order, one more person")
        << std::vector{ann, bob, ann} << std::vector{ann, bob} << std::vector{0, 1, -1};
    QTest::newRow("edited: by name") << std::vector{annMoved} << std::vector{ann} << std::vector{0};
    // The name differs, while address, city, phone and notes all still agree, and that is enough.
    QTest::newRow("renamed: by the other fields")
        << std::vector{annRenamed} << std::vector{ann} << std::vector{0};
    // Name, address and city differ, so just phone and notes agree. That is not enough to hand
    // over the entry.
    QTest::newRow("renamed and moved: too little left")
        << std::vector{annRenamedAndMoved} << std::vector{ann} << std::vector{-1};
    QTest::newRow("a stranger") << std::vector{Person("Cy", "3 Way", "Ville", "1", "n")}
                                << std::vector{ann, bob} << std::vector{-1};
    // Both persons fit the entry equally well; the first one gets it and the second goes without.
    QTest::newRow("one entry, two equal persons")
        << std::vector{ann, ann} << std::vector{ann} << std::vector{0, -1};
    // The other fields are empty on both sides. Equal empty fields must not count as agreement, or
    // Dee would be given Eve's entry.
    QTest::newRow("names alone are nothing to go on")
        << std::vector{Person("Dee")} << std::vector{Person("Eve")} << std::vector{-1};
}

void TestCardStore::matcherFindsPersons() {
    QFETCH(std::vector<CPerson>, persons);
    QFETCH(std::vector<CPerson>, entries);
    QFETCH(std::vector<int>, expected);
    // Match works on keys built from pointers. The fetched vectors stay unchanged until the
    // comparison is done, so the pointers into them remain valid.
    std::vector<const CPerson*> personPointers;
    for (const CPerson& person : persons)
        personPointers.push_back(&person);
    std::vector<const CPerson*> entryPointers;
    for (const CPerson& entry : entries)
        entryPointers.push_back(&entry);
    QCOMPARE(CCardMatcher::Match(CCardMatcher::KeysOf(personPointers),
                                 CCardMatcher::KeysOf(entryPointers)),
             expected);
}

// Equal fields in the same order, but the entries' ranks the other way round.
void TestCardStore::matcherGivesNamesakesTheEntriesOfTheirRank() {
    const CSavedFields ann = CSavedFields::Of(Person("Ann", "1 Road", "Town", "555", "note"));
    // The second part of a key is the rank among persons with equal fields. Person 0 has rank 0
    // and so belongs to entry 1, and person 1 to entry 0; going by position would give 0, 1.
    const std::vector<CCardMatcher::Key> persons = {{ann, 0}, {ann, 1}};
    const std::vector<CCardMatcher::Key> entries = {{ann, 1}, {ann, 0}};
    QCOMPARE(CCardMatcher::Match(persons, entries), (std::vector<int>{1, 0}));
}

// No card is taken in and no UID is asked for, so there is nothing to keep, and neither the first
// save nor one after an edit may leave a store file behind.
void TestCardStore::aDocumentWithoutStoreGetsNone() {
    const std::string path = PathIn("plain.pnx");
    CQorDoc doc;
    CDocumentCards cards;
    Add(doc, Person("Ann"));
    Save(doc, cards, path);
    CQorDoc again;
    // The same cards object now serves a second document, and AfterOpen makes it follow that one.
    QCOMPARE(QString::fromStdString(Open(again, cards, path)), QString());
    At(again, 0)->m_strCity = "Town";
    Save(again, cards, path);
    QVERIFY(!cards.HasStore());
    QVERIFY(!QFile::exists(QString::fromStdString(CCardStore::PathFor(path))));
}

void TestCardStore::aCardTakenInIsKeptWholeWithItsUid() {
    const std::string path = PathIn("taken.pnx");
    // PHOTO and the characters outside ASCII are there to show that the card's text comes back
    // byte for byte, and is not built anew from the person's fields.
    const std::string card =
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nUID:urn:uuid:1\r\n"
        "PHOTO:data:image/png;base64,AAAA\r\nNOTE:\u5c71\u7530\r\nEND:VCARD\r\n";
    CQorDoc doc;
    CDocumentCards cards;
    Add(doc, Person("Ann", "1 Road"));
    Add(doc, Person("Bob", "2 Lane"));
    Save(doc, cards, path);
    // The document has been saved, but no card or UID was needed yet, so there is still no store.
    // The next save, after Take, creates it.
    QVERIFY(!cards.HasStore());
    cards.Take(*At(doc, 0), "urn:uuid:1", card);
    // Edited after Take and before the save, so that the fields at the exchange and the fields
    // saved differ. The check at the end of the test depends on this difference.
    At(doc, 0)->m_strCity = "Town";
    Save(doc, cards, path);
    QVERIFY(cards.HasStore());

    CQorDoc reopened;
    CDocumentCards later;
    QCOMPARE(QString::fromStdString(Open(reopened, later, path)), QString());
    QCOMPARE(later.PersonsWithCards(), 1);
    QCOMPARE(later.UidFor(*At(reopened, 0)), std::string("urn:uuid:1"));
    QVERIFY(later.CardOf(*At(reopened, 0)) == card);
    QVERIFY(later.CardOf(*At(reopened, 1)).empty());
    // The fields the card mapped to are those it was taken in with, not the saved ones.
    CCardStore store;
    QVERIFY(store.Open(CCardStore::PathFor(path)));
    std::vector<CCardEntry> entries = store.ReadEntries();
    // Bob has neither a card nor a UID that was asked for, so there is no entry for him.
    QCOMPARE(entries.size(), std::size_t{1});
    // Fetches the card's text and the exchanged fields into the entry, which are used next.
    store.ReadCard(entries[0]);
    CPerson exchanged;
    // The exchanged fields are kept as a serialized person, so they are read back through an
    // archive in the way a document reads its persons.
    CArchive ar(entries[0].exchanged);
    exchanged.Serialize(ar);
    // The city Town, set after the card was taken in, must be missing here.
    QCOMPARE(exchanged, Person("Ann", "1 Road"));
}

void TestCardStore::exportedUidsStayWithTheirPersonsThroughEdits() {
    const std::string path = PathIn("edits.pnx");
    CQorDoc doc;
    CDocumentCards cards;
    Add(doc, Person("Ann", "1 Road", "Town", "555"));
    Add(doc, Person("Bob", "2 Lane", "City", "777"));
    Save(doc, cards, path);
    // Has to come before AfterExport: the UIDs handed out here are what the export then writes to
    // the store.
    const std::vector<std::string> first = Uids(doc, cards);
    QCOMPARE(QString::fromStdString(cards.AfterExport(doc, path)), QString());
    QCOMPARE(Entries(path).size(), std::size_t{2});
    // A set drops equal values, so a size of two shows that the two UIDs differ.
    QCOMPARE(std::set<std::string>(first.begin(), first.end()).size(), std::size_t{2});

    // Renamed and moved in one session: the link holds, whatever the fields.
    At(doc, 0)->m_strName = "Ann Smith";
    At(doc, 0)->m_strAddress = "9 Street";
    At(doc, 0)->m_strCity = "Elsewhere";
    // Name, address and city have all changed, which leaves too little for the matcher, as its row
    // for a renamed and moved person shows. The UID survives because the link to the person in
    // memory is still there at the save.
    Save(doc, cards, path);
    CQorDoc reopened;
    CDocumentCards later;
    QCOMPARE(QString::fromStdString(Open(reopened, later, path)), QString());
    QCOMPARE(Uids(reopened, later), first);
    // Still two entries: Ann's was brought up to date, and no second one was made beside it.
    QCOMPARE(Entries(path).size(), std::size_t{2});
}

// The store that a first export creates while the document has unsaved
// edits holds the UIDs under the digest of no document; the save after
// gives them their persons.
void TestCardStore::anEditedDocumentsFirstExportKeepsItsUidsForTheNextSave() {
    const std::string path = PathIn("edited-export.pnx");
    CQorDoc doc;
    CDocumentCards cards;
    Add(doc, Person("Ann", "1 Road"));
    Add(doc, Person("Bob", "2 Lane"));
    Save(doc, cards, path);
    At(doc, 1)->m_strCity = "Town";
    // The city was written straight into the person, which tells the document nothing, so the flag
    // is set by hand. With it the export knows that the file on disk is not what is in memory.
    doc.SetModifiedFlag();
    // The UIDs are given to the persons as edited, while the file still has Bob without a city.
    const std::vector<std::string> uids = Uids(doc, cards);
    QCOMPARE(QString::fromStdString(cards.AfterExport(doc, path)), QString());
    QVERIFY(cards.HasStore());
    QCOMPARE(Entries(path).size(), std::size_t{2});
    Save(doc, cards, path);

    CQorDoc reopened;
    CDocumentCards later;
    QCOMPARE(QString::fromStdString(Open(reopened, later, path)), QString());
    // The UIDs given before the save are those found after it, so a card already exported under
    // them still belongs to the same person.
    QCOMPARE(Uids(reopened, later), uids);
}

void TestCardStore::twoNamesakesKeepTheirOwnEntries() {
    const std::string path = PathIn("namesakes.pnx");
    CQorDoc doc;
    CDocumentCards cards;
    Add(doc, Person("John Smith", "1 Road", "Town", "555"));
    Add(doc, Person("John Smith", "2 Lane", "City", "777"));
    Save(doc, cards, path);
    const std::vector<std::string> uids = Uids(doc, cards);
    // The name alone must not decide who a person is: two persons called John Smith get two UIDs.
    QVERIFY(uids[0] != uids[1]);
    QCOMPARE(QString::fromStdString(cards.AfterExport(doc, path)), QString());

    // Another program swaps them and edits the first one's phone.
    CQorDoc swapped;
    // Add copies, so the edit of the phone below changes the person in swapped and leaves doc as
    // it was.
    Add(swapped, *At(doc, 1));
    Add(swapped, *At(doc, 0));
    At(swapped, 1)->m_strPhone = "999";
    // Saved without AfterSave, as by a program that knows nothing of the store. The store still
    // describes the old file, so the next open has to match the persons by content.
    QVERIFY(swapped.OnSaveDocument(path));
    CQorDoc reopened;
    CDocumentCards later;
    QCOMPARE(QString::fromStdString(Open(reopened, later, path)), QString());
    // The order of the UIDs is turned round with the persons. The second one now has the phone 999
    // and shares his name with the other, so address and city are what lead to his entry.
    QCOMPARE(Uids(reopened, later), (std::vector{uids[1], uids[0]}));
}

void TestCardStore::aPersonDeletedHereIsMarkedAndDroppedLater() {
    const std::string path = PathIn("deleted.pnx");
    CQorDoc doc;
    CDocumentCards cards;
    Add(doc, Person("Ann", "1 Road"));
    Add(doc, Person("Bob", "2 Lane"));
    Save(doc, cards, path);
    const std::vector<std::string> uids = Uids(doc, cards);
    cards.AfterExport(doc, path);
    // Goes through Forget, which makes this a deletion by the user. The same gap left by another
    // program gives Orphaned instead.
    RemoveAt(doc, cards, 0);
    Save(doc, cards, path);
    // The deleted person's entry stays for a time, marked, and is not removed with the person.
    QCOMPARE(StatesByUid(path), (std::map<std::string, CardState>{{uids[0], CardState::Deleted},
                                                                  {uids[1], CardState::Live}}));

    // A new person like the deleted one gets a card of its own.
    CQorDoc reopened;
    CDocumentCards later;
    Open(reopened, later, path);
    Add(reopened, Person("Ann", "1 Road"));
    // The new person has the same fields as the deleted one, yet an entry marked Deleted is not
    // handed out again. The document is not saved after this, so the person is absent from the
    // file opened next.
    QVERIFY(later.UidFor(*At(reopened, 1)) != uids[0]);

    // 45 days after the date set by init, which is when Ann was deleted.
    CDocumentCards::SetToday("2026-04-15");
    CQorDoc monthLater;
    CDocumentCards afterAMonth;
    Open(monthLater, afterAMonth, path);
    // The removal of the old entry happens at a save, although nothing in the document was edited.
    Save(monthLater, afterAMonth, path);
    QCOMPARE(StatesByUid(path), (std::map<std::string, CardState>{{uids[1], CardState::Live}}));
}

void TestCardStore::aDocumentChangedElsewhereOrphansButDropsNothing() {
    const std::string path = PathIn("elsewhere.pnx");
    CQorDoc doc;
    CDocumentCards cards;
    Add(doc, Person("Ann", "1 Road", "Town", "555"));
    Add(doc, Person("Bob", "2 Lane", "City", "777"));
    Add(doc, Person("Cy", "3 Way", "Ville", "111"));
    Save(doc, cards, path);
    const std::vector<std::string> uids = Uids(doc, cards);
    cards.AfterExport(doc, path);

    // Another program drops Bob and edits Cy.
    CQorDoc other;
    // Built as a new document without cards, so nothing reaches the store about Bob's going. The
    // persons are copies, which lets Cy be edited without touching doc.
    Add(other, *At(doc, 0));
    Add(other, *At(doc, 2));
    At(other, 1)->m_strNotes = "met in May";
    QVERIFY(other.OnSaveDocument(path));

    CQorDoc reopened;
    CDocumentCards later;
    QCOMPARE(QString::fromStdString(Open(reopened, later, path)), QString());
    // Cy is now second, but keeps the UID he had as third. His notes changed, while name, address,
    // city and phone still agree.
    QCOMPARE(Uids(reopened, later), (std::vector{uids[0], uids[2]}));
    // This save marks Bob's entry as Orphaned and binds the store to the document as the other
    // program left it.
    Save(reopened, later, path);
    // Saved and opened again, with the digests agreeing: still orphaned, not deleted.
    CDocumentCards::SetToday("2026-09-01");
    // Half a year has passed, far more than the 45 days after which a Deleted entry is gone in the
    // test of deletion. An Orphaned entry must outlast that, since nobody here decided to delete
    // the person.
    CQorDoc third;
    CDocumentCards again;
    Open(third, again, path);
    Save(third, again, path);
    QCOMPARE(StatesByUid(path), (std::map<std::string, CardState>{{uids[0], CardState::Live},
                                                                  {uids[1], CardState::Orphaned},
                                                                  {uids[2], CardState::Live}}));
    // Bob comes back (restored from a backup): he gets his card again.
    Add(third, Person("Bob", "2 Lane", "City", "777"));
    // Again without AfterSave, so the store learns of Bob only when the document is opened next.
    QVERIFY(third.OnSaveDocument(path));
    CQorDoc restored;
    CDocumentCards fourth;
    Open(restored, fourth, path);
    // Bob was added at the end, after Ann and Cy, hence position 2. The orphaned entry goes to him
    // by content, and he has the UID from the first export again.
    QCOMPARE(fourth.UidFor(*At(restored, 2)), uids[1]);
}

void TestCardStore::aDocumentRewrittenInPlaceWithItsOldTimesIsNoticed() {
    const std::string path = PathIn("inplace.pnx");
    CQorDoc doc;
    CDocumentCards cards;
    Add(doc, Person("Ann", "1 Road", "Town", "555"));
    Add(doc, Person("Bob", "2 Lane", "City", "777"));
    Save(doc, cards, path);
    const std::vector<std::string> uids = Uids(doc, cards);
    cards.AfterExport(doc, path);
    // Taken before the rewrite: the size is compared and the times are put back from it.
    struct stat before {};
    QCOMPARE(::stat(path.c_str(), &before), 0);

    // Another program turns Bob into someone else of the same length, in
    // place, and puts the old modification time back.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    *At(doc, 1) = Person("Zed", "8 Hill", "Burg", "999");
    // Zed's fields are as long as Bob's, one by one: 3, 6, 4 and 3 characters. The serialized
    // document therefore keeps its size.
    CMemorySink bytes;
    CArchive ar(bytes);
    doc.Serialize(ar);
    ar.Flush();
    QFile file(QString::fromStdString(path));
    // ReadWrite opens the file without cutting it off, so the bytes are replaced within the same
    // file, rather than in a new one put in its place.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Checks that the premise holds: if the new bytes were longer or shorter than the old file,
    // the size alone would give the change away.
    QCOMPARE(file.write(bytes.Bytes().data(), static_cast<qint64>(bytes.Bytes().size())),
             before.st_size);
    file.close();
    // Access and modification time can be set back. The time of the last status change cannot be
    // set through utimensat, and is moved on by this very call.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    CQorDoc reopened;
    CDocumentCards later;
    Open(reopened, later, path);
    Save(reopened, later, path);
    // Zed has no field in common with Bob, so Bob's entry is orphaned and not passed on to him.
    // Zed has no entry, as nobody asked for his UID.
    QCOMPARE(StatesByUid(path), (std::map<std::string, CardState>{{uids[0], CardState::Live},
                                                                  {uids[1], CardState::Orphaned}}));
}

// The bytes column has two uses: it holds the contents for the store file, or one of the words
// "truncate" and "in place", which choose how the test damages a real store. The reason has to
// follow the store's quoted path in the message.
void TestCardStore::aStoreThatCannotBeUsedIsReportedAndLeftAlone_data() {
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a database")
        << QByteArray() << QByteArray(4096, 'x') << "cannot be read: file is not a database";
    // The number is above the 3 that this program gives its own stores, as the test of schema two
    // checks.
    QTest::newRow("newer schema") << QByteArray("PRAGMA user_version = 7") << QByteArray()
                                  << "was written by a newer version of this program";
    // A valid database, but with a foreign table and no version set, so it must not be taken for
    // an empty store and filled.
    QTest::newRow("another database")
        << QByteArray("CREATE TABLE t(x)") << QByteArray() << "is not a store of kept cards";
    // Just the start of the reason is given, because what SQLite says about the damage comes after
    // it.
    QTest::newRow("damaged") << QByteArray() << QByteArray("truncate") << "cannot be read";
    // The store's own tables, one pack of entries damaged in them.
    QTest::newRow("damaged entries")
        << QByteArray("UPDATE entry_pack SET bytes = X'28B52FFD0058' WHERE id = 1")
        << QByteArray("in place") << "holds an entry it cannot read";
}

void TestCardStore::aStoreThatCannotBeUsedIsReportedAndLeftAlone() {
    QFETCH(QByteArray, sql);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const std::string path = PathIn("damaged.pnx");
    const std::string storePath = CCardStore::PathFor(path);
    // All rows use the same document name, so the store left by the row before has to go first.
    QFile::remove(QString::fromStdString(storePath));
    CQorDoc doc;
    CDocumentCards cards;
    // Enough persons to make the store larger than 8192 bytes, which the row that cuts it in half
    // insists on.
    for (int i = 0; i < 300; ++i)
        Add(doc, Person(("Person " + std::to_string(i)).c_str(), "Road", "Town"));
    Save(doc, cards, path);
    Uids(doc, cards);
    cards.AfterExport(doc, path);
    // Has to be asked before the test for SQL, because this row has SQL too. Its statement changes
    // the store just written, whereas the other rows with SQL start from an empty file.
    if (bytes == "in place") {
        Sql(storePath, sql.constData());
    } else if (!sql.isEmpty()) {
        // With the store removed, the statement creates a new database that holds nothing but its
        // own effect.
        QFile::remove(QString::fromStdString(storePath));
        Sql(storePath, sql.constData());
    } else if (bytes == "truncate") {
        QFile file(QString::fromStdString(storePath));
        QVERIFY(file.size() > 8192);
        QVERIFY(file.resize(file.size() / 2));
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(0);
        // Overwrites the first 100 bytes, the length of the header of an SQLite database, in
        // addition to the lost second half.
        file.write(QByteArray(100, '\0'));
    } else {
        WriteFileSafely(storePath, bytes.toStdString());
    }
    // Read after the damage is done, for the comparison at the end.
    const std::string before = ReadWholeFile(storePath);

    CQorDoc reopened;
    CDocumentCards later;
    const QString message = QString::fromStdString(Open(reopened, later, path));
    QVERIFY2(
        message.contains(QString::fromStdString("\"" + storePath + "\" " + reason.toStdString())),
        qPrintable(message));
    // A store that cannot be used must not keep the document from opening: all persons are there,
    // with a message beside them.
    QCOMPARE(reopened.m_personList.GetCount(), std::size_t{300});
    // From here on the document is worked with as usual: an edit, UIDs, an export and a save. None
    // of them may report an error again or write to the file that was refused.
    At(reopened, 0)->m_strCity = "Elsewhere";
    Uids(reopened, later);
    QCOMPARE(QString::fromStdString(later.AfterExport(reopened, path)), QString());
    Save(reopened, later, path);
    // Byte for byte as it was, so the user can still restore or examine it.
    QVERIFY(ReadWholeFile(storePath) == before);
}

void TestCardStore::saveAsCopiesTheCardsWithoutTheBinding() {
    const std::string path = PathIn("original.pnx");
    const std::string copyPath = PathIn("copy.pnx");
    CQorDoc doc;
    CDocumentCards cards;
    Add(doc, Person("Ann", "1 Road"));
    Add(doc, Person("Bob", "2 Lane"));
    Save(doc, cards, path);
    const std::vector<std::string> uids = Uids(doc, cards);
    cards.AfterExport(doc, path);
    // Makes the store look as if it were tied to a server, which the copy must not take over.
    Sql(CCardStore::PathFor(path), "INSERT INTO binding(url, user, sync_token)"
                                   " VALUES('https://dav.example/ab/', 'ann', 'token-1')");
    {
        CCardStore store;
        QVERIFY(store.Open(CCardStore::PathFor(path)));
        std::vector<CCardEntry> entries = store.ReadEntries();
        for (CCardEntry& entry : entries) {
            // Where an entry lies on the server and in which state: like the binding, this belongs
            // to the original alone.
            entry.href = "x.vcf";
            entry.etag = "\"1\"";
        }
        // Passes the mark the store already has, so that it still counts as belonging to the
        // document as saved. The inner block closes the store before its bytes are read.
        store.Write(entries, [&store] { return store.DocumentMark(); });
    }
    const std::string originalStore = ReadWholeFile(CCardStore::PathFor(path));

    CQorDoc reopened;
    CDocumentCards later;
    Open(reopened, later, path);
    Add(reopened, Person("Cy"));
    // Gives Cy an entry in memory that the original's store lacks, so the copy has something of
    // its own to write.
    later.UidFor(*At(reopened, 2));
    Save(reopened, later, copyPath);
    // Saving under another name must write nothing to the store of the document it came from.
    QVERIFY(ReadWholeFile(CCardStore::PathFor(path)) == originalStore);
    const std::vector<CCardEntry> copied = Entries(copyPath);
    // The two entries of the original and the new one for Cy.
    QCOMPARE(copied.size(), std::size_t{3});
    for (const CCardEntry& entry : copied)
        QVERIFY(entry.href.empty() && entry.etag.empty());
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(CCardStore::PathFor(copyPath).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "SELECT count(*) FROM binding", -1, &count, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(count), SQLITE_ROW);
    // The table is there, but empty.
    QCOMPARE(sqlite3_column_int(count, 0), 0);
    sqlite3_finalize(count);
    sqlite3_close(db);

    CQorDoc copy;
    CDocumentCards copyCards;
    Open(copy, copyCards, copyPath);
    // The copy's persons keep their UIDs, so their cards are still known as the same ones in an
    // exchange.
    QCOMPARE(Uids(copy, copyCards)[0], uids[0]);
    QCOMPARE(Uids(copy, copyCards)[1], uids[1]);
}

void TestCardStore::theSyncScheduleStaysThroughSavesButNotInACopy() {
    const std::string path = PathIn("scheduled.pnx");
    CQorDoc doc;
    CDocumentCards cards;
    Add(doc, Person("Ann", "1 Road"));
    Save(doc, cards, path);
    Uids(doc, cards);
    cards.AfterExport(doc, path);
    QVERIFY(cards.Store());
    // Nothing has been written yet, and reading gives the default schedule and not an error.
    QVERIFY(cards.Store()->ReadSchedule() == CSyncSchedule{});
    cards.Store()->WriteBinding({"https://dav.example/ab/", "ann", "token-1", {}, {}, {}});
    cards.Store()->WriteSchedule({true, 15});
    cards.Store()->WriteSchedule({false, 5}); // replaces the one before

    CQorDoc reopened;
    CDocumentCards later;
    Open(reopened, later, path);
    QVERIFY(later.Store()->ReadSchedule() == (CSyncSchedule{false, 5}));
    Add(reopened, Person("Bob"));
    // Adds an entry, so the save that follows has something to change in the store and the
    // schedule is tested against a real write.
    later.UidFor(*At(reopened, 1));
    Save(reopened, later, path);
    // A new token replaces the binding's values. The schedule must come through that write as
    // well.
    later.Store()->WriteBinding({"https://dav.example/ab/", "ann", "token-2", {}, {}, {}});
    QVERIFY(later.Store()->ReadSchedule() == (CSyncSchedule{false, 5}));

    const std::string copyPath = PathIn("scheduled-copy.pnx");
    Save(reopened, later, copyPath);
    CCardStore copy;
    QVERIFY(copy.Open(CCardStore::PathFor(copyPath)));
    // Neither binding nor schedule went into the copy, so two documents do not sync with the same
    // address book on their own.
    QVERIFY(!copy.ReadBinding());
    QVERIFY(copy.ReadSchedule() == CSyncSchedule{});
}

void TestCardStore::aMergedPersonsEntryNamesTheOneItWentInto() {
    const std::string path = PathIn("merged.pnx");
    CQorDoc doc;
    CDocumentCards cards;
    Add(doc, Person("Ann", "1 Road"));
    Add(doc, Person("Ann", "1 Road", "Town"));
    Add(doc, Person("Bob"));
    Save(doc, cards, path);
    const std::vector<std::string> uids = Uids(doc, cards);
    cards.AfterExport(doc, path);
    // The first person in the list is the one that remains. Merge must come before RemoveAt, which
    // deletes the other person and would leave a dangling pointer here.
    cards.Merge({At(doc, 0), At(doc, 1)});
    RemoveAt(doc, cards, 1);
    Save(doc, cards, path);
    // Without this flag the test would pass if the entry had vanished, since the checks inside the
    // loop would not run at all.
    bool found = false;
    for (const CCardEntry& entry : Entries(path))
        if (entry.uid == uids[1]) {
            // The person was removed through Forget like a deleted one, but the merge before it
            // makes the entry Merged instead of Deleted.
            QCOMPARE(entry.state, CardState::Merged);
            QCOMPARE(entry.mergedInto, uids[0]);
            found = true;
        }
    QVERIFY(found);
}

void TestCardStore::mergedCardsAddWhatTheKeptOneLacks_data() {
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("merged");
    const QString begin = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n";
    const QString end = "END:VCARD\r\n";
    // The first TEL is known already, as spaces, brackets and the TYPE do not count, and the
    // e-mail address differs just in case. The second TEL, ADR and URL are new and go in before
    // END; a NOTE is not carried over.
    QTest::newRow("new values before END, known ones left out")
        << begin + "TEL:+1 555 0100\r\nEMAIL:ann@example.org\r\n" + end
        << QStringList{begin +
                       "TEL;TYPE=HOME:+1 (555) 0100\r\nTEL:555 0177\r\n"
                       "EMAIL:Ann@Example.org\r\nADR:;;1 Main St;Leeds;;;\r\n"
                       "URL:https://ann.example\r\nNOTE:not taken\r\n" +
                       end}
        << begin +
               "TEL:+1 555 0100\r\nEMAIL:ann@example.org\r\nTEL:555 0177\r\n"
               "ADR:;;1 Main St;Leeds;;;\r\nURL:https://ann.example\r\n" +
               end;
    // The prefix item1. is dropped with its label, while the folded line keeps its fold. The first
    // other card supplies the photo, so the one in the second card is left out.
    QTest::newRow("folded, grouped, and the first photo only")
        << begin + "TEL:1\r\n" + end
        << QStringList{begin +
                           "item1.EMAIL:ann@work\r\n .example\r\nitem1.X-ABLabel:office\r\n"
                           "PHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n" +
                           end,
                       begin + "PHOTO;ENCODING=b;TYPE=PNG:BBBB\r\n" + end}
        << begin + "TEL:1\r\nEMAIL:ann@work\r\n .example\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n" +
               end;
    // The kept card comes back unchanged; lines in the form of version 2.1 are not mixed into a
    // card of version 3.0.
    QTest::newRow("a card of another version gives nothing")
        << begin + "TEL:1\r\n" + end
        << QStringList{"BEGIN:VCARD\nVERSION:2.1\nTEL;HOME:2\nEND:VCARD\n"}
        << begin + "TEL:1\r\n" + end;
    // The empty card among the others is passed over. The next one becomes the base, and the last
    // adds its TEL to it.
    QTest::newRow("without a kept card the first other is taken")
        << QString() << QStringList{QString(), begin + "TEL:1\r\n" + end, begin + "TEL:2\r\n" + end}
        << begin + "TEL:1\r\nTEL:2\r\n" + end;
}

void TestCardStore::mergedCardsAddWhatTheKeptOneLacks() {
    QFETCH(QString, kept);
    QFETCH(QStringList, others);
    QFETCH(QString, merged);
    std::vector<std::string> cards;
    for (const QString& card : others)
        cards.push_back(card.toStdString());
    QCOMPARE(QString::fromStdString(cardunion::Union(kept.toStdString(), cards)), merged);
}

// A child saves an edited document and its store; it is killed at moments
// spread over that work. Whatever the moment, the next open finds every
// person's UID once, and nothing else.
void TestCardStore::aKillDuringSaveLosesAndDoublesNothing() {
    const std::string path = PathIn("killed.pnx");
    CQorDoc doc;
    CDocumentCards cards;
    // 4000 persons share 3000 names, so the names from Person 0 to Person 999 each occur twice.
    // Address and phone contain i and keep such pairs apart.
    for (int i = 0; i < 4000; ++i)
        Add(doc, Person(("Person " + std::to_string(i % 3000)).c_str(),
                        (std::to_string(i) + " Road").c_str(), "Town", std::to_string(i).c_str(),
                        "first"));
    Save(doc, cards, path);
    const std::vector<std::string> uids = Uids(doc, cards);
    QCOMPARE(QString::fromStdString(cards.AfterExport(doc, path)), QString());

    // Runs in the forked child and ends it with _exit, so the child never goes on into the
    // parent's test code or its clean-up. 3 stands for a failed open, 4 for a failed save.
    const auto runChild = [&](int round) {
        CQorDoc edited;
        CDocumentCards childCards;
        if (!Open(edited, childCards, path).empty())
            _exit(3);
        int i = 0;
        for (CPerson* person : edited.m_personList) {
            // Changes the notes of all persons, so the document differs from the one the store
            // describes. Every seventh is renamed too, beginning with the first, and has to be
            // found again by the remaining fields.
            person->m_strNotes = "round " + std::to_string(round);
            if (i++ % 7 == 0)
                person->m_strName += " Jr.";
        }
        // The document is written first and the store second. A kill between the two leaves a new
        // document beside an old store, the case this test is after.
        if (!edited.OnSaveDocument(path) || !childCards.AfterSave(edited, path).empty())
            _exit(4);
        _exit(0);
    };
    // How long the whole of it takes, unkilled.
    QElapsedTimer timer;
    timer.start();
    pid_t child = fork();
    if (child == 0)
        runChild(0);
    int status = 0;
    waitpid(child, &status, 0);
    // Zero means that the child ended by itself with code 0. If this run failed, the time measured
    // would be of no use for spreading the kills.
    QCOMPARE(status, 0);
    const qint64 whole = timer.nsecsElapsed();

    std::vector<std::string> current = uids;
    // The kill comes after step * 3 / 64 of the measured time: about 5 percent of it at step 1,
    // and one and a half times the whole at step 32.
    constexpr int kSteps = 32;
    // Counts the kills that hit the gap between the two writes. It has to end above zero, or the
    // run would not have tried the hard case.
    int betweenTheWrites = 0;
    for (int step = 1; step <= kSteps; ++step) {
        {
            // The names as they now stand, for the UIDs in order.
            CQorDoc now;
            CDocumentCards nowCards;
            QCOMPARE(QString::fromStdString(Open(now, nowCards, path)), QString());
            // Taken from disk before each round. As every round is compared with the one before, a
            // UID lost at any step shows at that step.
            current = Uids(now, nowCards);
        }
        child = fork();
        if (child == 0)
            runChild(step);
        // From the start to well past the end of the work.
        std::this_thread::sleep_for(std::chrono::nanoseconds(whole * step * 3 / (2 * kSteps)));
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        // A child stopped by the signal is fine. One that finished before the kill must have done
        // so without an error.
        QVERIFY(!WIFEXITED(status) || WEXITSTATUS(status) == 0);

        {
            CCardStore store;
            QVERIFY(store.Open(CCardStore::PathFor(path)));
            // Adds one when the digest in the store is not that of the document on disk, that is,
            // when the document was written and the store was not.
            betweenTheWrites += store.DocumentMark().digest != CSha256::HexOf(ReadWholeFile(path));
        }
        CQorDoc after;
        CDocumentCards afterCards;
        QCOMPARE(QString::fromStdString(Open(after, afterCards, path)), QString());
        QCOMPARE(after.m_personList.GetCount(), std::size_t{4000});
        const std::vector<std::string> got = Uids(after, afterCards);
        // Compares in order, so it fails on a UID that is lost and also on two persons whose UIDs
        // changed places.
        QVERIFY2(got == current, qPrintable(QStringLiteral("killed at step %1").arg(step)));
        for (const CCardEntry& entry : Entries(path))
            QCOMPARE(entry.state, CardState::Live);
        // With 4000 UIDs as expected and 4000 entries, there is no room for a leftover or doubled
        // one.
        QCOMPARE(Entries(path).size(), std::size_t{4000});
    }
    // Some kills fell between the document's write and the store's.
    QVERIFY(betweenTheWrites > 0);
}

// The group and a person have the same name on purpose: the group's entry must never be matched to
// that person, be listed as unlinked, or run out like a deleted one.
void TestCardStore::aGroupCardIsKeptForGoodAndNeverTakenForAPerson() {
    const std::string path = PathIn("groups.pnx");
    const std::string card = "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Friends\r\n"
                             "UID:g1\r\nMEMBER:urn:uuid:1\r\nEND:VCARD\r\n";
    CQorDoc doc;
    CDocumentCards cards;
    // A person named as the group is, with nothing else to tell them apart.
    Add(doc, Person("Friends"));
    Add(doc, Person("Ann", "1 Road"));
    doc.m_groupList = {"Friends"};
    cards.TakeGroup("g1", "Friends", card);
    Save(doc, cards, path);
    QVERIFY(cards.HasStore());
    // The store exists because of the group card, yet that card does not count as a person's.
    QCOMPARE(cards.PersonsWithCards(), 0);
    QVERIFY(cards.UnlinkedEntries().empty());
    const std::vector<std::string> uids = Uids(doc, cards);
    cards.AfterExport(doc, path);
    QVERIFY(uids[0] != "g1");

    // Another program changes the document: persons are matched by content.
    At(doc, 1)->m_strCity = "Elsewhere";
    // Saved without AfterSave, so the next open has to go by content, where an entry named Friends
    // could tempt the matcher.
    QVERIFY(doc.OnSaveDocument(path));
    CDocumentCards::SetToday("2026-01-01");
    CQorDoc reopened;
    CDocumentCards later;
    QCOMPARE(QString::fromStdString(Open(reopened, later, path)), QString());
    QCOMPARE(later.UidFor(*At(reopened, 0)), uids[0]);
    QVERIFY(later.UnlinkedEntries().empty());
    Save(reopened, later, path);
    // Long after, and with the person named as the group deleted, still a group card.
    CDocumentCards::SetToday("2026-06-01");
    // Now no person is left with the group's name, and still its entry must not be treated as that
    // of a person who is gone.
    RemoveAt(reopened, later, 0);
    Save(reopened, later, path);
    CQorDoc third;
    CDocumentCards again;
    Open(third, again, path);
    Save(third, again, path);
    // The person was deleted on this same date, so the Deleted entry is still kept. The group's
    // entry has its own state, untouched by the saves and the five months between.
    QCOMPARE(StatesByUid(path), (std::map<std::string, CardState>{{"g1", CardState::Group},
                                                                  {uids[0], CardState::Deleted},
                                                                  {uids[1], CardState::Live}}));

    // The same group card read again replaces the one kept.
    const std::string changed =
        card.substr(0, card.size() - 11) + "MEMBER:urn:uuid:2\r\nEND:VCARD\r\n";
    // The changed card was made by cutting the last 11 characters, which are END:VCARD and its
    // line end, and putting a second MEMBER before a new END.
    again.TakeGroup("g1", "Friends", changed);
    Save(third, again, path);
    std::vector<CCardEntry> entries = Entries(path);
    // Still three entries: the UID g1 was found again, and no second group entry was added.
    QCOMPARE(entries.size(), std::size_t{3});
    CCardStore store;
    QVERIFY(store.Open(CCardStore::PathFor(path)));
    for (CCardEntry& entry : entries)
        if (entry.uid == "g1") {
            // The card's text has to be fetched into the entry before it can be compared.
            store.ReadCard(entry);
            QVERIFY(entry.card == changed);
            QCOMPARE(CDocumentCards::FieldsOf(entry.exchanged).m_strName, CString("Friends"));
        }
}

void TestCardStore::aStoreOfTheSchemaBeforeKeepsItsBinding() {
    const std::string path = PathIn("older.pnx");
    CQorDoc doc;
    CDocumentCards cards;
    Add(doc, Person("Ann", "1 Road"));
    Save(doc, cards, path);
    Uids(doc, cards);
    cards.AfterExport(doc, path);
    const std::string storePath = CCardStore::PathFor(path);
    // Turns a store of today back into one of schema 1. The columns are dropped before the INSERT,
    // which gives no column names and so needs a table of exactly three: address, user and token.
    Sql(storePath, "ALTER TABLE binding DROP COLUMN ctag;"
                   " ALTER TABLE binding DROP COLUMN synced_document;"
                   " ALTER TABLE binding DROP COLUMN certificate; PRAGMA user_version = 1;"
                   " INSERT INTO binding VALUES('https://dav.example/ab/', 'ann', 'token-1')");

    CCardStore store;
    // Opening is what brings the older store up to date; no other call is needed before the
    // binding can be read.
    QVERIFY(store.Open(storePath));
    auto binding = store.ReadBinding();
    QVERIFY(binding);
    QCOMPARE(binding->token, std::string("token-1"));
    // Values the old schema had no column for come back empty, while address, user and token are
    // kept.
    QVERIFY(binding->ctag.empty() && binding->syncedDocument.empty() &&
            binding->certificate.empty());
    QCOMPARE(store.ReadEntries().size(), std::size_t{1});
    binding->ctag = "ctag-2";
    binding->syncedDocument = "digest";
    binding->certificate = "ab12";
    // Writing the three added values and reading them through a second store shows that their
    // columns now exist in the file.
    store.WriteBinding(*binding);

    CCardStore again;
    QVERIFY(again.Open(storePath));
    binding = again.ReadBinding();
    QCOMPARE(binding->url, std::string("https://dav.example/ab/"));
    QCOMPARE(binding->ctag, std::string("ctag-2"));
    QCOMPARE(binding->syncedDocument, std::string("digest"));
    QCOMPARE(binding->certificate, std::string("ab12"));
}

// A child imports cards into a new document and saves it with its new store;
// it is killed at moments spread over that work. The store is there whole,
// with every card, or not at all; never without its document.
void TestCardStore::aKillWhileAStoreIsFirstWrittenLeavesNoneOrAWholeOne() {
    const std::string path = PathIn("fresh.pnx");
    const std::string storePath = CCardStore::PathFor(path);
    constexpr int kPersons = 3000;
    // Works on a document built from nothing and ends with _exit, so the child never returns into
    // the test. Code 4 stands for a failed save.
    const auto runChild = [&] {
        CQorDoc doc;
        CDocumentCards cards;
        // The batch holds plain pointers to persons of doc, which therefore has to stay alive and
        // unchanged until Take has run.
        std::vector<CDocumentCards::Taken> taken;
        for (int i = 0; i < kPersons; ++i)
            Add(doc, Person(("Person " + std::to_string(i)).c_str(), "Road", "Town"));
        int i = 0;
        for (const CPerson* person : doc.m_personList) {
            taken.push_back({person, "uid-" + std::to_string(i), CardFor(i)});
            ++i;
        }
        cards.Take(std::move(taken));
        if (!doc.OnSaveDocument(path) || !cards.AfterSave(doc, path).empty())
            _exit(4);
        _exit(0);
    };
    // Each round has to start with neither file. Removing one that is not there just fails, and
    // the result is not looked at.
    const auto removeBoth = [&] {
        std::remove(path.c_str());
        std::remove(storePath.c_str());
    };
    removeBoth();
    QElapsedTimer timer;
    timer.start();
    pid_t child = fork();
    if (child == 0)
        runChild();
    int status = 0;
    waitpid(child, &status, 0);
    QCOMPARE(status, 0);
    const qint64 whole = timer.nsecsElapsed();

    constexpr int kSteps = 24;
    // Counts the rounds in which the document was there without a store; withStore counts those
    // with both. Both must end above zero, so that the kills are known to have reached both sides
    // of the store's write.
    int withoutStore = 0;
    int withStore = 0;
    for (int step = 1; step <= kSteps; ++step) {
        removeBoth();
        child = fork();
        if (child == 0)
            runChild();
        // With 24 steps the waits run from 1/16 of the measured time to one and a half times the
        // whole.
        std::this_thread::sleep_for(std::chrono::nanoseconds(whole * step * 3 / (2 * kSteps)));
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        QVERIFY(!WIFEXITED(status) || WEXITSTATUS(status) == 0);
        const QString at = QStringLiteral("killed at step %1").arg(step);
        // No store is a valid outcome, with or without the document, as nothing half written is
        // left under its name. Only the rounds where the document had been written are counted.
        if (!QFile::exists(QString::fromStdString(storePath))) {
            withoutStore += QFile::exists(QString::fromStdString(path));
            continue;
        }
        // A store without its document would mean that the two were written in the wrong order.
        QVERIFY2(QFile::exists(QString::fromStdString(path)), qPrintable(at));
        CQorDoc after;
        CDocumentCards afterCards;
        QCOMPARE(QString::fromStdString(Open(after, afterCards, path)), QString());
        // A store that is there must have all the cards; one with just some of them would count as
        // cut short.
        QVERIFY2(afterCards.PersonsWithCards() == kPersons, qPrintable(at));
        QCOMPARE(afterCards.CardOf(*At(after, kPersons - 1)), CardFor(kPersons - 1));
        ++withStore;
    }
    // Some kills fell between the document's write and the store's, and the
    // last ones after both.
    QVERIFY(withoutStore > 0);
    QVERIFY(withStore > 0);
}

// A store written before cards were packed: its cards are read where they
// are, and one that changes moves into a pack.
void TestCardStore::aStoreOfSchemaTwoKeepsItsCardsAndPacksThoseThatChange() {
    const std::string path = PathIn("schema2.pnx");
    const std::string storePath = CCardStore::PathFor(path);
    CQorDoc doc;
    // Takes part in the save but is given no card, so no store comes into being and the one
    // written by hand below is the first.
    CDocumentCards none;
    Add(doc, Person("Ann", "1 Road"));
    Add(doc, Person("Bob", "2 Lane"));
    Save(doc, none, path);
    std::string sql = R"(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE binding(url TEXT NOT NULL, user TEXT NOT NULL, sync_token TEXT, ctag TEXT,
                     synced_document TEXT, certificate TEXT);
CREATE TABLE entry(id INTEGER PRIMARY KEY, uid TEXT NOT NULL, has_card INTEGER NOT NULL,
    saved BLOB NOT NULL, saved_rank INTEGER NOT NULL, state INTEGER NOT NULL, state_date TEXT,
    merged_into TEXT, href TEXT, etag TEXT);
CREATE TABLE card(id INTEGER PRIMARY KEY, text TEXT NOT NULL, exchanged BLOB NOT NULL);
CREATE TABLE kept_both(first TEXT NOT NULL, second TEXT NOT NULL);
INSERT INTO meta VALUES('document_file', '');
PRAGMA user_version = 2;
)";
    // The digest has to be that of the document just saved, so that the store counts as belonging
    // to it.
    sql += "INSERT INTO meta VALUES('document', '" + CSha256::HexOf(ReadWholeFile(path)) + "');";
    int i = 0;
    for (const CPerson* person : doc.m_personList) {
        // Raised before use, so the persons get the ids 1 and 2, and i then also picks the card:
        // Ann has uid-1 and CardFor(1).
        const std::string id = std::to_string(++i);
        sql += "INSERT INTO entry VALUES(" + id + ", 'uid-" + id + "', 1, " +
               BlobOf(CSavedFields::Of(*person).Bytes()) + ", 0, 0, NULL, NULL, NULL, NULL);";
        // The card can stand between single quotes as it is, because CardFor puts none into it.
        sql += "INSERT INTO card VALUES(" + id + ", '" + CardFor(i) + "', " +
               BlobOf(CDocumentCards::ExchangedOf(*person)) + ");";
    }
    Sql(storePath, sql.c_str());

    CQorDoc opened;
    CDocumentCards cards;
    QCOMPARE(QString::fromStdString(Open(opened, cards, path)), QString());
    QCOMPARE(cards.PersonsWithCards(), 2);
    QCOMPARE(cards.CardOf(*At(opened, 0)), CardFor(1));
    QCOMPARE(cards.CardOf(*At(opened, 1)), CardFor(2));
    // Opening alone raised the version to 3, yet both cards could be read without having been
    // moved.
    QCOMPARE(SqlCount(storePath, "PRAGMA user_version"), std::int64_t{3});
    // The UID stays uid-1 while the text is that of card 7, so this is Ann's card changed and not
    // a new entry.
    cards.Take(*At(opened, 0), "uid-1", CardFor(7));
    Save(opened, cards, path);
    // Bob's card stays in the old table, and Ann's has left it for the one pack counted below.
    // Cards are moved when they change, not all at once.
    QCOMPARE(SqlCount(storePath, "SELECT count(*) FROM card"), std::int64_t{1});
    QCOMPARE(SqlCount(storePath, "SELECT count(*) FROM card_pack"), std::int64_t{1});

    CQorDoc again;
    CDocumentCards later;
    QCOMPARE(QString::fromStdString(Open(again, later, path)), QString());
    QCOMPARE(later.CardOf(*At(again, 0)), CardFor(7));
    QCOMPARE(later.CardOf(*At(again, 1)), CardFor(2));
    // The fields exchanged with an unmoved card are still read from the old table too.
    QCOMPARE(CDocumentCards::FieldsOf(later.EntryOf(*At(again, 1))->exchanged),
             Person("Bob", "2 Lane"));
}

// Cards of many packs, read in any order; cards that change move to new
// packs, and packs that no card is in any more leave the store.
void TestCardStore::manyCardsComeBackFromTheirPacks() {
    const std::string path = PathIn("packs.pnx");
    const std::string storePath = CCardStore::PathFor(path);
    constexpr int kPersons = 300;
    CQorDoc doc;
    CDocumentCards cards;
    for (int i = 0; i < kPersons; ++i)
        Add(doc, Person(("Person " + std::to_string(i)).c_str(), "Road"));
    std::vector<CDocumentCards::Taken> taken;
    int i = 0;
    for (const CPerson* person : doc.m_personList) {
        taken.push_back({person, "uid-" + std::to_string(i), CardFor(i)});
        ++i;
    }
    cards.Take(std::move(taken));
    Save(doc, cards, path);
    const std::int64_t packs = SqlCount(storePath, "SELECT count(*) FROM card_pack");
    // Rounds up, so that a last pack that is not full counts as well. At 64 cards a pack, (300 +
    // 63) / 64 is 5: four full ones and one of 44.
    QCOMPARE(packs, std::int64_t{(kPersons + CCardStore::kPackCards - 1) / CCardStore::kPackCards});
    // No file with this ending may stay beside the store once the save is done.
    QVERIFY(!QFile::exists(QString::fromStdString(storePath + ".new")));

    // Every card of the first pack changes: that pack goes.
    for (int k = 0; k < static_cast<int>(CCardStore::kPackCards); ++k)
        cards.Take(*At(doc, static_cast<std::size_t>(k)), "uid-" + std::to_string(k),
                   CardFor(k + 1000));
    Save(doc, cards, path);
    // The changed cards fill one new pack and the old one, now without a card in use, is removed,
    // so the number is as before. One more would mean that the old pack had been left behind.
    QCOMPARE(SqlCount(storePath, "SELECT count(*) FROM card_pack"), packs);

    CQorDoc opened;
    CDocumentCards later;
    QCOMPARE(QString::fromStdString(Open(opened, later, path)), QString());
    // Jumps back and forth between packs, so a reader that counts on neighbouring cards being
    // asked for in turn would return the wrong one.
    for (const int k : {kPersons - 1, 0, 150, 63, 64, 1, kPersons - 2}) {
        // Persons of the first pack were given card k + 1000 above, and the others still have card
        // k.
        const int number = k < static_cast<int>(CCardStore::kPackCards) ? k + 1000 : k;
        QCOMPARE(later.CardOf(*At(opened, static_cast<std::size_t>(k))), CardFor(number));
        QCOMPARE(later.UidFor(*At(opened, static_cast<std::size_t>(k))),
                 "uid-" + std::to_string(k));
    }
}

// A store opened and written without its entries read keeps them beside
// the new ones; entries of many packs come back whole, in the order of their ids.
void TestCardStore::aWriteKeepsTheEntriesItWasNotGiven() {
    const std::string storePath = PathIn("kept-entries.pnx.cards");
    QFile::remove(QString::fromStdString(storePath));
    constexpr int kEntries = 1500;
    {
        CCardStore store;
        store.Create(storePath);
        // The entries have id unset; Write numbers them in the order given, as the check of the
        // ids from 1 upwards shows.
        std::vector<CCardEntry> entries(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            entries[i].uid = "uid-" + std::to_string(i);
            // The address, state and rank repeat after 2, 3 and 5 entries, so their combination
            // repeats only after 30. Entries shifted or swapped within a pack would show.
            entries[i].href = i % 2 ? "card-" + std::to_string(i) + ".vcf" : "";
            entries[i].state = i % 3 ? CardState::Live : CardState::Orphaned;
            entries[i].savedRank = i % 5;
        }
        store.Write(entries, [] { return CDocumentMark{"digest", "file"}; });
    }
    CCardStore store;
    QVERIFY(store.Open(storePath));
    // ReadEntries is not called on this store on purpose. Write gets just the one new entry and
    // has to leave the 1500 it was never given as they are.
    std::vector<CCardEntry> more(1);
    more[0].uid = "uid-new";
    store.Write(more, [] { return CDocumentMark{"digest", "file"}; });
    // Write puts the id into the caller's entry. It follows the highest one in the file, 1500,
    // although this store object has not read the entries.
    QCOMPARE(more[0].id, std::int64_t{kEntries + 1});

    CCardStore again;
    QVERIFY(again.Open(storePath));
    const std::vector<CCardEntry> entries = again.ReadEntries();
    QCOMPARE(entries.size(), std::size_t{kEntries + 1});
    for (int i = 0; i < kEntries; ++i) {
        // Position i holds id i + 1, so the entries come back in the order of their ids even
        // though they are spread over many packs.
        QCOMPARE(entries[i].id, std::int64_t{i + 1});
        QCOMPARE(entries[i].uid, "uid-" + std::to_string(i));
        QCOMPARE(entries[i].href, i % 2 ? "card-" + std::to_string(i) + ".vcf" : std::string());
        QCOMPARE(entries[i].state, i % 3 ? CardState::Live : CardState::Orphaned);
        QCOMPARE(entries[i].savedRank, i % 5);
    }
    // The entry written later has the highest id and so comes last.
    QCOMPARE(entries.back().uid, std::string("uid-new"));
    QCOMPARE(again.DocumentMark().digest, std::string("digest"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in this source file, which is why the generated moc code is included after it.
QTEST_GUILESS_MAIN(TestCardStore)
#include "test_cardstore.moc"
