// pnx sync against Radicale on loopback: both directions, edits, deletions,
// conflicts, refusals, and a sync cut off part way.
#include "CardDavBook.h"
#include "DavServer.h"
#include "DocumentCards.h"
#include "QorDoc.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {
// What one run of pnx left behind. A code of -1 means the process did not exit normally, which is
// how the tests recognise a sync that was killed.
struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Carries properties that have no field of their own in a document person, such as the photo, the
// social profile and the typed e-mail address. The tests look for them on the server after
// uploads, to see that an edit here does not drop them.
const QByteArray kAnn = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                        "TEL;TYPE=CELL:555-0100\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAECAwQF\r\n"
                        "X-SOCIALPROFILE;TYPE=twitter:https://twitter.com/annlee\r\n"
                        "EMAIL;TYPE=WORK:ann@work.example\r\nNOTE:Likes tea\r\nEND:VCARD\r\n";
// A card with name, phone and one group. The test that builds a document from JSON repeats these
// three values, so the person there can be recognised as this card.
const QByteArray kBob = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bob\r\nFN:Bob Stone\r\n"
                        "N:Stone;Bob;;;\r\nTEL:555-0200\r\nCATEGORIES:Work\r\nEND:VCARD\r\n";
} // namespace

// init() gives each test its own Radicale server, folder and document. The helpers act from three
// places: some run pnx as a user would, some edit the document in this process, and some write to
// the server as another client. A test then compares both sides, and many end with one more sync
// that must find nothing to do. A check that fails inside a helper returns from that helper, not
// from the test, though the test still counts as failed.
class TestPnxSync : public QObject {
    Q_OBJECT

    std::unique_ptr<CDavServer> m_server;
    // Holds the document, its store of kept cards, and the rules and pid files shared with the
    // proxy.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_doc;

    Run Pnx(const QStringList& arguments, const QByteArray& password = CDavServer::kPassword) {
        QProcess pnx;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The password travels in the environment, so it does not appear among the program's
        // arguments.
        environment.insert("PNX_PASSWORD", QString::fromLatin1(password));
        pnx.setProcessEnvironment(environment);
        // With the null device as input, a prompt would meet end of file instead of waiting for a
        // user.
        pnx.setStandardInputFile(QProcess::nullDevice());
        pnx.start(QStringLiteral(PNX_PATH), arguments);
        pnx.waitForFinished(120000);
        // An exit code means something only after a normal exit, so a crash or a signal is
        // reported as -1.
        return {pnx.exitStatus() == QProcess::NormalExit ? pnx.exitCode() : -1,
                pnx.readAllStandardOutput(), pnx.readAllStandardError()};
    }

    Run Sync(QStringList more = {}, const QByteArray& password = CDavServer::kPassword) {
        // Names the address and user on each call and asks for JSON on standard output; messages
        // are still read from standard error. Tests that call Pnx() with just "sync" and the
        // document rely instead on the address and user kept from an earlier sync.
        return Pnx(QStringList{"sync", m_doc, "--url", m_server->Book().toString(), "--user",
                               CDavServer::kUser, "--json"} +
                       more,
                   password);
    }

    QJsonObject Persons() {
        const Run dump = Pnx({"dump", m_doc});
        // Returns the whole dump, of which callers take "persons". Output that is no JSON gives an
        // empty object, and so an empty list of persons.
        return QJsonDocument::fromJson(dump.out).object();
    }

    QStringList Names() {
        QStringList names;
        for (const auto person : Persons()["persons"].toArray())
            names << person.toObject()["name"].toString();
        // Sorted, so tests do not depend on the order in the document. Equal names are kept, which
        // lets a doubled person show up as two entries.
        names.sort();
        return names;
    }

    // Changes the person named `name` (removes it without edit) and saves the
    // document with its kept cards, as the window does.
    void EditHere(const QString& name, const std::function<void(CPerson&)>& edit) {
        // The order matters: the kept cards are read right after the document opens and written
        // right after it is saved, around the same document object. An empty result from either
        // step counts as success.
        CQorDoc doc;
        QVERIFY(doc.OnOpenDocument(m_doc.toStdString()));
        CDocumentCards cards;
        QVERIFY(cards.AfterOpen(doc, m_doc.toStdString()).empty());
        for (CPerson* person : doc.m_personList) {
            if (QString::fromStdString(person->m_strName) != name)
                continue;
            if (edit) {
                edit(*person);
            } else {
                // Forget() takes the person by reference, so it must run while the object exists.
                // The list holds plain pointers: the entry is taken out first and the person
                // deleted after that.
                cards.Forget(*person);
                doc.m_personList.RemoveAt(doc.m_personList.Find(person));
                delete person;
            }
            // Stops at the first match. After a removal the loop must not go on either, since its
            // iterator stood on the element that is gone.
            break;
        }
        QVERIFY(doc.OnSaveDocument(m_doc.toStdString()));
        QVERIFY(cards.AfterSave(doc, m_doc.toStdString()).empty());
    }

    // As the test's own client of the server: signed in, its certificate trusted.
    void SignIn(CDavClient& client) const {
        client.SetCredentials({CDavServer::kUser, CDavServer::kPassword});
        // On a server without TLS the fingerprint is an empty string, because no certificate file
        // was made.
        client.SetTrustedCertificate(m_server->CertificateSha256());
    }

    void PutThere(const QString& uid, const QByteArray& card) {
        CDavClient client;
        SignIn(client);
        CCardDavBook book(client, m_server->Book());
        // The empty ETag lets the card be created but not overwritten, so uid must be a name not
        // yet used there. It names the file and may differ from the UID inside the card, as
        // "phone-ann" does further down.
        QVERIFY(book.Put(book.HrefFor(uid), card, {}).Ok());
    }

    // Replaces the server's card whose href holds name, as another client would.
    void ReplaceThere(const QString& name, const QByteArray& card) {
        CDavClient client;
        SignIn(client);
        CCardDavBook book(client, m_server->Book());
        CCardDavBook::Changes changes;
        CDavReply failure;
        QVERIFY(book.ListChanges({}, changes, failure));
        // Matches a part of the href and takes the first hit: "ann" would also match
        // "phone-ann.vcf" or "ann-mail.vcf". Pass a name that fits a single card in the test's
        // book.
        const auto there = std::find_if(changes.changed.begin(), changes.changed.end(),
                                        [&](const auto& c) { return c.href.contains(name); });
        QVERIFY(there != changes.changed.end());
        QVERIFY(book.Put(there->href, card, there->etag).Ok());
    }

    // The server's cards as listed, without a sync token.
    CCardDavBook::Changes Listed(CCardDavBook& book) {
        CCardDavBook::Changes changes;
        CDavReply failure;
        // The empty token asks for the present state in full, not for a difference since some
        // earlier listing.
        book.ListChanges({}, changes, failure);
        return changes;
    }

    // The server's cards by UID.
    QMap<QString, QByteArray> There() {
        CDavClient client;
        SignIn(client);
        CCardDavBook book(client, m_server->Book());
        QStringList hrefs;
        for (const auto& ref : Listed(book).changed)
            hrefs << ref.href;
        CDavReply failure;
        QList<CCardDavBook::Card> cards;
        book.Fetch(hrefs, cards, failure);
        // Keyed by the UID inside the card, not by its file name: "phone-ann.vcf" with UID:ann is
        // found under "ann". Two cards with the same UID would fall into one entry, which is why
        // the tests about doubling also count Hrefs().
        QMap<QString, QByteArray> byUid;
        // The lazy group followed by an optional carriage return keeps the line ending out of the
        // UID: "UID:ann" with CRLF yields "ann". A card without a UID line ends up under an empty
        // key.
        static const QRegularExpression uid(QStringLiteral("^UID:(.*?)\\r?$"),
                                            QRegularExpression::MultilineOption);
        for (const auto& card : cards)
            byUid.insert(uid.match(QString::fromUtf8(card.vcard)).captured(1), card.vcard);
        return byUid;
    }

    // Where the server keeps its cards.
    QStringList Hrefs() {
        CDavClient client;
        SignIn(client);
        CCardDavBook book(client, m_server->Book());
        QStringList hrefs;
        for (const auto& ref : Listed(book).changed)
            hrefs << ref.href.section('/', -1);
        hrefs.sort();
        return hrefs;
    }

