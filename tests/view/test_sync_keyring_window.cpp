// "Remember the password" through the real main window, with a real keyring
// (gnome-keyring-daemon on the test's own bus) and Radicale on loopback: a
// remembered password serves the next session unasked, unchecking the box
// removes it, and one the server no longer takes is asked again and replaced.
#include "Keyring.h"
#include "SecretService.h"
#include "SyncPasswordDlg.h"
#include "SyncSettingsDlg.h"
#include "SyncWindowFixture.h"

namespace {
const QByteArray kAnn = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                        "END:VCARD\r\n";
} // namespace

// One keyring serves the whole class, while the server, directory and document are made anew for
// each test. Entries can therefore outlive a test, so each test starts with Settings(true) to put
// the keyring in a known state.
class SyncKeyringWindowTest : public SyncWindowFixture {
    Q_OBJECT

    std::unique_ptr<CSecretService> m_keyring;
    // Both flags hold what Sync Settings showed when it last opened; init() does not reset them,
    // so read them only after a Settings() call.
    bool m_rememberShown = false;
    bool m_passwordShown = false;

    // Sync Settings answered with the book and the password; the password
    // question with the server's password.
    void AnswerDialogs(bool remember) {
        // The driver stays installed after Settings() returns and also answers the password
        // question of a later Synchronize(). It captures remember by value because it outlives
        // this call.
        CDialog::SetModalDriver([=, this](CDialog& dialog) {
            if (qobject_cast<CSyncSettingsDlg*>(&dialog)) {
                QCheckBox* box = Box(dialog, IDC_SYNC_REMEMBER);
                // Read before the fields are filled in below; afterwards they would show the
                // test's own input.
                m_rememberShown = box->isChecked();
                m_passwordShown =
                    qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_SYNC_PASSWORD))->text() ==
                    CDavServer::kPassword;
                SetEdit(dialog, IDC_SYNC_SERVER, m_server->Book().toString());
                SetEdit(dialog, IDC_SYNC_USER, CDavServer::kUser);
                SetEdit(dialog, IDC_SYNC_PASSWORD, CDavServer::kPassword);
                box->setChecked(remember);
                Click(dialog, IDC_SYNC_FIND);
            } else if (qobject_cast<CSyncPasswordDlg*>(&dialog)) {
                ++m_passwordsAsked;
                SetEdit(dialog, IDC_SYNCPASSWORD, CDavServer::kPassword);
            }
            // Closes dialogs of other kinds too, so that none is left waiting for a user.
            Close(dialog);
        });
    }
    void Settings(bool remember) {
        // The driver has to be in place before the trigger, since the dialog is modal.
        AnswerDialogs(remember);
        m_frame->Action(ID_TOOLS_SYNCSETTINGS)->trigger();
    }
    void Synchronize() { m_frame->Action(ID_TOOLS_SYNCHRONIZE)->trigger(); }
    // The program closes and starts again with the document.
    void NextSession() {
        // Only the form is rebuilt: the server, the keyring and the file in m_dir stay, and
        // m_passwordsAsked counts on across sessions.
        TearDownForm();
        SetUpForm();
        Show();
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(DocPath())));
    }
    // Asks the keyring itself rather than the window, with a new read on each call.
    CKeyring::Answer Kept() const { return CKeyring::Read(m_server->Book(), CDavServer::kUser); }

private slots:
    void initTestCase() {
        m_keyring = std::make_unique<CSecretService>(true);
        QVERIFY(m_keyring->Start());
        m_keyring->UseInThisProcess();
    }
    void cleanupTestCase() { m_keyring.reset(); }
    void init() {
        m_server = std::make_unique<CDavServer>(CDavServer::Kind::Radicale);
        QVERIFY(m_server->Start());
        PutThere("ann", kAnn);
        SetUpForm();
        m_dir = std::make_unique<QTemporaryDir>();
        // Qt Test runs all the tests on one object, so the count would carry over.
        m_passwordsAsked = 0;
        Show();
        // A document with a file name.
        Add("Zed Here");
        QVERIFY(m_doc->OnSaveDocument(FromQStringPath(DocPath())));
        QVERIFY(m_template->OpenDocumentFile(FromQStringPath(DocPath())));
    }
    void cleanup() { TearDownSyncWindow(); }

    void aRememberedPasswordServesTheNextSessionUnasked() {
        Settings(true);
        QCOMPARE(Kept().status, CKeyring::Status::Done);
        QCOMPARE(Kept().password, QString(CDavServer::kPassword));
        Synchronize();
        QVERIFY2(People().contains("Ann Lee"), qPrintable(People().join('|')));

        NextSession();
        // replace() is case-sensitive and works in place, hence the copy: "ann" turns UID:ann into
        // UID:bob, "Ann" turns FN:Ann Lee into FN:Bob Lee.
        PutThere("bob", QByteArray(kAnn).replace("ann", "bob").replace("Ann", "Bob"));
        Synchronize();
        QCOMPARE(m_passwordsAsked, 0);
        QVERIFY2(People().contains("Bob Lee"), qPrintable(People().join('|')));
        // Sync Settings shows it remembered.
        Settings(true);
        QVERIFY(m_rememberShown);
        QVERIFY(m_passwordShown);
    }

    void uncheckingRememberRemovesThePasswordFromTheKeyring() {
        Settings(true);
        QCOMPARE(Kept().status, CKeyring::Status::Done);
        // The dialog gets the same password as before; only the box differs.
        Settings(false);
        QCOMPARE(Kept().status, CKeyring::Status::NotFound);
        Synchronize();
        QCOMPARE(m_passwordsAsked, 0); // kept for this session still

        NextSession();
        Synchronize();
        QCOMPARE(m_passwordsAsked, 1);
        // Answering the password question does not store the password while remembering is off.
        QCOMPARE(Kept().status, CKeyring::Status::NotFound);
        Settings(false);
        QVERIFY(!m_rememberShown);
    }

    void aRememberedPasswordTheServerRefusesIsAskedAgainAndReplaced() {
        Settings(true);
        Synchronize();
        // Changes the entry behind the window's back. The running session still knows the good
        // password, so only the next one meets the old one.
        QCOMPARE(CKeyring::Write(m_server->Book(), CDavServer::kUser, "an old password").status,
                 CKeyring::Status::Done);
        NextSession();
        Synchronize();
        QCOMPARE(m_passwordsAsked, 0);
        // The message up to its first placeholder: "Failed: %1" would give "Failed: ".
        const QString refused = ToQString(res::LoadString(IDS_SYNC_FAILED)).section('%', 0, 0);
        QVERIFY2(LastMessage().startsWith(refused), qPrintable(LastMessage()));
        QVERIFY(!LastMessage().contains("an old password"));

        Synchronize();
        // The refusal itself raised no question; the sync after it does, and its answer replaces
        // the keyring entry.
        QCOMPARE(m_passwordsAsked, 1);
        QVERIFY2(!LastMessage().startsWith(refused), qPrintable(LastMessage()));
        QCOMPARE(Kept().password, QString(CDavServer::kPassword));
    }
};

QTEST_MAIN(SyncKeyringWindowTest)
#include "test_sync_keyring_window.moc"
