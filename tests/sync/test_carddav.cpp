// The CardDAV client against real servers on loopback: Radicale and Xandikos.
#include "CardDavBook.h"
#include "CardDavDiscovery.h"
#include "DavServer.h"
#include "SyncMessages.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

// Qt Test stores data columns as QVariant, so the enum must be a known metatype before addColumn
// and QFETCH can use it.
Q_DECLARE_METATYPE(CDavServer::Kind)

namespace {
QByteArray Card(const QString& uid, const QString& name) {
    // The name fills both FN and the family name part of N. The two-argument arg() replaces in one
    // pass, so a percent sign in the uid or the name is not taken for a placeholder.
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nFN:%2\r\nN:%2;;;;\r\n"
                          "END:VCARD\r\n")
        .arg(uid, name)
        .toUtf8();
}

CDavClient::Credentials Alice() {
    return {QString::fromLatin1(CDavServer::kUser), QString::fromLatin1(CDavServer::kPassword)};
}
} // namespace

// Tests that need a CardDAV server start one of their own through StartServer(), so cards, tokens
// and ports do not carry over from one test to the next.
class TestCardDav : public QObject {
    Q_OBJECT

    std::unique_ptr<CDavServer> StartServer(CDavServer::Kind kind) {
        // A null result marks a failed start, which the callers check with QVERIFY. The caller's
        // pointer owns the server, so it stops when the test function returns, also after a failed
        // check.
        auto server = std::make_unique<CDavServer>(kind);
        if (!server->Start())
            return nullptr;
        return server;
    }

    // Kept out of the slots section, because Qt Test would otherwise run it as a test. The _data
    // functions call it to get one row for each kind.
    void ServerKinds() {
        QTest::addColumn<CDavServer::Kind>("kind");
        QTest::newRow("radicale") << CDavServer::Kind::Radicale;
        QTest::newRow("xandikos") << CDavServer::Kind::Xandikos;
    }

private slots:
    void discovery_finds_the_address_book_from_the_server_or_the_book_data() {
        QTest::addColumn<CDavServer::Kind>("kind");
        QTest::addColumn<bool>("givenBook");
        QTest::newRow("radicale, server address") << CDavServer::Kind::Radicale << false;
        QTest::newRow("radicale, book address") << CDavServer::Kind::Radicale << true;
        QTest::newRow("xandikos, server address") << CDavServer::Kind::Xandikos << false;
        QTest::newRow("xandikos, book address") << CDavServer::Kind::Xandikos << true;
    }
    void discovery_finds_the_address_book_from_the_server_or_the_book() {
        QFETCH(CDavServer::Kind, kind);
        QFETCH(bool, givenBook);
        const auto server = StartServer(kind);
        QVERIFY(server);
        CDavClient client;
        client.SetCredentials(Alice());
        CCardDavDiscovery discovery(client);
        const auto result = discovery.Discover(givenBook ? server->Book() : server->Root());
        QVERIFY2(result.Ok(), qPrintable(DescribeFailure(result.failure, server->Root())));
        // Both starting points must lead to the same single book; givenIsBook is what tells the
        // caller which of the two it passed.
        QCOMPARE(result.givenIsBook, givenBook);
        QCOMPARE(result.books.size(), 1);
        QCOMPARE(result.books.first().url, server->Book());
    }

    void discovery_lists_a_book_it_created_by_its_name_data() { ServerKinds(); }
    void discovery_lists_a_book_it_created_by_its_name() {
        QFETCH(CDavServer::Kind, kind);
        const auto server = StartServer(kind);
        QVERIFY(server);
        CDavClient client;
        client.SetCredentials(Alice());
        CCardDavDiscovery discovery(client);
        const auto first = discovery.Discover(server->Root());
        QVERIFY(first.Ok());
        QUrl created;
        // The ampersand in the name has to be escaped in the XML request and come back as a plain
        // character in the listing, which the last check compares.
        const CDavReply reply =
            discovery.Create(first.home, QStringLiteral("Family & Friends"), created);
        QVERIFY2(reply.Ok(), qPrintable(DescribeFailure(reply, created)));
        const auto again = discovery.Discover(server->Root());
        // Two books: the one a fresh server has and the one just created.
        QCOMPARE(again.books.size(), 2);
        const auto made =
            std::find_if(again.books.begin(), again.books.end(),
                         [&](const CAddressBook& book) { return book.url == created; });
        QVERIFY(made != again.books.end());
        QCOMPARE(made->displayName, QStringLiteral("Family & Friends"));
    }

