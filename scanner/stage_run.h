#pragma once
// Preparing many scanners with one configuration: one link per port, each
// in its own thread with its own driver, scanner values and session, so no
// two exchanges ever share a port or a buffer. On each port: wait for a
// scanner to answer the handshake, read its information block, write the
// image for that scanner's own application version, kernel and device,
// load it, read it back and compare, end the link, then wait for the next
// scanner on that port.
//
// The next scanner. A cradle or a cable keeps a scanner on the line after
// it was prepared, and the scanner may answer the handshake again at once;
// it must not be prepared twice in a row. What tells scanners apart is the
// serial number of the information block ("se") and whether the line went
// silent (a handshake nobody answered: the scanner was taken off):
//  - another serial number is another scanner, prepared at once (a cable
//    swapped faster than we look);
//  - the same serial number is never prepared again while the line stayed
//    busy; after a silence it is prepared again only if its last attempt
//    failed (a user re-seats a scanner to try again, but one prepared well
//    and re-seated, or one that restarted, is left alone);
//  - a scanner without serial number, or whose information block did not
//    come, is told apart by the silence alone.
// While the same scanner stays, the port looks again every PollPauseMs.
//
// Stopping: after Count scanners in all (prepared or failed), or on
// RequestStop. A stop never cuts an exchange: a scanner whose preparation
// has begun is finished, a link up is ended with command 4, and only the
// waits for a scanner end early.

#include "config_document.h"
#include "result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A port of the run, and whether its scanners sit in a cradle (the cradle's
// speed is negotiated again for every link).
struct TStagePort
{
    QString Name;
    bool Cradle = false;
};

struct TStageOptions
{
    QList<TStagePort> Ports;
    int Count = 0; // scanners in all before stopping; 0: until stopped
    int PollPauseMs = 500;
};

// One scanner's line of the run and row of the report.
struct TStageRecord
{
    QString Port;
    QString Serial;     // "se", empty when the scanner did not say
    QString AppVersion; // "sv" as the scanner gave it
    bool Ok = false;
    QString Result;     // French: what the read-back found, or the failure
    double Seconds = 0; // handshake answered to link ended
};

// What a port remembers of the scanner it handled last.
struct TLastScanner
{
    bool Any = false;
    QString Serial;
    bool Succeeded = false;
};

// Whether the scanner now on the line is one to prepare (see above).
// serial: "se" of its information block, empty when the block has none;
// no value when the block did not come. lineWentSilent: a handshake went
// unanswered since the last scanner was handled.
bool IsNextScanner(const TLastScanner &last, const std::optional<QString> &serial, bool lineWentSilent);

class TStageRun
{
public:
    // root: the configuration, already validated. Each port gets its own
    // copy, made here, so no document is shared between threads.
    TStageRun(const TXMLConfigType &root, TStageOptions options);
    ~TStageRun(); // RequestStop, then waits for every port
    TStageRun(const TStageRun &) = delete;
    TStageRun &operator=(const TStageRun &) = delete;

    // Called from the port threads, never two at once (one lock), so the
    // caller may print and write files in them without a lock of its own.
    struct THooks
    {
        // A new scanner's preparation begins (its information block read).
        std::function<void(const QString &port, const QString &serial, const QString &appVersion)> Starts;
        std::function<void(const TStageRecord &record)> Done;
        // The port cannot be used (it would not open, or the cradle did not
        // answer); the port stops, the others go on.
        std::function<void(const QString &port, const TResult &failure)> PortFailed;
    };

    void Start(THooks hooks);
    // Any thread, also from a signal's delivery.
    void RequestStop() { m_stop = true; }
    bool StopRequested() const { return m_stop; }
    // Every port has ended (after Start). An atomic the caller may poll
    // from its event loop: no call crosses from a port thread into Qt's.
    bool Finished() const { return m_running == 0; }
    // Blocks until every port has ended.
    void Wait();

private:
    void RunPort(int index);
    bool Ending() const;
    bool ClaimScanner();
    void PauseUnlessEnding(int milliseconds) const;
    template <typename F> void Report(F &&call);

    TStageOptions m_options;
    std::vector<TXMLConfigType> m_roots; // one per port
    THooks m_hooks;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_claimed{0};
    std::atomic<int> m_running{0};
    std::mutex m_reportLock;
};
