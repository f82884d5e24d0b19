#pragma once
// The form fixture with what the window's sync tests share: Radicale started
// on loopback for each test, a folder for the document, and helpers that
// answer the sync dialogs and change the address book as another client would.
#include "CardDavBook.h"
#include "DavServer.h"
#include "FileDialogService.h"
#include "FormFixture.h"
#include "StringTable.h"

#include <QCheckBox>
#include <QStatusBar>

#include <functional>

class SyncWindowFixture : public FormFixture {
protected:
    std::unique_ptr<CDavServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_passwordsAsked = 0;

    QString DocPath() const { return m_dir->filePath("doc.pnx"); }

    // Each test's cleanup: the dialogs as the program has them, no form, no
    // folder, no server.
    void TearDownSyncWindow() {
        CDialog::SetModalDriver({});
        CFileDialogService::Install(std::make_unique<CQtFileDialogs>());
        TearDownForm();
        m_dir.reset();
        m_server.reset();
    }

    static void SetEdit(CDialog& dialog, int id, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
        QVERIFY(edit);
        edit->setText(text);
    }
    static QCheckBox* Box(CDialog& dialog, int id) {
        return qobject_cast<QCheckBox*>(dialog.GetDlgItem(id));
    }
    static void Click(CDialog& dialog, int id) {
        QTest::mouseClick(dialog.GetDlgItem(id), Qt::LeftButton);
    }
    // Dialogs driven by the driver are closed with OK, else cancelled.
    static void Close(CDialog& dialog) {
        if (dialog.isVisible())
            Click(dialog, IDOK);
        if (dialog.isVisible())
            dialog.EndDialog(IDCANCEL);
    }

    // Works on the address book as another client would.
    void AsAnotherClient(const std::function<void(CCardDavBook&)>& work) const {
        CDavClient client;
        client.SetCredentials({CDavServer::kUser, CDavServer::kPassword});
        client.SetTrustedCertificate(m_server->CertificateSha256());
        CCardDavBook book(client, m_server->Book());
        work(book);
    }
    // A new card of this UID on the server.
    void PutThere(const QString& uid, const QByteArray& card) const {
        AsAnotherClient(
            [&](CCardDavBook& book) { QVERIFY(book.Put(book.HrefFor(uid), card, {}).Ok()); });
    }
    // What the server lists.
    CCardDavBook::Changes ListedThere() const {
        CCardDavBook::Changes changes;
        AsAnotherClient([&](CCardDavBook& book) {
            CDavReply failure;
            QVERIFY(book.ListChanges({}, changes, failure));
        });
        return changes;
    }
    // Replaces the server's card of this UID.
    void ReplaceThere(const QString& uid, const QByteArray& card) const {
        const CCardDavBook::Changes changes = ListedThere();
        AsAnotherClient([&](CCardDavBook& book) {
            for (const auto& ref : changes.changed)
                if (ref.href == book.HrefFor(uid))
                    QVERIFY(book.Put(ref.href, card, ref.etag).Ok());
        });
    }
    // Deletes every card on the server.
    void EmptyThere() const {
        const CCardDavBook::Changes changes = ListedThere();
        AsAnotherClient([&](CCardDavBook& book) {
            for (const auto& ref : changes.changed)
                QVERIFY(book.Remove(ref.href, ref.etag).Ok());
        });
    }

    QString LastMessage() const {
        return m_prompts->Texts().empty() ? QString() : ToQString(m_prompts->Texts().back());
    }
    QString Status() const { return m_frame->statusBar()->currentMessage(); }
    static QString String(int id) { return ToQString(res::LoadString(id)); }
};
