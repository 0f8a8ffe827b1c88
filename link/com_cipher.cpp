/*
 * Drives one serial link to the scanner. Open makes a port from the factory, reads its line
 * settings, optionally negotiates the cradle speed, applies the settings and sets the driver
 * time-outs. WriteBytes and ReadBytes move bytes. ReadBytes polls the port in sleeps cut by
 * WaitSlice, serves the owner's messages on each turn, and checks the cancel hook and an optional
 * whole-exchange deadline. Connect runs the handshake on top of these and records the protocol
 * version, which SendFrame and ReceiveFrame require to be 1. Any step that finds the device gone
 * releases the port through DeviceLost, so Opened() can turn false in the middle of an exchange.
 */
#include "com_cipher.h"

#include "block_protocol.h"
#include "log.h"

#include <algorithm>

namespace {
constexpr std::uint32_t kQueueSize = 256;
constexpr std::uint32_t kProbeWindowMs = 100;
constexpr char kWakeByte = 0x0F;
// SetupCradle tries these rates in this order and stops at the first one that echoes the wake
// byte, so an earlier entry wins when several would answer.
constexpr std::uint32_t kProbeOrder[] = {115200, 38400, 9600, 57600, 19200};
// Longest sleep of a wait whose owner processes messages or may cancel.
constexpr std::uint32_t kServeSliceMs = 20;
} // namespace

TPortTimeouts DriverTimeouts()
{
    TPortTimeouts timeouts;
    timeouts.ReadInterval = 0xFFFFFFFFu; // MAXDWORD: return at once
    timeouts.ReadTotalMultiplier = 0;
    timeouts.ReadTotalConstant = 0;
    // For example, a 10-byte write may take up to 10 × 5 + 50 = 100 ms before it fails.
    timeouts.WriteTotalMultiplier = 5;
    timeouts.WriteTotalConstant = 50;
    return timeouts;
}

// Any option above 4 falls back to 9600, as 0 does. This must stay in step with CradleSpeedByte,
// so that the speed set on the line matches the byte sent to the cradle.
std::uint32_t CradleSpeed(std::uint8_t speedOption)
{
    switch (speedOption) {
    case 4: return 115200;
    case 3: return 57600;
    case 2: return 38400;
    case 1: return 19200;
    default: return 9600;
    }
}

char CradleSpeedByte(std::uint8_t speedOption)
{
    switch (speedOption) {
    case 4: return '6';
    case 3: return '5';
    case 2: return '4';
    case 1: return '3';
    default: return '2';
    }
}

TComCipher80XX::TComCipher80XX(TSerialPortFactory portFactory, TTickFunction tick, TProcessMessages processMessages)
    : m_portFactory(std::move(portFactory)), m_tick(std::move(tick)), m_processMessages(std::move(processMessages))
{}

// Like the window's component, destroying the driver does not end the link;
// the owner closes the port first. The port object itself is released.
TComCipher80XX::~TComCipher80XX() = default;

void TComCipher80XX::ProcessMessages()
{
    if (m_processMessages)
        m_processMessages();
}

QString TComCipher80XX::ErrorFlags()
{
    std::uint32_t flags = 0;
    std::uint32_t waiting = 0;
    if (m_port)
        m_port->ClearError(flags, waiting);
    // Without a port the flags stay 0 and the text is "0x0"; flags of 26 give "0x1A".
    return QStringLiteral("0x") + QString::number(flags, 16).toUpper();
}

bool TComCipher80XX::ApplyLineSettings()
{
    return m_port && m_port->SetLineSettings(m_lineSettings);
}

void TComCipher80XX::ReleaseHandle()
{
    m_opened = false;
    // Opened() turns false first in every case; the port object is dropped only when its Close
    // succeeds.
    if (m_port && m_port->Close())
        m_port.reset();
}