    void a_wrong_password_is_refused_by_name() {
        const auto server = StartServer(CDavServer::Kind::Radicale);
        QVERIFY(server);
        CDavClient client;
        client.SetCredentials({QString::fromLatin1(CDavServer::kUser), QStringLiteral("guess")});
        const auto result = CCardDavDiscovery(client).Discover(server->Root());
        QCOMPARE(result.failure.failure, CDavReply::Failure::Refused);
        const QString message = DescribeFailure(result.failure, server->Root());
        QVERIFY(message.contains("did not accept the user name or password"));
        // The message may name the cause but must not repeat the password that was tried.
        QVERIFY(!message.contains("guess"));
    }

    void a_server_that_does_not_answer_is_named() {
        CDavClient client;
        // FreePort() has closed its probe by now, so nothing listens there and the connection is
        // refused.
        const QUrl dead(QStringLiteral("http://127.0.0.1:%1/").arg(CDavServer::FreePort()));
        const auto result = CCardDavDiscovery(client).Discover(dead);
        QCOMPARE(result.failure.failure, CDavReply::Failure::Unreachable);
        QVERIFY(DescribeFailure(result.failure, dead).contains("does not answer"));
    }

    void a_web_server_that_is_no_carddav_server_is_told_apart() {
        QTemporaryDir folder;
        const int port = CDavServer::FreePort();
        QProcess web;
        web.start(QStringLiteral("/usr/bin/python3"), {"-m", "http.server", "--bind", "127.0.0.1",
                                                       "-d", folder.path(), QString::number(port)});
        QVERIFY(web.waitForStarted());
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        CDavClient client;
        CCardDavDiscovery::Result result;
        // Until the Python server has bound its port, discovery reports Unreachable. The loop
        // tries up to 50 times, 100 ms apart, and stops at the first other result.
        for (int attempt = 0; attempt < 50; ++attempt) {
            result = CCardDavDiscovery(client).Discover(url);
            if (result.failure.failure != CDavReply::Failure::Unreachable)
                break;
            QTest::qWait(100);
        }
        ::kill(static_cast<pid_t>(web.processId()), SIGTERM);
        // The web server is ended before the checks, since a failed QVERIFY returns from the
        // function at once.
        web.waitForFinished();
        // The server did answer, so this is not a failure of the connection; that it speaks no
        // CardDAV is told by notCardDav alone.
        QVERIFY(result.failure.failure == CDavReply::Failure::None);
        QVERIFY(result.notCardDav);
    }

    void the_password_never_goes_over_plain_http_to_another_host() {
        CDavClient client;
        client.SetCredentials(Alice());
        // The address lies in a range reserved for documentation. The expected failure is
        // InsecureAuth and not Unreachable: the scheme and host decide it, while plain HTTP to
        // loopback works in the other tests.
        const QUrl remote(QStringLiteral("http://192.0.2.7/dav/"));
        const CDavReply reply = client.Propfind(remote, 0, "<x/>");
        QCOMPARE(reply.failure, CDavReply::Failure::InsecureAuth);
        QVERIFY(DescribeFailure(reply, remote).contains("without encryption"));
    }

