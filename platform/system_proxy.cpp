#include "system_proxy.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

namespace {

// Windows writes its lists with ';', but people type blanks and commas in
// the exceptions box, and WinHTTP takes those as separators too.
QStringList ProxyListEntries(const QString &list)
{
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    return list.split(separators, Qt::SkipEmptyParts);
}

bool AllDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// '*' stands for any run of characters, nothing else is special. Both sides
// come in lower case.
bool WildcardMatches(const QString &pattern, const QString &text)
{
    qsizetype p = 0, t = 0;
    qsizetype starAt = -1, starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starAt = p++;
            starText = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starAt >= 0) {
            // Let the last star take one more character and try again.
            p = starAt + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

// One entry of a proxy list as libcurl's proxy URL, or empty when it is not
// a plain HTTP proxy address.
QString ProxyUrlOfEntry(QString value)
{
    const QLatin1String httpPrefix("http://");
    if (value.startsWith(httpPrefix, Qt::CaseInsensitive))
        value = value.mid(httpPrefix.size());
    else if (value.contains(QLatin1String("://")))
        return {}; // a SOCKS or HTTPS proxy, which this list form never meant
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);

    QString host;
    QString port;
    if (value.startsWith(QLatin1Char('['))) {
        const qsizetype close = value.indexOf(QLatin1Char(']'));
        if (close < 2)
            return {};
        host = value.left(close + 1);
        const QString rest = value.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return {};
            port = rest.mid(1);
            if (port.isEmpty())
                return {};
        }
    } else {
        const qsizetype colon = value.indexOf(QLatin1Char(':'));
        host = colon < 0 ? value : value.left(colon);
        if (colon >= 0) {
            port = value.mid(colon + 1);
            if (port.isEmpty())
                return {};
        }
    }
    if (host.isEmpty() || host.contains(QLatin1Char('@')) || host.contains(QLatin1Char('/')))
        return {};
    // A proxy named without a port listens on 80 for Windows; libcurl would
    // try 1080.
    if (port.isEmpty())
        port = QStringLiteral("80");
    bool ok = false;
    const int number = port.toInt(&ok);
    if (!AllDigits(port) || !ok || number < 1 || number > 65535)
        return {};
    return QStringLiteral("http://") + host + QLatin1Char(':') + QString::number(number);
}

// What Windows sends direct without an entry saying so, unless the list has
// "<-loopback>".
bool ImplicitlyBypassed(const QString &host)
{
    return host == QLatin1String("localhost") || host == QLatin1String("loopback") || host == QLatin1String("127.0.0.1")
           || host == QLatin1String("::1");
}

} // namespace

QString HttpsProxyFromList(const QString &list)
{
    QString forEveryScheme;
    for (const QString &entry : ProxyListEntries(list)) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            if (entry.left(equals).compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
                continue;
            const QString proxy = ProxyUrlOfEntry(entry.mid(equals + 1));
            if (!proxy.isEmpty())
                return proxy;
        } else if (forEveryScheme.isEmpty()) {
            forEveryScheme = ProxyUrlOfEntry(entry);
        }
    }
    return forEveryScheme;
}

bool ProxyBypassed(const QString &bypassList, const QString &host, int port)
{
    const QString name = host.toLower();
    const QString portText = QString::number(port);
    const QStringList entries = ProxyListEntries(bypassList.toLower());
    if (ImplicitlyBypassed(name) && !entries.contains(QLatin1String("<-loopback>")))
        return true;
    for (QString entry : entries) {
        if (entry == QLatin1String("<local>")) {
            // A name without a dot; an IPv6 address has none either but is
            // no local name.
            if (!name.isEmpty() && !name.contains(QLatin1Char('.')) && !name.contains(QLatin1Char(':')))
                return true;
            continue;
        }
        const qsizetype schemeEnd = entry.indexOf(QLatin1String("://"));
        if (schemeEnd >= 0) {
            if (entry.left(schemeEnd) != QLatin1String("https"))
                continue;
            entry = entry.mid(schemeEnd + 3);
        }
        QString hostPattern = entry;
        QString portPattern;
        if (entry.startsWith(QLatin1Char('['))) {
            const qsizetype close = entry.indexOf(QLatin1Char(']'));
            if (close < 0)
                continue;
            hostPattern = entry.mid(1, close - 1);
            const QString rest = entry.mid(close + 1);
            if (rest.startsWith(QLatin1Char(':')))
                portPattern = rest.mid(1);
            else if (!rest.isEmpty())
                continue;
        } else if (entry.count(QLatin1Char(':')) == 1) {
            // One colon: host and port. More: an IPv6 address on its own.
            const qsizetype colon = entry.indexOf(QLatin1Char(':'));
            hostPattern = entry.left(colon);
            portPattern = entry.mid(colon + 1);
        }
        if (!portPattern.isEmpty() && portPattern != QLatin1String("*") && portPattern != portText)
            continue;
        if (!hostPattern.isEmpty() && WildcardMatches(hostPattern, name))
            return true;
    }
    return false;
}

TProxyChoice StaticProxyChoice(const QString &proxyList, const QString &bypassList, const QString &url)
{
    const QUrl parsed(url);
    const QString proxy = HttpsProxyFromList(proxyList);
    if (proxy.isEmpty() || ProxyBypassed(bypassList, parsed.host(), parsed.port(443)))
        return {TProxyChoice::TKind::Direct, {}};
    return {TProxyChoice::TKind::Proxy, proxy};
}

QString EnvironmentHttpsProxy()
{
    // libcurl reads the upper-case form of a scheme's variable too, except
    // for http_proxy, which is not this request's.
    for (const char *name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString ProxyForDisplay(const QString &proxy)
{
    // The last '@' ends the login even when the password holds one that was
    // not percent-encoded; a '/' or '?' before it is then part of the
    // password too, never a reason to show it.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QRegularExpressionMatch schemeMatch = scheme.match(proxy);
    const qsizetype loginStart = schemeMatch.hasMatch() ? schemeMatch.capturedLength() : 0;
    const qsizetype at = proxy.lastIndexOf(QLatin1Char('@'));
    if (at < loginStart)
        return proxy;
    const qsizetype colon = proxy.indexOf(QLatin1Char(':'), loginStart);
    if (colon < 0 || colon > at)
        return proxy;
    return proxy.left(colon + 1) + QStringLiteral("****") + proxy.mid(at);
}
