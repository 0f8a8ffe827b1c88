// How long the program takes to end once the system asks it to close
// (SIGTERM, which closes the window as Quit does), from the request to the
// end of the process, in each state where something could hold it:
//
//  1. idle: connected to the simulator, the connection test in its pause;
//  2. connect retrying on a port where nobody answers;
//  3. transfer running (an information block of about 4 KB in 10-byte
//     blocks, several seconds long at 115200 bit/s);
//  4. the connection test waiting on a name server that never answers;
//  5. ... on the local HTTPS test service that accepted the connection and
//     never answers TLS, never answers the request, or stalls in the body.
//
// Each round is a child process (this program with --child) that runs the
// window as the program does (RunMainWindow), offscreen, with the
// simulator's port in its list; it says "ready" once in the state, and at
// the close whether the state still held. Goal: at most 0.3 s in every
// state.
//   cmake --build build --target bench_close_time && build/bench/bench_close_time

#include "bench_goal.h"
#include "connexion_thread.h"
#include "control.h"
#include "main_window.h"
#include "program.h"
#include "progress_box.h"
#include "pty_fixture.h"
#include "scanner_actions.h"
#include "stalled_lookup.h"
#include "translations.h"
#include "web_actions.h"
#include "web_sim.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRounds = 5;

enum class TState { Idle, Retrying, Transfer, Lookup, StallAccept, StallHeaders, StallBody };

struct TStateInfo
{
    TState State;
    const char *Key;
    const char *Name;
    const char *Fault;   // the test service's behaviour
    const char *Waiting; // what the service records once the request waits ("" : nothing to wait for)
};

const TStateInfo kStates[] = {
    {TState::Idle, "idle", "idle, connected", "", ""},
    {TState::Retrying, "retrying", "connect retrying", "", ""},
    {TState::Transfer, "transfer", "transfer running", "", ""},
    {TState::Lookup, "lookup", "web: name lookup never answered", "", ""},
    {TState::StallAccept, "stall-accept", "web: TLS never answered", "stall-accept", "connection"},
    {TState::StallHeaders, "stall-headers", "web: request sent, no reply", "stall-headers", "request"},
    {TState::StallBody, "stall-body", "web: reply stalled in the body", "stall-body", "request"},
};

const TStateInfo *FindState(const char *key)
{
    for (const TStateInfo &info : kStates)
        if (std::strcmp(info.Key, key) == 0)
            return &info;
    return nullptr;
}

// No keyring for a window that never stores a password.
class TNoStore final : public TCredentialStore
{
public:
    TStoreResult ReadPassword(const QString &, QString &) override { return TStoreResult::NotFound; }
    TStoreResult WritePassword(const QString &, const QString &) override { return TStoreResult::Failed; }
    TStoreResult DeletePassword(const QString &) override { return TStoreResult::NotFound; }
};

void Say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Whether the window is in the state measured; `since` is how long it has
// run its event loop, so that a state is well under way when it counts.
bool InState(TState state, TMainForm &form, qint64 sinceMs)
{
    switch (state) {
    case TState::Idle:
        return form.Scanner().Controller().Driver().Opened() && !form.Scanner().Busy()
               && Control<QAction>(form, "ScanGetConfig")->isEnabled() && form.windowTitle() == ConnectionTitle(true);
    case TState::Retrying: return Control<QAction>(form, "ScanConnect")->property("Tag").toInt() == 1 && sinceMs > 300;
    case TState::Transfer:
        return form.ProgressBox()->isVisible() && form.Scanner().Controller().Driver().Opened() && sinceMs > 300;
    case TState::Lookup: return StalledLookup::Started && StalledLookup::Held;
    case TState::StallAccept:
    case TState::StallHeaders:
    case TState::StallBody: return true; // the parent sees the service holding the request
    }
    return false;
}

// Reports at the close whether the state still held then.
class TCloseProbe final : public QObject
{
public:
    TCloseProbe(TState state, const QElapsedTimer &clock) : m_state(state), m_clock(clock) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && !m_said) {
            m_said = true;
            Say(InState(m_state, *static_cast<TMainForm *>(watched), m_clock.elapsed()) ? "held" : "lost");
        }
        return false;
    }

private:
    TState m_state;
    const QElapsedTimer &m_clock;
    bool m_said = false;
};

int Child(int argc, char *argv[], const TStateInfo &info, const QString &port)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvandel"));
    InstallQtFrenchTranslation(app);

    QTemporaryDir appDir;
    TNoStore store;
    TMainFormOptions options;
    options.AppDirectory = appDir.path();
    options.CredentialStore = &store;
    options.Hooks.SearchValidePortCom = [port](TMainForm &form) { form.SearchPorts({port}); };
    options.Hooks.EndScannerLink = [](TMainForm &form) { form.EndScannerLink(); };
    UseWebService(options.Hooks);

    QElapsedTimer clock;
    TCloseProbe probe(info.State, clock);
    QTimer watch;
    return RunMainWindow(app, std::move(options), [&](TMainForm &form) {
        form.installEventFilter(&probe);
        clock.start();
        if (info.State == TState::Idle || info.State == TState::Retrying || info.State == TState::Transfer)
            QTimer::singleShot(0, &form, [&form] { Control<QAction>(form, "ScanConnect")->trigger(); });
        // Runs in the event loop and inside the driver's waits alike.
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, &form, [&] {
            if (InState(info.State, form, clock.elapsed())) {
                watch.stop();
                Say("ready");
            }
        });
        watch.start();
    });
}

// The simulator on its own pseudo-terminal.
struct TSim
{
    QProcess Process;
    QString Path;

