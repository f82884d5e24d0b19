#pragma once
// Tools, Synchronize: the document and the address book it is bound to are
// brought up to date with each other. The network work runs on a thread of
// its own while a modal progress window keeps the document from the user.
// Passwords are kept in memory for the rest of the session only.
#include <QString>

#include <map>

class CSingleDocTemplate;
class QUrl;

class CSyncCommand {
public:
    explicit CSyncCommand(CSingleDocTemplate& docTemplate);

    void OnSynchronize();

private:
    // Asks once per user and address book; false when the user cancels.
    bool Password(const QUrl& url, const QString& user, QString& password);

    CSingleDocTemplate& m_template;
    std::map<QString, QString> m_passwords;
};
