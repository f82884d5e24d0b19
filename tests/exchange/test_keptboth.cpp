// The pairs a sync kept both of, in the card store beside the document: kept
// through saves and reopening, forgotten when set apart (at once) or merged
// (with the save), or when a person of the pair is deleted; a store of the
// first schema gains them.
#include "CardStore.h"
#include "DocumentCards.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// The list holds the bare pointer. Taking a person out with RemoveAt does not free it, so a test
// that removes one deletes it itself.
CPerson* Add(CQorDoc& doc, const char* name) {
    auto* person = new CPerson;
    person->m_strName = name;
    doc.m_personList.AddTail(person);
    return person;
}

// Gives the first person of that name, or null when there is none. Tests look persons up again
// after Reopen instead of carrying pointers across it.
CPerson* Named(CQorDoc& doc, const char* name) {
    for (CPerson* person : doc.m_personList)
        if (person->m_strName == name)
            return person;
    return nullptr;
}

// The recorded pairs present, as "A+B".
QStringList Pairs(const CDocumentCards& cards) {
    // Sorted so that the order in which the pairs are held does not matter. Within a pair the
    // order stays as KeepBoth was given it: Ann and then Annie reads "Ann Lee+Annie Leigh".
    QStringList pairs;
    for (const auto& [first, second] : cards.KeptBoth())
        pairs << QString::fromStdString(first->m_strName + "+" + second->m_strName);
    pairs.sort();
    return pairs;
}

// Counts through a store object of its own, so it sees what is on disk and not what m_cards holds
// in memory. A store that does not open counts as 0, the same as one without pairs.
std::size_t PairsInStore(const std::string& documentPath) {
    CCardStore store;
    return store.Open(CCardStore::PathFor(documentPath)) ? store.ReadKeptBoth().size() : 0;
}

// Works on the database file directly, past CCardStore, to put it into a state the class itself
// would not leave.
void Sql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

// Qt Test runs all the test functions on one object, so the document, the cards and the directory
// outlive each test; init() brings them back to the same start.
class TestKeptBoth : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::string m_path;
    CQorDoc m_doc;
    CDocumentCards m_cards;

    // The document is written first and the cards follow it. AfterSave, like AfterOpen, returns an
    // error text that is empty on success.
    void Save() {
        QVERIFY(m_doc.OnSaveDocument(m_path));
        QCOMPARE(QString::fromStdString(m_cards.AfterSave(m_doc, m_path)), QString());
    }
    void Reopen() {
        QVERIFY(m_doc.OnOpenDocument(m_path));
        QCOMPARE(QString::fromStdString(m_cards.AfterOpen(m_doc, m_path)), QString());
    }

