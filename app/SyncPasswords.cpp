/*
 * Finds the password for a user and address book in memory first, then in the keyring, and Get
 * asks the user as the last step. Three collections share one key: the session's passwords, the
 * refused entries and those known to be in the keyring. Refused moves a key from the first to the
 * second, which makes the next Get ask; Set lifts the refusal.
 */
#include "SyncPasswords.h"

#include "Keyring.h"
#include "MainFrame.h"
#include "Resource.h"
#include "SingleDocTemplate.h"
#include "StringTable.h"
#include "SyncPasswordDlg.h"
#include "Text.h"

#include <QStatusBar>

CSyncPasswords::CSyncPasswords(CSingleDocTemplate& docTemplate) : m_template(docTemplate) {}

QString CSyncPasswords::Key(const QUrl& url, const QString& user) {
    return CKeyring::EntryName(url, user);
}

void CSyncPasswords::ShowKeyringProblem(const QString& problem) {
    m_template.GetFrame()->statusBar()->showMessage(
        ToQString(res::LoadString(IDS_SYNC_NO_KEYRING)).arg(problem));
}

bool CSyncPasswords::Known(const QUrl& url, const QString& user, QString& password,
                           bool& remembered) {
    const QString key = Key(url, user);
    // Filled in before the early returns: a refused password that the keyring holds gives false
    // with remembered true, and Get then writes the newly typed one to the keyring.
    remembered = m_remembered.count(key) > 0;
    if (const auto it = m_passwords.find(key); it != m_passwords.end()) {
        password = it->second;
        return true;
    }
    // Without this the keyring would hand back the very password the server turned down.
    if (m_refused.count(key))
        return false;
    const CKeyring::Answer kept = CKeyring::Read(url, user);
    if (kept.status == CKeyring::Status::Unavailable)
        ShowKeyringProblem(kept.problem);
    if (kept.status != CKeyring::Status::Done)
        return false;
    m_remembered.insert(key);
    remembered = true;
    password = m_passwords[key] = kept.password;
    return true;
}

bool CSyncPasswords::Get(const QUrl& url, const QString& user, QString& password) {
    bool remembered = false;
    if (Known(url, user, password, remembered))
        return true;
    CSyncPasswordDlg dialog(user + QObject::tr(" on ") + url.host(), m_template.GetFrame());
    if (dialog.DoModal() != IDOK)
        return false;
    password = dialog.Password();
    if (remembered)
        Set(url, user, password, true);
    else
        m_passwords[Key(url, user)] = password;
    return true;
}

void CSyncPasswords::Set(const QUrl& url, const QString& user, const QString& password,
                         bool remember) {
    const QString key = Key(url, user);
    m_passwords[key] = password;
    m_refused.erase(key);
    const CKeyring::Answer done =
        remember ? CKeyring::Write(url, user, password) : CKeyring::Remove(url, user);
    // The password stays in memory for the session, but the key no longer counts as remembered, so
    // Get will not try to write a later one to the keyring.
    if (done.status == CKeyring::Status::Unavailable) {
        // Nothing to say when there was nothing to remove.
        if (remember)
            ShowKeyringProblem(done.problem);
        m_remembered.erase(key);
        return;
    }
    if (remember)
        m_remembered.insert(key);
    else
        m_remembered.erase(key);
}

void CSyncPasswords::Refused(const QUrl& url, const QString& user) {
    const QString key = Key(url, user);
    m_passwords.erase(key);
    m_refused.insert(key);
}
