/*
 * Runs a background loop that probes a web service with one request and stores the outcome in the
 * shared session. It reports the outcome through signals, then waits 30 seconds after a success or
 * 3 seconds after a failure before probing again. Stop may be called from another thread: it sets
 * the stop flag, wakes the pause and cancels the request in flight through the stop object placed
 * in the request options. The destructor stops the thread and waits for it to end.
 */
#include "connexion_thread.h"

#include "appinfo.h"
#include "log.h"

#include <chrono>

namespace {
constexpr int kSuccessPeriodMs = 30000;
constexpr int kFailurePeriodMs = 3000;
constexpr int kPauseRoundMs = 100;
} // namespace

QString ConnectionTitle(bool connected)
{
    QString title = QStringLiteral("Orvandel - ") + VersionText(QStringLiteral("Ver "));
    QString date;
    if (BuildDate(date))
        title += QStringLiteral(" - Build du ") + date;
    return title + QStringLiteral(" -  ") + (connected ? QStringLiteral("Connecté") : QStringLiteral("Déconnecté"));
}

TConnexionThread::TConnexionThread(const QString &action, const QString &repId, const QString &extra,
                                   TNetConfig &session, const TWebService &service, QObject *parent)
    : QThread(parent), Action(action), RepId(repId), Extra(extra), Session(session), Service(service)
{}

TConnexionThread::~TConnexionThread()
{
    StopAndWait();
}

void TConnexionThread::Stop()
{
    {
        // Setting the flag under the lock the pause waits on keeps the wake-up from being lost
        // between the pause's check and its wait.
        std::lock_guard lock(m_pauseLock);
        m_stopRequested = true;
    }
    m_pauseWake.notify_all();
    m_webStop.Stop();
}

void TConnexionThread::StopAndWait()
{
    Stop();
    wait();
}

void TConnexionThread::SetRequestOptions(const TWebRequestOptions &options)
{
    m_options = options;
}

void TConnexionThread::run()
{
    WriteLog(QStringLiteral("Thread test connexion démarré"));
    while (!m_stopRequested) {
        TestConnection();
        if (m_stopRequested)
            break;
        Pause();
    }
    WriteLog(QStringLiteral("Thread test connexion terminé"));
}

void TConnexionThread::TestConnection()
{
    // Works on a copy, so the stop object is attached without touching the stored options.
    TWebRequestOptions options = m_options;
    options.Stop = &m_webStop;
    const TErrorCode result = SendWebRequest(Action, RepId, Extra, ReplyBody, Session, Service, options);
    // A request cut by the shutdown says nothing about the service.
    if (result == ErrorCodes::HttpCancelled && m_stopRequested)
        return;

    m_lastResult = result;
    const bool connected = result == 0;
    Session.SetConnected(connected);
    const QString failure = connected ? QString() : TError().WebErrorText(result);
    if (!connected)
        WriteLog(QStringLiteral("Thread test connexion : Erreur de connexion ( ") + failure + QStringLiteral(" )"));
    m_periodMs = connected ? kSuccessPeriodMs : kFailurePeriodMs;
    emit StateChanged(connected, failure);
    emit TitleChanged(ConnectionTitle(connected));
}

void TConnexionThread::Pause()
{
    // Slept in 100 ms rounds, as the Windows tool did; a stop ends the
    // current round at once instead of at its end.
    const int rounds = m_periodMs / kPauseRoundMs + 1;
    for (int round = 0; round < rounds && !m_stopRequested; ++round) {
        // When a round hook is set, it replaces the sleep, so rounds pass without waiting.
        if (m_pauseRound) {
            m_pauseRound(round, rounds);
            continue;
        }
        std::unique_lock lock(m_pauseLock);
        // The predicate returns at once if a stop was set before the wait, and it ignores spurious
        // wake-ups.
        m_pauseWake.wait_for(lock, std::chrono::milliseconds(kPauseRoundMs), [this] { return m_stopRequested.load(); });
    }
}
