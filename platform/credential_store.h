#pragma once
// The per-user protected store that keeps the web-service password out of
// config.txt. An interface, so that the settings code can be tested with an
// in-memory, failing or hanging store, and so that another system can bring
// its own backend.

#include <QString>
#include <memory>

enum class TStoreResult {
    Ok,       // done (read: a password was found)
    NotFound, // read or delete: the store holds no entry for this account
    Failed,   // the store refused or is missing
    TimedOut, // the store did not answer in time; the call gave up
};

class TCredentialStore
{
public:
    virtual ~TCredentialStore() = default;
    virtual TStoreResult ReadPassword(const QString &account, QString &password) = 0;
    virtual TStoreResult WritePassword(const QString &account, const QString &password) = 0;
    virtual TStoreResult DeletePassword(const QString &account) = 0;
};

// The system's Secret Service (Credential Manager on Windows) through
// QtKeychain, entries filed under `service` and the account name. Every call
// waits at most `timeoutMs` in a local event loop, so a missing, locked or
// hung service never freezes the caller; user input is held back meanwhile.
// Needs a QCoreApplication (calls without one fail at once); its event loop
// need not be running. Main thread.
class TKeychainStore final : public TCredentialStore
{
public:
    explicit TKeychainStore(const QString &service, int timeoutMs = 5000);
    TStoreResult ReadPassword(const QString &account, QString &password) override;
    TStoreResult WritePassword(const QString &account, const QString &password) override;
    TStoreResult DeletePassword(const QString &account) override;

private:
    QString m_service;
    int m_timeoutMs;
};

// The program's store: a TKeychainStore for the service "Orvandel".
TCredentialStore &DefaultCredentialStore();

// French text of a result, for log lines.
QString StoreResultText(TStoreResult result);
