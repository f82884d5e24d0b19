#pragma once

#include "DavClient.h"
#include "DavReply.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>

class QThread;

// The bound address book asked, on a thread of its own, whether it is still
// an address book and for its CTag, so the server answers while the document
// is being read. A sync to that book takes the answer instead of asking.
class CBookProbe {
public:
    struct Answer {
        bool isBook = false;
        QByteArray ctag;
        CDavReply failure; // failure None: the server answered
    };

    CBookProbe(const QUrl& book, const CDavClient::Credentials& credentials, bool allowPlainHttp,
               const QString& trustedCertificate);
    // Cuts short a question not answered yet.
    ~CBookProbe();
    CBookProbe(const CBookProbe&) = delete;
    CBookProbe& operator=(const CBookProbe&) = delete;

    // Whether the question went to this book, as this user, trusting this certificate.
    bool AskedOf(const QUrl& book, const CDavClient::Credentials& credentials, bool allowPlainHttp,
                 const QString& trustedCertificate) const;
    // Waits for the answer.
    Answer Take();

private:
    QUrl m_book;
    CDavClient::Credentials m_credentials;
    bool m_allowPlainHttp;
    QString m_trusted;
    Answer m_answer;
    std::atomic<bool> m_cancel = false;
    std::unique_ptr<QThread> m_thread;
};
