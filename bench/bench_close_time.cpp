// How long the main window takes to go once the user closes it, in each
// state of the scanner link, against the simulator paced as a 115200 bit/s
// line: from the close request to the end of the window's destruction (its
// shutdown included), the window run as the program runs it (event loop,
// quit on the last window closed, then destroyed).
//
//  1. idle, connected;
//  2. connect retrying on a port where nobody answers;
//  3. transfer running (an information block of about 4 KB in 10-byte
//     blocks, several seconds long on that line).
//
// Goal: at most 0.3 s in every state.

#include "main_window.h"
#include "progress_box.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRounds = 5;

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

// A port that exists and where nobody answers.
struct TSilentPort
{
    int Master = -1;
    int Slave = -1;
    QString Path;
    TSilentPort()
    {
        Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0 || !ptsname(Master))
            return;
        Path = QString::fromLocal8Bit(ptsname(Master));
        Slave = ::open(ptsname(Master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        if (Slave >= 0 && tcgetattr(Slave, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(Slave, TCSANOW, &tio);
        }
        ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
    }
    ~TSilentPort()
    {
        if (Slave >= 0)
            ::close(Slave);
        if (Master >= 0)
            ::close(Master);
    }
    void Drain() const
    {
        char buffer[256];
        while (::read(Master, buffer, sizeof buffer) > 0) {
        }
    }
};

struct TRound
{
    double Ms = -1;          // close request -> window destroyed
    bool StateHeld = false;  // the state was the one measured when the close came
};

// Starts a window listing `port`, runs `start` from its event loop, asks it
// to close after closeAfterMs and measures until it has been destroyed.
TRound Measure(const QString &port, int closeAfterMs, const std::function<void(TMainForm &)> &start,
               const std::function<bool(TMainForm &)> &inState)
{
    QTemporaryDir appDir;
    TMainFormOptions options;
    options.AppDirectory = appDir.path();
    options.Hooks.SearchValidePortCom = [port](TMainForm &form) { form.SearchPorts({port}); };
    options.Hooks.EndScannerLink = [](TMainForm &form) { form.EndScannerLink(); };
    auto *form = new TMainForm(options);
    form->show();

    TRound round;
    QElapsedTimer clock;
    qint64 closeAt = -1;
    QTimer::singleShot(0, form, [&] { start(*form); });
    QTimer::singleShot(closeAfterMs, form, [&] {
        round.StateHeld = inState(*form);
        closeAt = clock.nsecsElapsed();
        form->close();
    });
    clock.start();
    QApplication::exec(); // ends with the last window closed
    delete form;
    if (closeAt >= 0)
        round.Ms = double(clock.nsecsElapsed() - closeAt) / 1e6;
    return round;
}

void Report(const char *state, std::vector<TRound> rounds)
{
    std::vector<double> ms;
    int held = 0;
    for (const TRound &round : rounds) {
        ms.push_back(round.Ms);
        held += round.StateHeld ? 1 : 0;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s min %7.1f ms  median %7.1f ms  max %7.1f ms  (%d/%zu rounds in that state)%s\n", state,
                ms.front(), ms[ms.size() / 2], ms.back(), held, rounds.size(),
                ms.back() <= 300.0 ? "" : "  ABOVE 0.3 s");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TSim plain;
    QString bigInfo = QStringLiteral("ta=12&kn=84A1&dv=1&sv=6.3.0d_x");
    while (bigInfo.size() < 4000)
        bigInfo += QStringLiteral("&k%1=valeur-de-test").arg(bigInfo.size());
    TSim slow;
    TSilentPort silent;
    if (!plain.Start({"--baud", "115200"}) || silent.Path.isEmpty()
        || !slow.Start({"--baud", "115200", "--block-size", "10", "--info", bigInfo})) {
        std::fprintf(stderr, "bench_close_time: simulator or pseudo-terminal unavailable\n");
        return 1;
    }

    const auto connect = [](TMainForm &form) { form.ScanConnect->trigger(); };
    std::vector<TRound> idle, retrying, transfer;
    for (int i = 0; i < kRounds; ++i) {
        idle.push_back(Measure(plain.Path, 400, connect, [](TMainForm &form) {
            return form.Driver().Opened() && form.ScanGetConfig->isEnabled();
        }));
        retrying.push_back(Measure(silent.Path, 600, connect, [](TMainForm &form) {
            return form.ScanConnect->property("Tag").toInt() == 1;
        }));
        silent.Drain();
        // The connect's own Get Infos is the transfer.
        transfer.push_back(Measure(slow.Path, 600, connect, [](TMainForm &form) {
            return form.ProgressBox()->isVisible() && form.Driver().Opened();
        }));
    }
    std::printf("Close request to window destroyed, %d rounds, simulator at 115200 bit/s:\n", kRounds);
    Report("idle, connected", idle);
    Report("connect retrying", retrying);
    Report("transfer running", transfer);
    return 0;
}