private slots:
    // Runs before each test function. The document and its store are separate files and both must
    // go, or pairs from the test before would still be there.
    void init() {
        m_path = m_dir.filePath("doc.pnx").toStdString();
        QFile::remove(QString::fromStdString(m_path));
        QFile::remove(QString::fromStdString(CCardStore::PathFor(m_path)));
        m_doc.DeleteContents();
        m_cards.Reset();
        // Ann was kept both ways, as Ann (the server's) and Annie (this side's); Bob too.
        CPerson* ann = Add(m_doc, "Ann Lee");
        CPerson* annie = Add(m_doc, "Annie Leigh");
        CPerson* bob = Add(m_doc, "Bob Stone");
        CPerson* rob = Add(m_doc, "Rob Stone");
        Add(m_doc, "Cy Young");
        // Every test starts with these two pairs saved, and with Cy as a person who belongs to
        // neither.
        m_cards.KeepBoth(*ann, *annie);
        m_cards.KeepBoth(*bob, *rob);
        Save();
    }

    void pairsAreKeptThroughSavingAndReopening() {
        QCOMPARE(PairsInStore(m_path), std::size_t{2});
        Reopen();
        QCOMPARE(Pairs(m_cards), QStringList({"Ann Lee+Annie Leigh", "Bob Stone+Rob Stone"}));
        // An edit keeps the pair: it goes with the persons, not their fields.
        Named(m_doc, "Annie Leigh")->m_strCity = "Leeds";
        Save();
        Reopen();
        QCOMPARE(Pairs(m_cards), QStringList({"Ann Lee+Annie Leigh", "Bob Stone+Rob Stone"}));
    }

    void settingApartForgetsThePairInTheStoreAtOnce() {
        Reopen();
        // The same two persons are later passed as both arguments of SetApart, so the pair is
        // found without saying who is on which side.
        const std::vector<const CPerson*> pair{Named(m_doc, "Ann Lee"),
                                               Named(m_doc, "Annie Leigh")};
        // Persons that are not a pair change nothing.
        QCOMPARE(QString::fromStdString(
                     m_cards.SetApart({Named(m_doc, "Cy Young")}, {Named(m_doc, "Ann Lee")})),
                 QString());
        QCOMPARE(PairsInStore(m_path), std::size_t{2});
        QCOMPARE(QString::fromStdString(m_cards.SetApart(pair, pair)), QString());
        QCOMPARE(Pairs(m_cards), QStringList({"Bob Stone+Rob Stone"}));
        QCOMPARE(PairsInStore(m_path), std::size_t{1});
        // A second document and card set open the same files with no Save in between, which shows
        // that the change reached the disk by itself.
        CQorDoc again;
        CDocumentCards cards;
        QVERIFY(again.OnOpenDocument(m_path));
        QCOMPARE(QString::fromStdString(cards.AfterOpen(again, m_path)), QString());
        QCOMPARE(Pairs(cards), QStringList({"Bob Stone+Rob Stone"}));
    }

    void mergingOrDeletingForgetsThePairWithTheSave() {
        Reopen();
        CPerson* ann = Named(m_doc, "Ann Lee");
        CPerson* annie = Named(m_doc, "Annie Leigh");
        // Merge and Forget come before the delete, because the pairs are given by pointers to
        // persons, which must still be alive at that point.
        m_cards.Merge({ann, annie});
        m_doc.m_personList.RemoveAt(m_doc.m_personList.Find(annie));
        delete annie;
        CPerson* rob = Named(m_doc, "Rob Stone");
        m_cards.Forget(*rob);
        m_doc.m_personList.RemoveAt(m_doc.m_personList.Find(rob));
        delete rob;
        QCOMPARE(PairsInStore(m_path), std::size_t{2}); // until the document is saved
        Save();
        // Both pairs are gone: Ann and Annie through Merge, Bob and Rob through Forget.
        QCOMPARE(PairsInStore(m_path), std::size_t{0});
        Reopen();
        QVERIFY(m_cards.KeptBoth().empty());
    }

    void aStoreOfTheFirstSchemaGainsThePairs() {
        const std::string store = CCardStore::PathFor(m_path);
        // Takes the store init() saved back to schema 1: without the pairs table, without the
        // later columns of binding, and with the version number that tells the opening code to
        // upgrade.
        Sql(store, "DROP TABLE kept_both; ALTER TABLE binding DROP COLUMN ctag;"
                   " ALTER TABLE binding DROP COLUMN synced_document;"
                   " ALTER TABLE binding DROP COLUMN certificate; PRAGMA user_version = 1");
        // Opening must succeed without an error text. The pairs init() recorded went with the
        // dropped table, so the list starts empty, and a new pair then has to survive saving and
        // reopening.
        Reopen();
        QVERIFY(m_cards.KeptBoth().empty());
        m_cards.KeepBoth(*Named(m_doc, "Ann Lee"), *Named(m_doc, "Cy Young"));
        Save();
        QCOMPARE(PairsInStore(m_path), std::size_t{1});
        Reopen();
        QCOMPARE(Pairs(m_cards), QStringList({"Ann Lee+Cy Young"}));
    }
};

QTEST_GUILESS_MAIN(TestKeptBoth)
#include "test_keptboth.moc"
