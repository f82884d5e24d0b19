/*
 * Runs one address book query on a worker thread started in the constructor and hands over the
 * result once that thread has ended. The thread writes m_answer without a lock, so it may be read
 * only after wait(), as Take does. The destructor waits too, because the thread uses this object's
 * members.
 */
#include "BookProbe.h"

#include "CardDavBook.h"

#include <QThread>

CBookProbe::CBookProbe(const QUrl& book, const CDavClient::Credentials& credentials,
                       bool allowPlainHttp, const QString& trustedCertificate)
    : m_book(book), m_credentials(credentials), m_allowPlainHttp(allowPlainHttp),
      m_trusted(trustedCertificate.toLower()) {
    m_thread.reset(QThread::create([this] {
        CDavClient client;
        client.SetCredentials(m_credentials);
        client.SetAllowPlainHttp(m_allowPlainHttp);
        client.SetTrustedCertificate(m_trusted);
        client.SetCancelFlag(&m_cancel);
        CCardDavBook(client, m_book).StillBook(m_answer.isBook, m_answer.ctag, m_answer.failure);
    }));
    m_thread->start();
}

CBookProbe::~CBookProbe() {
    // Set before the wait, so a request still running can see it and end early.
    m_cancel = true;
    m_thread->wait();
}

bool CBookProbe::AskedOf(const QUrl& book, const CDavClient::Credentials& credentials,
                         bool allowPlainHttp, const QString& trustedCertificate) const {
    return book == m_book && credentials.user == m_credentials.user &&
           credentials.password == m_credentials.password && allowPlainHttp == m_allowPlainHttp &&
           trustedCertificate.toLower() == m_trusted;
}

CBookProbe::Answer CBookProbe::Take() {
    m_thread->wait();
    return m_answer;
}
