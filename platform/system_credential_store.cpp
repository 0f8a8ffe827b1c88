#include "system_credential_store.h"

// The system's own part of TSystemCredentialStore is in
// credential_store_posix.cpp or credential_store_win32.cpp.
TSystemCredentialStore::TSystemCredentialStore(const QString &service, int timeoutMs)
    : m_service(service), m_timeoutMs(timeoutMs)
{}

TCredentialStore &DefaultCredentialStore()
{
    static TSystemCredentialStore store(QStringLiteral("Orvandel"));
    return store;
}
