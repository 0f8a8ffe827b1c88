// The Credential Manager through its own API (advapi32).
//
// Each account is a generic credential of the user, kept on this machine
// (not roaming): target name "<service>/<account>", so "Orvandel/<login>"
// for the program, which files it apart from other programs' entries and
// names it plainly in the Credential Manager's window; user name the login;
// blob the password in UTF-16 without a terminator.
//
// Target names are compared regardless of case, so logins that differ only
// in case land on one entry. The entry's user name tells whose it is: a read
// or a delete for another spelling finds nothing, so a login changed only in
// case does not remove the password just filed under the new spelling.
//
// Each call runs on a thread of its own, because the Credential Manager
// answers through a system service that may hang; the caller blocks at most
// the time limit. Nothing here needs Qt's event loop, hence no
// QCoreApplication either.

#include "system_credential_store.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// wincred.h needs the types windows.h declares first.
#include <windows.h>

#include <wincred.h>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the password goes from QString to the blob as it is");

namespace {

// Owned by the caller and the worker together, so a worker the caller gave
// up on still writes into memory that is alive, and the caller's own
// variables are never reached from the worker.
struct TCredentialCall
{
    std::wstring target;
    std::wstring account;
    std::vector<wchar_t> secret; // the password to write, or the one read

    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    TStoreResult result = TStoreResult::Failed;

    ~TCredentialCall()
    {
        if (!secret.empty())
            SecureZeroMemory(secret.data(), secret.size() * sizeof(wchar_t));
    }
};

using TCredentialWork = TStoreResult (*)(TCredentialCall &call);

std::shared_ptr<TCredentialCall> NewCall(const QString &service, const QString &account)
{
    auto call = std::make_shared<TCredentialCall>();
    call->target = QString(service + QLatin1Char('/') + account).toStdWString();
    call->account = account.toStdWString();
    return call;
}

TStoreResult LastErrorResult()
{
    return GetLastError() == ERROR_NOT_FOUND ? TStoreResult::NotFound : TStoreResult::Failed;
}

// The entry is this account's own, not one filed under another spelling
// of it. Case-sensitive, as the Secret Service's account names are.
bool IsOwnEntry(const CREDENTIALW &credential, const std::wstring &account)
{
    return credential.UserName != nullptr && account == credential.UserName;
}

void FreeCredential(PCREDENTIALW credential)
{
    if (credential->CredentialBlob != nullptr)
        SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
}

TStoreResult ReadEntry(TCredentialCall &call)
{
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(call.target.c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return LastErrorResult();
    const bool own = IsOwnEntry(*credential, call.account);
    if (own) {
        const auto *begin = reinterpret_cast<const wchar_t *>(credential->CredentialBlob);
        call.secret.assign(begin, begin + credential->CredentialBlobSize / sizeof(wchar_t));
    }
    FreeCredential(credential);
    return own ? TStoreResult::Ok : TStoreResult::NotFound;
}

TStoreResult WriteEntry(TCredentialCall &call)
{
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = call.target.data();
    credential.UserName = call.account.data();
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(call.secret.data());
    credential.CredentialBlobSize = DWORD(call.secret.size() * sizeof(wchar_t));
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    return CredWriteW(&credential, 0) ? TStoreResult::Ok : LastErrorResult();
}

TStoreResult DeleteEntry(TCredentialCall &call)
{
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(call.target.c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return LastErrorResult();
    const bool own = IsOwnEntry(*credential, call.account);
    FreeCredential(credential);
    if (!own)
        return TStoreResult::NotFound;
    return CredDeleteW(call.target.c_str(), CRED_TYPE_GENERIC, 0) ? TStoreResult::Ok : LastErrorResult();
}

// Starts `work` on its own thread and waits for it at most `timeoutMs`.
// A worker still running then is left to finish alone (detached); a thread
// cannot be cut off safely in the middle of a call to the system.
TStoreResult RunCredentialCall(const std::shared_ptr<TCredentialCall> &call, TCredentialWork work, int timeoutMs)
{
    try {
        std::thread([call, work] {
            const TStoreResult result = work(*call);
            const std::lock_guard guard(call->lock);
            call->result = result;
            call->done = true;
            call->finished.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return TStoreResult::Failed;
    }
    std::unique_lock guard(call->lock);
    if (!call->finished.wait_for(guard, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                 [&call] { return call->done; }))
        return TStoreResult::TimedOut;
    return call->result;
}

} // namespace

TStoreResult TSystemCredentialStore::ReadPassword(const QString &account, QString &password)
{
    password.clear();
    const auto call = NewCall(m_service, account);
    const TStoreResult result = RunCredentialCall(call, ReadEntry, m_timeoutMs);
    // Only a finished worker has filled the secret; the lock of the wait
    // made its writes visible here.
    if (result == TStoreResult::Ok)
        password = QString::fromWCharArray(call->secret.data(), qsizetype(call->secret.size()));
    return result;
}

TStoreResult TSystemCredentialStore::WritePassword(const QString &account, const QString &password)
{
    const auto call = NewCall(m_service, account);
    const auto *text = reinterpret_cast<const wchar_t *>(password.utf16());
    call->secret.assign(text, text + password.size());
    return RunCredentialCall(call, WriteEntry, m_timeoutMs);
}

TStoreResult TSystemCredentialStore::DeletePassword(const QString &account)
{
    return RunCredentialCall(NewCall(m_service, account), DeleteEntry, m_timeoutMs);
}