    void cards_are_written_listed_changed_and_removed_data() { ServerKinds(); }
    void cards_are_written_listed_changed_and_removed() {
        QFETCH(CDavServer::Kind, kind);
        const auto server = StartServer(kind);
        QVERIFY(server);
        CDavClient client;
        client.SetCredentials(Alice());
        CCardDavBook book(client, server->Book());

        QStringList hrefs;
        QList<QByteArray> etags;
        for (const QString uid : {"uid-1", "uid-2", "uid-3"}) {
            const QString href = book.HrefFor(uid);
            // An empty ETag means the card must not exist yet; the Put() further down that repeats
            // this on an existing card gets 412.
            const CDavReply put = book.Put(href, Card(uid, "Person " + uid), {});
            QVERIFY2(put.Ok(), qPrintable(QString::number(put.status)));
            hrefs << href;
            etags << put.ETag();
        }
        CCardDavBook::Changes all;
        CDavReply failure;
        // An empty token asks for the whole listing, which comes back marked complete together
        // with a token for later differences.
        QVERIFY(book.ListChanges({}, all, failure));
        QVERIFY(all.complete);
        QCOMPARE(all.changed.size(), 3);

        QList<CCardDavBook::Card> cards;
        QVERIFY(book.Fetch(hrefs, cards, failure));
        QCOMPARE(cards.size(), 3);
        for (const auto& card : cards)
            QVERIFY(card.vcard.contains("FN:Person uid-"));

        // An edit with the ETag as listed; a second with the old ETag is refused.
        const QByteArray listed =
            std::find_if(all.changed.begin(), all.changed.end(), [&](auto& c) {
                return c.href == hrefs[0];
            })->etag;
        const CDavReply edit = book.Put(hrefs[0], Card("uid-1", "Edited"), listed);
        QVERIFY2(edit.Ok(), qPrintable(QString::number(edit.status)));
        // The first edit changed the card's ETag, so the same listed value no longer matches and
        // the server answers 412, Precondition Failed.
        QCOMPARE(book.Put(hrefs[0], Card("uid-1", "Stale"), listed).status, 412);
        QCOMPARE(book.Put(hrefs[1], Card("uid-2", "Again"), {}).status, 412);

        // For Remove() an empty ETag sets no condition: the card exists and is deleted, where
        // Put() would have been refused.
        const CDavReply removed = book.Remove(hrefs[2], {});
        QVERIFY(removed.Ok());
        QVERIFY(!all.token.isEmpty()); // both servers offer sync-collection
        CCardDavBook::Changes since;
        QVERIFY(book.ListChanges(all.token, since, failure));
        // This listing holds the difference since the first token: one edited card and one
        // removed. The second card is absent because both refused writes left the server as it
        // was.
        QVERIFY(!since.complete);
        QCOMPARE(since.changed.size(), 1);
        QCOMPARE(since.changed.first().href, hrefs[0]);
        QCOMPARE(since.removed, QStringList{hrefs[2]});
        QVERIFY(since.token != all.token);
    }

    void an_unknown_token_falls_back_to_the_whole_listing_data() { ServerKinds(); }
    void an_unknown_token_falls_back_to_the_whole_listing() {
        QFETCH(CDavServer::Kind, kind);
        const auto server = StartServer(kind);
        QVERIFY(server);
        CDavClient client;
        client.SetCredentials(Alice());
        CCardDavBook book(client, server->Book());
        QVERIFY(book.Put(book.HrefFor("only"), Card("only", "Only One"), {}).Ok());
        CCardDavBook::Changes changes;
        CDavReply failure;
        // The token is one the server did not issue. The caller sees no error, just a listing
        // marked complete, as if it had passed no token.
        QVERIFY(book.ListChanges("http://example.invalid/ns/sync/not-a-token", changes, failure));
        QVERIFY(changes.complete);
        QCOMPARE(changes.changed.size(), 1);
    }

    void many_cards_come_in_a_few_requests() {
        const auto server = StartServer(CDavServer::Kind::Radicale);
        QVERIFY(server);
        // Seeded as files, as Radicale keeps them.
        const int count = 2 * CCardDavBook::kFetchBatch + 17;
        QStringList hrefs;
        for (int i = 0; i < count; ++i) {
            const QString uid = QStringLiteral("seed-%1").arg(i);
            QFile file(server->BookFolder() + '/' + uid + ".vcf");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(Card(uid, QStringLiteral("Seeded %1").arg(i)));
            // The last part of the href is the file name in BookFolder(), so these hrefs can be
            // built without asking the server.
            hrefs << server->Book().path() + uid + ".vcf";
        }
        CDavClient client;
        client.SetCredentials(Alice());
        CCardDavBook book(client, server->Book());
        CCardDavBook::Changes changes;
        CDavReply failure;
        QVERIFY(book.ListChanges({}, changes, failure));
        QCOMPARE(changes.changed.size(), count);
        QList<CCardDavBook::Card> cards;
        // The count is twice kFetchBatch plus 17, so the request covers more than one batch and
        // does not end on a batch boundary.
        QVERIFY(book.Fetch(hrefs, cards, failure));
        QCOMPARE(cards.size(), count);
    }

    void a_second_card_with_a_known_uid_is_refused_by_radicale() {
        const auto server = StartServer(CDavServer::Kind::Radicale);
        QVERIFY(server);
        CDavClient client;
        client.SetCredentials(Alice());
        CCardDavBook book(client, server->Book());
        QVERIFY(book.Put(book.HrefFor("same"), Card("same", "First"), {}).Ok());
        // The name is new, so the empty ETag is satisfied; what Radicale refuses with 409 is the
        // UID, which the first card already holds.
        QCOMPARE(book.Put(book.HrefFor("other-name"), Card("same", "Second"), {}).status, 409);
    }
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestCardDav)
#include "test_carddav.moc"
