#pragma once
// The proxy the user's system settings give for a web request. libcurl
// follows the proxy variables of the environment by itself, which is what a
// POSIX system has; Windows keeps the user's choice in the Internet Options
// (a fixed proxy with its exceptions, a configuration script, or automatic
// detection), which libcurl does not read.

#include <QString>
#include <functional>

struct TProxyChoice
{
    enum class TKind {
        Library, // leave libcurl's own choice (the environment's variables)
        Direct,  // no proxy at all, whatever the environment says
        Proxy,   // through Proxy
    };
    TKind Kind = TKind::Library;
    QString Proxy; // libcurl's form, "http://host:port"; only with Proxy
};

// What the system's settings give for `url` (an https:// URL). May wait for
// a configuration script or automatic detection, a few seconds at most, and
// returns at once, with Direct, once `stopped` says so.
TProxyChoice SystemProxyFor(const QString &url, const std::function<bool()> &stopped = {});

// ---- The rules shared by every system, plain for the tests --------------

// The proxy a WinINet/WinHTTP proxy list names for https requests, as
// libcurl's "http://host:port" (port 80 when the entry has none), or empty
// when it names none. Entries are separated by ';' or blanks; an entry is
// "host[:port]" for every scheme or "scheme=host[:port]" for one scheme,
// with an optional "http://" before the host. The first "https=" entry wins,
// then the first entry for every scheme.
QString HttpsProxyFromList(const QString &list);

// True when the bypass list exempts `host` (as a URL carries it, without
// brackets around an IPv6 address) on `port` from the proxy. Entries are
// separated by ';' or blanks and compared without regard to case: "<local>"
// is any name without a dot, '*' stands for any run of characters
// ("*.example.com", "10.*"), and an entry with ":port" only matches that
// port.
bool ProxyBypassed(const QString &bypassList, const QString &host, int port);

// The choice a fixed proxy list and its bypass list give for `url`: Direct
// when no proxy applies to it.
TProxyChoice StaticProxyChoice(const QString &proxyList, const QString &bypassList, const QString &url);

// The proxy libcurl takes from the environment for an https:// URL that
// no_proxy does not exempt: the first of https_proxy, HTTPS_PROXY,
// all_proxy, ALL_PROXY that is set and not empty; empty when none is.
QString EnvironmentHttpsProxy();

// A proxy address as a message may show it: a password in it (the
// "user:password@" of the URL, with or without a scheme) becomes "****".
QString ProxyForDisplay(const QString &proxy);
