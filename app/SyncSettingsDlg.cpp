/*
 * Searches a server for address books, creates new ones and hands back the chosen book with its
 * sign-in and schedule. A successful FindBooks stores the home, the books, the trusted certificate
 * and the plain HTTP permission together; NewBook runs it first and builds on what it stored. The
 * list box and m_books run in step, which is how OnOK turns the selected row into a URL.
 */
#include "SyncSettingsDlg.h"

#include "OffWindowWork.h"
#include "PromptService.h"
#include "Resource.h"
#include "StringTable.h"
#include "SyncMessages.h"
#include "SyncNewBookDlg.h"
#include "Text.h"

#include <QCheckBox>
#include <QIntValidator>
#include <QLineEdit>

#include <atomic>

CSyncSettingsDlg::CSyncSettingsDlg(const QString& url, const QString& user, QWidget* parent)
    : CDialog(IDD_SYNCSETTINGS, parent), m_url(url), m_user(user) {}

void CSyncSettingsDlg::DoDataExchange(CDataExchange* pDX) {
    CExchange x(Page(), *pDX);
    x.Control(IDC_SYNC_BOOKS, m_lbBooks);
}

// Copies the members into the controls once, so SetPassword and SetSchedule must be called before
// the dialog is shown. With everyMinutes at 0 the box is unticked and the minutes show 15; with 30
// it is ticked and they show 30.
bool CSyncSettingsDlg::OnInitDialog() {
    const bool result = CDialog::OnInitDialog();
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_SYNC_SERVER)))
        edit->setText(m_url);
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_SYNC_USER)))
        edit->setText(m_user);
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_SYNC_PASSWORD)))
        edit->setText(m_password);
    if (auto* remember = qobject_cast<QCheckBox*>(GetDlgItem(IDC_SYNC_REMEMBER)))
        remember->setChecked(m_remember);
    if (auto* onOpen = qobject_cast<QCheckBox*>(GetDlgItem(IDC_SYNC_ON_OPEN)))
        onOpen->setChecked(m_schedule.onOpen);
    if (auto* every = qobject_cast<QCheckBox*>(GetDlgItem(IDC_SYNC_EVERY)))
        every->setChecked(m_schedule.everyMinutes > 0);
    if (auto* minutes = qobject_cast<QLineEdit*>(GetDlgItem(IDC_SYNC_MINUTES))) {
        minutes->setValidator(new QIntValidator(1, kMostMinutes, minutes));
        minutes->setText(QString::number(m_schedule.everyMinutes > 0 ? m_schedule.everyMinutes
                                                                     : kDefaultMinutes));
    }
    return result;
}

void CSyncSettingsDlg::SetPassword(const QString& password, bool remembered) {
    m_password = password;
    m_remember = remembered;
}

QString CSyncSettingsDlg::EditText(int id) const {
    const auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id));
    return edit ? edit->text().trimmed() : QString();
}

void CSyncSettingsDlg::OnNotify(int id, int code) {
    if (id == IDC_SYNC_FIND && code == BN_CLICKED)
        FindBooks();
    if (id == IDC_SYNC_NEWBOOK && code == BN_CLICKED)
        NewBook();
}

// The user name is trimmed but the password is taken exactly as typed, since spaces can belong to
// it.
CDavClient::Credentials CSyncSettingsDlg::Credentials() const {
    return {EditText(IDC_SYNC_USER),
            qobject_cast<QLineEdit*>(GetDlgItem(IDC_SYNC_PASSWORD))->text()};
}

void CSyncSettingsDlg::FindBooks() {
    // Cleared first, so that an empty m_home afterwards tells NewBook the search did not succeed.
    // The list and m_books are replaced only on success, so they still match each other after a
    // failure or a cancel.
    m_home.clear();
    if (EditText(IDC_SYNC_SERVER).isEmpty()) {
        AfxMessageBox(res::LoadString(IDS_SYNC_NO_SERVER));
        GetDlgItem(IDC_SYNC_SERVER)->setFocus();
        return;
    }
    // fromUserInput gives a bare host name the http scheme, so such an entry meets the plain HTTP
    // question below unless it is a loopback host. A local file path comes out with the file
    // scheme and is refused.
    const QUrl given = QUrl::fromUserInput(EditText(IDC_SYNC_SERVER));
    if (!given.isValid() || (given.scheme() != "http" && given.scheme() != "https")) {
        AfxMessageBox(FromQString(DescribeNotCardDav(given)));
        return;
    }
    bool allowPlainHttp = false;
    if (given.scheme() == "http" && !CDavClient::IsLoopback(given)) {
        if (AfxMessageBox(
                FromQString(ToQString(res::LoadString(IDS_SYNC_PLAIN_HTTP)).arg(given.host())),
                MB_YESNO) != IDYES)
            return;
        allowPlainHttp = true;
    }
    const CDavClient::Credentials credentials = Credentials();
    CCardDavDiscovery::Result found;
    // Starts from the certificate accepted earlier, if there is one. A newly accepted one reaches
    // m_certificate only once a search with it has succeeded.
    QString trusted = m_certificate;
    std::atomic<bool> stop = false;
    const auto discover = [&] {
        RunOffTheWindow(
            this, ToQString(res::LoadString(IDS_SYNC_FINDING)).arg(given.host()),
            [&] {
                CDavClient client;
                client.SetCredentials(credentials);
                client.SetAllowPlainHttp(allowPlainHttp);
                client.SetTrustedCertificate(trusted);
                client.SetCancelFlag(&stop);
                found = CCardDavDiscovery(client).Discover(given);
            },
            [&stop] { stop = true; });
    };
    discover();
    if (stop)
        return;
    // The repeated search sees the new fingerprint because discover captures trusted by reference.
    // There is one repeat at most: a second certificate failure goes on to the message below.
    if (found.failure.failure == CDavReply::Failure::Certificate &&
        !found.failure.certificateSha256.isEmpty() &&
        AskTrust(given, found.failure.certificateSha256)) {
        trusted = found.failure.certificateSha256;
        discover();
        if (stop)
            return;
    }
    if (found.failure.failure != CDavReply::Failure::None) {
        AfxMessageBox(FromQString(DescribeFailure(found.failure, given)));
        return;
    }
    if (found.notCardDav || found.books.isEmpty()) {
        AfxMessageBox(FromQString(DescribeNotCardDav(given)));
        return;
    }
    m_certificate = trusted;
    m_allowPlainHttp = allowPlainHttp;
    m_home = found.home;
    m_books = found.books;
    m_lbBooks.ResetContent();
    for (const CAddressBook& book : m_books)
        m_lbBooks.AddString(
            FromQString(book.displayName.isEmpty() ? book.url.path() : book.displayName));
    // Book names are shown in the order found, so row i is book i.
    if (found.givenIsBook || m_books.size() == 1)
        m_lbBooks.SetCurSel(0);
}

