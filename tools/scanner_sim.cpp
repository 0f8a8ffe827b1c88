// orvandel-scanner-sim: a scanner terminal at the far end of a
// pseudo-terminal, so that the link can be used and tested without
// hardware. Prints the device path to open as its first line on standard
// output (or links it at --link PATH) and serves until SIGTERM or SIGINT.

#include "codepage.h"
#include "link_settings.h"
#include "scanner_terminal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

const char *const kDefaultInfo = "ta=12&se=A8400-0731-2207&kn=84A1&dv=1&sv=6.3.0d_x&hw=8400&lb=2.07&fv=2"
                                 "&md=2019-03-14&wf=1&mi=00:1A:2B:3C:4D:5E&fw=1.27&mv=3950";

qint64 NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void SleepUntil(qint64 deadlineNs)
{
    timespec at{time_t(deadlineNs / 1000000000), long(deadlineNs % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR && !g_stop) {
    }
}

// A line at a given speed: 10 bits per byte (start, 8 data, stop), in each
// direction on its own.
struct TPacer
{
    qint64 ByteNs = 0; // 0: no pacing
    qint64 RxDue = 0;
    qint64 TxDue = 0;

    void SetBaud(std::uint32_t baud) { ByteNs = baud ? 10'000'000'000LL / baud : 0; }
};

bool WriteAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd pfd{fd, POLLOUT, 0};
            poll(&pfd, 1, 100);
            if (g_stop)
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Writes bytes as the line would carry them: each one no earlier than its
// time on the line.
bool Send(int fd, const QByteArray &bytes, TPacer &pacer)
{
    if (pacer.ByteNs == 0)
        return WriteAll(fd, bytes.constData(), bytes.size());
    // TxDue: when the last byte put on the line has been carried.
    pacer.TxDue = std::max(pacer.TxDue, NowNs());
    qsizetype at = 0;
    while (at < bytes.size() && !g_stop) {
        const qint64 now = NowNs();
        // The bytes whose end of transmission has come, in one write.
        qsizetype ready = 0;
        while (at + ready < bytes.size() && pacer.TxDue + pacer.ByteNs <= now) {
            pacer.TxDue += pacer.ByteNs;
            ++ready;
        }
        if (ready == 0) {
            SleepUntil(pacer.TxDue + pacer.ByteNs);
            continue;
        }
        if (!WriteAll(fd, bytes.constData() + at, ready))
            return false;
        at += ready;
    }
    return true;
}

// What one link cost on the line, for measuring a tool's exchange from this
// side, where the process start and end of the tool do not count: the
// moment the first byte came in (the start of its time on the line), the
// moment the last byte was carried either way, and the bytes both ways.
// Written per link ended by the tool (command 4), and for what is left
// when the simulator stops or leaves the line.
struct TLinkTiming
{
    int File = -1;
    qint64 FirstNs = -1;
    qint64 LastNs = -1;
    qint64 Received = 0;
    qint64 Sent = 0;

    void Receive(qint64 startNs, qint64 endNs)
    {
        if (FirstNs < 0)
            FirstNs = startNs;
        LastNs = std::max(LastNs, endNs);
        ++Received;
    }
    void Send(qint64 count, qint64 endNs)
    {
        if (count <= 0)
            return;
        LastNs = std::max(LastNs, endNs);
        Sent += count;
    }
    void Flush()
    {
        if (File >= 0 && (Received > 0 || Sent > 0)) {
            const QByteArray line = QStringLiteral("first_ns=%1 last_ns=%2 received=%3 sent=%4\n")
                                        .arg(FirstNs < 0 ? LastNs : FirstNs)
                                        .arg(LastNs)
                                        .arg(Received)
                                        .arg(Sent)
                                        .toLatin1();
            WriteAll(File, line.constData(), line.size());
        }
        FirstNs = LastNs = -1;
        Received = Sent = 0;
    }
};

int Fail(const QString &text)
{
    std::fprintf(stderr, "orvandel-scanner-sim: %s\n", text.toUtf8().constData());
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulateur de douchette sur un pseudo-terminal"));
    parser.addHelpOption();
    const QCommandLineOption linkOption(QStringLiteral("link"), QStringLiteral("Lien symbolique vers le terminal"),
                                        QStringLiteral("PATH"));
    const QCommandLineOption configOption(QStringLiteral("config"), QStringLiteral("Image TempCfg de départ"),
                                          QStringLiteral("IMAGE.bin"));
    const QCommandLineOption saveOption(
        QStringLiteral("save"), QStringLiteral("Écrit chaque TempCfg reçu dans ce fichier"), QStringLiteral("FILE"));
    const QCommandLineOption traceOption(QStringLiteral("trace"),
                                         QStringLiteral("Ajoute à ce fichier chaque octet reçu de l'outil"),
                                         QStringLiteral("FILE"));
    const QCommandLineOption timingOption(
        QStringLiteral("timing"),
        QStringLiteral("Ajoute à ce fichier, par liaison, les instants du premier et du dernier octet et les "
                       "octets dans chaque sens"),
        QStringLiteral("FILE"));
    const QCommandLineOption infoOption(QStringLiteral("info"), QStringLiteral("Bloc d'informations"),
                                        QStringLiteral("TEXT"));
    const QCommandLineOption cradleOption(QStringLiteral("cradle"), QStringLiteral("Répond comme un socle"));
    const QCommandLineOption blockOption(QStringLiteral("block-size"), QStringLiteral("Taille de bloc (10..1024)"),
                                         QStringLiteral("N"), QStringLiteral("1024"));
    const QCommandLineOption baudOption(QStringLiteral("baud"), QStringLiteral("Cadence d'une ligne à N bit/s"),
                                        QStringLiteral("N"));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral("drop-ack, corrupt-byte, wrong-sequence, silence-after=N, handshake-only, vanish-after=N, "
                       "noise=K, version-byte=N, endless-config, alter-config, forget-config"),
        QStringLiteral("FAULT"));
    const QCommandLineOption serialsOption(
        QStringLiteral("serial-sequence"),
        QStringLiteral("Numéros de série des douchettes successives, séparés par des virgules"),
        QStringLiteral("SE1,SE2,..."));
    parser.addOptions({linkOption, configOption, saveOption, traceOption, timingOption, infoOption, cradleOption,
                       blockOption, baudOption, faultOption, serialsOption});
    parser.process(app);

    TTerminalOptions options;
    options.Cradle = parser.isSet(cradleOption);
    options.Info = ToAnsi(parser.isSet(infoOption) ? parser.value(infoOption) : QString::fromUtf8(kDefaultInfo));
    if (parser.isSet(serialsOption)) {
        options.SerialSequence = parser.value(serialsOption).split(QLatin1Char(','));
        for (const QString &serial : options.SerialSequence)
            if (serial.isEmpty() || serial.contains(QLatin1Char('&')) || serial.contains(QLatin1Char('=')))
                return Fail(QStringLiteral("numéro de série invalide dans --serial-sequence : ") + serial);
    }
    bool ok = false;
    options.BlockSize = parser.value(blockOption).toInt(&ok);
    if (!ok || options.BlockSize < 10 || options.BlockSize > 1024)
        return Fail(QStringLiteral("taille de bloc invalide : ") + parser.value(blockOption));
    std::uint32_t baud = 0;
    if (parser.isSet(baudOption)) {
        baud = parser.value(baudOption).toUInt(&ok);
        if (!ok || baud < 50)
            return Fail(QStringLiteral("vitesse invalide : ") + parser.value(baudOption));
    }
    if (parser.isSet(configOption)) {
        QFile file(parser.value(configOption));
        if (!file.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("lecture impossible : ") + file.fileName());
        options.Config = file.readAll();
    }
    for (const QString &fault : parser.values(faultOption)) {
        const QString name = fault.section(QLatin1Char('='), 0, 0);
        const QString value = fault.section(QLatin1Char('='), 1);
        bool valid = true;
        if (name == QLatin1String("drop-ack")) {
            options.DropAck = true;
        } else if (name == QLatin1String("corrupt-byte")) {
            options.CorruptByte = true;
        } else if (name == QLatin1String("wrong-sequence")) {
            options.WrongSequence = true;
        } else if (name == QLatin1String("silence-after")) {
            options.SilenceAfter = value.toLongLong(&valid);
            valid = valid && options.SilenceAfter >= 0;
        } else if (name == QLatin1String("handshake-only")) {
            options.SilenceAfter = kHandshakeAnswerSize + 1; // the answer and the version byte
        } else if (name == QLatin1String("vanish-after")) {
            options.VanishAfter = value.toLongLong(&valid);
            valid = valid && options.VanishAfter >= 0;
        } else if (name == QLatin1String("noise")) {
            options.NoiseBeforeFrame = value.toInt(&valid);
            valid = valid && options.NoiseBeforeFrame >= 1;
        } else if (name == QLatin1String("endless-config")) {
            options.EndlessConfig = true;
        } else if (name == QLatin1String("alter-config")) {
            options.AlterConfig = true;
        } else if (name == QLatin1String("forget-config")) {
            options.ForgetConfig = true;
        } else if (name == QLatin1String("version-byte")) {
            options.VersionByte = value.toInt(&valid);
            valid = valid && options.VersionByte >= 0 && options.VersionByte <= 255;
        } else {
            valid = false;
        }
        if (!valid)
            return Fail(QStringLiteral("défaut inconnu : ") + fault);
    }

    // What the tool wrote, byte for byte, for tests that check frames on
    // the real line.
    int trace = -1;
    if (parser.isSet(traceOption)) {
        trace = ::open(QFile::encodeName(parser.value(traceOption)).constData(),
                       O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (trace < 0)
            return Fail(QStringLiteral("écriture impossible : ") + parser.value(traceOption));
    }
    auto traceBytes = [trace](const char *bytes, ssize_t count) {
        if (trace >= 0)
            WriteAll(trace, bytes, count);
    };
    TLinkTiming timing;
    if (parser.isSet(timingOption)) {
        timing.File = ::open(QFile::encodeName(parser.value(timingOption)).constData(),
                             O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (timing.File < 0)
            return Fail(QStringLiteral("écriture impossible : ") + parser.value(timingOption));
    }

    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return Fail(QStringLiteral("pseudo-terminal indisponible"));
    const char *slaveName = ptsname(master);
    if (!slaveName)
        return Fail(QStringLiteral("pseudo-terminal indisponible"));
    const QString slavePath = QString::fromLocal8Bit(slaveName);
    // Holding the slave open keeps the master readable between two programs
    // using the line, and lets us set raw mode before anyone opens it.
    const int slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slave < 0 || tcgetattr(slave, &tio) != 0)
        return Fail(QStringLiteral("pseudo-terminal indisponible"));
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    if (tcgetattr(master, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(master, TCSANOW, &tio);
    }

    QString linkPath;
    if (parser.isSet(linkOption)) {
        linkPath = parser.value(linkOption);
        const QFileInfo existing(linkPath);
        // Only a link of ours is replaced; never a file someone else owns.
        if (existing.isSymLink())
            QFile::remove(linkPath);
        else if (existing.exists())
            return Fail(QStringLiteral("le chemin existe déjà : ") + linkPath);
        if (::symlink(slaveName, QFile::encodeName(linkPath).constData()) != 0)
            return Fail(QStringLiteral("lien impossible : ") + linkPath);
    } else {
        std::printf("%s\n", slaveName);
    }
    std::fflush(stdout);

    struct sigaction action
    {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    TPacer pacer;
    pacer.SetBaud(baud);
    TScannerTerminal terminal(options);
    const QString savePath = parser.value(saveOption);
    terminal.OnConfigReceived = [&](const QByteArray &image) {
        std::fprintf(stderr, "orvandel-scanner-sim: TempCfg reçu (%lld octets)\n",
                     static_cast<long long>(image.size()));
        if (savePath.isEmpty())
            return;
        QSaveFile file(savePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !file.commit())
            std::fprintf(stderr, "orvandel-scanner-sim: écriture impossible : %s\n", savePath.toUtf8().constData());
    };
    bool linkEnded = false;
    terminal.OnDisconnect = [&linkEnded] {
        std::fprintf(stderr, "orvandel-scanner-sim: fin de liaison\n");
        linkEnded = true;
    };
    terminal.OnSpeedChange = [&](std::uint32_t speed) {
        if (baud)
            pacer.SetBaud(speed);
    };

    char buffer[4096];
    bool vanished = false;
    while (!g_stop && !vanished) {
        pollfd pfd{master, POLLIN, 0};
        const int n = poll(&pfd, 1, terminal.MidFrame() ? 2000 : 500);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (n == 0) {
            terminal.LineIdle();
            continue;
        }
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            // Nobody at the other end right now (cannot happen while we hold
            // the slave, but do not spin if it does).
            usleep(10000);
            continue;
        }
        const qint64 readAt = NowNs();
        traceBytes(buffer, got);
        // Every byte read is handled, even once stopping (then unpaced):
        // the tool's last frame often comes with the signal.
        for (ssize_t i = 0; i < got; ++i) {
            // A byte starts on the line once it is read and the one before
            // it has been carried.
            qint64 startNs = readAt;
            qint64 endNs = readAt;
            if (pacer.ByteNs && !g_stop) {
                startNs = std::max(pacer.RxDue, readAt);
                pacer.RxDue = endNs = startNs + pacer.ByteNs;
                SleepUntil(pacer.RxDue);
            }
            timing.Receive(startNs, endNs);
            const QByteArray reply = terminal.Feed(buffer[i]);
            if (!reply.isEmpty() && Send(master, reply, pacer))
                timing.Send(reply.size(), NowNs());
            if (linkEnded) {
                linkEnded = false;
                timing.Flush();
            }
            if (terminal.Vanished()) {
                vanished = true;
                break;
            }
        }
    }

    if (vanished) {
        // Gone from the line at once, as an unplugged adapter: both ends of
        // the pseudo-terminal closed, so the tool's side hangs up and its
        // device name goes away.
        if (!linkPath.isEmpty())
            QFile::remove(linkPath);
        ::close(slave);
        ::close(master);
        if (trace >= 0)
            ::close(trace);
        timing.Flush();
        if (timing.File >= 0)
            ::close(timing.File);
        std::fprintf(stderr, "orvandel-scanner-sim: disparu de la ligne\n");
        return 0;
    }

    // Bytes the tool wrote just before we were stopped (its command 4 as it
    // closed the port) are still read, so that the last link ends as the
    // tool ended it.
    for (;;) {
        pollfd pfd{master, POLLIN, 0};
        if (poll(&pfd, 1, 200) <= 0 || !(pfd.revents & POLLIN))
            break;
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0)
            break;
        traceBytes(buffer, got);
        const qint64 readAt = NowNs();
        for (ssize_t i = 0; i < got; ++i) {
            timing.Receive(readAt, readAt);
            terminal.Feed(buffer[i]);
            if (linkEnded) {
                linkEnded = false;
                timing.Flush();
            }
        }
    }
    timing.Flush();

    if (!linkPath.isEmpty())
        QFile::remove(linkPath);
    ::close(slave);
    ::close(master);
    if (trace >= 0)
        ::close(trace);
    if (timing.File >= 0)
        ::close(timing.File);
    return 0;
}