    // A new document made by importing cards.
    void ImportHere(const QByteArray& cards) {
        QFile file(m_folder->filePath("in.vcf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(cards);
        file.close();
        // The document made by init() is removed first, so the import creates a new one. Several
        // cards may be passed as one joined byte array.
        QFile::remove(m_doc);
        QCOMPARE(Pnx({"import", file.fileName(), "-o", m_doc}).code, 0);
    }

    // The fault proxy in front of the server, with its rules (JSON); its address for pnx.
    void SetRules(const QByteArray& rules) {
        QFile file(m_folder->filePath("rules.json"));
        // Opening for writing empties the file, so new rules replace the old ones as a whole. The
        // file closes at the end of the function, which puts the rules on disk before the caller
        // starts its next sync.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(rules);
    }

    QUrl StartProxy(QProcess& proxy) {
        // The rules file has to exist with a valid list before the proxy handles its first
        // request.
        SetRules("[]");
        const QFile file(m_folder->filePath("rules.json"));
        const int port = CDavServer::FreePort();
        proxy.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(FAULT_PROXY), QString::number(port),
                     QString::number(m_server->Root().port()), file.fileName()});
        // An empty QUrl tells the caller that the proxy did not start.
        if (!proxy.waitForStarted())
            return {};
        // As with the server, a started process may not listen yet; up to 100 connection attempts
        // with pauses wait for it.
        for (int attempt = 0; attempt < 100; ++attempt) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
            if (socket.waitForConnected(100))
                break;
            QTest::qWait(50);
        }
        // Same book with the proxy's port, so path and scheme stay as they are. The target port
        // was read from m_server above, so a test that changes to another server must do so before
        // this call.
        QUrl url = m_server->Book();
        url.setPort(port);
        return url;
    }

    static void StopProxy(QProcess& proxy) {
        ::kill(static_cast<pid_t>(proxy.processId()), SIGKILL);
        // Waiting collects the killed child, so the caller's QProcess is not destroyed with a
        // process still running.
        proxy.waitForFinished();
    }

    // pnx sync through url, its pid written where the proxy looks for it.
    Run SyncThrough(const QUrl& url, QStringList more = {}) {
        QProcess pnx;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PNX_PASSWORD", CDavServer::kPassword);
        pnx.setProcessEnvironment(environment);
        pnx.setStandardInputFile(QProcess::nullDevice());
        // Leaves out --json, unlike Sync(). A test that wants the counts passes it through more;
        // the messages on standard error are there in both cases.
        pnx.start(QStringLiteral(PNX_PATH),
                  QStringList{"sync", m_doc, "--url", url.toString(), "--user", CDavServer::kUser} +
                      more);
        // The process id is known only once the process has started, and the file written next
        // must carry it for a kill rule to find its target.
        pnx.waitForStarted();
        QFile pid(m_folder->filePath("pnx.pid"));
        if (pid.open(QIODevice::WriteOnly))
            pid.write(QByteArray::number(pnx.processId()));
        // Closing writes the buffered digits to disk; while they sat in the buffer, the proxy
        // would read an empty file during the run.
        pid.close();
        pnx.waitForFinished(120000);
        return {pnx.exitStatus() == QProcess::NormalExit ? pnx.exitCode() : -1,
                pnx.readAllStandardOutput(), pnx.readAllStandardError()};
    }

    // Changes the document as a whole and saves it with its kept cards.
    void EditDocument(const std::function<void(CQorDoc&)>& edit) {
        // Takes the same steps in the same order as EditHere(), for changes that touch several
        // persons or the document's list of groups.
        CQorDoc doc;
        QVERIFY(doc.OnOpenDocument(m_doc.toStdString()));
        CDocumentCards cards;
        QVERIFY(cards.AfterOpen(doc, m_doc.toStdString()).empty());
        edit(doc);
        QVERIFY(doc.OnSaveDocument(m_doc.toStdString()));
        QVERIFY(cards.AfterSave(doc, m_doc.toStdString()).empty());
    }

    // The persons here in the group, by name.
    QStringList InGroup(const QString& group) {
        QStringList names;
        for (const auto person : Persons()["persons"].toArray())
            if (person.toObject()["groups"].toArray().contains(group))
                names << person.toObject()["name"].toString();
        names.sort();
        return names;
    }

    // The UIDs a group card names as its members, in order.
    static QStringList MembersOf(const QByteArray& card) {
        // Accepts the 4.0 property and the prefixed one used in 3.0 cards. UIDs come back in the
        // case and order of the card: two lines for ann and BOB give "ann", "BOB".
        static const QRegularExpression member(
            QStringLiteral("^(?:X-ADDRESSBOOKSERVER-)?MEMBER:urn:uuid:(.*?)\\r?$"),
            QRegularExpression::MultilineOption);
        QStringList members;
        for (auto it = member.globalMatch(QString::fromUtf8(card)); it.hasNext();)
            members << it.next().captured(1);
        return members;
    }

    // As the test's own client: a card put up whole, or replaced as listed.
    void PutOrReplaceThere(const QString& uid, const QByteArray& card) {
        CDavClient client;
        SignIn(client);
        CCardDavBook book(client, m_server->Book());
        CCardDavBook::Changes changes;
        CDavReply failure;
        QVERIFY(book.ListChanges({}, changes, failure));
        // Compares the full href, so unlike ReplaceThere() it cannot hit a card whose name merely
        // contains uid.
        const QString href = book.HrefFor(uid);
        const auto there = std::find_if(changes.changed.begin(), changes.changed.end(),
                                        [&](const auto& c) { return c.href == href; });
        QVERIFY(
            book.Put(href, card, there == changes.changed.end() ? QByteArray() : there->etag).Ok());
    }

    // Output that is not JSON gives an empty object, whose counts read as 0. A test expecting a
    // count needs --json on that run.
    static QJsonObject Json(const Run& run) { return QJsonDocument::fromJson(run.out).object(); }

    // The rows of a test that runs on both servers.
    static void OnBothServers() {
        QTest::addColumn<bool>("xandikos");
        QTest::newRow("Radicale") << false;
        QTest::newRow("Xandikos") << true;
    }
    // Puts a row that asks for Xandikos on a Xandikos server of its own.
    bool StartXandikosIf(bool xandikos) {
        // init() has already started Radicale, which serves the other row as it is. For Xandikos
        // the assignment destroys that server, and so stops it, before the new one starts. Call
        // this before putting cards up or starting the proxy, as both use the address of the
        // current server.
        if (!xandikos)
            return true;
        m_server = std::make_unique<CDavServer>(CDavServer::Kind::Xandikos);
        return m_server->Start();
    }