bool TComCipher80XX::DeviceLost()
{
    // A GoneError of 0 means the device is still there.
    if (!m_port || m_port->GoneError() == 0)
        return false;
    // Nothing will pass on this handle again, and an adapter plugged back
    // in can only be opened once it is let go.
    const TErrorCode code = m_port->GoneError();
    // The code is read before the release, because the release may reset m_port.
    ReleaseHandle();
    const QString text = TError::SystemText(code);
    WriteLog(QStringLiteral("Port ") + m_portName + QStringLiteral(" perdu (") + QString::number(code)
             + (text.isEmpty() ? QString() : QStringLiteral(" : ") + text) + QLatin1Char(')'));
    return true;
}

bool TComCipher80XX::Open()
{
    m_errorCode = 0;
    m_openFailure.clear();
    // A reopen closes the current port before a new one is made.
    if (m_opened)
        Close();
    if (m_portName.isEmpty())
        return false;

    // A missing factory and a null port take the same failure path as a port that will not open.
    m_port = m_portFactory ? m_portFactory() : nullptr;
    if (!m_port || !m_port->Open(m_portName)) {
        if (m_port)
            m_openFailure = TError::TrimSystemText(m_port->OpenFailure());
        m_port.reset();
        const QString flags = ErrorFlags(); // on no handle: stays 0
        m_errorCode = ErrorCodes::OpenPort;
        WriteLog(QStringLiteral("Open ") + m_portName + QStringLiteral(" Error : Invalid_Handle (") + flags
                 + QLatin1Char(')'));
        return false;
    }

    m_port->SetupQueues(kQueueSize, kQueueSize);
    // The settings are read back from the port, so fields that neither SetupCradle nor the caller
    // set keep the port's current values.
    m_port->GetLineSettings(m_lineSettings);
    // Called only to clear any pending port error before setup; the text is dropped.
    ErrorFlags();

    // Only cradle option 1 runs the speed negotiation. It rewrites m_lineSettings, and
    // ApplyLineSettings then pushes the result to the port.
    if (m_cradleOption == 1 && !SetupCradle(m_speedOption)) {
        const QString flags = ErrorFlags();
        ReleaseHandle();
        m_errorCode = ErrorCodes::CradleSetup;
        WriteLog(QStringLiteral("Open ") + m_portName + QStringLiteral(" Error : fill DCB not done (") + flags
                 + QLatin1Char(')'));
        return false;
    }

    if (!ApplyLineSettings()) {
        const QString flags = ErrorFlags();
        ReleaseHandle();
        m_errorCode = ErrorCodes::PortSetup;
        WriteLog(QStringLiteral("Open ") + m_portName + QStringLiteral(" Error : Set Comm State not done (") + flags
                 + QLatin1Char(')'));
        return false;
    }

    m_portTimeouts = DriverTimeouts();
    m_port->SetTimeouts(m_portTimeouts);
    m_opened = true;
    return true;
}

bool TComCipher80XX::Close()
{
    // Returns false when nothing is open or the port refuses to close; in both cases m_opened
    // keeps its value.
    if (!m_port || !m_port->IsOpen() || !m_port->Close())
        return false;
    m_port.reset();
    m_opened = false;
    return true;
}

bool TComCipher80XX::Purge()
{
    if (!m_port || !m_port->IsOpen())
        return false;
    m_port->Purge();
    return true;
}

bool TComCipher80XX::WriteBytes(const QByteArray &bytes)
{
    if (!m_port || !m_port->IsOpen())
        return false;
    qint64 written = 0;
    // A short write also counts as a failure (for example, 3 of 8 bytes written); a device found
    // gone then closes the port.
    if (m_port->Write(bytes, written) && written == bytes.size())
        return true;
    DeviceLost();
    return false;
}

void TComCipher80XX::WriteOneByte(char byte)
{
    // The result is dropped; a lost device shows up later as the port being released.
    WriteBytes(QByteArray(1, byte));
}

