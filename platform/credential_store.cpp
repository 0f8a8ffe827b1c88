#include "credential_store.h"

// The system's own part of TSystemCredentialStore is in
// credential_store_posix.cpp or credential_store_win32.cpp.
TSystemCredentialStore::TSystemCredentialStore(const QString &service, int timeoutMs)
    : m_service(service), m_timeoutMs(timeoutMs)
{
}

TCredentialStore &DefaultCredentialStore()
{
    static TSystemCredentialStore store(QStringLiteral("Orvandel"));
    return store;
}

QString StoreResultText(TStoreResult result)
{
    switch (result) {
    case TStoreResult::Ok: return QStringLiteral("réussi");
    case TStoreResult::NotFound: return QStringLiteral("aucune entrée");
    case TStoreResult::Failed: return QStringLiteral("coffre des mots de passe indisponible");
    case TStoreResult::TimedOut: return QStringLiteral("coffre des mots de passe sans réponse");
    }
    return {};
}
