// From Ctrl+Q (FileExit) to the main window destroyed, with the connection
// test in each state it can be in against the local HTTPS test service:
// pausing after a success, waiting for a name server that does not answer,
// or holding a request the service accepted and never answers. Goal: 0.3 s
// in every state. The window runs offscreen.
//   cmake --build build --target bench_window_close && build/bench/bench_window_close

#include "appinfo.h"
#include "connexion_thread.h"
#include "main_window.h"
#include "stalled_lookup.h"
#include "web_actions.h"
#include "web_sim.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRounds = 10;

// No keyring for a window that never stores a password.
class TNoStore final : public TCredentialStore
{
public:
    TStoreResult ReadPassword(const QString &, QString &) override { return TStoreResult::NotFound; }
    TStoreResult WritePassword(const QString &, const QString &) override { return TStoreResult::Failed; }
    TStoreResult DeletePassword(const QString &) override { return TStoreResult::NotFound; }
};

struct TState
{
    const char *Name;
    const char *Fault;   // the service's behaviour
    // "title": after a test; "lookup": the name lookup began; else what the
    // service records once the request waits
    const char *Reached;
};

// Processes the window's events until `done` or 20 s; false on time-out.
template <typename F> bool WaitFor(F done)
{
    const QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// Milliseconds from FileExit to the end of the window's destructor, or -1
// when the state was not reached.
double CloseTime(TWebSim &sim, const TState &state)
{
    QJsonObject control;
    if (*state.Fault)
        control.insert(QStringLiteral("fault"), QString::fromLatin1(state.Fault));
    sim.SetControl(control);
    const QString what = QString::fromLatin1(state.Reached);
    const bool lookup = what == QLatin1String("lookup");
    qputenv("ORVANDEL_ENDPOINT", lookup ? QByteArray("https://") + StalledLookup::kStalledHost + "/apps3/"
                                        : sim.Endpoint().toUtf8());
    StalledLookup::Held = true;
    StalledLookup::Started = false;

    QTemporaryDir appDir;
    TNoStore store;
    TMainFormOptions options;
    options.AppDirectory = appDir.path();
    options.CredentialStore = &store;
    UseWebService(options.Hooks);
    auto window = std::make_unique<TMainForm>(std::move(options));
    window->show();

    const bool reached = WaitFor([&] {
        if (lookup)
            return StalledLookup::Started.load();
        return what == QLatin1String("title") ? window->windowTitle() == ConnectionTitle(true)
                                              : !sim.Recorded(what).isEmpty();
    });
    if (!reached)
        return -1;
    // Well inside the state: in the pause, or in the request's wait.
    WaitFor([start = std::chrono::steady_clock::now()] {
        return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(50);
    });

    const auto start = std::chrono::steady_clock::now();
    window->FileExit->trigger();
    window.reset();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    StalledLookup::Held = false;
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TWebSim sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "bench_window_close: %s\n", qPrintable(sim.Error));
        return 1;
    }
    const TState states[] = {
        {"pause after a success", "", "title"},
        {"host name lookup never answered", "", "lookup"},
        {"connection accepted, TLS never answered", "stall-accept", "connection"},
        {"request sent, no reply", "stall-headers", "request"},
        {"reply stalled in the body", "stall-body", "request"},
    };
    std::printf("FileExit to the window destroyed, %d rounds each (ms):\n", kRounds);
    std::printf("%-42s %8s %8s %8s\n", "state", "min", "median", "max");
    bool allUnderGoal = true;
    for (const TState &state : states) {
        std::vector<double> times;
        for (int round = 0; round < kRounds; ++round) {
            const double ms = CloseTime(sim, state);
            if (ms < 0) {
                std::fprintf(stderr, "bench_window_close: %s: state not reached\n", state.Name);
                return 1;
            }
            times.push_back(ms);
        }
        std::sort(times.begin(), times.end());
        std::printf("%-42s %8.2f %8.2f %8.2f\n", state.Name, times.front(), times[times.size() / 2], times.back());
        allUnderGoal = allUnderGoal && times.back() <= 300.0;
    }
    std::printf("every close within 300 ms: %s\n", allUnderGoal ? "yes" : "no");
    return 0;
}