// The difference is taken unsigned, so a Start of 4294967290 with a tick of 10 gives 16 ms
// elapsed, and a 20 ms deadline has not yet expired.
bool TComCipher80XX::Expired(const TDeadline &deadline) const
{
    // Unsigned difference: right across a wrap of the tick counter.
    return std::uint32_t(m_tick() - deadline.Start) >= deadline.DurationMs;
}

std::uint32_t TComCipher80XX::WaitSlice(std::uint32_t leftMs, const TDeadline *deadline) const
{
    if (deadline) {
        // The slice is cut to the deadline's remaining time. For example, with a duration of 500
        // and 480 used, the slice is at most 20. Once the deadline has passed, the slice is 1 ms,
        // so the loop turns once more and sees Expired.
        const std::uint32_t used = m_tick() - deadline->Start;
        leftMs = std::min(leftMs, used < deadline->DurationMs ? deadline->DurationMs - used : 1);
    }
    // A byte ends the sleep at once, so its length costs no speed; it only
    // bounds how long the owner goes without its messages processed (the
    // window's repaints) and without its cancel asked (a close).
    if (m_processMessages || m_cancel)
        leftMs = std::min(leftMs, kServeSliceMs);
    // Never 0: 1 ms is the least ever handed to WaitReadable.
    return std::max<std::uint32_t>(leftMs, 1);
}

bool TComCipher80XX::ReadBytes(QByteArray &buffer, int count, std::uint32_t timeoutMs, const TDeadline *deadline)
{
    buffer.clear();
    if (!m_port || !m_port->IsOpen())
        return false; // nothing can arrive: the same result the time-out gives
    // start restarts at each byte, so timeoutMs bounds the silence between bytes, not the whole
    // read; only a deadline bounds the whole read.
    std::uint32_t start = m_tick();
    bool done = false;
    bool inTime = true;
    do {
        const std::uint32_t now = m_tick();
        if (start > now) // the tick counter wrapped
            start = now;
        const std::uint32_t elapsed = now - start;
        inTime = elapsed < timeoutMs && !(deadline && Expired(*deadline)) && !Cancelled();
        if (inTime) {
            std::uint32_t flags = 0;
            std::uint32_t waiting = 0;
            // ClearError also reports how many bytes wait in the input queue.
            m_port->ClearError(flags, waiting);
            if (waiting >= 1) {
                char byte = 0;
                bool got = false;
                // A failed read ends reception with what has arrived and with inTime still true,
                // so the caller gets true with a short buffer.
                if (!m_port->ReadByte(byte, got)) {
                    m_port->ClearError(flags, waiting);
                    done = true;
                } else if (got) {
                    buffer.append(byte);
                    // For example, with a count of 4, reception is done after the fourth byte.
                    done = buffer.size() >= count;
                }
                start = m_tick();
            } else {
                // Nothing waits, so the loop sleeps until input arrives or the slice ends.
                // timeoutMs - elapsed cannot underflow, because inTime has just shown elapsed <
                // timeoutMs.
                m_port->WaitReadable(int(WaitSlice(timeoutMs - elapsed, deadline)));
            }
            // The device went away: nothing more can come, so reception
            // ends at once as on a read error, instead of at the time-out.
            if (DeviceLost())
                done = true;
        }
        // The owner's messages are served on every turn, the last one included.
        ProcessMessages();
    } while (!done && inTime);
    // A time-out, an expired deadline or a cancel discards any partial bytes, so the caller sees
    // an empty buffer.
    if (!inTime)
        buffer.clear();
    return inTime;
}

void TComCipher80XX::DropPendingInput()
{
    // Bounded, so that a peer that never stops sending cannot hold it.
    constexpr int kMostDropped = 65536;
    std::uint32_t flags = 0;
    std::uint32_t waiting = 0;
    // The drain stops after 65536 bytes, when the port is gone, when ClearError fails or when
    // nothing waits.
    for (int dropped = 0; dropped < kMostDropped && m_port && m_port->ClearError(flags, waiting) && waiting > 0;
         ++dropped) {
        char byte = 0;
        bool got = false;
        if (!m_port->ReadByte(byte, got) || !got)
            break;
    }
}