    bool Start(const QStringList &arguments)
    {
        Process.start(QStringLiteral(ORVANDEL_SCANNER_SIM), arguments);
        if (!Process.waitForStarted(30000))
            return false;
        while (!Process.canReadLine())
            if (!Process.waitForReadyRead(30000))
                return false;
        Path = QString::fromLocal8Bit(Process.readLine()).trimmed();
        return Path.startsWith(QLatin1Char('/'));
    }
    ~TSim()
    {
        Process.terminate();
        if (!Process.waitForFinished(30000))
            Process.kill();
    }
};

// Reads the child's lines until `line`; false on its end or after 30 s.
bool WaitForLine(QProcess &child, const QByteArray &line, QByteArrayList *seen = nullptr)
{
    const QDeadlineTimer deadline(30000);
    for (;;) {
        while (child.canReadLine()) {
            const QByteArray got = child.readLine().trimmed();
            if (seen)
                seen->append(got);
            if (got == line)
                return true;
        }
        if (deadline.hasExpired() || child.state() == QProcess::NotRunning)
            return false;
        child.waitForReadyRead(100);
    }
}

// Milliseconds from SIGTERM to the child's end, or -1 when the round did
// not reach its state, the state did not hold at the close or the child
// did not end cleanly.
double CloseRound(const QString &self, const TStateInfo &info, const QString &port, TWebSim &sim, QString &why)
{
    QJsonObject control;
    if (*info.Fault)
        control.insert(QStringLiteral("fault"), QString::fromLatin1(info.Fault));
    sim.SetControl(control);
    qputenv("ORVANDEL_ENDPOINT", info.State == TState::Lookup
                                     ? QByteArray("https://") + StalledLookup::kStalledHost + "/apps3/"
                                     : sim.Endpoint().toUtf8());

    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(self, {QStringLiteral("--child"), QString::fromLatin1(info.Key), port});
    if (!WaitForLine(child, "ready")) {
        why = QStringLiteral("state not reached");
        child.kill();
        child.waitForFinished(30000);
        return -1;
    }
    if (*info.Waiting) {
        const QDeadlineTimer deadline(20000);
        while (sim.Recorded(QString::fromLatin1(info.Waiting)).isEmpty() && !deadline.hasExpired())
            QThread::msleep(5);
    }
    // Well inside the state.
    QThread::msleep(50);

    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(child.processId()), SIGTERM);
    const bool ended = child.waitForFinished(30000);
    const double ms = clock.nsecsElapsed() / 1e6;
    QByteArrayList seen;
    WaitForLine(child, "held", &seen);
    if (!ended || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        why = QStringLiteral("the program did not end cleanly");
        child.kill();
        child.waitForFinished(30000);
        return -1;
    }
    if (!seen.contains("held")) {
        why = QStringLiteral("the state was over when the close came");
        return -1;
    }
    if (*info.Waiting && sim.Recorded(QString::fromLatin1(info.Waiting)).isEmpty()) {
        why = QStringLiteral("the service never held the request");
        return -1;
    }
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        const TStateInfo *info = FindState(argv[2]);
        return info ? Child(argc, argv, *info, QString::fromLocal8Bit(argv[3])) : 2;
    }

    QCoreApplication app(argc, argv);
    TWebSim web;
    if (!web.Start()) {
        std::fprintf(stderr, "bench_close_time: %s\n", qPrintable(web.Error));
        return 1;
    }
    TSim plain;
    QString bigInfo = QStringLiteral("ta=12&kn=84A1&dv=1&sv=6.3.0d_x");
    while (bigInfo.size() < 4000)
        bigInfo += QStringLiteral("&k%1=valeur-de-test").arg(bigInfo.size());
    const QStringList slowArguments{"--baud", "115200", "--block-size", "10", "--info", bigInfo};
    TPty silent; // a port that exists and where nobody answers
    if (!plain.Start({"--baud", "115200"}) || silent.SlavePath.isEmpty()) {
        std::fprintf(stderr, "bench_close_time: simulator or pseudo-terminal unavailable\n");
        return 1;
    }

    const QString self = QCoreApplication::applicationFilePath();
    std::printf("SIGTERM to the end of the process, %d rounds each (ms):\n", kRounds);
    std::printf("%-36s %8s %8s %8s\n", "state", "min", "median", "max");
    std::vector<double> medians;
    for (const TStateInfo &info : kStates) {
        std::vector<double> times;
        for (int round = 0; round < kRounds; ++round) {
            // A transfer cut by the close leaves its simulator in the middle
            // of a message: each round gets a fresh one.
            TSim slow;
            if (info.State == TState::Transfer && !slow.Start(slowArguments)) {
                std::fprintf(stderr, "bench_close_time: simulator unavailable\n");
                return 1;
            }
            const QString port = info.State == TState::Retrying   ? silent.SlavePath
                                 : info.State == TState::Transfer ? slow.Path
                                                                  : plain.Path;
            QString why;
            const double ms = CloseRound(self, info, port, web, why);
            silent.Written();
            if (ms < 0) {
                std::fprintf(stderr, "bench_close_time: %s: %s\n", info.Name, qPrintable(why));
                return 1;
            }
            times.push_back(ms);
        }
        std::printf("%-36s %8.1f %8.1f %8.1f\n", info.Name, *std::min_element(times.begin(), times.end()),
                    Median(times), Largest(times));
        std::fflush(stdout);
        medians.push_back(Median(times));
    }
    int i = 0;
    for (const TStateInfo &info : kStates)
        ReportGoal((std::string("Close to process end, ") + info.Name).c_str(), medians[i++] / 1000, 0.3, "%.3f s");
    return 0;
}
