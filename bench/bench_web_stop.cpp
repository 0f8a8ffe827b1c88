// How long shutdown waits for the connection-test thread: the time from
// asking it to stop to its end, in each state it can be in, against the
// local HTTPS test service. The window closes right after this wait, so it
// is what stands between Ctrl+Q and the window being gone (goal: 0.3 s),
// even while the service accepted the connection and never answers.
//   cmake --build build --target bench_web_stop && build/bench/bench_web_stop

#include "bench_goal.h"
#include "connexion_thread.h"
#include "web_sim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 20;

struct TState
{
    const char *Name;
    const char *Fault;   // the service's behaviour
    const char *Reached; // "title": after a test; else what the service records once the request waits
};

// Milliseconds from Stop() to the thread's end, or -1 when the state was
// not reached or the thread did not end within 30 s.
double StopTime(TWebSim &sim, const TState &state)
{
    QJsonObject control;
    if (*state.Fault)
        control.insert(QStringLiteral("fault"), QString::fromLatin1(state.Fault));
    sim.SetControl(control);

    TNetConfig session;
    session.SetCredentials(QStringLiteral("jean"), QStringLiteral("secret"));
    TConnexionThread thread(QStringLiteral("13"), QString(), QString(), session, sim.Service());
    std::atomic<int> titles{0};
    QObject::connect(
        &thread, &TConnexionThread::TitleChanged, &thread, [&titles] { ++titles; }, Qt::DirectConnection);
    thread.Start();

    const QDeadlineTimer reached(20000);
    const QString what = QString::fromLatin1(state.Reached);
    while (what == QLatin1String("title") ? titles == 0 : sim.Recorded(what).isEmpty()) {
        if (reached.hasExpired())
            return -1;
        QThread::msleep(5);
    }
    // Well inside the state: in the pause, or in the request's wait.
    QThread::msleep(50);

    const auto start = std::chrono::steady_clock::now();
    thread.Stop();
    if (!thread.wait(30000))
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TWebSim sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "bench_web_stop: %s\n", qPrintable(sim.Error));
        return 1;
    }
    const TState states[] = {
        {"pause after a success", "", "title"},
        {"connection accepted, TLS never answered", "stall-accept", "connection"},
        {"request sent, no reply", "stall-headers", "request"},
        {"reply stalled in the body", "stall-body", "request"},
    };
    std::printf("Stop() to the thread's end, %d rounds each (ms):\n", kRounds);
    std::printf("%-42s %8s %8s %8s\n", "state", "min", "median", "max");
    std::vector<double> all;
    for (const TState &state : states) {
        std::vector<double> times;
        for (int round = 0; round < kRounds; ++round) {
            const double ms = StopTime(sim, state);
            if (ms < 0) {
                std::fprintf(stderr, "bench_web_stop: %s: state not reached or thread not ended\n", state.Name);
                return 1;
            }
            times.push_back(ms);
        }
        std::sort(times.begin(), times.end());
        std::printf("%-42s %8.2f %8.2f %8.2f\n", state.Name, times.front(), times[times.size() / 2], times.back());
        all.insert(all.end(), times.begin(), times.end());
    }
    // The thread's part of every close; the whole close is bench_close_time.
    ReportGoal("Web thread stop, slowest of all states", Largest(all) / 1000, 0.3, "%.3f s");
    return 0;
}