bool TComCipher80XX::BufferEquals(const QByteArray &buffer, const QByteArray &expected, int count)
{
    // Only a buffer exactly count bytes long can match. expected may be longer, and only its first
    // count bytes are compared: "OK" against "OKAY" with a count of 2 is true.
    if (count < 0 || buffer.size() != count || expected.size() < count)
        return false;
    return std::equal(buffer.constBegin(), buffer.constEnd(), expected.constBegin());
}

bool TComCipher80XX::SetupCradle(std::uint8_t speedOption)
{
    if (!m_port)
        return false;
    // The driver time-outs are set first, so the probe's reads return at once.
    m_portTimeouts = DriverTimeouts();
    m_port->SetTimeouts(m_portTimeouts);

    // Probing starts from 38400 baud, 8 data bits, no parity, one stop bit, with DTR and RTS on.
    // ProbeSpeed then changes only the rate and RTS.
    m_lineSettings.BaudRate = 38400;
    m_lineSettings.ByteSize = 8;
    m_lineSettings.Parity = LineParity::None;
    m_lineSettings.StopBits = LineStopBits::One;
    m_lineSettings.Flags = LineFlags::DtrControlEnable | LineFlags::RtsControlEnable;
    if (!ApplyLineSettings())
        return false;

    bool found = false;
    for (std::uint32_t speed : kProbeOrder) {
        if (ProbeSpeed(speed)) {
            found = true;
            break;
        }
    }
    if (!found)
        return false;

    m_lineSettings.Flags &= ~LineFlags::RtsControlMask; // RTS off: talk to the cradle
    if (!ApplyLineSettings())
        return false;

    // These three bytes go out at the probed rate. The new BaudRate set between them only takes
    // effect at the next ApplyLineSettings.
    WriteOneByte(0x07);
    m_lineSettings.BaudRate = CradleSpeed(speedOption);
    WriteOneByte(CradleSpeedByte(speedOption));
    WriteOneByte('Q');

    m_lineSettings.Flags = (m_lineSettings.Flags & ~LineFlags::RtsControlMask) | LineFlags::RtsControlEnable;
    if (!ApplyLineSettings())
        return false;

    // Parity and data bits are set in m_lineSettings only, and Open applies them next. A parity
    // option of 2 or more gives Even; a data-bits option of 0 gives 7 bits.
    m_lineSettings.Parity = m_parityOption == 0   ? LineParity::None
                            : m_parityOption == 1 ? LineParity::Odd
                                                  : LineParity::Even;
    m_lineSettings.ByteSize = m_dataBitsOption == 0 ? 7 : 8;
    m_lineSettings.Flags &= ~(LineFlags::OutxCtsFlow | LineFlags::OutX);
    return true;
}

bool TComCipher80XX::ProbeSpeed(std::uint32_t baudRate)
{
    ProcessMessages();
    m_lineSettings.BaudRate = baudRate;
    // RTS is off while probing and is set back to enabled at the end, whatever the result.
    m_lineSettings.Flags &= ~LineFlags::RtsControlMask;
    ApplyLineSettings();

    WriteOneByte(kWakeByte);
    const std::uint32_t start = m_tick();
    bool echo = false;
    // The loop runs until an echo, a gone device, 100 ms or a cancel. A byte other than the wake
    // byte leaves echo false, and reading goes on.
    while (!echo && m_port && m_port->GoneError() == 0 && std::uint32_t(m_tick() - start) < kProbeWindowMs
           && !Cancelled()) {
        char byte = 0;
        bool got = false;
        if (m_port->ReadByte(byte, got) && got)
            echo = byte == kWakeByte;
        else
            m_port->WaitReadable(1);
    }

    m_lineSettings.Flags = (m_lineSettings.Flags & ~LineFlags::RtsControlMask) | LineFlags::RtsControlEnable;
    ApplyLineSettings();
    return echo;
}

