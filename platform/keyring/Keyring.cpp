/*
 * Turns QtKeychain's asynchronous jobs into calls that return an answer. Read, Write and Remove
 * each build a job on the stack, key it with EntryName and hand it to Finish, which waits and maps
 * the job's error to a Status.
 */
#include "Keyring.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

#include <memory>

namespace {

// The service every entry of the program and of pnx is kept under.
const QString kService = QStringLiteral("Zandrel");

// Runs the job to its end, without input to the windows meanwhile.
CKeyring::Answer Finish(QKeychain::Job& job) {
    // The caller owns the job on its stack and Read still takes the text from it afterwards, so it
    // must not delete itself.
    job.setAutoDelete(false);
    job.setInsecureFallback(false); // never a plain settings file instead
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    // If the job finished within start(), quit() came before the loop ran and exec() would wait
    // for ever.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    CKeyring::Answer answer;
    switch (job.error()) {
    case QKeychain::NoError:
        answer.status = CKeyring::Status::Done;
        break;
    case QKeychain::EntryNotFound:
        answer.status = CKeyring::Status::NotFound;
        break;
    default:
        answer.status = CKeyring::Status::Unavailable;
        answer.problem = job.errorString();
        break;
    }
    return answer;
}

} // namespace

// This text is the lookup key, so changing its form would leave stored passwords unfound. User
// info in the URL is dropped and a path such as a/../b becomes b.
QString CKeyring::EntryName(const QUrl& url, const QString& user) {
    return user + QStringLiteral(" at ") +
           url.adjusted(QUrl::RemoveUserInfo | QUrl::NormalizePathSegments).toString();
}

CKeyring::Answer CKeyring::Read(const QUrl& url, const QString& user) {
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(EntryName(url, user));
    Answer answer = Finish(job);
    if (answer.status == Status::Done)
        answer.password = job.textData();
    return answer;
}

CKeyring::Answer CKeyring::Write(const QUrl& url, const QString& user, const QString& password) {
    QKeychain::WritePasswordJob job(kService);
    job.setKey(EntryName(url, user));
    job.setTextData(password);
    return Finish(job);
}

CKeyring::Answer CKeyring::Remove(const QUrl& url, const QString& user) {
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(EntryName(url, user));
    Answer answer = Finish(job);
    // The wanted end state holds already, so removing twice succeeds.
    if (answer.status == Status::NotFound)
        answer.status = Status::Done;
    return answer;
}
