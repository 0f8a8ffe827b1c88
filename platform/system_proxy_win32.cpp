// The user's Internet Options through WinHTTP: the configuration script or
// the automatic detection when either is on, the fixed proxy and its
// exceptions otherwise and whenever the script gives no answer.

#include "system_proxy.h"

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

using TProxyClock = std::chrono::steady_clock;

// Downloading the script or looking for one (DHCP, then DNS) can take tens
// of seconds on a network that does not answer. WinHTTP's own time-outs
// bound each step; the whole question is given up after kAutoProxyLimit,
// and the fixed settings answer instead.
constexpr int kAutoProxyStepMs = 2000;
constexpr auto kAutoProxyLimit = std::chrono::milliseconds(3000);
// How often a wait looks at the request's stop.
constexpr auto kAutoProxyStopLook = std::chrono::milliseconds(50);

// WinHTTP hands its strings over to the caller, who frees them with
// GlobalFree.
QString TakeWinHttpString(LPWSTR &text)
{
    if (!text)
        return {};
    const QString value = QString::fromWCharArray(text);
    GlobalFree(text);
    text = nullptr;
    return value;
}

struct TInternetOptions
{
    bool AutoDetect = false;
    QString ScriptUrl;
    QString Proxy;
    QString Bypass;
};

TInternetOptions ReadInternetOptions()
{
    TInternetOptions options;
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    // Fails only when the user has no such settings at all: nothing is
    // configured.
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config))
        return options;
    options.AutoDetect = config.fAutoDetect != FALSE;
    options.ScriptUrl = TakeWinHttpString(config.lpszAutoConfigUrl);
    options.Proxy = TakeWinHttpString(config.lpszProxy);
    options.Bypass = TakeWinHttpString(config.lpszProxyBypass);
    return options;
}

// One question to WinHTTP's script machinery. Shared with the thread that
// asks it, which may outlive the request's wait: whoever finishes last
// frees it.
struct TAutoProxyQuestion
{
    std::wstring Url;
    std::wstring ScriptUrl;
    bool AutoDetect = false;
    HINTERNET Session = nullptr;

    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    bool Answered = false;
    DWORD AccessType = 0;
    QString Proxy;
    QString Bypass;
};

void AskAutoProxy(const std::shared_ptr<TAutoProxyQuestion> &question)
{
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (question->AutoDetect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    if (!question->ScriptUrl.empty()) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = question->ScriptUrl.c_str();
    }
    // A script behind an authenticating server is fetched with the user's
    // own logon.
    options.fAutoLogonIfChallenged = TRUE;

    WINHTTP_PROXY_INFO info{};
    const bool answered = WinHttpGetProxyForUrl(question->Session, question->Url.c_str(), &options, &info) != FALSE;
    const QString proxy = TakeWinHttpString(info.lpszProxy);
    const QString bypass = TakeWinHttpString(info.lpszProxyBypass);
    {
        std::lock_guard lock(question->Lock);
        question->Finished = true;
        question->Answered = answered;
        question->AccessType = info.dwAccessType;
        question->Proxy = proxy;
        question->Bypass = bypass;
    }
    question->Done.notify_all();
}

// The script's (or the detection's) answer for `url`, or false when there
// is none in time: no script found, a script that failed, time up, or the
// request stopped.
bool AutoProxyAnswer(const QString &url, const TInternetOptions &settings, const std::function<bool()> &stopped,
                     TProxyChoice &choice)
{
    const HINTERNET session =
        WinHttpOpen(L"Orvandel", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session)
        return false;
    WinHttpSetTimeouts(session, kAutoProxyStepMs, kAutoProxyStepMs, kAutoProxyStepMs, kAutoProxyStepMs);

    auto question = std::make_shared<TAutoProxyQuestion>();
    question->Url = url.toStdWString();
    question->ScriptUrl = settings.ScriptUrl.toStdWString();
    question->AutoDetect = settings.AutoDetect;
    question->Session = session;
    try {
        std::thread(AskAutoProxy, question).detach();
    } catch (const std::system_error &) {
        WinHttpCloseHandle(session);
        return false;
    }

    const auto deadline = TProxyClock::now() + kAutoProxyLimit;
    bool answered = false;
    DWORD accessType = 0;
    QString proxy;
    QString bypass;
    {
        std::unique_lock lock(question->Lock);
        while (!question->Finished) {
            if (stopped && stopped())
                break;
            const auto now = TProxyClock::now();
            if (now >= deadline)
                break;
            TProxyClock::duration wait = deadline - now;
            if (stopped && wait > kAutoProxyStopLook)
                wait = kAutoProxyStopLook;
            question->Done.wait_for(lock, wait);
        }
        answered = question->Finished && question->Answered;
        accessType = question->AccessType;
        proxy = question->Proxy;
        bypass = question->Bypass;
    }
    // Closing the session cancels a question still under way; its thread
    // then only records the failure.
    WinHttpCloseHandle(session);
    if (!answered)
        return false;
    if (accessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && !proxy.isEmpty())
        choice = StaticProxyChoice(proxy, bypass, url);
    else
        choice = {TProxyChoice::TKind::Direct, {}};
    return true;
}

} // namespace

TProxyChoice SystemProxyFor(const QString &url, const std::function<bool()> &stopped)
{
    const TInternetOptions settings = ReadInternetOptions();
    if (settings.AutoDetect || !settings.ScriptUrl.isEmpty()) {
        TProxyChoice choice;
        if (AutoProxyAnswer(url, settings, stopped, choice))
            return choice;
        if (stopped && stopped())
            return {TProxyChoice::TKind::Direct, {}};
    }
    return StaticProxyChoice(settings.Proxy, settings.Bypass, url);
}