bool TComCipher80XX::Connect()
{
    m_errorCode = 0;
    Purge();
    const QByteArray request = HandshakeRequest();
    const QByteArray answer = HandshakeAnswer();
    WriteBytes(request);

    QByteArray buffer;
    // The scanner must send the answer string back exactly, within the handshake wait; only then
    // does the tool send it in turn.
    if (!ReadBytes(buffer, int(answer.size()), m_linkTimeouts.HandshakeMs)
        || !BufferEquals(buffer, answer, int(answer.size()))) {
        m_errorCode = ErrorCodes::Handshake;
        return false;
    }
    WriteBytes(answer);

    if (!ReadBytes(buffer, 1, m_linkTimeouts.HandshakeMs) || buffer.isEmpty()) {
        m_errorCode = ErrorCodes::ProtocolVersion;
        return false;
    }
    m_protocolVersion = static_cast<std::uint8_t>(buffer.at(0));
    // The tool accepts with 1 only for version 1 and sends 0 otherwise. Connect still returns true
    // for any other version, and SendFrame and ReceiveFrame then refuse.
    WriteBytes(QByteArray(1, m_protocolVersion == 1 ? char(1) : char(0)));
    // A device that went away as the accept byte went out has closed the
    // port: no link is up, whatever the scanner said before.
    if (!m_opened) {
        m_errorCode = ErrorCodes::Handshake;
        return false;
    }
    return true;
}

bool TComCipher80XX::WriteFrame(const QByteArray &payload)
{
    return WriteBytes(BuildFrame(payload));
}

int TComCipher80XX::ReadFrame(QByteArray &buffer, std::uint32_t timeoutMs, const TDeadline *deadline)
{
    // The header is two length bytes, low byte first, followed by a two-byte check of those two
    // bytes.
    if (!ReadBytes(buffer, 4, timeoutMs, deadline) || buffer.size() != 4) {
        buffer.clear();
        return 0;
    }
    const TFrameCheck header = FrameChecksum(buffer.left(2));
    if (header.A != std::uint8_t(buffer.at(2)) || header.B != std::uint8_t(buffer.at(3))) {
        buffer.clear();
        return 0;
    }
    // For example, the bytes 0x2C 0x01 give 44 + 256 = 300 payload bytes.
    const int length = std::uint8_t(buffer.at(0)) + 256 * std::uint8_t(buffer.at(1));
    // The payload and its two check bytes are read under the same time-out and deadline.
    if (!ReadBytes(buffer, length + 2, timeoutMs, deadline)) {
        buffer.clear();
        return 0;
    }
    // A read error ends reception early: a short payload is no payload.
    if (buffer.size() != length + 2) {
        buffer.clear();
        return 0;
    }
    // The check bytes are taken before the truncate drops them.
    const std::uint8_t checkA = std::uint8_t(buffer.at(length));
    const std::uint8_t checkB = std::uint8_t(buffer.at(length + 1));
    buffer.truncate(length);
    const TFrameCheck check = FrameChecksum(buffer);
    if (check.A != checkA || check.B != checkB) {
        buffer.clear();
        return 0;
    }
    // A valid empty frame also returns 0 with an empty buffer, just as a failure does.
    return length;
}

bool TComCipher80XX::SendFrame(const QByteArray &payload)
{
    if (m_protocolVersion != 1)
        return false;
    return WriteFrame(payload);
}

int TComCipher80XX::ReceiveFrame(QByteArray &buffer, std::uint32_t timeoutMs, const TDeadline *deadline)
{
    // -1 marks an unsupported protocol version, which sets it apart from ReadFrame's 0.
    if (m_protocolVersion != 1)
        return -1;
    return ReadFrame(buffer, timeoutMs, deadline);
}
