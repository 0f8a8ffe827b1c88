// How long the program takes to stand:
//  1. from the start of the process to its main window on screen: the
//     program itself (a copy of build/app/orvandel in a throw-away folder, so
//     its config.txt and Log stay there), run offscreen with
//     ORVANDEL_SHOWN_NOTICE, which makes it write "shown" once the window is
//     exposed; the connection test talks to the local HTTPS test service.
//     Goal: 0.5 s.
//  2. the port search alone, as start-up runs it, on this system's serial
//     devices. Goal: 50 ms.
//   cmake --build build --target bench_startup && build/bench/bench_startup

#include "bench_goal.h"
#include "com_cipher.h"
#include "port_search.h"
#include "web_sim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int kStartRounds = 7;
constexpr int kSearchRounds = 21;

// Milliseconds from the process's start to "shown", or -1. The program is
// then asked to end as the system asks it (SIGTERM) and must end cleanly.
double StartToShown(const QString &program)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    child.start(program, {});
    double ms = -1;
    const QDeadlineTimer deadline(30000);
    while (ms < 0 && !deadline.hasExpired() && child.state() != QProcess::NotRunning) {
        if (!child.canReadLine() && !child.waitForReadyRead(int(deadline.remainingTime())))
            continue;
        while (child.canReadLine())
            if (child.readLine().trimmed() == "shown")
                ms = clock.nsecsElapsed() / 1e6;
    }
    child.terminate();
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished(30000);
        return -1;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    // The window's driver, as start-up sets it up.
    TComCipher80XX driver(CreateSystemSerialPort, SystemTickCount, [] { QCoreApplication::processEvents(); });
    driver.SetDataBits(1);
    driver.SetParity(0);
    driver.SetSpeed(4);
    const QStringList candidates = SerialPortCandidates();
    std::vector<double> searches;
    QStringList ports;
    for (int round = 0; round < kSearchRounds; ++round) {
        ports.clear();
        QElapsedTimer clock;
        clock.start();
        SearchValidePortCom(driver, ports, candidates);
        searches.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("Port search, %d rounds: %lld candidates (%s), %lld usable; min %.2f ms, median %.2f ms, max %.2f ms\n",
                kSearchRounds, static_cast<long long>(candidates.size()), qPrintable(candidates.join(QLatin1Char(' '))),
                static_cast<long long>(ports.size()), *std::min_element(searches.begin(), searches.end()),
                Median(searches), Largest(searches));
    ReportGoal("Port search", Median(searches), 50, "%.2f ms");

    TWebSim sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "bench_startup: %s\n", qPrintable(sim.Error));
        return 1;
    }
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("orvandel"));
    if (!folder.isValid() || !QFile::copy(QStringLiteral(ORVANDEL_PROGRAM), program)) {
        std::fprintf(stderr, "bench_startup: cannot copy %s\n", ORVANDEL_PROGRAM);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORVANDEL_SHOWN_NOTICE", "1");
    std::vector<double> starts;
    for (int round = 0; round < kStartRounds; ++round) {
        const double ms = StartToShown(program);
        if (ms < 0) {
            std::fprintf(stderr, "bench_startup: the program did not show its window or did not end cleanly\n");
            return 1;
        }
        starts.push_back(ms);
    }
    std::printf("Process start to main window shown (offscreen), %d rounds: min %.1f ms, median %.1f ms, "
                "max %.1f ms\n",
                kStartRounds, *std::min_element(starts.begin(), starts.end()), Median(starts), Largest(starts));
    ReportGoal("Start to window shown", Median(starts) / 1000, 0.5, "%.3f s");
    return 0;
}