void CSyncSettingsDlg::NewBook() {
    // Searches again even when books are already listed, since the server or sign-in fields may
    // have been edited. It can therefore ask about plain HTTP or a certificate before the name is
    // asked for.
    FindBooks();
    if (m_home.isEmpty())
        return;
    CSyncNewBookDlg ask(this);
    if (ask.DoModal() != IDOK)
        return;
    CDavReply reply;
    QUrl created;
    RunOffTheWindow(this, ToQString(res::LoadString(IDS_SYNC_CREATING)).arg(m_home.host()), [&] {
        CDavClient client;
        client.SetCredentials(Credentials());
        client.SetAllowPlainHttp(m_allowPlainHttp);
        client.SetTrustedCertificate(m_certificate);
        reply = CCardDavDiscovery(client).Create(m_home, ask.Name(), created);
    });
    if (!reply.Ok()) {
        // Both values go into one arg call, so a name that contains %2 is shown as it is and not
        // replaced by the failure text.
        AfxMessageBox(FromQString(ToQString(res::LoadString(IDS_SYNC_NOT_CREATED))
                                      .arg(ask.Name(), DescribeFailure(reply, m_home))));
        return;
    }
    // Added at the end of both m_books and the list to keep rows and books in step: after three
    // books found, the new one is book 3 in row 3, which is the size 4 minus 1.
    m_books.append({created, ask.Name()});
    m_lbBooks.AddString(FromQString(ask.Name()));
    m_lbBooks.SetCurSel(static_cast<int>(m_books.size()) - 1);
}

void CSyncSettingsDlg::OnOK() {
    // The checks here return before a result is stored, so a refused OK leaves the dialog open and
    // the members as they were.
    const int chosen = m_lbBooks.GetCurSel();
    if (chosen < 0 || chosen >= m_books.size()) {
        AfxMessageBox(res::LoadString(IDS_SYNC_CHOOSE_BOOK));
        return;
    }
    const auto* every = qobject_cast<QCheckBox*>(GetDlgItem(IDC_SYNC_EVERY));
    bool number = false;
    const int minutes = EditText(IDC_SYNC_MINUTES).toInt(&number);
    // The validator lets unfinished input such as an empty box stand, so the range is checked
    // again. When ticked, 1 to 1440 pass and 0 or no number is refused; when not ticked, the text
    // is ignored and 0 is stored.
    if (every && every->isChecked() && (!number || minutes < 1 || minutes > kMostMinutes)) {
        AfxMessageBox(res::LoadString(IDS_SYNC_MINUTES_RANGE));
        GetDlgItem(IDC_SYNC_MINUTES)->setFocus();
        return;
    }
    const auto* onOpen = qobject_cast<QCheckBox*>(GetDlgItem(IDC_SYNC_ON_OPEN));
    m_schedule = {onOpen && onOpen->isChecked(), every && every->isChecked() ? minutes : 0};
    m_book = m_books[chosen].url;
    m_user = EditText(IDC_SYNC_USER);
    m_password = qobject_cast<QLineEdit*>(GetDlgItem(IDC_SYNC_PASSWORD))->text();
    const auto* remember = qobject_cast<QCheckBox*>(GetDlgItem(IDC_SYNC_REMEMBER));
    m_remember = remember && remember->isChecked();
    CDialog::OnOK();
}

bool CSyncSettingsDlg::AskTrust(const QUrl& url, const QString& sha256) {
    // AB:CD:... in two lines of sixteen pairs.
    QStringList pairs;
    // Every two hex digits make one entry, so ab12cd gives AB:12:CD. The 64 digits of a SHA-256
    // give 32 pairs, split after the 16th; 16 pairs or fewer stay on one line.
    for (qsizetype i = 0; i + 1 < sha256.size(); i += 2)
        pairs << sha256.mid(i, 2).toUpper();
    const QString fingerprint =
        pairs.mid(0, 16).join(':') + (pairs.size() > 16 ? ":\n" + pairs.mid(16).join(':') : "");
    const QString text =
        ToQString(res::LoadString(IDS_SYNC_TRUST_CERTIFICATE)).arg(url.host(), fingerprint);
    return AfxMessageBox(FromQString(text), MB_YESNO) == IDYES;
}
