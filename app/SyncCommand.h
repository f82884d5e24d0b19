#pragma once
// Tools, Synchronize: the document and the address book it is bound to are
// brought up to date with each other. The network work runs on a thread of
// its own while a modal progress window keeps the document from the user.
// Passwords are kept in memory for the rest of the session only.
#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <string>

class CSingleDocTemplate;

class CSyncCommand {
public:
    explicit CSyncCommand(CSingleDocTemplate& docTemplate);

    void OnSynchronize();
    void OnSyncSettings();

private:
    struct Binding {
        QUrl url;
        QString user;
        QString certificate; // trusted for the server though it does not verify
    };
    // Save As first for a document without a file name; false when cancelled.
    bool HasFileName();
    std::optional<Binding> BindingOf();
    // Asks for the address book; empty when the user cancels.
    std::optional<Binding> AskBinding();

    // Asks once per user and address book; false when the user cancels.
    bool Password(const QUrl& url, const QString& user, QString& password);

    CSingleDocTemplate& m_template;
    std::map<QString, QString> m_passwords;
    // Address books chosen for documents without a card store yet, by path:
    // the first sync makes the store and keeps the binding in it.
    std::map<std::string, Binding> m_chosen;
};