private slots:
    void init() {
        m_server = std::make_unique<CDavServer>(CDavServer::Kind::Radicale);
        QVERIFY(m_server->Start());
        m_folder = std::make_unique<QTemporaryDir>();
        m_doc = m_folder->filePath("doc.pnx");
        QFile empty(m_doc);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        // Serves as a document without persons: a sync can add to it, and the dry run test expects
        // no names in it afterwards.
        empty.write(QByteArray(4, '\0'));
    }
    // Qt Test calls this after a failed test too, so no server is left running into the next one.
    void cleanup() {
        m_server.reset();
        m_folder.reset();
    }

    void the_first_sync_brings_every_card_down() {
        PutThere("ann", kAnn);
        PutThere("bob", kBob);
        const Run run = Sync();
        QVERIFY2(run.code == 0, run.err.constData());
        // The JSON counts changes for the two sides apart: "here" is the document, "server" the
        // address book.
        QCOMPARE(Json(run)["here"].toObject()["added"].toInt(), 2);
        QCOMPARE(Names(), QStringList({"Ann Lee", "Bob Stone"}));
        QVERIFY(run.err.contains("2 persons added here."));
        // Nothing changed since: nothing happens, nothing goes up.
        const Run again = Pnx({"sync", m_doc, "--json"});
        // This run was given neither address nor user; it uses those the first sync left with the
        // document.
        QVERIFY2(again.code == 0, again.err.constData());
        QVERIFY(again.err.contains("Nothing to synchronize"));
        // The server keeps what it was sent, in its own order and spelling.
        const QByteArray ann = There()["ann"];
        for (const char* kept : {"PHOTO;ENCODING=b;TYPE=JPEG:AAECAwQF", "X-SOCIALPROFILE",
                                 "EMAIL;TYPE=WORK:ann@work.example"})
            QVERIFY2(ann.contains(kept), ann.constData());
    }

    void the_first_sync_takes_the_persons_up_and_finds_those_already_there() {
        // A document made elsewhere, with no kept cards: Bob is on the server already.
        PutThere("bob", kBob);
        // Built from JSON, the document has persons but no cards behind them, so the sync can go
        // only by what the fields say.
        QJsonObject document{{"groups", QJsonArray{"Work"}}};
        QJsonArray persons;
        for (const auto& [name, phone, groups] :
             {std::tuple{"Bob Stone", "555-0200", QJsonArray{"Work"}},
              std::tuple{"Cy Young", "555-0300", QJsonArray{}}})
            persons.append(QJsonObject{{"name", name},
                                       {"address", ""},
                                       {"city", ""},
                                       {"state", ""},
                                       {"zip", ""},
                                       {"country", ""},
                                       {"phone", phone},
                                       {"notes", ""},
                                       {"groups", groups}});
        document["persons"] = persons;
        const QString json = m_folder->filePath("persons.json");
        QFile file(json);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(document).toJson());
        file.close();
        QCOMPARE(Pnx({"build", "-o", m_doc, json}).code, 0);

        const Run run = Sync();
        QVERIFY2(run.code == 0, run.err.constData());
        // One card goes up, Cy's. Bob is matched with the card already there; had he not been, the
        // count would be 2 and Bob would appear twice on both sides.
        QCOMPARE(Json(run)["server"].toObject()["added"].toInt(), 1);
        const auto there = There();
        QCOMPARE(there.size(), 2);
        QVERIFY(std::any_of(there.begin(), there.end(),
                            [](const QByteArray& card) { return card.contains("FN:Cy Young"); }));
        QCOMPARE(Names(), QStringList({"Bob Stone", "Cy Young"}));
        QVERIFY(Pnx({"sync", m_doc}).err.contains("Nothing to synchronize"));
    }

    void a_card_imported_from_a_file_goes_up_whole() {
        QFile file(m_folder->filePath("in.vcf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray imported = kAnn;
        // Without its UID line the card arrives with no identity. The sync has to give it one and
        // still send up the properties the document has no field for.
        imported.replace("UID:ann\r\n", "");
        file.write(imported);
        file.close();
        QFile::remove(m_doc);
        QCOMPARE(Pnx({"import", file.fileName(), "-o", m_doc}).code, 0);
        const Run run = Sync();
        QVERIFY2(run.code == 0, run.err.constData());
        const auto there = There();
        // A single card shows that the import went up once.
        QCOMPARE(there.size(), 1);
        const QByteArray card = there.first();
        for (const char* kept : {"PHOTO;ENCODING=b;TYPE=JPEG:AAECAwQF", "X-SOCIALPROFILE",
                                 "EMAIL;TYPE=WORK:ann@work.example", "FN:Ann Lee"})
            QVERIFY2(card.contains(kept), card.constData());
        QVERIFY(!there.firstKey().isEmpty()); // it went up with a UID
        QVERIFY(Sync().err.contains("Nothing to synchronize"));
    }

    void edits_cross_over_and_keep_what_the_document_cannot_hold() {
        PutThere("ann", kAnn);
        QVERIFY(Sync().code == 0);
        // The phone is the one field changed. The checks that follow want the new number in, the
        // old one out and the rest of the card still there.
        EditHere("Ann Lee", [](CPerson& p) { p.m_strPhone = "555-0111 (cell)"; });
        Run run = Sync();
        QVERIFY2(run.code == 0, run.err.constData());
        QCOMPARE(Json(run)["server"].toObject()["updated"].toInt(), 1);
        const QByteArray card = There()["ann"];
        QVERIFY2(card.contains("555-0111"), card.constData());
        QVERIFY(!card.contains("555-0100"));
        for (const char* kept : {"PHOTO;ENCODING=b;TYPE=JPEG:AAECAwQF", "X-SOCIALPROFILE",
                                 "EMAIL;TYPE=WORK:ann@work.example", "NOTE:Likes tea"})
            QVERIFY2(card.contains(kept), kept);

        // An edit there comes down.
        QByteArray edited = card;
        // Starts from the card as it stands on the server after the upload, so the note is the one
        // difference and the sync must take it as an edit made there, with no conflict.
        edited.replace("NOTE:Likes tea", "NOTE:Likes coffee");
        ReplaceThere("ann", edited);
        run = Sync();
        QVERIFY2(run.code == 0, run.err.constData());
        QCOMPARE(Json(run)["here"].toObject()["updated"].toInt(), 1);
        // Only the start of the notes is compared, so text that follows the card's note in the
        // document does not matter.
        QVERIFY(Persons()["persons"].toArray()[0].toObject()["notes"].toString().startsWith(
            "Likes coffee"));
    }

    void deletions_cross_over_data() {
        QTest::addColumn<bool>("here");
        QTest::newRow("deleted here") << true;
        QTest::newRow("deleted there") << false;
    }
    void deletions_cross_over() {
        QFETCH(bool, here);
        PutThere("ann", kAnn);
        PutThere("bob", kBob);
        QVERIFY(Sync().code == 0);
        if (here) {
            // An empty function makes EditHere() remove the person.
            EditHere("Bob Stone", {});
        } else {
            CDavClient client;
            SignIn(client);
            CCardDavBook book(client, m_server->Book());
            QVERIFY(book.Remove(book.HrefFor("bob"), {}).Ok());
        }
        // The flag keeps the check on mass deletions out of this test, which is about a deletion
        // reaching the other side; refusals_change_nothing covers the check itself.
        const Run run = Sync({"--allow-mass-delete"});
        QVERIFY2(run.code == 0, run.err.constData());
        QCOMPARE(Names(), QStringList{"Ann Lee"});
        QCOMPARE(There().keys(), QStringList{"ann"});
    }

    // Two synced cards of Ann merged here: the merged card goes up with
    // everything both held before the other is deleted there; when it cannot
    // go up, the other stays there until a later sync has put it up.
    void a_merge_puts_the_merged_card_up_before_deleting_the_other_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("uploaded") << false;
        QTest::newRow("upload refused first") << true;
    }
    void a_merge_puts_the_merged_card_up_before_deleting_the_other() {
        QFETCH(bool, refused);
        PutThere("ann", kAnn);
        PutThere("ann-mail", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann-mail\r\nFN:Ann Lee\r\n"
                             "N:Lee;Ann;;;\r\nTEL;TYPE=HOME:555-0177\r\n"
                             "EMAIL:ann@home.example\r\nURL:https://ann.example\r\nEND:VCARD\r\n");
        QProcess proxy;
        const QUrl through = StartProxy(proxy);
        QCOMPARE(SyncThrough(through).code, 0);
        const QJsonArray persons = Persons()["persons"].toArray();
        // The two persons have the same name and may come in either order, so the phone tells
        // which index is kAnn's. The other index is then 1 minus this one.
        const int ann = persons[0].toObject()["phone"].toString().contains("0100") ? 0 : 1;
        QFile file(m_doc);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The SHA-256 of the document as it stands now goes along with the merge, since the person
        // indexes refer to exactly this content.
        const QByteArray digest =
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        // The person with UID ann is named first: if it sits at index 1 the argument is "1,0". The
        // checks below expect that card to survive and the other to go.
        const Run merged = Pnx({"merge", m_doc, "-o", m_doc, "--persons",
                                QString("%1,%2").arg(ann).arg(1 - ann), "--digest", digest});
        QVERIFY2(merged.code == 0, merged.err.constData());
        if (refused) {
            // The server answers the first upload with 507, Insufficient Storage. The sync must
            // then hold back the deletion as well, or the second card's data would exist in this
            // document alone; so both cards are still expected there.
            SetRules("[{\"method\": \"PUT\", \"nth\": 1, \"status\": 507}]");
            QCOMPARE(SyncThrough(through).code, 1);
            QCOMPARE(There().keys(), (QStringList{"ann", "ann-mail"}));
            SetRules("[]");
        }
        const Run run = SyncThrough(through);
        QVERIFY2(run.code == 0, run.err.constData());
        QCOMPARE(There().keys(), QStringList{"ann"});
        const QByteArray card = There()["ann"];
        // The first six values come from the two different cards, so a merge that kept just one of
        // them would fail here.
        for (const char* kept :
             {"555-0100", "555-0177", "ann@work.example", "ann@home.example",
              "URL:https://ann.example", "PHOTO;ENCODING=b;TYPE=JPEG:AAECAwQF", "X-SOCIALPROFILE"})
            QVERIFY2(card.contains(kept), kept);
        QCOMPARE(Names(), QStringList{"Ann Lee"});
        QVERIFY(SyncThrough(through).err.contains("Nothing to synchronize"));
        StopProxy(proxy);
    }

    void a_conflict_follows_the_choice_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("phonesHere");
        QTest::addColumn<QString>("phoneThere");
        QTest::newRow("mine") << "mine" << QStringList{"555-0111"} << "555-0111";
        QTest::newRow("theirs") << "theirs" << QStringList{"555-0222"} << "555-0222";
        // With "both" the card with UID bob keeps the server's phone, and the version from here
        // lives on as a second person. That is why two phones are expected here and 555-0222 in
        // Bob's card there.
        QTest::newRow("both") << "both" << QStringList{"555-0111", "555-0222"} << "555-0222";
    }
    void a_conflict_follows_the_choice() {
        QFETCH(QString, choice);
        QFETCH(QStringList, phonesHere);
        QFETCH(QString, phoneThere);
        PutThere("bob", kBob);
        QVERIFY(Sync().code == 0);
        // Both sides change the same field away from the synced 555-0200, to 555-0111 here and
        // 555-0222 there, so no merge by field can settle it.
        EditHere("Bob Stone", [](CPerson& p) { p.m_strPhone = "555-0111"; });
        QByteArray theirs = kBob;
        theirs.replace("TEL:555-0200", "TEL:555-0222");
        ReplaceThere("bob", theirs);

        const Run run = Sync({"--conflict", choice});
        QVERIFY2(run.code == 0, run.err.constData());
        // The conflict is reported whichever choice settles it.
        QCOMPARE(Json(run)["conflicts"].toArray().size(), 1);
        QStringList phones;
        for (const auto person : Persons()["persons"].toArray())
            phones << person.toObject()["phone"].toString();
        phones.sort();
        QCOMPARE(phones, phonesHere);
        QVERIFY(There()["bob"].contains(phoneThere.toLatin1()));
        // Settled: the next sync changes nothing.
        QVERIFY(Pnx({"sync", m_doc}).err.contains("Nothing to synchronize"));
        // Both kept: the pair is listed as duplicates for that reason.
        const QJsonArray clusters =
            QJsonDocument::fromJson(Pnx({"duplicates", m_doc, "--json"}).out)
                .object()["clusters"]
                .toArray();
        QStringList reasons;
        for (const auto cluster : clusters)
            for (const auto pair : cluster.toObject()["pairs"].toArray())
                for (const auto reason : pair.toObject()["reasons"].toArray())
                    reasons << reason.toString();
        // Checked in both directions: the reason must be there for "both" and must be absent for
        // "mine" and "theirs", where one person is left.
        QCOMPARE(reasons.contains("kept both in a sync"), choice == "both");
    }

    void refusals_change_nothing_data() {
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "password"
                                        << "did not accept the user name";
        QTest::newRow("dead server") << "dead"
                                     << "does not answer";
        // The address is reserved for documentation, so the test depends on pnx refusing because
        // of the scheme and host, with no need for an answer.
        QTest::newRow("plain http elsewhere") << "http"
                                              << "--allow-http";
        QTest::newRow("mass delete") << "mass"
                                     << "--allow-mass-delete";
    }
    void refusals_change_nothing() {
        QFETCH(QString, why);
        QFETCH(QString, message);
        PutThere("ann", kAnn);
        PutThere("bob", kBob);
        // A first sync that succeeds gives the refused one something to damage: two persons here
        // and two cards there.
        QVERIFY(Sync().code == 0);
        if (why == "mass")
            EditHere("Bob Stone", {});
        if (why == "mass")
            EditHere("Ann Lee", {});
        QFile before(m_doc);
        QVERIFY(before.open(QIODevice::ReadOnly));
        // Read after the deletions of the "mass" row, so the later comparison covers what the
        // refused sync did and nothing the test changed itself.
        const QByteArray bytes = before.readAll();
        before.close();

        Run run;
        if (why == "password")
            run = Sync({}, "guess");
        else if (why == "dead")
            run = Pnx({"sync", m_doc, "--url",
                       QStringLiteral("http://127.0.0.1:%1/").arg(CDavServer::FreePort())});
        else if (why == "http")
            run = Pnx({"sync", m_doc, "--url", "http://192.0.2.7/dav/", "--user", "alice"});
        else
            run = Sync();
        // Code 2 stands for a sync refused as a whole. A sync that ran but had to leave something
        // open ends with 1 in the tests below.
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(message.toLatin1()), run.err.constData());
        QVERIFY(!run.err.contains(CDavServer::kPassword));
        QFile after(m_doc);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);
        // For the "mass" row this is the point of the check: both persons were deleted here and
        // both cards are still there.
        QCOMPARE(There().size(), 2);
    }

    void a_sync_cut_off_anywhere_converges_data() {
        // Each value is the inside of a JSON object without its braces; the test adds the path of
        // the pid file and the brackets around it. The rows place the kill at different stages,
        // from the listing to the deletion.
        QTest::addColumn<QByteArray>("rule");
        QTest::newRow("killed at the listing") << QByteArray("\"method\": \"REPORT\", \"nth\": 1");
        QTest::newRow("killed before the first upload")
            << QByteArray("\"method\": \"PUT\", \"nth\": 1, \"when\": \"before\"");
        QTest::newRow("killed after the second upload")
            << QByteArray("\"method\": \"PUT\", \"nth\": 2, \"when\": \"after\"");
        QTest::newRow("killed after the deletion")
            << QByteArray("\"method\": \"DELETE\", \"nth\": 1, \"when\": \"after\"");
    }
    void a_sync_cut_off_anywhere_converges() {
        QFETCH(QByteArray, rule);
        PutThere("ann", kAnn);
        PutThere("bob", kBob);
        QProcess proxy;
        const QUrl through = StartProxy(proxy);
        QVERIFY(through.isValid());
        // Leaves Ann and Bob synced on both sides, so that the changes below count as edits and
        // deletions and not as first contact.
        QCOMPARE(SyncThrough(through).code, 0);
        // Here: Ann edited, Bob deleted, Cy and Dee new; there: Eve new.
        EditHere("Ann Lee", [](CPerson& p) { p.m_strPhone = "555-0111"; });
        EditHere("Bob Stone", {});
        CQorDoc doc;
        QVERIFY(doc.OnOpenDocument(m_doc.toStdString()));
        CDocumentCards cards;
        QVERIFY(cards.AfterOpen(doc, m_doc.toStdString()).empty());
        // These persons are new and have no kept cards, so the sync has to make cards for them.
        // Two of them, with Ann's edit, give the "second upload" row enough uploads to strike.
        for (const char* name : {"Cy Young", "Dee Ray"}) {
            auto* person = new CPerson;
            person->m_strName = name;
            doc.m_personList.AddTail(person);
        }
        QVERIFY(doc.OnSaveDocument(m_doc.toStdString()));
        QVERIFY(cards.AfterSave(doc, m_doc.toStdString()).empty());
        PutThere("eve", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:eve\r\nFN:Eve Moss\r\nEND:VCARD\r\n");

        // For the second row the file reads [{"method": "PUT", "nth": 1, "when": "before",
        // "kill_pid_file": ...}], the last value being the path that SyncThrough() writes.
        SetRules("[{" + rule + ", \"kill_pid_file\": \"" + m_folder->filePath("pnx.pid").toUtf8() +
                 "\"}]");
        const Run cut = SyncThrough(through);
        // Makes sure the rule did strike. A sync that ran to its end would make the rest of the
        // test pass without having tried anything.
        QCOMPARE(cut.code, -1); // killed

        SetRules("[]");
        const Run again = SyncThrough(through, {"--json"});
        QVERIFY2(again.code == 0, again.out + again.err);
        // Nobody may be missing, doubled or back again: Bob stays deleted, Eve has come down, and
        // a card uploaded just before the kill is not added a second time.
        QCOMPARE(Names(), QStringList({"Ann Lee", "Cy Young", "Dee Ray", "Eve Moss"}));
        const auto there = There();
        QStringList names;
        for (const QByteArray& card : there) {
            const qsizetype at = card.indexOf("FN:");
            // Cuts from behind the three characters of "FN:" to the end of the line; trimmed()
            // then drops the carriage return.
            names << QString::fromUtf8(card.mid(at + 3, card.indexOf('\n', at) - at - 3)).trimmed();
        }
        names.sort();
        QCOMPARE(names, QStringList({"Ann Lee", "Cy Young", "Dee Ray", "Eve Moss"}));
        QVERIFY(there["ann"].contains("555-0111"));
        QVERIFY(SyncThrough(through).err.contains("Nothing to synchronize"));
        StopProxy(proxy);
    }

    void the_server_asking_to_wait_or_refusing_a_card_is_handled_data() {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // A 503 with a waiting time is no failure of the sync: it waits, asks again and ends with
        // code 0.
        QTest::newRow("busy, retry after a second")
            << QByteArray(
                   "[{\"method\": \"PROPFIND\", \"nth\": 1, \"status\": 503, \"retry_after\": 1}]")
            << 0 << "updated on the server";
        // A single 412 says the card is no longer as listed. The sync looks again and repeats the
        // upload, so this row too ends with code 0.
        QTest::newRow("changed between listing and upload")
            << QByteArray("[{\"method\": \"PUT\", \"nth\": 1, \"status\": 412}]") << 0
            << "updated on the server";
        // With 507 the sync gives the card up for this run and ends with 1, while the edit stays
        // in the document for the next one.
        QTest::newRow("full") << QByteArray("[{\"method\": \"PUT\", \"nth\": 1, \"status\": 507}]")
                              << 1 << "is full";
    }
    void the_server_asking_to_wait_or_refusing_a_card_is_handled() {
        QFETCH(QByteArray, rules);
        QFETCH(int, code);
        QFETCH(QString, message);
        PutThere("ann", kAnn);
        QProcess proxy;
        const QUrl through = StartProxy(proxy);
        QCOMPARE(SyncThrough(through).code, 0);
        EditHere("Ann Lee", [](CPerson& p) { p.m_strPhone = "555-0111"; });
        SetRules(rules);
        const Run run = SyncThrough(through);
        QCOMPARE(run.code, code);
        QVERIFY2(run.err.contains(message.toLatin1()), run.err.constData());
        // Whatever happened, the next sync settles it.
        SetRules("[]");
        QCOMPARE(SyncThrough(through).code, 0);
        QVERIFY(There()["ann"].contains("555-0111"));
        QVERIFY(SyncThrough(through).err.contains("Nothing to synchronize"));
        StopProxy(proxy);
    }

    void a_card_changed_there_between_fetch_and_upload_is_merged_again_data() {
        // Another client's edit before each upload of ours: what it replaces, and with what.
        QTest::addColumn<QByteArrayList>("theirs");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("phonesHere");
        QTest::addColumn<bool>("xandikos");
        QTest::newRow("another field: merged and retried")
            << QByteArrayList{"Likes tea", "Likes green tea"} << 0 << QStringList{"555-0111 (cell)"}
            << false;
        // Both sides changed the phone, so the sync that meets it reports a conflict. The next
        // one, run without --conflict, keeps both versions, hence two phones here.
        QTest::newRow("the same field: a conflict")
            << QByteArrayList{"555-0100", "555-0333"} << 1
            << QStringList{"555-0111 (cell)", "555-0333 (mobile)"} << false;
        // Two pairs of edits strike the upload and its single retry, after which the sync stops
        // trying. The fields differ, so the next sync can merge them and one person remains.
        QTest::newRow("changed again before the retry: a conflict")
            << QByteArrayList{"Likes tea", "Likes green tea", "Likes green tea", "Likes black tea"}
            << 1 << QStringList{"555-0111 (cell)"} << false;
        QTest::newRow("another field, on Xandikos")
            << QByteArrayList{"Likes tea", "Likes green tea"} << 0 << QStringList{"555-0111 (cell)"}
            << true;
    }
    void a_card_changed_there_between_fetch_and_upload_is_merged_again() {
        QFETCH(QByteArrayList, theirs);
        QFETCH(int, code);
        QFETCH(QStringList, phonesHere);
        QFETCH(bool, xandikos);
        // Comes first, because the proxy and the helpers take the address from m_server.
        QVERIFY(StartXandikosIf(xandikos));
        PutThere("ann", kAnn);
        QProcess proxy;
        const QUrl through = StartProxy(proxy);
        QCOMPARE(SyncThrough(through).code, 0);
        EditHere("Ann Lee", [](CPerson& p) { p.m_strPhone = "555-0111 (cell)"; });
        // The edits go to the real server, as the proxy's own requests.
        QJsonArray rules;
        QByteArray card = There()["ann"];
        // The list is read in pairs of old and new text. With four entries, i = 0 gives the edit
        // before upload 1 and i = 2 the one before upload 2. The card variable keeps the earlier
        // replacement, so the second edit builds on the first.
        for (qsizetype i = 0; i + 1 < theirs.size(); i += 2) {
            // Guards the rule: if the old text were missing, the replacement would change nothing
            // and the injected card would be no edit.
            QVERIFY(card.contains(theirs[i]));
            card.replace(theirs[i], theirs[i + 1]);
            rules.append(
                QJsonObject{{"method", "PUT"},
                            {"nth", i / 2 + 1},
                            {"inject", QJsonObject{{"method", "PUT"},
                                                   {"path", m_server->Book().path() + "ann.vcf"},
                                                   {"body", QString::fromUtf8(card)}}}});
        }
        SetRules(QJsonDocument(rules).toJson());
        const Run run = SyncThrough(through, {"--json"});
        QCOMPARE(run.code, code);
        if (code == 0) {
            // Both edits on both sides, after one retry.
            QVERIFY(There()["ann"].contains("555-0111"));
            QVERIFY(There()["ann"].contains("Likes green tea"));
            QVERIFY(Persons()["persons"].toArray()[0].toObject()["notes"].toString().startsWith(
                "Likes green tea"));
        } else {
            QVERIFY2(run.err.contains("Ann Lee was changed on the server during the sync"),
                     run.err.constData());
            // The sync names the one card it could not settle; the document must still hold the
            // edit, which the next sync proves.
            QCOMPARE(Json(run)["conflicts"].toArray().size(), 1);
        }
        // Nothing lost: the next sync settles it.
        SetRules("[]");
        QCOMPARE(SyncThrough(through).code, 0);
        QStringList phones;
        for (const auto person : Persons()["persons"].toArray())
            phones << person.toObject()["phone"].toString();
        phones.sort();
        QCOMPARE(phones, phonesHere);
        // The other client's last edit has to be in the card with UID ann, also in the rows that
        // ended in a conflict.
        QVERIFY(There()["ann"].contains(theirs.last()));
        QVERIFY(SyncThrough(through).err.contains("Nothing to synchronize"));
        StopProxy(proxy);
    }

    // A second server, so the client fits the protocol and not one server's habits.
    void xandikos_syncs_down_up_both_ways_and_deletes() {
        // Replaces the Radicale server from init(), which stops when the assignment destroys it.
        // The cards are put up after that, so they go to Xandikos.
        m_server = std::make_unique<CDavServer>(CDavServer::Kind::Xandikos);
        QVERIFY(m_server->Start());
        PutThere("ann", kAnn);
        PutThere("bob", kBob);
        Run run = Sync();
        QVERIFY2(run.code == 0, run.err.constData());
        QCOMPARE(Names(), QStringList({"Ann Lee", "Bob Stone"}));
        QVERIFY(Sync().err.contains("Nothing to synchronize"));

        // One sync has to carry two edits in opposite directions: Ann's phone goes up while Bob's
        // comes down, so a count of 1 is expected on each side.
        EditHere("Ann Lee", [](CPerson& p) { p.m_strPhone = "555-0111"; });
        QByteArray bob = There()["bob"];
        bob.replace("555-0200", "555-0222");
        ReplaceThere("bob", bob);
        run = Sync();
        QVERIFY2(run.code == 0, run.err.constData());
        QCOMPARE(Json(run)["here"].toObject()["updated"].toInt(), 1);
        QCOMPARE(Json(run)["server"].toObject()["updated"].toInt(), 1);
        QVERIFY(There()["ann"].contains("555-0111"));
        // The photo has no field in the document, so it can be in the uploaded card only if the
        // kept card was used.
        QVERIFY(There()["ann"].contains("PHOTO"));

        EditHere("Bob Stone", {});
        run = Sync();
        QVERIFY2(run.code == 0, run.err.constData());
        QCOMPARE(There().keys(), QStringList{"ann"});
        QVERIFY(Sync().err.contains("Nothing to synchronize"));
    }

    void a_sync_with_nothing_changed_writes_nothing_data() { OnBothServers(); }
    void a_sync_with_nothing_changed_writes_nothing() {
        QFETCH(bool, xandikos);
        QVERIFY(StartXandikosIf(xandikos));
        PutThere("ann", kAnn);
        PutThere("bob", kBob);
        QCOMPARE(Sync().code, 0);
        // Both files as the first sync left them.
        const auto stamp = [](const QString& path) {
            // Pairs the content with the modification time: a file written again with the same
            // bytes would still show a newer time.
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            return std::pair(file.readAll(), QFileInfo(path).lastModified().toMSecsSinceEpoch());
        };
        // The kept cards are stored beside the document, under its name with ".cards" added.
        const QString store = m_doc + ".cards";
        const auto doc = stamp(m_doc);
        const auto cards = stamp(store);
        // Runs twice, so the second quiet sync starts from what the first one left.
        for (int again = 0; again < 2; ++again) {
            const Run run = Pnx({"sync", m_doc});
            QVERIFY2(run.err.contains("Nothing to synchronize"), run.err.constData());
        }
        QVERIFY(stamp(m_doc) == doc);
        QVERIFY(stamp(store) == cards);

        // Still seen: a change there, then one here, each after a sync that changed nothing.
        QByteArray bob = There()["bob"];
        bob.replace("555-0200", "555-0222");
        ReplaceThere("bob", bob);
        Run run = Sync();
        QCOMPARE(Json(run)["here"].toObject()["updated"].toInt(), 1);
        QVERIFY(Pnx({"sync", m_doc}).err.contains("Nothing to synchronize"));
        EditHere("Ann Lee", [](CPerson& p) { p.m_strPhone = "555-0111"; });
        run = Sync();
        // The edit here must be noticed although the sync before it changed nothing and so wrote
        // nothing.
        QCOMPARE(Json(run)["server"].toObject()["updated"].toInt(), 1);
        QVERIFY(There()["ann"].contains("555-0111"));
        QVERIFY(Pnx({"sync", m_doc}).err.contains("Nothing to synchronize"));
    }

    // Through the proxy, which leaves a mark at a second PROPFIND or any REPORT.
    void a_sync_with_nothing_changed_asks_the_server_once_data() { OnBothServers(); }
    void a_sync_with_nothing_changed_asks_the_server_once() {
        QFETCH(bool, xandikos);
        QVERIFY(StartXandikosIf(xandikos));
        PutThere("ann", kAnn);
        QProcess proxy;
        const QUrl through = StartProxy(proxy);
        QCOMPARE(SyncThrough(through).code, 0);
        // This file does not exist yet. The proxy creates it when a rule strikes, so its absence
        // at the end shows that no such request was made.
        const QString asked = m_folder->filePath("asked-again");
        // One arg() call fills both places, as it replaces every occurrence of %1. Both rules
        // therefore leave the same mark.
        SetRules(QStringLiteral("[{\"method\": \"PROPFIND\", \"nth\": 2, \"mark_file\": \"%1\"}, "
                                "{\"method\": \"REPORT\", \"nth\": 1, \"mark_file\": \"%1\"}]")
                     .arg(asked)
                     .toUtf8());
        // No address is given: the document is bound to the proxy's address from the sync above,
        // so this run's requests pass through the proxy.
        const Run run = Pnx({"sync", m_doc});
        StopProxy(proxy);
        QVERIFY2(run.err.contains("Nothing to synchronize"), run.err.constData());
        QVERIFY(!QFile::exists(asked));
    }

    void a_bound_book_gone_from_the_server_deletes_nothing_here_data() {
        QTest::addColumn<bool>("recreated");
        QTest::addColumn<QString>("message");
        // The two rows differ in what the server says. A missing book is reported as such, while
        // an empty one looks as if another client had deleted each card, and the check on mass
        // deletions must stop that.
        QTest::newRow("removed") << false << "is not a CardDAV server";
        QTest::newRow("made again, empty") << true << "--allow-mass-delete";
    }
    void a_bound_book_gone_from_the_server_deletes_nothing_here() {
        QFETCH(bool, recreated);
        QFETCH(QString, message);
        PutThere("ann", kAnn);
        PutThere("bob", kBob);
        QCOMPARE(Sync().code, 0);
        QFile before(m_doc);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        CDavClient client;
        SignIn(client);
        // Deletes the book itself, not a card in it, with no condition on an ETag.
        QVERIFY(client.Delete(m_server->Book(), {}).Ok());
        if (recreated)
            QVERIFY(client
                        .Send("MKCOL", m_server->Book(),
                              "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:mkcol xmlns:d=\"DAV:\" "
                              "xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:set><d:prop>"
                              "<d:resourcetype><d:collection/><c:addressbook/></d:resourcetype>"
                              "</d:prop></d:set></d:mkcol>")
                        .Ok());

        const Run run = Pnx({"sync", m_doc});
        // Refused as a whole, and the comparison below shows that the document was not touched by
        // a byte.
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(message.toLatin1()), run.err.constData());
        QFile after(m_doc);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);
        QCOMPARE(Names(), (QStringList{"Ann Lee", "Bob Stone"}));
    }

    void a_uid_already_there_is_not_doubled_data() {
        QTest::addColumn<bool>("xandikos");
        QTest::addColumn<bool>("importedTwice");
        QTest::newRow("Radicale, on the server under another name") << false << false;
        QTest::newRow("Xandikos, on the server under another name") << true << false;
        QTest::newRow("Radicale, imported twice here") << false << true;
        QTest::newRow("Xandikos, imported twice here") << true << true;
    }
    void a_uid_already_there_is_not_doubled() {
        QFETCH(bool, xandikos);
        QFETCH(bool, importedTwice);
        QVERIFY(StartXandikosIf(xandikos));
        if (importedTwice) {
            // The same card twice, so two persons enter the document with one UID between them.
            ImportHere(kBob + kBob);
        } else {
            // The phone put Ann there under a name of its own; here she was imported.
            PutThere("phone-ann", kAnn);
            QByteArray mine = kAnn;
            // The phone differs from the server's card, so the sync has to recognise Ann by her
            // UID and also carry this change up.
            mine.replace("555-0100", "555-0111");
            ImportHere(mine + kBob);
        }
        const Run run = Sync();
        QVERIFY2(run.code == 0, run.err.constData());
        if (importedTwice) {
            // Two persons here, two cards there, each with a UID of its own.
            QCOMPARE(Hrefs().size(), 2);
            // Entries are by UID, so a size of 2 proves two different UIDs; the count of file
            // names alone would not.
            QCOMPARE(There().size(), 2);
            QCOMPARE(Names(), QStringList({"Bob Stone", "Bob Stone"}));
        } else {
            // No "ann.vcf" appears: the card keeps the name the other client chose, and Bob gets
            // one from his UID.
            QCOMPARE(Hrefs(), QStringList({"bob.vcf", "phone-ann.vcf"}));
            QVERIFY(There()["ann"].contains("555-0111"));
            QVERIFY(There()["ann"].contains("PHOTO"));
            QCOMPARE(Names(), QStringList({"Ann Lee", "Bob Stone"}));
        }
        QVERIFY(Pnx({"sync", m_doc}).err.contains("Nothing to synchronize"));
    }

    void a_uid_taken_there_during_the_sync_is_adopted() {
        // Another client puts Ann up under a name of its own just before our upload;
        // Radicale refuses ours for the UID without naming the card.
        ImportHere(kAnn);
        QProcess proxy;
        const QUrl through = StartProxy(proxy);
        QByteArray theirs = kAnn;
        theirs.replace("Likes tea", "Likes green tea");
        const QString path = m_server->Book().path() + "phone-ann.vcf";
        // The proxy sends this card to the server just before it passes on our first upload, so
        // the UID is taken at a moment when the listing is already behind pnx.
        SetRules(QJsonDocument(QJsonArray{QJsonObject{
                                   {"method", "PUT"},
                                   {"nth", 1},
                                   {"inject", QJsonObject{{"method", "PUT"},
                                                          {"path", path},
                                                          {"body", QString::fromUtf8(theirs)}}}}})
                     .toJson());
        const Run run = SyncThrough(through, {"--json"});
        // The refusal must not surface as an error; pnx has to find the card that holds the UID
        // and go on with it.
        QVERIFY2(run.code == 0, run.out + run.err);
        // One card there and one person here: ours was joined to the other client's card, not
        // added beside it under another name.
        QCOMPARE(Hrefs(), QStringList{"phone-ann.vcf"});
        QCOMPARE(Names(), QStringList{"Ann Lee"});
        SetRules("[]");
        QVERIFY(SyncThrough(through).err.contains("Nothing to synchronize"));
        StopProxy(proxy);
    }

    void a_certificate_that_does_not_verify_is_trusted_by_its_fingerprint_once() {
        // The second argument turns on TLS, for which Start() makes a certificate that no
        // authority vouches for.
        m_server = std::make_unique<CDavServer>(CDavServer::Kind::Radicale, true);
        QVERIFY(m_server->Start());
        // The test's own client gets through because SignIn() gives it the fingerprint as trusted.
        PutThere("ann", kAnn);
        const QString sha256 = m_server->CertificateSha256();
        QCOMPARE(sha256.size(), 64);
        Run run = Sync();
        QCOMPARE(run.code, 2);
        // The refusal has to show the fingerprint and the option, so the user can compare the
        // value and pass it on.
        QVERIFY2(run.err.contains(sha256.toLatin1()) && run.err.contains("--trust-fingerprint"),
                 run.err.constData());
        // A fingerprint of the right length that belongs to another certificate must be refused
        // like none at all.
        QCOMPARE(Sync({"--trust-fingerprint", QString(64, '0')}).code, 2);
        QVERIFY(Names().isEmpty());

        // Given once, as a browser shows it: trusted, and pinned for the next syncs.
        QStringList pairs;
        // Regroups the 64 digits as browsers write them: "ab12" becomes "AB:12". The whole gives
        // 32 pairs, so the option must accept upper case and colons.
        for (int i = 0; i < 64; i += 2)
            pairs << sha256.mid(i, 2).toUpper();
        run = Sync({"--trust-fingerprint", pairs.join(':')});
        QVERIFY2(run.code == 0, run.err.constData());
        QCOMPARE(Names(), QStringList{"Ann Lee"});
        QByteArray ann = There()["ann"];
        ann.replace("Likes tea", "Likes coffee");
        ReplaceThere("ann", ann);
        // Runs without the option. That the other client's edit still comes down shows that the
        // fingerprint was kept from the sync before.
        run = Pnx({"sync", m_doc, "--json"});
        QVERIFY2(run.code == 0, run.err.constData());
        QCOMPARE(Json(run)["here"].toObject()["updated"].toInt(), 1);
    }

    // A group card there names Ann, Bob and Zed, who is nobody here; its
    // members here and there change, and each sync settles both sides.
    void group_cards_follow_the_membership_on_both_sides_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("xandikos");
        // The number of existing cards rewritten on the server in the tested sync. New and deleted
        // cards do not count here.
        QTest::addColumn<int>("updatedThere");         // cards: the group's goes up alone
        QTest::addColumn<QStringList>("membersThere"); // empty: the card is gone
        QTest::addColumn<QStringList>("inTeamHere");
        const QByteArray v3 = "3.0", v4 = "4.0";
        const QStringList all{"ann", "bob", "zed"};
        QTest::newRow("an edit of another field leaves it as it is")
            << v4 << "phone" << false << 1 << all << QStringList{"Ann Lee", "Bob Stone"};
        QTest::newRow("joined here, 4.0")
            << v4 << "cy joins" << false << 1 << QStringList{"ann", "bob", "zed", "cy"}
            << QStringList{"Ann Lee", "Bob Stone", "Cy Young"};
        QTest::newRow("joined here, Apple's 3.0")
            << v3 << "cy joins" << false << 1 << QStringList{"ann", "bob", "zed", "cy"}
            << QStringList{"Ann Lee", "Bob Stone", "Cy Young"};
        QTest::newRow("left here") << v3 << "ann leaves" << false << 1 << QStringList{"bob", "zed"}
                                   << QStringList{"Bob Stone"};
        QTest::newRow("deleted here") << v4 << "bob deleted" << false << 1
                                      << QStringList{"ann", "zed"} << QStringList{"Ann Lee"};
        QTest::newRow("left there") << v4 << "bob left there" << false << 0
                                    << QStringList{"ann", "zed"} << QStringList{"Ann Lee"};
        // Both changes apply to the synced members ann, bob and zed: bob is taken out as on the
        // server, and cy is added at the end as here.
        QTest::newRow("joined here, left there")
            << v4 << "cy joins, bob left there" << false << 1 << QStringList{"ann", "zed", "cy"}
            << QStringList{"Ann Lee", "Cy Young"};
        QTest::newRow("left here, joined there")
            << v3 << "ann leaves, cy joined there" << false << 1 << QStringList{"bob", "zed", "cy"}
            << QStringList{"Bob Stone", "Cy Young"};
        // Deleting the group takes out the members known here. Zed has no person in this document,
        // so the card must stay for him.
        QTest::newRow("group deleted here: the member who is nobody here stays")
            << v4 << "team deleted" << false << 1 << QStringList{"zed"} << QStringList{};
        // With no zed the same change leaves the card empty. It is deleted, which is no update,
        // hence 0.
        QTest::newRow("group deleted here: no member left, the card goes")
            << v4 << "team deleted, no zed" << false << 0 << QStringList{} << QStringList{};
        QTest::newRow("group deleted there: its members leave it here")
            << v3 << "card deleted there" << false << 0 << QStringList{} << QStringList{};
        // The group's card is gone, so Cy's membership goes into Cy's own card as a category; that
        // is the one update.
        QTest::newRow("joined here, group deleted there: the member's own card says it")
            << v4 << "cy joins, card deleted there" << false << 1 << QStringList{}
            << QStringList{"Cy Young"};
        QTest::newRow("joined here, on Xandikos")
            << v4 << "cy joins" << true << 1 << QStringList{"ann", "bob", "zed", "cy"}
            << QStringList{"Ann Lee", "Bob Stone", "Cy Young"};
    }
    void group_cards_follow_the_membership_on_both_sides() {
        QFETCH(QByteArray, version);
        QFETCH(QString, change);
        QFETCH(bool, xandikos);
        QFETCH(int, updatedThere);
        QFETCH(QStringList, membersThere);
        QFETCH(QStringList, inTeamHere);
        QVERIFY(StartXandikosIf(xandikos));
        const bool apple = version == "3.0";
        const QByteArray kind = apple ? "X-ADDRESSBOOKSERVER-KIND:group\r\n" : "KIND:group\r\n";
        const QByteArray member =
            apple ? "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:" : "MEMBER:urn:uuid:";
        // Builds the card in the row's version and spelling, with the members in the order given.
        // The colour property is one the document has no place for, to see that a rewrite keeps
        // it.
        const auto team = [&](const QStringList& members) {
            QByteArray card = "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + kind +
                              "UID:team\r\nFN:Team\r\nN:Team;;;;\r\n";
            for (const QString& uid : members)
                card += member + uid.toLatin1() + "\r\n";
            return card + "X-TEAM-COLOUR:blue\r\nEND:VCARD\r\n";
        };
        PutThere("ann", kAnn);
        PutThere("bob", kBob);
        PutThere("cy", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:cy\r\nFN:Cy Young\r\nEND:VCARD\r\n");
        const bool zed = !change.contains("no zed");
        PutThere("team", team(zed ? QStringList{"ann", "bob", "zed"} : QStringList{"ann", "bob"}));
        // Read back from the server and not taken from the text sent up, since the server may
        // store a card in its own order.
        const QByteArray put = There()["team"];
        Run run = Sync();
        QVERIFY2(run.code == 0, run.err.constData());
        QCOMPARE(Names(), QStringList({"Ann Lee", "Bob Stone", "Cy Young"}));
        QCOMPARE(InGroup("Team"), QStringList({"Ann Lee", "Bob Stone"}));
        // Three persons were added from four cards: a group card makes a group and not a person.
        QCOMPARE(Json(run)["here"].toObject()["added"].toInt(), 3);
        QCOMPARE(There()["team"], put); // read, not rewritten

        const auto joins = [](const char* name, bool join) {
            // The outer lambda returns the edit, which runs after its own call has ended, so name
            // and join are captured by value.
            return [name, join](CQorDoc& doc) {
                for (CPerson* person : doc.m_personList)
                    if (person->m_strName == name) {
                        if (join)
                            person->m_groups.push_back("Team");
                        else
                            std::erase(person->m_groups, "Team");
                    }
            };
        };
        if (change == "phone")
            EditHere("Ann Lee", [](CPerson& p) { p.m_strPhone = "555-0111"; });
        // The text of the row picks the steps, and several may apply: "cy joins, bob left there"
        // runs this one and the replacement on the server further down. A new row must use these
        // phrases to have an effect.
        if (change.startsWith("cy joins"))
            EditDocument(joins("Cy Young", true));
        if (change == "bob deleted")
            EditHere("Bob Stone", {});
        if (change.startsWith("ann leaves"))
            EditDocument(joins("Ann Lee", false));
        if (change.contains("bob left there"))
            PutOrReplaceThere("team", team({"ann", "zed"}));
        if (change.contains("cy joined there"))
            PutOrReplaceThere("team", team({"ann", "bob", "zed", "cy"}));
        if (change.endsWith("card deleted there")) {
            CDavClient client;
            SignIn(client);
            CCardDavBook book(client, m_server->Book());
            QVERIFY(book.Remove(book.HrefFor("team"), {}).Ok());
        }
        if (change.startsWith("team deleted"))
            EditDocument([&](CQorDoc& doc) {
                // The group goes from the document's list and from its persons; a group still in
                // the list with no members is a different case, shown in the dry run test below.
                std::erase(doc.m_groupList, "Team");
                for (CPerson* person : doc.m_personList)
                    std::erase(person->m_groups, "Team");
            });
        // Taken after the edits on both sides and right before the sync, so any difference found
        // later is the sync's doing.
        const auto cardsBefore = There();
        const QByteArray before = cardsBefore["team"];
        run = Sync();
        QVERIFY2(run.code == 0, run.err.constData());
        QCOMPARE(Json(run)["server"].toObject()["updated"].toInt(), updatedThere);
        QCOMPARE(InGroup("Team"), inTeamHere);
        const auto there = There();
        QCOMPARE(there.contains("team"), !membersThere.isEmpty());
        if (!membersThere.isEmpty()) {
            const QByteArray card = there["team"];
            // The order counts too: members already on the card keep their places and one who
            // joined here comes last.
            QCOMPARE(MembersOf(card), membersThere);
            // In its own version and spelling, with what the document cannot hold.
            QVERIFY2(card.contains("VERSION:" + version) && card.contains(kind.trimmed()) &&
                         card.contains("X-TEAM-COLOUR:blue"),
                     card.constData());
            // In these rows the group has nothing to send up, so its card must be the same to the
            // byte. In the "phone" row the one update is Ann's own card.
            if (updatedThere == 0 || change == "phone")
                QCOMPARE(card, before); // not rewritten
        }
        // The members' own cards do not change for the group, unless it is gone there.
        const QString rewritten = change == "phone"                          ? "ann"
                                  : change == "cy joins, card deleted there" ? "cy"
                                                                             : "";
        for (const QString uid : {"ann", "bob", "cy"})
            if (there.contains(uid))
                QCOMPARE(there[uid] == cardsBefore[uid], uid != rewritten);
        // Ann is left out because her card changed for the phone and not for the group.
        if (!rewritten.isEmpty() && rewritten != "ann")
            QVERIFY(there[rewritten].contains("CATEGORIES:Team"));
        QVERIFY(Sync().err.contains("Nothing to synchronize"));
        QCOMPARE(InGroup("Team"), inTeamHere);
    }

    // Another client adds a member between our fetch and our upload: the
    // upload is refused, merged again with what is there and tried once more.
    void a_group_card_changed_there_during_the_upload_is_merged_again() {
        PutThere("ann", kAnn);
        PutThere("cy", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:cy\r\nFN:Cy Young\r\nEND:VCARD\r\n");
        const QByteArray team = "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nUID:team\r\n"
                                "FN:Team\r\nMEMBER:urn:uuid:ann\r\nEND:VCARD\r\n";
        PutThere("team", team);
        QProcess proxy;
        const QUrl through = StartProxy(proxy);
        QCOMPARE(SyncThrough(through).code, 0);
        EditDocument([](CQorDoc& doc) {
            for (CPerson* person : doc.m_personList)
                if (person->m_strName == "Cy Young")
                    person->m_groups.push_back("Team");
        });
        QByteArray theirs = team;
        // Adds dee in front of the END line, so the other client's card lists ann and then dee,
        // who has no person in the document.
        theirs.replace("END:VCARD", "MEMBER:urn:uuid:dee\r\nEND:VCARD");
        // The group's card goes up alone.
        SetRules(
            QJsonDocument(QJsonArray{QJsonObject{
                              {"method", "PUT"},
                              {"nth", 1},
                              {"inject", QJsonObject{{"method", "PUT"},
                                                     {"path", m_server->Book().path() + "team.vcf"},
                                                     {"body", QString::fromUtf8(theirs)}}}}})
                .toJson());
        const Run run = SyncThrough(through, {"--json"});
        // The first upload is refused because the card has changed; code 0 shows that the repeated
        // one got through.
        QVERIFY2(run.code == 0, run.out + run.err);
        // Dee comes from the other client's version and Cy from here, added behind the members
        // already present.
        QCOMPARE(MembersOf(There()["team"]), QStringList({"ann", "dee", "cy"}));
        SetRules("[]");
        QVERIFY(SyncThrough(through).err.contains("Nothing to synchronize"));
        // Dee is missing here for want of a person, but stays on the server's card.
        QCOMPARE(InGroup("Team"), QStringList({"Ann Lee", "Cy Young"}));
        StopProxy(proxy);
    }

    // A group card read from a file goes up with its members, whether they
    // came with it or are persons a sync brought down before.
    void a_group_card_imported_here_goes_up() {
        const QByteArray team = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:team\r\nFN:Team\r\n"
                                "X-ADDRESSBOOKSERVER-KIND:group\r\n"
                                "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:ann\r\nEND:VCARD\r\n";
        ImportHere(kAnn + team);
        Run run = Sync();
        QVERIFY2(run.code == 0, run.err.constData());
        // Two cards go up, Ann's and the group's own.
        QCOMPARE(Json(run)["server"].toObject()["added"].toInt(), 2);
        QCOMPARE(MembersOf(There()["team"]), QStringList{"ann"});
        QVERIFY(Sync().err.contains("Nothing to synchronize"));

        PutThere("bob", kBob);
        QCOMPARE(Sync().code, 0);
        QFile file(m_folder->filePath("club.vcf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The member is written as BOB while the card's UID is bob. He must be found without
        // regard to case, and the spelling must still go up as it was read.
        file.write("BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nUID:club\r\nFN:Club\r\n"
                   "MEMBER:urn:uuid:BOB\r\nEND:VCARD\r\n");
        file.close();
        // Adds to the existing document, where Bob came from a sync and not from this file.
        QCOMPARE(Pnx({"import", file.fileName(), "--into", m_doc}).code, 0);
        QCOMPARE(InGroup("Club"), QStringList{"Bob Stone"});
        const QByteArray bob = There()["bob"];
        run = Sync();
        QVERIFY2(run.code == 0, run.err.constData());
        QCOMPARE(MembersOf(There()["club"]), QStringList{"BOB"});
        QCOMPARE(There()["bob"], bob); // the group card says it
        // The card goes up in the 4.0 form of the file, although the other cards in this book are
        // 3.0.
        QVERIFY(There()["club"].contains("VERSION:4.0"));
        QVERIFY(Sync().err.contains("Nothing to synchronize"));
        QCOMPARE(InGroup("Club"), QStringList{"Bob Stone"});
        QCOMPARE(InGroup("Team"), QStringList{"Ann Lee"});
    }

    // Killed right before or after the group card's upload: the next sync
    // puts it up or finds it there, and both sides settle.
    void a_group_card_upload_cut_off_converges_data() {
        QTest::addColumn<QByteArray>("when");
        QTest::newRow("killed before the upload") << QByteArray("before");
        QTest::newRow("killed after the upload") << QByteArray("after");
    }
    void a_group_card_upload_cut_off_converges() {
        QFETCH(QByteArray, when);
        PutThere("ann", kAnn);
        PutThere("cy", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:cy\r\nFN:Cy Young\r\nEND:VCARD\r\n");
        PutThere("team", "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nUID:team\r\n"
                         "FN:Team\r\nMEMBER:urn:uuid:ann\r\nEND:VCARD\r\n");
        QProcess proxy;
        const QUrl through = StartProxy(proxy);
        QCOMPARE(SyncThrough(through).code, 0);
        EditDocument([](CQorDoc& doc) {
            for (CPerson* person : doc.m_personList)
                if (person->m_strName == "Cy Young")
                    person->m_groups.push_back("Team");
        });
        // Kept to show later that Cy's own card was not changed to record the membership.
        const QByteArray cy = There()["cy"];
        // The first upload of this sync is the group's, as the joining is the one change. Before
        // or after it decides whether the server has the new member when pnx dies.
        SetRules("[{\"method\": \"PUT\", \"nth\": 1, \"when\": \"" + when +
                 "\", \"kill_pid_file\": \"" + m_folder->filePath("pnx.pid").toUtf8() + "\"}]");
        QCOMPARE(SyncThrough(through).code, -1); // killed
        SetRules("[]");
        const Run again = SyncThrough(through);
        QVERIFY2(again.code == 0, again.err.constData());
        // Cy appears once in either row: added by the second sync if the upload was cut off, and
        // not repeated if it had arrived.
        QCOMPARE(MembersOf(There()["team"]), QStringList({"ann", "cy"}));
        QCOMPARE(InGroup("Team"), QStringList({"Ann Lee", "Cy Young"}));
        QCOMPARE(There()["cy"], cy);
        QVERIFY(SyncThrough(through).err.contains("Nothing to synchronize"));
        StopProxy(proxy);
    }

    void a_dry_run_counts_a_group_card_as_updated_there() {
        PutThere("ann", kAnn);
        PutThere("team", "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nUID:team\r\n"
                         "FN:Team\r\nMEMBER:urn:uuid:ann\r\nEND:VCARD\r\n");
        QCOMPARE(Sync().code, 0);
        // Ann is the one person here. Her groups are cleared while the document's list of groups
        // stays as it is, so the group itself remains, without members.
        EditDocument([](CQorDoc& doc) { (*doc.m_personList.begin())->m_groups.clear(); });
        const QByteArray before = There()["team"];
        const Run run = Sync({"--dry-run"});
        QVERIFY2(run.code == 0, run.err.constData());
        // The group's card, not Ann's own.
        QCOMPARE(Json(run)["server"].toObject()["updated"].toInt(), 1);
        // The count above is what a sync would do; the card on the server must be unchanged by the
        // dry run.
        QCOMPARE(There()["team"], before);
        QCOMPARE(Sync().code, 0);
        QVERIFY(There()["team"].contains("FN:Team"));
        // The real sync empties the card but does not delete it, since the group still exists
        // here. Compare the row "team deleted, no zed", where the group goes and takes its card
        // along.
        QCOMPARE(MembersOf(There()["team"]), QStringList{});
    }

    void a_dry_run_changes_nothing() {
        PutThere("ann", kAnn);
        const Run run = Sync({"--dry-run"});
        QVERIFY2(run.code == 0, run.err.constData());
        // The report counts Ann as if she had been added, while the document is still without
        // persons.
        QCOMPARE(Json(run)["here"].toObject()["added"].toInt(), 1);
        QVERIFY(Names().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPnxSync)
#include "test_pnx_sync.moc"
