#pragma once
// Sync Settings: the server, the user and the password, the address book
// chosen among those found on the server, and when to sync unasked.
#include "CardDavDiscovery.h"
#include "CardStore.h"
#include "Controls.h"
#include "Dialog.h"

#include <QList>
#include <QString>
#include <QUrl>

class CSyncSettingsDlg : public CDialog {
    Q_OBJECT
public:
    CSyncSettingsDlg(const QString& url, const QString& user, QWidget* parent = nullptr);
    // The password known for the address book, and whether the keyring holds it.
    void SetPassword(const QString& password, bool remembered);
    void SetSchedule(const CSyncSchedule& schedule) { m_schedule = schedule; }

    // Once OK was pressed: the address book chosen, and who signs in.
    QUrl Book() const { return m_book; }
    QString User() const { return m_user; }
    QString Password() const { return m_password; }
    bool RememberPassword() const { return m_remember; }
    // The SHA-256 of a certificate the user chose to trust for the server, or empty.
    QString TrustedCertificate() const { return m_certificate; }

    // Shows the fingerprint of a certificate of url's server that does not
    // verify; true when the user trusts it.
    static bool AskTrust(const QUrl& url, const QString& sha256);
    CSyncSchedule Schedule() const { return m_schedule; }

    // The minutes shown while "Sync every" is off.
    static constexpr int kDefaultMinutes = 15;
    static constexpr int kMostMinutes = 24 * 60;

    CListBox m_lbBooks; // the address books found, by name

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnNotify(int id, int code) override;
    void OnOK() override;

private:
    QString EditText(int id) const;
    CDavClient::Credentials Credentials() const;
    void FindBooks();
    // Creates an address book with a name asked for, under the home found.
    void NewBook();

    QString m_url;
    QString m_user;
    QString m_password;
    bool m_remember = false;
    QString m_certificate;
    bool m_allowPlainHttp = false;
    QUrl m_home; // where the books found live, and new ones go
    CSyncSchedule m_schedule;
    QList<CAddressBook> m_books;
    QUrl m_book;
};
