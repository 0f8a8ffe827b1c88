#pragma once
// The system's store behind TCredentialStore, in the library
// orvandel_platform_store: the program and orvandel-cli link it; nothing
// else needs QtKeychain (and D-Bus behind it) or the Credential Manager.

#include "credential_store.h"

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
