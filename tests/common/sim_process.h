#pragma once
// The scanner simulator as a child process on its own pseudo-terminal, and
// the short link waits of the fault rows run against it.

#include <QProcess>
#include <QString>
#include <QStringList>

// Rows that fail by a time-out wait this long (handshake, first block or
// acknowledgement, later block; ORVANDEL_LINK_TIMEOUTS form) instead of the
// scanner application's 100 ms, 5 s and 1 s: the fake-port tests check those
// waits on a virtual clock, and one end-to-end row per kind of wait keeps
// them in real time. Long enough for a loaded machine under the sanitizers.
inline const char *const kShortLinkWaits = "100,500,250";

// Those real-time rows, and the rows on a slow line, take seconds each. The
// test command runs them as they are in its normal pass; its sanitizer pass
// sets ORVANDEL_TESTS_REAL_TIME=0, and there they take the same paths with
// the short waits (or the full speed of the line).
inline bool RealTimeRows()
{
    return qEnvironmentVariable("ORVANDEL_TESTS_REAL_TIME") != QLatin1String("0");
}

class TSimProcess
{
public:
    ~TSimProcess() { Stop(); }

    // Starts the simulator; false when it gave no device path.
    bool Start(const QStringList &arguments)
    {
        m_process.setProgram(QStringLiteral(ORVANDEL_SCANNER_SIM));
        m_process.setArguments(arguments);
        m_process.start();
        if (!m_process.waitForStarted(30000))
            return false;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return false;
        }
        Path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        return Path.startsWith(QLatin1Char('/'));
    }

    // Stops the simulator; true when it ended by itself on the signal, with
    // no error (a sanitizer report would end it otherwise).
    bool StopCleanly()
    {
        Stop();
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    // SIGKILL, as a scanner that dies or an adapter pulled out: nothing of
    // the simulator runs after it, and its pseudo-terminal closes.
    void Kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(30000);
    }

    // Whether the simulator has ended (killed, or gone from the line by
    // itself), waiting for its end a while. A pseudo-terminal's path does not
    // tell: the system gives its number to the next one opened, which may be
    // another test's simulator.
    bool Gone()
    {
        if (m_process.state() != QProcess::NotRunning)
            m_process.waitForFinished(30000);
        return m_process.state() == QProcess::NotRunning;
    }

    // What the simulator reported on standard error, after Stop.
    QString Errors() const { return m_errors; }

    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(30000)) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
        m_errors = QString::fromUtf8(m_process.readAllStandardError());
    }

    QString Path;

private:
    QProcess m_process;
    QString m_errors;
};
