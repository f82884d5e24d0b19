// Where pnx sync takes the password from: --password-file, then
// $PNX_PASSWORD, then the keyring (gnome-keyring-daemon on the test's own
// bus), then the terminal; with none of them and no terminal, exit 2. The
// password never shows in what pnx prints.
#include "CardDavBook.h"
#include "DavServer.h"
#include "Keyring.h"
#include "SecretService.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Sent to the server by init() for every data row, so a sync that signs in finds exactly one
// person to add. vCard lines end in CRLF, the last one too.
const QByteArray kAnn = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                        "END:VCARD\r\n";
constexpr const char* kWrong = "not-the-password";
} // namespace

class TestPnxSyncKeyring : public QObject {
    Q_OBJECT

    std::unique_ptr<CSecretService> m_keyring;
    // Server and folder are replaced for each data row, while m_keyring lives from initTestCase()
    // to cleanupTestCase(). A password stored in one row is therefore still there in the next
    // until Keep() overwrites or removes it.
    std::unique_ptr<CDavServer> m_server;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_doc;

    struct Run {
        // Stays -1 when the password file cannot be opened, and is set to -1 when pnx crashes. No
        // row expects -1, so neither can pass as a sign-in or as a refusal.
        int code = -1;
        QByteArray out;
        QByteArray err;
    };
    // pnx sync with the keyring's bus; environment and file passwords when given.
    Run Sync(const QByteArray& environmentPassword, const QByteArray& filePassword) {
        QStringList arguments{
            "sync", m_doc, "--url", m_server->Book().toString(), "--user", CDavServer::kUser};
        // Null and empty differ here: a null password leaves the option out altogether, while an
        // empty one would still write a file and pass it.
        if (!filePassword.isNull()) {
            // The file object ends with this block, which flushes and closes it before pnx starts
            // and reads it.
            QFile file(m_folder->filePath("password"));
            if (!file.open(QIODevice::WriteOnly))
                return {};
            // The line break after the password is not part of it, yet the row with a file
            // password expects the sign-in to work.
            file.write(filePassword + "\n");
            arguments << "--password-file" << file.fileName();
        }
        QProcess pnx;
        QProcessEnvironment environment = m_keyring->Environment();
        // The environment may already hold a PNX_PASSWORD from the shell that runs the tests. Left
        // in, it would come before the keyring and upset the rows that have no environment
        // password.
        environment.remove("PNX_PASSWORD");
        if (!environmentPassword.isNull())
            environment.insert("PNX_PASSWORD", QString::fromLatin1(environmentPassword));
        pnx.setProcessEnvironment(environment);
        // A read from the null device ends at once, so pnx cannot hang waiting for input on it.
        pnx.setStandardInputFile(QProcess::nullDevice());
        pnx.start(QStringLiteral(PNX_PATH), arguments);
        pnx.waitForFinished(120000);
        return {pnx.exitStatus() == QProcess::NormalExit ? pnx.exitCode() : -1,
                pnx.readAllStandardOutput(), pnx.readAllStandardError()};
    }
    // Puts the keyring into the state a row asks for. Null removes the entry instead of skipping
    // the call, because the keyring may still hold the password of an earlier row.
    void Keep(const QByteArray& password) {
        const QUrl book = m_server->Book();
        const CKeyring::Answer done =
            password.isNull() ? CKeyring::Remove(book, CDavServer::kUser)
                              : CKeyring::Write(book, CDavServer::kUser, QString(password));
        QCOMPARE(done.status, CKeyring::Status::Done);
    }

private slots:
    void initTestCase() {
        m_keyring = std::make_unique<CSecretService>(true);
        QVERIFY(m_keyring->Start());
        // Keep() calls CKeyring inside the test process, so this process has to use the test's
        // keyring as well. The pnx child gets there separately, through Environment() in Sync().
        m_keyring->UseInThisProcess();
    }
    void cleanupTestCase() { m_keyring.reset(); }
    void init() {
        m_server = std::make_unique<CDavServer>(CDavServer::Kind::Radicale);
        QVERIFY(m_server->Start());
        CDavClient client;
        client.SetCredentials({CDavServer::kUser, CDavServer::kPassword});
        CCardDavBook book(client, m_server->Book());
        QVERIFY(book.Put(book.HrefFor("ann"), kAnn, {}).Ok());
        m_folder = std::make_unique<QTemporaryDir>();
        m_doc = m_folder->filePath("doc.pnx");
        QFile empty(m_doc);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        // The document starts as four zero bytes without Ann in it, which is why a successful sync
        // must report one person added.
        empty.write(QByteArray(4, '\0'));
    }
    void cleanup() {
        m_server.reset();
        m_folder.reset();
    }

    // Which password each source holds (null: none); whether the sync signs in.
    void thePasswordComesFromTheFirstSourceThatHasOne_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QByteArray>("keyring");
        QTest::addColumn<int>("code");
        const QByteArray right = CDavServer::kPassword;
        // Default-constructed, so isNull() is true and both Sync() and Keep() treat the source as
        // absent.
        const QByteArray none;
        QTest::newRow("keyring alone") << none << none << right << 0;
        // The wrong password in the later source is what proves the order: if pnx asked the
        // keyring first, it would send kWrong and exit with 2 instead of 0.
        QTest::newRow("environment before keyring") << none << right << QByteArray(kWrong) << 0;
        QTest::newRow("file before environment and keyring")
            << right << QByteArray(kWrong) << QByteArray(kWrong) << 0;
        QTest::newRow("a wrong keyring password is refused")
            << none << none << QByteArray(kWrong) << 2;
        QTest::newRow("none anywhere and no terminal") << none << none << none << 2;
    }
    void thePasswordComesFromTheFirstSourceThatHasOne() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, environment);
        QFETCH(QByteArray, keyring);
        QFETCH(int, code);
        Keep(keyring);
        const Run run = Sync(environment, file);
        QVERIFY2(run.code == code, run.err.constData());
        if (code == 0)
            QVERIFY2(run.err.contains("1 person added here"), run.err.constData());
        // A refused password and a missing one both exit with 2. The message tells them apart:
        // with no source at all it has to name the option the user can give.
        if (file.isNull() && environment.isNull() && keyring.isNull())
            QVERIFY2(run.err.contains("--password-file"), run.err.constData());
        for (const QByteArray& secret : {QByteArray(CDavServer::kPassword), QByteArray(kWrong)})
            QVERIFY(!run.out.contains(secret) && !run.err.contains(secret));
    }
};

QTEST_GUILESS_MAIN(TestPnxSyncKeyring)
#include "test_pnx_sync_keyring.moc"
