// "Préparation en série" as a technician runs it: the main window (offscreen),
// the staging window opened from its menu, every port ticked, a count of
// all the scanners, "Démarrer", until the run has ended and every row shows.
//
//  1. The same number of scanners per port on one port and on eight at
//     once, against simulators paced as 115200 bit/s lines, each playing
//     one scanner after another. The ports work in parallel: goal at most
//     1.15 times the time of one port.
//  2. "Arrêter" while eight ports wait for a scanner (pseudo-terminals where
//     nobody answers), to the run's end with every port closed: goal at
//     most 0.3 s.
//  3. The system's request to end (as SIGTERM) while eight ports prepare
//     scanners one after another, to the main window closed: the
//     preparations under way finish first, so the goal is at most one
//     scanner's time (measured in 1) plus 0.3 s. What follows the close is
//     the program's own shutdown, which bench_close_time measures.
//   cmake --build build --target bench_stage_window && build/bench/bench_stage_window

#include "bench_goal.h"
#include "control.h"
#include "main_window.h"
#include "memory_store.h"
#include "pty_fixture.h"
#include "sim_process.h"
#include "staging_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kScannersPerPort = 5;
constexpr int kManyPorts = 8;
constexpr int kRounds = 5;
constexpr double kGoal = 1.15;
constexpr double kStopGoal = 0.3;

// A main window whose port search lists `ports`, and its staging window
// opened from the menu with every port ticked.
struct TStaging
{
    QTemporaryDir AppDir;
    TMemoryStore Store;
    std::unique_ptr<TMainForm> Form;
    TStagingWindow *Window = nullptr;

