// The serial port over termios. A Windows port is always binary, so the line
// is kept raw here too: the settings the driver sees (speed, data bits,
// parity, stop bits, DTR, RTS, flow control) are mapped, everything else is
// the raw mode no byte is translated in.

#include "serial_port.h"

#include "system_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

struct TSpeed
{
    std::uint32_t Baud;
    speed_t Code;
};

constexpr TSpeed kSpeeds[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool SpeedCode(std::uint32_t baud, speed_t &code)
{
    for (const TSpeed &speed : kSpeeds)
        if (speed.Baud == baud) {
            code = speed.Code;
            return true;
        }
    return false;
}

std::uint32_t SpeedBaud(speed_t code)
{
    for (const TSpeed &speed : kSpeeds)
        if (speed.Code == code)
            return speed.Baud;
    return 0;
}

// What a terminal whose device went away answers: a hung-up tty (an
// unplugged USB adapter) fails with EIO, a pseudo-terminal whose master
// closed with EIO as well, a removed device node with ENXIO or ENODEV.
bool DeviceGoneError(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

// poll's hang-up and error flags on a terminal: its far end or the device
// itself has gone, and poll would report it at once forever.
bool HungUp(short revents)
{
    return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

class TPosixSerialPort final : public TSerialPort
{
public:
    ~TPosixSerialPort() override { Close(); }

    bool Open(const QString &name) override
    {
        m_openFailure.clear();
        if (m_fd >= 0)
            return false;
        const QByteArray path = QFile::encodeName(name);
        if (path.isEmpty())
            return false;
        const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            m_openFailure = error == ENOENT ? QStringLiteral("ce port n'existe pas") : SystemErrorMessage(error);
            return false;
        }
        termios probe{};
        // Not a terminal, or already held by another program: the port
        // "cannot be opened", as an unshared Windows port in use. The
        // system's texts for these (ENOTTY, EWOULDBLOCK) would say nothing
        // to the user.
        const bool terminal = tcgetattr(fd, &probe) == 0;
        if (!terminal || flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            m_openFailure = terminal ? QStringLiteral("le port est déjà utilisé par un autre programme")
                                     : QStringLiteral("ce n'est pas un port série");
            return false;
        }
        m_fd = fd;
        m_gone = 0;
        return true;
    }

    bool IsOpen() const override { return m_fd >= 0; }

    bool SetupQueues(std::uint32_t, std::uint32_t) override { return m_fd >= 0; }

    bool GetLineSettings(TLineSettings &settings) override
    {
        termios tio{};
        if (m_fd < 0 || tcgetattr(m_fd, &tio) != 0)
            return false;
        settings.BaudRate = SpeedBaud(cfgetospeed(&tio));
        switch (tio.c_cflag & CSIZE) {
        case CS5: settings.ByteSize = 5; break;
        case CS6: settings.ByteSize = 6; break;
        case CS7: settings.ByteSize = 7; break;
        default: settings.ByteSize = 8; break;
        }
        settings.Parity = !(tio.c_cflag & PARENB)  ? LineParity::None
                          : (tio.c_cflag & PARODD) ? LineParity::Odd
                                                   : LineParity::Even;
        settings.StopBits = (tio.c_cflag & CSTOPB) ? LineStopBits::Two : LineStopBits::One;

        std::uint32_t flags = LineFlags::Binary;
        if (tio.c_iflag & INPCK)
            flags |= LineFlags::ParityCheck;
        if (tio.c_iflag & IXON)
            flags |= LineFlags::OutX;
        if (tio.c_iflag & IXOFF)
            flags |= LineFlags::InX;
        int lines = 0;
        const bool haveLines = ioctl(m_fd, TIOCMGET, &lines) == 0;
        if (!haveLines) {
            // A device without modem lines keeps what was last asked for.
            lines = (m_dtr ? TIOCM_DTR : 0) | (m_rts ? TIOCM_RTS : 0);
        }
        if (lines & TIOCM_DTR)
            flags |= LineFlags::DtrControlEnable;
        if (tio.c_cflag & CRTSCTS)
            flags |= LineFlags::OutxCtsFlow | LineFlags::RtsControlHandshake;
        else if (lines & TIOCM_RTS)
            flags |= LineFlags::RtsControlEnable;
        settings.Flags = flags;
        return true;
    }

    bool SetLineSettings(const TLineSettings &settings) override
    {
        termios tio{};
        if (m_fd < 0 || tcgetattr(m_fd, &tio) != 0)
            return false;
        speed_t speed{};
        if (!SpeedCode(settings.BaudRate, speed))
            return false;
        cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0)
            return false;

        tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        switch (settings.ByteSize) {
        case 5: tio.c_cflag |= CS5; break;
        case 6: tio.c_cflag |= CS6; break;
        case 7: tio.c_cflag |= CS7; break;
        case 8: tio.c_cflag |= CS8; break;
        default: return false;
        }
        if (settings.Parity == LineParity::Odd)
            tio.c_cflag |= PARENB | PARODD;
        else if (settings.Parity == LineParity::Even)
            tio.c_cflag |= PARENB;
        else if (settings.Parity != LineParity::None)
            return false; // mark and space parity have no portable termios form
        if (settings.StopBits == LineStopBits::Two)
            tio.c_cflag |= CSTOPB;
        else if (settings.StopBits != LineStopBits::One)
            return false;

        tio.c_iflag &= ~(INPCK | IXON | IXOFF);
        if (settings.Flags & LineFlags::ParityCheck)
            tio.c_iflag |= INPCK;
        if (settings.Flags & LineFlags::OutX)
            tio.c_iflag |= IXON;
        if (settings.Flags & LineFlags::InX)
            tio.c_iflag |= IXOFF;
        const std::uint32_t rts = settings.Flags & LineFlags::RtsControlMask;
        if ((settings.Flags & LineFlags::OutxCtsFlow) || rts == LineFlags::RtsControlHandshake)
            tio.c_cflag |= CRTSCTS;

        // Bytes still on their way out leave at the speed and line state
        // they were written for: the cradle's speed switch is followed at
        // once by a new line state and the connect's purge, which would
        // otherwise discard what the UART has not sent yet. Bounded, so a
        // line held by flow control cannot keep us.
        for (int slice = 0; slice < 200; ++slice) {
            int pending = 0;
            if (ioctl(m_fd, TIOCOUTQ, &pending) != 0 || pending <= 0)
                break;
            poll(nullptr, 0, 1);
        }
        if (tcsetattr(m_fd, TCSANOW, &tio) != 0)
            return false;

        const std::uint32_t dtr = settings.Flags & LineFlags::DtrControlMask;
        if (!SetModemLine(TIOCM_DTR, dtr != 0))
            return false;
        if (rts != LineFlags::RtsControlHandshake && !SetModemLine(TIOCM_RTS, rts != 0))
            return false;
        m_dtr = dtr != 0;
        m_rts = rts != 0;
        return true;
    }

    bool GetTimeouts(TPortTimeouts &timeouts) override
    {
        if (m_fd < 0)
            return false;
        timeouts = m_timeouts;
        return true;
    }

    bool SetTimeouts(const TPortTimeouts &timeouts) override
    {
        if (m_fd < 0)
            return false;
        // Reads are always non-blocking here, which is the only read mode
        // the driver uses; the write time-outs bound Write.
        m_timeouts = timeouts;
        return true;
    }

    bool ClearError(std::uint32_t &errorFlags, std::uint32_t &inputQueue) override
    {
        errorFlags = 0;
        inputQueue = 0;
        if (m_fd < 0)
            return false;
        int waiting = 0;
        if (ioctl(m_fd, FIONREAD, &waiting) != 0) {
            NoteError(errno);
            return false;
        }
        inputQueue = static_cast<std::uint32_t>(std::max(waiting, 0));
        return true;
    }

    bool ReadByte(char &byte, bool &got) override
    {
        got = false;
        if (m_fd < 0)
            return false;
        for (;;) {
            const ssize_t n = ::read(m_fd, &byte, 1);
            if (n == 1) {
                got = true;
                return true;
            }
            if (n == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            NoteError(errno);
            return false;
        }
    }

    bool Write(const QByteArray &bytes, qint64 &written) override
    {
        written = 0;
        if (m_fd < 0)
            return false;
        const qint64 total = bytes.size();
        const qint64 limitMs = qint64(m_timeouts.WriteTotalMultiplier) * total + m_timeouts.WriteTotalConstant;
        const bool bounded = limitMs > 0;
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (written < total) {
            const ssize_t n = ::write(m_fd, bytes.constData() + written, size_t(total - written));
            if (n > 0) {
                written += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                NoteError(errno);
                return false;
            }
            int waitMs = -1;
            if (bounded) {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                const qint64 elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
                if (elapsed >= limitMs)
                    return false;
                waitMs = int(limitMs - elapsed);
            }
            pollfd pfd{m_fd, POLLOUT, 0};
            const int ready = poll(&pfd, 1, waitMs);
            if (ready < 0 && errno != EINTR)
                return false;
            if (ready > 0 && HungUp(pfd.revents)) {
                m_gone = EIO;
                return false;
            }
        }
        return true;
    }

    bool Purge() override { return m_fd >= 0 && tcflush(m_fd, TCIOFLUSH) == 0; }

    bool Close() override
    {
        if (m_fd < 0)
            return false;
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 || errno == EINTR;
    }

    bool WaitReadable(int milliseconds) override
    {
        if (m_fd < 0 || m_gone != 0)
            return false;
        pollfd pfd{m_fd, POLLIN, 0};
        const int n = poll(&pfd, 1, std::max(milliseconds, 0));
        // A hung-up tty also reports POLLIN (its reads return 0): the
        // hang-up is looked at first.
        if (n > 0 && HungUp(pfd.revents)) {
            m_gone = EIO;
            return false;
        }
        return n > 0 && (pfd.revents & POLLIN);
    }

    std::uint32_t GoneError() const override { return m_gone; }
    QString OpenFailure() const override { return m_openFailure; }

private:
    void NoteError(int error)
    {
        if (DeviceGoneError(error))
            m_gone = std::uint32_t(error);
    }

    // A device without modem lines (a pseudo-terminal) refuses these with
    // ENOTTY; the change is skipped so the rest of the set-up runs. Any
    // other error is a refusal of the line settings.
    bool SetModemLine(int line, bool on)
    {
        if (ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0)
            return true;
        return errno == ENOTTY;
    }

    int m_fd = -1;
    std::uint32_t m_gone = 0; // GoneError
    QString m_openFailure;
    bool m_dtr = true;
    bool m_rts = true;
    TPortTimeouts m_timeouts;
};

} // namespace

std::unique_ptr<TSerialPort> CreateSystemSerialPort()
{
    return std::make_unique<TPosixSerialPort>();
}

QStringList NaturalPortOrder(const QStringList &deviceNames)
{
    static const char *const kFamilies[] = {"ttyS", "ttyUSB", "ttyACM", "rfcomm"};
    struct TKey
    {
        int Family;
        qint64 Number;
        QString Name;
    };
    std::vector<TKey> keys;
    for (const QString &name : deviceNames) {
        for (int family = 0; family < 4; ++family) {
            const QLatin1String prefix(kFamilies[family]);
            if (!name.startsWith(prefix))
                continue;
            bool numeric = false;
            const qint64 number = name.mid(prefix.size()).toLongLong(&numeric);
            if (numeric && !name.mid(prefix.size()).startsWith(QLatin1Char('+'))
                && !name.mid(prefix.size()).startsWith(QLatin1Char('-')))
                keys.push_back({family, number, name});
            break;
        }
    }
    // "ttyUSB10" after "ttyUSB9": family first, in the order above, then the
    // number.
    std::sort(keys.begin(), keys.end(), [](const TKey &a, const TKey &b) {
        return std::tie(a.Family, a.Number, a.Name) < std::tie(b.Family, b.Number, b.Name);
    });
    QStringList result;
    for (const TKey &key : keys)
        result.append(key.Name);
    return result;
}

QStringList SerialPortCandidates()
{
    const QDir dev(QStringLiteral("/dev"));
    const QStringList names = dev.entryList(
        {QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*"), QStringLiteral("rfcomm*")},
        QDir::System | QDir::Files);
    QStringList result;
    for (const QString &name : NaturalPortOrder(names))
        result.append(dev.absoluteFilePath(name));
    return result;
}

namespace {
// One sysfs attribute: a short line. What a device puts there is its own
// choice, so it is bounded and made safe to show on a screen or terminal.
QString ReadDeviceString(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.read(256));
    for (QChar &c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            c = QLatin1Char(' ');
    }
    return text.simplified();
}
} // namespace

QString SerialPortLabel(const QString &portName, const QString &sysfsRoot)
{
    // A link such as /dev/serial/by-id/... names the device it points to.
    const QString target = QFileInfo(portName).canonicalFilePath();
    const QString name = QFileInfo(target.isEmpty() ? portName : target).fileName();
    const QString root = QFileInfo(sysfsRoot).canonicalFilePath();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || root.isEmpty())
        return {};
    // The tty's device is the USB serial port (ttyUSB) or the interface
    // (ttyACM); the USB device, which carries the names, is one or two
    // folders above.
    QString folder =
        QFileInfo(root + QStringLiteral("/class/tty/") + name + QStringLiteral("/device")).canonicalFilePath();
    for (int level = 0; level < 4 && folder.startsWith(root + QLatin1Char('/')); ++level) {
        if (QFileInfo::exists(folder + QStringLiteral("/idVendor"))) {
            const QString label = QString(ReadDeviceString(folder + QStringLiteral("/manufacturer")) + QLatin1Char(' ')
                                          + ReadDeviceString(folder + QStringLiteral("/product")))
                                      .trimmed();
            if (!label.isEmpty())
                return label;
            const QString vendor = ReadDeviceString(folder + QStringLiteral("/idVendor"));
            const QString product = ReadDeviceString(folder + QStringLiteral("/idProduct"));
            return vendor.isEmpty() ? QString() : vendor + QLatin1Char(':') + product;
        }
        folder = QFileInfo(folder).path();
    }
    return {};
}

std::uint32_t SystemTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1000000u);
}
