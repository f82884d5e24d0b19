#pragma once
// Sync Settings: the server, the user and the password, and the address book
// chosen among those found on the server.
#include "CardDavDiscovery.h"
#include "Controls.h"
#include "Dialog.h"

#include <QList>
#include <QString>
#include <QUrl>

class CSyncSettingsDlg : public CDialog {
    Q_OBJECT
public:
    CSyncSettingsDlg(const QString& url, const QString& user, QWidget* parent = nullptr);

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
    QList<CAddressBook> m_books;
    QUrl m_book;
};