    bool Open(const QStringList &ports)
    {
        TMainFormOptions options;
        options.AppDirectory = AppDir.path();
        options.CredentialStore = &Store;
        options.Hooks.SearchValidePortCom = [ports](TMainForm &form) { form.SearchPorts(ports); };
        Form = std::make_unique<TMainForm>(std::move(options));
        Form->show();
        Control<QAction>(*Form, "Staging1")->trigger();
        Window = Form->StagingWindow();
        if (!Window)
            return false;
        auto *grid = Control<QTableWidget>(*Window, "GridPorts");
        if (grid->rowCount() != ports.size())
            return false;
        for (int row = 0; row < grid->rowCount(); ++row)
            grid->item(row, 0)->setCheckState(Qt::Checked);
        return true;
    }
    // Until the run has ended (every port's thread and every row); false
    // after `limitMs`.
    bool WaitForEnd(int limitMs) const
    {
        QElapsedTimer clock;
        clock.start();
        while (Window->Running()) {
            if (clock.elapsed() > limitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        return true;
    }
};

// `ports` simulators, each handing out `scanners` serial numbers in turn
// (<prefix><port>-S<i>); false when one did not start.
bool StartSimulators(int ports, int scanners, const QString &prefix, std::vector<std::unique_ptr<TSimProcess>> &sims,
                     QStringList &paths)
{
    for (int port = 1; port <= ports; ++port) {
        QStringList serials;
        for (int i = 1; i <= scanners; ++i)
            serials.append(QStringLiteral("%1%2-S%3").arg(prefix).arg(port).arg(i));
        sims.push_back(std::make_unique<TSimProcess>());
        if (!sims.back()->Start({"--baud", "115200", "--serial-sequence", serials.join(QLatin1Char(','))}))
            return false;
        paths.append(sims.back()->Path);
    }
    return true;
}

// Seconds from "Démarrer" to the end of a run of kScannersPerPort scanners
// on each of `ports` fresh simulators; -1 on failure.
double Run(int ports)
{
    std::vector<std::unique_ptr<TSimProcess>> sims;
    QStringList paths;
    if (!StartSimulators(ports, kScannersPerPort, QStringLiteral("P"), sims, paths))
        return -1;
    TStaging staging;
    if (!staging.Open(paths))
        return -1;
    const int all = ports * kScannersPerPort;
    Control<QCheckBox>(*staging.Window, "CheckStopAfter")->setChecked(true);
    Control<QSpinBox>(*staging.Window, "EditStopCount")->setValue(all);

    QElapsedTimer clock;
    clock.start();
    Control<QPushButton>(*staging.Window, "btnStart")->click();
    const bool ended = staging.WaitForEnd(600000);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const QString counts = Control<QLabel>(*staging.Window, "LblCounts")->text();
    if (!ended || counts != QStringLiteral("%1 préparées, 0 en échec").arg(all)) {
        std::fprintf(stderr, "run on %d ports failed: %s\n", ports, qPrintable(counts));
        return -1;
    }
    return seconds;
}

// Seconds from "Arrêter" to the run's end while kManyPorts ports wait for a
// scanner; -1 on failure.
double Stop()
{
    std::vector<std::unique_ptr<TPty>> silent;
    QStringList paths;
    for (int i = 0; i < kManyPorts; ++i) {
        silent.push_back(std::make_unique<TPty>());
        if (silent.back()->SlavePath.isEmpty())
            return -1;
        paths.append(silent.back()->SlavePath);
    }
    TStaging staging;
    if (!staging.Open(paths))
        return -1;
    Control<QPushButton>(*staging.Window, "btnStart")->click();
    // Well into the waits: each port has retried its handshake many times.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);

    QElapsedTimer clock;
    clock.start();
    Control<QPushButton>(*staging.Window, "btnStop")->click();
    if (!staging.WaitForEnd(30000))
        return -1;
    return double(clock.nsecsElapsed()) / 1e9;
}

// Seconds from the system's request to end to the main window closed,
// while kManyPorts ports prepare scanners; -1 on failure.
double CloseDuringRun()
{
    std::vector<std::unique_ptr<TSimProcess>> sims;
    QStringList paths;
    if (!StartSimulators(kManyPorts, 200, QStringLiteral("C"), sims, paths))
        return -1;
    TStaging staging;
    if (!staging.Open(paths))
        return -1;
    Control<QPushButton>(*staging.Window, "btnStart")->click();
    // Every port well into its scanners.
    auto *rows = Control<QTableWidget>(*staging.Window, "GridResults");
    QElapsedTimer settle;
    settle.start();
    while (rows->rowCount() < 2 * kManyPorts) {
        if (settle.elapsed() > 60000)
            return -1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }

    QElapsedTimer clock;
    clock.start();
    staging.Form->CloseFromSystem();
    while (staging.Form->isVisible() || staging.Window->Running()) {
        if (clock.elapsed() > 30000)
            return -1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::vector<double> one, many, stops, closes;
    for (int round = 0; round < kRounds; ++round) {
        const double a = Run(1);
        const double b = Run(kManyPorts);
        const double c = Stop();
        const double d = CloseDuringRun();
        if (a < 0 || b < 0 || c < 0 || d < 0)
            return 2;
        one.push_back(a);
        many.push_back(b);
        stops.push_back(c);
        closes.push_back(d);
        std::printf("round %d: 1 port %.3f s, %d ports %.3f s, stop %.3f s, close %.3f s\n", round + 1, a, kManyPorts,
                    b, c, d);
        std::fflush(stdout);
    }
    const double ratio = Median(many) / Median(one);
    std::printf("%d scanners per port at 115200 bit/s, median of %d rounds:\n", kScannersPerPort, kRounds);
    std::printf("  1 port  : %.3f s (%.3f s a scanner)\n", Median(one), Median(one) / kScannersPerPort);
    std::printf("  %d ports: %.3f s\n", kManyPorts, Median(many));
    std::printf("  ratio   : %.3f (goal <= %.2f)\n", ratio, kGoal);
    ReportGoal("Staging window on 8 ports / on 1 port", ratio, kGoal, "%.3f");
    ReportGoal("Staging window stop while 8 ports wait, slowest", Largest(stops), kStopGoal, "%.3f s");
    // One scanner's whole preparation, waits between scanners included.
    const double scanner = Median(one) / kScannersPerPort;
    std::printf("  one scanner: %.3f s; close during a run, slowest: %.3f s\n", scanner, Largest(closes));
    ReportGoal("Staging window: end asked during a run to window closed, slowest", Largest(closes), scanner + kStopGoal,
               "%.3f s");
    // Measured: the table tells whether the goals are met.
    return 0;
}
