#pragma once
// Tools, Synchronize: the document and the address book it is bound to are
// brought up to date with each other. The network work runs on a thread of
// its own while a modal progress window keeps the document from the user.
#include "SyncPasswords.h"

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
    };
    // Save As first for a document without a file name; false when cancelled.
    bool HasFileName();
    std::optional<Binding> BindingOf();
    // Asks for the address book; empty when the user cancels.
    std::optional<Binding> AskBinding();

    CSingleDocTemplate& m_template;
    CSyncPasswords m_passwords;
    // Address books chosen for documents without a card store yet, by path:
    // the first sync makes the store and keeps the binding in it.
    std::map<std::string, Binding> m_chosen;
};
