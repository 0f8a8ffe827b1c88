#pragma once
// The per-user protected store that keeps the web-service password out of
// config.txt. An interface, so that the settings code can be tested with an
// in-memory, failing or hanging store, and so that another system can bring
// its own backend. The system's own store is in system_credential_store.h,
// a library of its own: only what asks it for real links it.

#include <QMetaType>
#include <QString>
#include <memory>

enum class TStoreResult {
    Ok,       // done (read: a password was found)
    NotFound, // read or delete: the store holds no entry for this account
    Failed,   // the store refused or is missing
    TimedOut, // the store did not answer in time; the call gave up
};
// Test tables and queued signals carry it.
Q_DECLARE_METATYPE(TStoreResult)

class TCredentialStore
{
public:
    virtual ~TCredentialStore() = default;
    virtual TStoreResult ReadPassword(const QString &account, QString &password) = 0;
    virtual TStoreResult WritePassword(const QString &account, const QString &password) = 0;
    virtual TStoreResult DeletePassword(const QString &account) = 0;
};

// French text of a result, for log lines.
QString StoreResultText(TStoreResult result);
