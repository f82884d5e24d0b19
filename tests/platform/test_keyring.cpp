// The keyring through a real Secret Service (gnome-keyring-daemon on a bus of
// the test's own): passwords kept per user and address book, replaced and
// removed; then with the keyring gone, every call says it is unavailable.
#include "Keyring.h"
#include "SecretService.h"

#include <QDirIterator>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {
// Both books share host and user and differ in the path alone, so a key made of host and user
// would mix up their passwords.
const QUrl kBook("https://dav.example.org/alice/book/");
const QUrl kOtherBook("https://dav.example.org/alice/work/");
} // namespace

// The slots run in the order they are declared and share one keyring. The second and third work on
// the entries the first one wrote, and the last one stops the keyring without starting it again,
// so a new test that needs a keyring belongs before it.
class KeyringTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CSecretService> m_service;
    QTemporaryDir m_home;

    // Everything this process may have written under its own folders.
    QByteArray OwnFiles() const {
        QByteArray bytes;
        QDirIterator files(m_home.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        return bytes;
    }

private slots:
    void initTestCase() {
        // Set before the service is created, so that whatever looks up these folders from then on
        // gets the temporary home and not the user's own.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        m_service = std::make_unique<CSecretService>(true);
        QVERIFY(m_service->Start());
        m_service->UseInThisProcess();
    }
    // Ends the service while its home still exists. Members are destroyed in reverse order, so
    // left to the destructor m_home would go first.
    void cleanupTestCase() { m_service.reset(); }

    void aPasswordIsKeptPerUserAndAddressBook() {
        QCOMPARE(CKeyring::Read(kBook, "alice").status, CKeyring::Status::NotFound);
        QCOMPARE(CKeyring::Write(kBook, "alice", "first secret").status, CKeyring::Status::Done);
        QCOMPARE(CKeyring::Write(kOtherBook, "alice", "work secret").status,
                 CKeyring::Status::Done);
        const CKeyring::Answer read = CKeyring::Read(kBook, "alice");
        QCOMPARE(read.status, CKeyring::Status::Done);
        QCOMPARE(read.password, QString("first secret"));
        QCOMPARE(CKeyring::Read(kOtherBook, "alice").password, QString("work secret"));
        QCOMPARE(CKeyring::Read(kBook, "bob").status, CKeyring::Status::NotFound);
        // The address as the server names it and with a user in it is the same book.
        QCOMPARE(
            CKeyring::Read(QUrl("https://alice@dav.example.org/alice/./book/"), "alice").password,
            QString("first secret"));
    }

    void aPasswordWrittenAgainReplacesTheOneBefore() {
        QCOMPARE(CKeyring::Write(kBook, "alice", "second secret").status, CKeyring::Status::Done);
        QCOMPARE(CKeyring::Read(kBook, "alice").password, QString("second secret"));
    }

    void aRemovedPasswordIsGoneAndRemovingAgainIsDone() {
        QCOMPARE(CKeyring::Remove(kBook, "alice").status, CKeyring::Status::Done);
        QCOMPARE(CKeyring::Read(kBook, "alice").status, CKeyring::Status::NotFound);
        // The other book's entry must outlive the removal, which has the same user and host.
        QCOMPARE(CKeyring::Read(kOtherBook, "alice").status, CKeyring::Status::Done);
        // Removing what is not there counts as Done, while reading it gives NotFound.
        QCOMPARE(CKeyring::Remove(kBook, "alice").status, CKeyring::Status::Done);
    }

    void withoutAKeyringEveryCallSaysSoAndNothingIsWrittenElsewhere() {
        m_service->StopKeyring();
        // This entry is still stored, so Unavailable cannot be a missing entry under another name.
        const CKeyring::Answer read = CKeyring::Read(kOtherBook, "alice");
        QCOMPARE(read.status, CKeyring::Status::Unavailable);
        QVERIFY(read.password.isEmpty());
        QVERIFY(!read.problem.isEmpty());
        QCOMPARE(CKeyring::Write(kBook, "alice", "third secret").status,
                 CKeyring::Status::Unavailable);
        QCOMPARE(CKeyring::Remove(kBook, "alice").status, CKeyring::Status::Unavailable);
        // Each password written in these tests contains "secret", so one search covers the stored
        // ones and the "third secret" that was just refused. A new test password needs that word
        // too.
        QVERIFY(!OwnFiles().contains("secret"));
    }
};

QTEST_GUILESS_MAIN(KeyringTest)
#include "test_keyring.moc"
