#pragma once
// The scanner link as the window drives it, without a widget: the driver,
// the session and the scanner values for the whole run, the state of the
// exchange, and the operations of the "&Douchette" menu (connect or
// disconnect, Get Config, Load Config, Scan Infos). It announces what
// happens by signals, in the order the window shows it; the window binds
// its widgets to them (gui/scanner_actions) and decides nothing itself.
//
// One exchange at a time: the driver's waits process pending events, so a
// click, a shortcut or a close can arrive in the middle of an exchange. An
// operation asked for while another runs, or once a close was requested,
// starts nothing and returns false. A close request ends the running
// exchange at its next wait; the operation then announces nothing of its
// own, the link is ended, and Stopped() tells the window it may close.

#include "scanner_session.h"
#include "scanner_values.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

enum class TScannerState {
    Idle,       // no link, nothing running
    Connecting, // the connect retries the handshake
    Connected,  // the link is up, nothing running
    Busy,       // a transfer, a disconnect or a port search runs
    Closing,    // a close was requested while an exchange ran: it is ending
};

// How the driver is set up: the window's start-up values, the system's
// ports and clock unless a test gives others.
struct TScannerLinkSetup
{
    QString PortName;
    std::uint8_t DataBits = 1;
    std::uint8_t Parity = 0;
    std::uint8_t Speed = 4;
    TSerialPortFactory Ports = CreateSystemSerialPort;
    TTickFunction Tick = SystemTickCount;
    // Run during every wait for the scanner, so that the window repaints and
    // takes clicks; empty: nothing runs, the waits sleep.
    TProcessMessages ProcessMessages;
};

class TScannerController final : public QObject
{
    Q_OBJECT

public:
    explicit TScannerController(const TScannerLinkSetup &setup, QObject *parent = nullptr);
    ~TScannerController() override;

    TScannerState State() const { return m_state; }
    // An exchange runs (connecting, busy or closing).
    bool Busy() const { return m_busy; }
    // The link is up: connected, or an exchange runs on a connected link.
    bool Linked() const { return m_linked; }
    // What the last information block said (ScannerKernelCode,
    // ScannerDeviceFlag, ScannerAppVersion).
    TScannerValues &Values() { return m_values; }
    const TScannerValues &Values() const { return m_values; }
    TComCipher80XX &Driver() { return *m_driver; }
    const TComCipher80XX &Driver() const { return *m_driver; }

    // Connect with retries on the choice, then the information block read
    // at once; or, while the port is open, the disconnect (the port's state
    // decides, not what the window shows).
    bool ConnectOrDisconnect(const TPortChoice &choice);
    // The connect's retries alone, with the prompt announced, outside any
    // exchange: true when a scanner answered (the port may stay open).
    bool ConnectScan(const TPortChoice &choice);
    bool GetInfos();
    bool GetConfig();
    // document() builds the configuration from the window's fields once the
    // exchange has started; no document (a faulty field, already reported)
    // sends nothing. verify: read the scanner's copy back and compare.
    bool LoadConfig(const std::function<std::optional<TXMLConfigType>()> &document, bool verify);
    // "Actualiser COM": a link that is up is ended first, since the search
    // opens every port with the same driver; then search runs.
    bool RefreshPorts(const std::function<void()> &search);

    // The port search (start-up and RefreshPorts' search): the candidates
    // that exist, and whether one port exists.
    QStringList SearchPorts(const QStringList &candidates);
    bool PortExists(const QString &name);

    // The window is asked to close: every wait ends at its next turn and no
    // exchange starts any more. True when nothing runs, so the close can
    // go on now; otherwise Stopped() follows once the exchange has ended.
    bool RequestClose();
    bool CloseRequested() const { return m_closeRequested; }
    // Shutdown: command 4 and the port closed, when the port is open.
    // Nothing logged.
    void EndLink();

signals:
    void StateChanged(TScannerState state);
    // The outcome of an operation for the status bar; empty clears it.
    void StatusChanged(const QString &text);
    // The blinking connect prompt; empty stops it.
    void PromptChanged(const QString &text);
    // Auto: the port list's entry being tried.
    void PortTried(int index);
    // The handshake succeeded on this port, before "Douchette connectée sur
    // port ..." is logged: the window records the port in its settings.
    void LinkUp(const QString &portName);
    // A transfer starts under this caption; its bar moves; the transfer is
    // over (the progress window goes).
    void TransferStarted(const QString &caption);
    void Progress(int position, int maximum);
    void TransferEnded();
    // What "Scan Infos" shows, one "label<TAB>value" line per entry; empty
    // clears it.
    void InfosChanged(const QStringList &lines);
    // A reading of the information block is over; read: it came and shows.
    void InfosDone(bool read);
    void ConfigReceived(const TXMLConfigType &root);
    // A failure to show to the user (in a message box), then to log.
    void Failed(const TResult &result);
    // An exchange that a close request stopped has ended and the link with
    // it: the close can go on.
    void Stopped();

private:
    class TExchange;
    friend class TExchange;

    void ReadInfos();
    void Disconnect();
    void SetState(TScannerState state);
    // Once an exchange has ended: the state from the link, or, after a
    // close request, the link ended and Stopped().
    void ExchangeEnded();
    TConnectScanHooks ConnectHooks();

    std::unique_ptr<TComCipher80XX> m_driver;
    TTickFunction m_tick;
    TProcessMessages m_processMessages;
    TScannerValues m_values;
    std::unique_ptr<TScannerSession> m_session;
    TScannerState m_state = TScannerState::Idle;
    bool m_busy = false;
    bool m_linked = false;
    // What the last StateChanged told of the link.
    bool m_announcedLinked = false;
    bool m_closeRequested = false;
    // The progress window is up for the running transfer.
    bool m_transferShown = false;
};
