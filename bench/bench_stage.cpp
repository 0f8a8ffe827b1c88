// orvandel-cli stage on several ports at once: the same number of scanners
// per port on one port and on three, against simulators paced as 115200
// bit/s lines, each playing one scanner after another. The ports work in
// parallel, so three ports should take about the time of one: the goal is
// at most 1.1 times.

#include "bench_goal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kScannersPerPort = 5;
constexpr int kRounds = 5;
constexpr double kGoal = 1.1;

const char *const kConfig = "<?xml version=\"1.0\"?>\n"
                            "<Config><Config_Vorlenta><Server_Address>10.1.2.3</Server_Address>"
                            "<Server_Port>8443</Server_Port><Login>orga</Login></Config_Vorlenta></Config>\n";

struct TSim
{
    QProcess Process;
    QString Path;
};

std::unique_ptr<TSim> StartSim(int port)
{
    auto sim = std::make_unique<TSim>();
    QStringList serials;
    for (int i = 1; i <= kScannersPerPort; ++i)
        serials.append(QStringLiteral("P%1-S%2").arg(port).arg(i));
    sim->Process.start(QStringLiteral(ORVANDEL_SCANNER_SIM),
                       {"--baud", "115200", "--serial-sequence", serials.join(QLatin1Char(','))});
    if (!sim->Process.waitForStarted(30000))
        return nullptr;
    while (!sim->Process.canReadLine())
        if (!sim->Process.waitForReadyRead(30000))
            return nullptr;
    sim->Path = QString::fromLocal8Bit(sim->Process.readLine()).trimmed();
    return sim;
}

// Seconds for one run of stage over `ports` fresh simulators; -1 on failure.
double Run(const QString &config, int ports)
{
    std::vector<std::unique_ptr<TSim>> sims;
    QStringList arguments{"stage", config, "--count", QString::number(ports * kScannersPerPort)};
    for (int i = 0; i < ports; ++i) {
        sims.push_back(StartSim(i + 1));
        if (!sims.back())
            return -1;
        arguments << "--port" << sims.back()->Path;
    }
    QProcess stage;
    QElapsedTimer clock;
    clock.start();
    stage.start(QStringLiteral(ORVANDEL_CLI_PATH), arguments);
    const bool finished = stage.waitForFinished(600000);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const int lines = int(stage.readAllStandardOutput().count('\n')) - 1; // less the header
    for (auto &sim : sims) {
        sim->Process.terminate();
        sim->Process.waitForFinished(30000);
    }
    if (!finished || stage.exitCode() != 0 || lines != ports * kScannersPerPort) {
        std::fprintf(stderr, "stage failed: %s\n", stage.readAllStandardError().constData());
        return -1;
    }
    return seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("in.xml"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(kConfig) < 0)
        return 2;
    file.close();

    std::vector<double> one, three;
    for (int round = 0; round < kRounds; ++round) {
        const double a = Run(config, 1);
        const double b = Run(config, 3);
        if (a < 0 || b < 0)
            return 2;
        one.push_back(a);
        three.push_back(b);
        std::printf("round %d: 1 port %.3f s, 3 ports %.3f s\n", round + 1, a, b);
    }
    const double ratio = Median(three) / Median(one);
    std::printf("%d scanners per port at 115200 bit/s, median of %d rounds:\n", kScannersPerPort, kRounds);
    std::printf("  1 port : %.3f s (%.3f s a scanner)\n", Median(one), Median(one) / kScannersPerPort);
    std::printf("  3 ports: %.3f s\n", Median(three));
    std::printf("  ratio  : %.3f (goal <= %.1f) %s\n", ratio, kGoal, ratio <= kGoal ? "OK" : "ABOVE GOAL");
    ReportGoal("Stage on 3 ports / on 1 port", ratio, kGoal, "%.3f");
    // Measured: the table tells whether the goal is met.
    return 0;
}
