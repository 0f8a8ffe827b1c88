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

// The system's own per-user store, entries filed under `service` and the
// account name: the Secret Service through QtKeychain on Linux
// (credential_store_posix.cpp), the Credential Manager on Windows
// (credential_store_win32.cpp). Every call waits at most `timeoutMs`, so a
// missing, locked or hung store never freezes the caller; a call given up
// on finishes on its own later without touching the caller's variables.
// On Linux the wait is a local event loop holding user input back, and
// calls made before a QCoreApplication exists fail at once; on Windows the
// calling thread simply blocks, and no QCoreApplication is needed.
// Windows compares account names regardless of case: two that differ only
// in case share one entry, owned by the last one written; the other finds
// nothing there, and its delete leaves the entry alone.
// Main thread.
class TSystemCredentialStore final : public TCredentialStore
{
public:
    explicit TSystemCredentialStore(const QString &service, int timeoutMs = 5000);
    TStoreResult ReadPassword(const QString &account, QString &password) override;
    TStoreResult WritePassword(const QString &account, const QString &password) override;
    TStoreResult DeletePassword(const QString &account) override;

private:
    QString m_service;
    int m_timeoutMs;
};

// The program's store: a TSystemCredentialStore for the service "Orvandel".
TCredentialStore &DefaultCredentialStore();

// French text of a result, for log lines.
QString StoreResultText(TStoreResult result);
