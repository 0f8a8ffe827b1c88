#pragma once
// TComCipher80XX: the tool's only way to the scanner. Owns one serial port,
// sets it up (with the cradle's speed negotiation when asked), moves bytes
// with an inter-byte time-out, frames message blocks and runs the connect
// handshake. The clock, the "process pending messages" step and the link's
// time-outs are injected so that the driver runs without widgets and tests
// can wrap the tick or shorten the waits.

#include "error.h"
#include "link_settings.h"
#include "serial_port.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

using TTickFunction = std::function<std::uint32_t()>;
using TProcessMessages = std::function<void()>;

// A limit on a whole exchange, on the driver's clock: unlike the time-out of
// ReadBytes it is not restarted by each byte, so a peer that keeps sending
// cannot hold the line past it.
struct TDeadline
{
    std::uint32_t Start = 0;
    std::uint32_t DurationMs = 0;
};

// What every open writes: reads return at once with whatever waits; writes
// may take 5 ms per byte plus 50 ms.
TPortTimeouts DriverTimeouts();

// Speed option 0..4 -> line speed and the byte that asks the cradle for it.
std::uint32_t CradleSpeed(std::uint8_t speedOption);
char CradleSpeedByte(std::uint8_t speedOption);

class TComCipher80XX
{
public:
    explicit TComCipher80XX(TSerialPortFactory portFactory = CreateSystemSerialPort,
                            TTickFunction tick = SystemTickCount, TProcessMessages processMessages = {});
    ~TComCipher80XX();
    TComCipher80XX(const TComCipher80XX &) = delete;
    TComCipher80XX &operator=(const TComCipher80XX &) = delete;

    void SetPortName(const QString &name) { m_portName = name; }
    void SetSpeed(std::uint8_t option) { m_speedOption = option; }
    void SetParity(std::uint8_t option) { m_parityOption = option; }
    void SetDataBits(std::uint8_t option) { m_dataBitsOption = option; }
    void SetCradle(std::uint8_t option) { m_cradleOption = option; }
    void SetProcessMessages(TProcessMessages processMessages) { m_processMessages = std::move(processMessages); }
    // The handshake's and the block protocol's waits; ConfiguredLinkTimeouts()
    // until set.
    void SetLinkTimeouts(const TLinkTimeouts &timeouts) { m_linkTimeouts = timeouts; }
    const TLinkTimeouts &LinkTimeouts() const { return m_linkTimeouts; }
    // Asked at every turn of a wait: once it answers true, the wait ends as
    // a time-out would, so the owner can stop an exchange (its window is
    // closing) without waiting for the scanner's silence.
    void SetCancel(std::function<bool()> cancel) { m_cancel = std::move(cancel); }
    bool Cancelled() const { return m_cancel && m_cancel(); }

    QString PortName() const { return m_portName; }
    bool Opened() const { return m_opened; }
    TErrorCode LastError() const { return m_errorCode; }
    // Why the last Open failed, in French, as the port tells it; empty
    // when it did not fail or the port cannot say.
    const QString &OpenFailure() const { return m_openFailure; }
    int ProtocolVersion() const { return m_protocolVersion; }
    const TLineSettings &LineSettings() const { return m_lineSettings; }

    bool Open();
    bool Close();
    bool Purge();
    // A write that finds the device gone closes the port (see ReadBytes).
    bool WriteBytes(const QByteArray &bytes);
    // Receives count bytes; the time-out counts silence between bytes.
    // False (buffer empty) on time-out, once the deadline, if any, has
    // passed, or once Cancelled(); true with fewer bytes after a read error,
    // so callers check the count. A device that went away (the port reports
    // a hang-up) ends reception at once as a read error does; the port is
    // then closed, "Port <name> perdu (<errno> : <text>)" logged, and
    // Opened() is false.
    bool ReadBytes(QByteArray &buffer, int count, std::uint32_t timeoutMs, const TDeadline *deadline = nullptr);
    // Reads and drops what already waits in the input queue; output still
    // on its way (an acknowledgement) is left to reach the scanner.
    void DropPendingInput();
    static bool BufferEquals(const QByteArray &buffer, const QByteArray &expected, int count);

    // The connect handshake: sets LastError (20204, 20205) and ProtocolVersion.
    bool Connect();
    bool IsProtocolSupported() const { return m_protocolVersion == 1; }

    // A deadline of durationMs from now.
    TDeadline StartDeadline(std::uint32_t durationMs) const { return {m_tick(), durationMs}; }
    bool Expired(const TDeadline &deadline) const;

    bool WriteFrame(const QByteArray &payload);
    int ReadFrame(QByteArray &buffer, std::uint32_t timeoutMs, const TDeadline *deadline = nullptr);
    bool SendFrame(const QByteArray &payload);
    int ReceiveFrame(QByteArray &buffer, std::uint32_t timeoutMs, const TDeadline *deadline = nullptr);

    // Inside the driver, public for tests.
    bool SetupCradle(std::uint8_t speedOption);
    bool ProbeSpeed(std::uint32_t baudRate);

private:
    void ProcessMessages();
    // How long one sleep of a wait for input may last: the time left, cut
    // to a few milliseconds when the owner has messages to serve or a
    // cancel to ask.
    std::uint32_t WaitSlice(std::uint32_t leftMs, const TDeadline *deadline) const;
    void ReleaseHandle();
    // The port reports its device gone: released and logged; true then.
    bool DeviceLost();
    QString ErrorFlags();
    bool ApplyLineSettings();
    void WriteOneByte(char byte);

    TSerialPortFactory m_portFactory;
    TTickFunction m_tick;
    TProcessMessages m_processMessages;
    std::function<bool()> m_cancel;
    std::unique_ptr<TSerialPort> m_port;

    int m_protocolVersion = 0;
    TLineSettings m_lineSettings;
    TPortTimeouts m_portTimeouts;
    TLinkTimeouts m_linkTimeouts = ConfiguredLinkTimeouts();
    TErrorCode m_errorCode = 0;
    QString m_portName;
    QString m_openFailure;
    std::uint8_t m_speedOption = 0;
    std::uint8_t m_parityOption = 0;
    std::uint8_t m_dataBitsOption = 0;
    std::uint8_t m_cradleOption = 0;
    bool m_opened = false;
};
