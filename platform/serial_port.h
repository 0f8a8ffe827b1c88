#pragma once
// The serial port as the scanner driver sees it: the operations of the
// Windows communications API, cut so that the driver's logic runs against
// any object offering them (a real port, a pseudo-terminal, a scripted
// fake in tests).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

// Line settings with the layout of the Windows DCB flags word, so that the
// driver can set "the whole flags word" as the scanner's cradle expects.
namespace LineFlags {
constexpr std::uint32_t Binary = 0x0001;
constexpr std::uint32_t ParityCheck = 0x0002;
constexpr std::uint32_t OutxCtsFlow = 0x0004;
constexpr std::uint32_t OutxDsrFlow = 0x0008;
constexpr std::uint32_t DtrControlMask = 0x0030; // 2 bits at bit 4
constexpr std::uint32_t DtrControlEnable = 0x0010;
constexpr std::uint32_t DtrControlHandshake = 0x0020;
constexpr std::uint32_t DsrSensitivity = 0x0040;
constexpr std::uint32_t TxContinueOnXoff = 0x0080;
constexpr std::uint32_t OutX = 0x0100;
constexpr std::uint32_t InX = 0x0200;
constexpr std::uint32_t RtsControlMask = 0x3000; // 2 bits at bit 12
constexpr std::uint32_t RtsControlEnable = 0x1000;
constexpr std::uint32_t RtsControlHandshake = 0x2000;
constexpr std::uint32_t RtsControlToggle = 0x3000;
} // namespace LineFlags

namespace LineParity {
constexpr std::uint8_t None = 0;
constexpr std::uint8_t Odd = 1;
constexpr std::uint8_t Even = 2;
constexpr std::uint8_t Mark = 3;
constexpr std::uint8_t Space = 4;
} // namespace LineParity

namespace LineStopBits {
constexpr std::uint8_t One = 0;
constexpr std::uint8_t OneAndHalf = 1;
constexpr std::uint8_t Two = 2;
} // namespace LineStopBits

struct TLineSettings
{
    std::uint32_t BaudRate = 0;
    std::uint32_t Flags = 0; // LineFlags
    std::uint8_t ByteSize = 8;
    std::uint8_t Parity = LineParity::None;
    std::uint8_t StopBits = LineStopBits::One;

    friend bool operator==(const TLineSettings &, const TLineSettings &) = default;
};

// Milliseconds, as COMMTIMEOUTS holds them.
struct TPortTimeouts
{
    std::uint32_t ReadInterval = 0;
    std::uint32_t ReadTotalMultiplier = 0;
    std::uint32_t ReadTotalConstant = 0;
    std::uint32_t WriteTotalMultiplier = 0;
    std::uint32_t WriteTotalConstant = 0;

    friend bool operator==(const TPortTimeouts &, const TPortTimeouts &) = default;
};

class TSerialPort
{
public:
    virtual ~TSerialPort() = default;

    // Opens the named port for reading and writing, unshared. On Windows the
    // name is "COMn"; elsewhere a device path used as it stands.
    virtual bool Open(const QString &name) = 0;
    virtual bool IsOpen() const = 0;
    virtual bool SetupQueues(std::uint32_t inputSize, std::uint32_t outputSize) = 0;
    virtual bool GetLineSettings(TLineSettings &settings) = 0;
    virtual bool SetLineSettings(const TLineSettings &settings) = 0;
    virtual bool GetTimeouts(TPortTimeouts &timeouts) = 0;
    virtual bool SetTimeouts(const TPortTimeouts &timeouts) = 0;
    // Clears the port's error state; reports the error flags and the number
    // of bytes waiting in the input queue. Both are 0 when the port is closed.
    virtual bool ClearError(std::uint32_t &errorFlags, std::uint32_t &inputQueue) = 0;
    // Non-blocking: true with got=false when nothing waits; false on error.
    virtual bool ReadByte(char &byte, bool &got) = 0;
    // Within the write time-outs; written tells how many bytes went out.
    virtual bool Write(const QByteArray &bytes, qint64 &written) = 0;
    // Drops pending input and output.
    virtual bool Purge() = 0;
    virtual bool Close() = 0;
    // Waits at most milliseconds for input; true when some is waiting. Lets a
    // waiting loop sleep instead of spinning. Returns at once, false, once
    // the device is gone.
    virtual bool WaitReadable(int milliseconds) = 0;
    // The device went away under the open port (an unplugged USB adapter,
    // the far end of a pseudo-terminal closed): the system's error number
    // that told so, 0 while the device is there. Nothing will pass on this
    // handle again; only closing it is left.
    virtual std::uint32_t GoneError() const { return 0; }
    // Why the last Open failed, in French (the system's text of its error,
    // untrimmed, or what the port found wrong with the device); empty after
    // a successful one, or when the port cannot tell.
    virtual QString OpenFailure() const { return {}; }
};

using TSerialPortFactory = std::function<std::unique_ptr<TSerialPort>()>;

// The port of this system (termios on POSIX, the communications API on
// Windows).
std::unique_ptr<TSerialPort> CreateSystemSerialPort();

// The names the port search tries, in order: "COM1".."COM255" on Windows;
// the serial devices present under /dev elsewhere.
QStringList SerialPortCandidates();

// What is plugged in behind a port, for the port list: the USB device's
// maker and product as it names itself ("FTDI FT232R USB UART"), its vendor
// and product numbers ("0403:6001") when it gives no names, empty when the
// system does not say (not a USB device; Windows). On Linux it comes from
// sysfs under sysfsRoot (a test passes a tree of its own). Control and
// format characters the device sent are shown as blanks.
QString SerialPortLabel(const QString &portName, const QString &sysfsRoot = QStringLiteral("/sys"));

// POSIX: the serial device names among deviceNames (ttyS, ttyUSB, ttyACM,
// rfcomm followed by a number), family by family in that order, numbers in
// natural order ("ttyS2" before "ttyS10").
QStringList NaturalPortOrder(const QStringList &deviceNames);

// Millisecond tick counter (32 bits, wraps after about 49.7 days).
std::uint32_t SystemTickCount();
