#pragma once
// Passwords kept in memory instead of the user's keyring, for tests, fuzz
// targets and the programs that make their seeds.

#include "credential_store.h"

#include <QMap>
#include <QString>

class TMemoryStore final : public TCredentialStore
{
public:
    QMap<QString, QString> Entries;

    TStoreResult ReadPassword(const QString &account, QString &password) override
    {
        password.clear();
        if (!Entries.contains(account))
            return TStoreResult::NotFound;
        password = Entries.value(account);
        return TStoreResult::Ok;
    }
    TStoreResult WritePassword(const QString &account, const QString &password) override
    {
        Entries.insert(account, password);
        return TStoreResult::Ok;
    }
    TStoreResult DeletePassword(const QString &account) override
    {
        return Entries.remove(account) ? TStoreResult::Ok : TStoreResult::NotFound;
    }
};
