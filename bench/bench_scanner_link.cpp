// The scanner link's speed and cost:
//  1. Load Config and Get Config of a full-size image (1057 bytes) against
//     the simulator paced as a 115200 bit/s line: wall time against the time
//     the bytes exchanged need on that line (10 bits a byte). Goal: 1.02.
//  2. Load Config of the default configuration with its read-back check,
//     as the window runs it: wall time against the line time of both
//     transfers. Goal: 1.03.
//  3. CPU time used by a 10-second connect attempt that nobody answers, in
//     % of one core (median of three). Goal: 1 %.
//   cmake --build build --target bench_scanner_link && build/bench/bench_scanner_link [transfers|connect]

#include "bench_goal.h"
#include "com_cipher.h"
#include "config_document.h"
#include "connect_scan.h"
#include "counting_port.h"
#include "file_commands.h"
#include "image_format.h"
#include "scanner_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kBaud = 115200;
constexpr int kImageSize = 1057;
constexpr int kRounds = 15;
constexpr int kConnectRounds = 3;

qint64 g_read = 0;
qint64 g_written = 0;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct TSample
{
    double Wall;
    qint64 Bytes;
    double Ratio;
};

double LineSeconds(qint64 bytes)
{
    return bytes * 10.0 / kBaud;
}

// The median round's figures, then its ratio against the goal.
void Print(const char *name, std::vector<TSample> samples, double goal)
{
    std::sort(samples.begin(), samples.end(), [](const TSample &a, const TSample &b) { return a.Ratio < b.Ratio; });
    const TSample &median = samples.at(samples.size() / 2);
    std::printf("%-26s %zu rounds: median wall %.1f ms for %lld bytes (line time %.1f ms): ratio %.3f "
                "(best %.3f, worst %.3f)\n",
                name, samples.size(), median.Wall * 1000, static_cast<long long>(median.Bytes),
                LineSeconds(median.Bytes) * 1000, median.Ratio, samples.front().Ratio, samples.back().Ratio);
    ReportGoal((std::string(name) + " / line time").c_str(), median.Ratio, goal, "%.4f");
}

int TransferBench()
{
    QProcess sim;
    sim.start(QStringLiteral(ORVANDEL_SCANNER_SIM), {"--baud", QString::number(kBaud)});
    if (!sim.waitForStarted(30000) || !sim.waitForReadyRead(30000)) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();

    TComCipher80XX driver([] { return std::make_unique<TCountingPort>(g_read, g_written); }, SystemTickCount,
                          [] { QCoreApplication::processEvents(); });
    driver.SetPortName(path);
    bool connected = driver.Open();
    for (int attempt = 0; connected && attempt < 50 && !driver.Connect(); ++attempt) {
    }
    if (!connected || !driver.IsProtocolSupported()) {
        std::fprintf(stderr, "no link to the simulator\n");
        return 1;
    }

    QByteArray image(kImageSize, '\0');
    for (int i = 0; i < kImageSize; ++i)
        image[i] = char((i * 31 + 7) & 0xFF);

    std::vector<TSample> loads, gets, verified;
    QElapsedTimer timer;
    for (int round = 0; round < kRounds; ++round) {
        g_read = g_written = 0;
        timer.start();
        const bool put = PutFile(QStringLiteral("TempCfg"), image, Command::LoadConfig, nullptr, driver);
        double wall = timer.nsecsElapsed() / 1e9;
        if (!put) {
            std::fprintf(stderr, "Load Config failed\n");
            return 1;
        }
        qint64 bytes = g_read + g_written;
        loads.push_back({wall, bytes, wall / LineSeconds(bytes)});

        g_read = g_written = 0;
        timer.restart();
        QByteArray back;
        GetFile(QStringLiteral("TempCfg"), back, Command::GetConfig, nullptr, driver, kImageMaxSize);
        wall = timer.nsecsElapsed() / 1e9;
        if (back != image) {
            std::fprintf(stderr, "Get Config failed\n");
            return 1;
        }
        bytes = g_read + g_written;
        gets.push_back({wall, bytes, wall / LineSeconds(bytes)});
    }

    // The window's Load Config: the simulator's information block gives the
    // scanner values the writer needs, then the image goes and comes back.
    TScannerValues values;
    TScannerSession session(driver, values);
    QStringList lines;
    if (!session.GetInfos(lines).Ok()) {
        std::fprintf(stderr, "Get Infos failed\n");
        return 1;
    }
    const TXMLConfigType document = NewDefaultConfigDocument();
    for (int round = 0; round < kRounds; ++round) {
        g_read = g_written = 0;
        timer.restart();
        const TResult loaded = session.LoadValidatedConfig(document);
        const double wall = timer.nsecsElapsed() / 1e9;
        if (!loaded.Ok() || session.LastReadBack() != TReadBack::Verified) {
            std::fprintf(stderr, "Load Config with its read-back failed: %s\n", qPrintable(loaded.Text()));
            return 1;
        }
        const qint64 bytes = g_read + g_written;
        verified.push_back({wall, bytes, wall / LineSeconds(bytes)});
    }

    EndLink(driver);
    driver.Close();
    sim.terminate();
    sim.waitForFinished(30000);

    std::printf("Simulator paced at %u bit/s, 1024-byte blocks; full-size image of %d bytes\n", kBaud, kImageSize);
    Print("Load Config", loads, 1.02);
    Print("Get Config", gets, 1.02);
    Print("Load Config + read-back", verified, 1.03);
    return 0;
}

int IdleConnectBench()
{
    // A line nobody answers: a pseudo-terminal whose other end stays silent.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    const QString path = QString::fromLocal8Bit(ptsname(master));
    const int keep = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    termios tio{};
    tcgetattr(keep, &tio);
    cfmakeraw(&tio);
    tcsetattr(keep, TCSANOW, &tio);

    // As the window has it: messages processed and a close asked at every
    // turn of a wait, and between attempts.
    TComCipher80XX driver(CreateSystemSerialPort, SystemTickCount, [] { QCoreApplication::processEvents(); });
    driver.SetCancel([] { return false; });
    TConnectScanHooks hooks;
    hooks.ProcessMessages = [] { QCoreApplication::processEvents(); };
    hooks.Sleep = [] { QThread::msleep(1); };
    hooks.CloseRequested = [] { return false; };
    std::vector<double> shares;
    for (int round = 0; round < kConnectRounds; ++round) {
        const double cpuStart = CpuSeconds();
        QElapsedTimer timer;
        timer.start();
        const bool connected = ConnectScan(driver, {path}, 0, false, false, hooks);
        const double wall = timer.nsecsElapsed() / 1e9;
        const double cpu = CpuSeconds() - cpuStart;
        driver.Close();
        if (connected) {
            std::fprintf(stderr, "something answered\n");
            return 1;
        }
        std::printf("Connect attempt, no answer: %.2f s wall, %.3f s CPU (%.2f %% of one core)\n", wall, cpu,
                    100.0 * cpu / wall);
        shares.push_back(100.0 * cpu / wall);
    }
    ::close(keep);
    ::close(master);
    ReportGoal("Unanswered connect CPU", Median(shares), 1.0, "%.2f %%");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // "transfers" or "connect" runs that part alone.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int transfer = only == QLatin1String("connect") ? 0 : TransferBench();
    const int idle = only == QLatin1String("transfers") ? 0 : IdleConnectBench();
    return transfer != 0 ? transfer : idle;
}
