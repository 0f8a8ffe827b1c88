#include "connect_scan.h"

#include <QThread>

namespace {
void Pause(const TConnectScanHooks &hooks)
{
    if (hooks.ProcessMessages)
        hooks.ProcessMessages();
    if (hooks.Sleep)
        hooks.Sleep();
    else
        QThread::msleep(1);
}

bool Closing(const TConnectScanHooks &hooks)
{
    return hooks.CloseRequested && hooks.CloseRequested();
}

bool Expired(const TConnectScanHooks &hooks, std::uint32_t start)
{
    // Unsigned difference: a wrap of the tick counter does not end the wait.
    return std::uint32_t(hooks.Tick() - start) > kConnectRetryMs;
}
} // namespace

bool ConnectScan(TComCipher80XX &driver, const QStringList &ports, int selectedIndex, bool autoMode, bool cradle,
                 const TConnectScanHooks &hooks)
{
    bool connected = false;
    if (autoMode) {
        // No port listed: nothing to try, the connect fails at once.
        if (ports.isEmpty())
            return false;
        const std::uint32_t start = hooks.Tick();
        if (hooks.Prompt)
            hooks.Prompt(true);
        int index = 0;
        do {
            if (hooks.SelectPort)
                hooks.SelectPort(index);
            driver.SetCradle(cradle ? 1 : 0);
            driver.SetPortName(ports.at(index));
            if (driver.Open())
                connected = driver.Connect();
            if (!connected && !Closing(hooks))
                index = (index + 1) % int(ports.size());
            Pause(hooks);
        } while (!connected && !Expired(hooks, start) && !Closing(hooks));
    } else {
        driver.SetCradle(cradle ? 1 : 0);
        driver.SetPortName(selectedIndex >= 0 && selectedIndex < ports.size() ? ports.at(selectedIndex) : QString());
        if (!driver.Open())
            return false;
        const std::uint32_t start = hooks.Tick();
        if (hooks.Prompt)
            hooks.Prompt(true);
        // A port whose device went away has been closed by the driver:
        // there is nothing left to try on.
        do {
            connected = driver.Connect();
            Pause(hooks);
        } while (!connected && driver.Opened() && !Expired(hooks, start) && !Closing(hooks));
    }
    if (hooks.Prompt)
        hooks.Prompt(false);
    return connected;
}

TErrorCode TransferErrorCode(const TComCipher80XX &driver, TErrorCode transferCode)
{
    return driver.IsProtocolSupported() ? transferCode : ErrorCodes::ProtocolVersion;
}
