#pragma once
// The connect procedure of the window without its widgets: retries of the
// handshake for up to 10 seconds, on the selected port or (Auto) on every
// listed port in turn.

#include "com_cipher.h"

#include <QStringList>
#include <functional>

struct TConnectScanHooks
{
    TTickFunction Tick = SystemTickCount;
    TProcessMessages ProcessMessages;     // between attempts
    std::function<void()> Sleep;          // 1 ms between attempts
    std::function<bool()> CloseRequested; // the window is closing: stop
    std::function<void(int)> SelectPort;  // Auto: the list entry being tried
    std::function<void(bool)> Prompt;     // start (true) / stop the blinking prompt
};

constexpr std::uint32_t kConnectRetryMs = 10000;

// Returns whether a scanner answered; the driver's port name tells which
// port. On failure the port may still be open: the caller closes it.
bool ConnectScan(TComCipher80XX &driver, const QStringList &ports, int selectedIndex, bool autoMode, bool cradle,
                 const TConnectScanHooks &hooks);

// The error to show for a transfer that failed on a connected link. A
// scanner that reported a protocol version other than 1 is connected, but
// no frame can pass: that is 20205, not the transfer's own error.
TErrorCode TransferErrorCode(const TComCipher80XX &driver, TErrorCode transferCode);
