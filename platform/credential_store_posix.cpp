// The Secret Service through QtKeychain.

#include "system_credential_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <qt6keychain/keychain.h>

namespace {

// Starts the job and waits for its end or the time-out. A job that did not
// finish in time is left to finish (and delete itself) on its own: deleting
// it while the service may still answer would be unsafe.
// `onSuccess` runs inside the finished handler, while the job is alive.
TStoreResult Run(QKeychain::Job *job, int timeoutMs, const std::function<void(QKeychain::Job *)> &onSuccess = {})
{
    if (QCoreApplication::instance() == nullptr) {
        delete job;
        return TStoreResult::Failed;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);

    QEventLoop loop;
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    // `loop` is the context: once this function returns, a late answer no
    // longer reaches the locals above.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        finished = true;
        error = done->error();
        if (error == QKeychain::NoError && onSuccess)
            onSuccess(done);
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // The job may report synchronously from start() on some backends.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!finished)
        return TStoreResult::TimedOut;
    switch (error) {
    case QKeychain::NoError: return TStoreResult::Ok;
    case QKeychain::EntryNotFound: return TStoreResult::NotFound;
    default: return TStoreResult::Failed;
    }
}

} // namespace

TStoreResult TSystemCredentialStore::ReadPassword(const QString &account, QString &password)
{
    password.clear();
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(account);
    return Run(job, m_timeoutMs, [&password](QKeychain::Job *done) {
        password = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
    });
}

TStoreResult TSystemCredentialStore::WritePassword(const QString &account, const QString &password)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(account);
    job->setTextData(password);
    return Run(job, m_timeoutMs);
}

TStoreResult TSystemCredentialStore::DeletePassword(const QString &account)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(account);
    return Run(job, m_timeoutMs);
}
