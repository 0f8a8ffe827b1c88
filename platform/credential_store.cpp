#include "credential_store.h"

// Maps each store result to its French text for log lines.
QString StoreResultText(TStoreResult result)
{
    switch (result) {
    case TStoreResult::Ok: return QStringLiteral("réussi");
    case TStoreResult::NotFound: return QStringLiteral("aucune entrée");
    case TStoreResult::Failed: return QStringLiteral("coffre des mots de passe indisponible");
    case TStoreResult::TimedOut: return QStringLiteral("coffre des mots de passe sans réponse");
    }
    // Reached only for a value outside the enum, and gives an empty string.
    return {};
}
