#pragma once
// The background test of the web service: from start-up to shutdown, one
// request (action "13") with the stored credentials, then a pause of about
// 30 s after a success or 3 s after a failure. The outcome goes to the
// session's Connected flag and, as the window's new title, to the main
// thread through a queued signal; the thread never touches a widget.

#include "error.h"
#include "net_config.h"
#include "web_request.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

// "Orvandel - Ver a.b.c.d - Build du <date> -  Connecté" (or "Déconnecté");
// the build part only when the executable file is found, its date read anew.
QString ConnectionTitle(bool connected);

class TConnexionThread : public QThread
{
    Q_OBJECT
public:
    // Nothing runs before Start. `session` is not owned and must outlive the
    // thread; every test goes to `service`.
    TConnexionThread(const QString &action, const QString &repId, const QString &extra, TNetConfig &session,
                     const TWebService &service, QObject *parent = nullptr);
    // Stops the thread and waits for its end.
    ~TConnexionThread() override;

    // Starts the tests one step below normal priority.
    void Start() { start(QThread::LowPriority); }
    // Asks the thread to end: a pause ends at once and a request in progress
    // is cut, whatever it waits for. Any thread; returns at once.
    void Stop();
    // Stop, then wait until the thread has ended.
    void StopAndWait();

    TErrorCode LastResult() const { return m_lastResult.load(); }
    int PeriodMs() const { return m_periodMs.load(); }

    // Time-outs of the requests (tests); the stop is the thread's own. Set
    // before Start.
    void SetRequestOptions(const TWebRequestOptions &options);
    // Replaces the 100 ms sleep of each pause round (tests): called with the
    // round's index and the number of rounds of the pause. Set before Start.
    using TPauseRound = std::function<void(int round, int rounds)>;
    void SetPauseRound(TPauseRound pauseRound) { m_pauseRound = std::move(pauseRound); }

signals:
    // The connection title after each test. Emitted from the thread: connect
    // it to an object of the main thread, so that it arrives queued there.
    void TitleChanged(const QString &title);
    // The same outcome for the window's status bar, just before the title:
    // whether the service answered and accepted, and otherwise the French
    // text of the failure (as the log line gives it).
    void StateChanged(bool connected, const QString &failure);

protected:
    void run() override;

private:
    void TestConnection();
    void Pause();

    const QString Action;
    const QString RepId;
    const QString Extra;
    TNetConfig &Session;
    const TWebService Service;
    QByteArray ReplyBody;
    std::atomic<TErrorCode> m_lastResult{0};
    std::atomic<int> m_periodMs{0};

    TWebRequestOptions m_options;
    TWebStop m_webStop;
    TPauseRound m_pauseRound;
    std::mutex m_pauseLock;
    std::condition_variable m_pauseWake;
    std::atomic<bool> m_stopRequested{false};
};
