#include "system_proxy.h"

// libcurl reads https_proxy, HTTPS_PROXY and no_proxy itself, which is all
// a POSIX system has to say about proxies.
TProxyChoice SystemProxyFor(const QString &, const std::function<bool()> &)
{
    return {};
}
