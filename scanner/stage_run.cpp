#include "stage_run.h"

#include "com_cipher.h"
#include "log.h"
#include "scanner_info.h"
#include "scanner_session.h"
#include "scanner_values.h"

#include <QDomDocument>
#include <QElapsedTimer>

#include <chrono>

// Named: the library is built as one unity source.
namespace StageRun {
namespace {

// The value of an information entry as "Scan Infos" shows it ("label<TAB>
// value"); empty when the block has no such entry or it has no value.
QString InfoValue(const QStringList &lines, const char *key)
{
    const QString prefix = InfoLabel(QLatin1String(key)) + QLatin1Char('\t');
    for (const QString &line : lines)
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return {};
}

// Command 4 is 15 bytes: 16 ms at 9600 bit/s, with room for a busy peer.
constexpr int kLinkSettleMs = 100;

void SleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace
} // namespace StageRun

bool IsNextScanner(const TLastScanner &last, const std::optional<QString> &serial, bool lineWentSilent)
{
    if (!last.Any)
        return true;
    // Nothing to tell it by: only a silence says the scanner was changed.
    if (!serial)
        return lineWentSilent;
    if (*serial != last.Serial)
        return true;
    if (!lineWentSilent)
        return false;
    return serial->isEmpty() || !last.Succeeded;
}

TStageRun::TStageRun(const TXMLConfigType &root, TStageOptions options) : m_options(std::move(options))
{
    // A deep copy per port, made on this thread before any port starts:
    // a DOM tree may be used by one thread at a time only.
    for (qsizetype i = 0; i < m_options.Ports.size(); ++i) {
        const QDomDocument copy = root.OwnerDocument().cloneNode(true).toDocument();
        m_roots.emplace_back(copy.documentElement());
    }
}

TStageRun::~TStageRun()
{
    RequestStop();
    Wait();
}

void TStageRun::Start(THooks hooks)
{
    m_hooks = std::move(hooks);
    m_running = int(m_options.Ports.size());
    for (int i = 0; i < int(m_options.Ports.size()); ++i)
        m_threads.emplace_back([this, i] {
            RunPort(i);
            --m_running;
        });
}

void TStageRun::Wait()
{
    for (std::thread &thread : m_threads)
        if (thread.joinable())
            thread.join();
}

bool TStageRun::Ending() const
{
    return m_stop || (m_options.Count > 0 && m_claimed >= m_options.Count);
}

bool TStageRun::ClaimScanner()
{
    int claimed = m_claimed;
    do {
        if (m_stop || (m_options.Count > 0 && claimed >= m_options.Count))
            return false;
    } while (!m_claimed.compare_exchange_weak(claimed, claimed + 1));
    return true;
}

void TStageRun::PauseUnlessEnding(int milliseconds) const
{
    for (int waited = 0; waited < milliseconds && !Ending(); waited += 20)
        StageRun::SleepMs(std::min(20, milliseconds - waited));
}

template <typename F> void TStageRun::Report(F &&call)
{
    const std::lock_guard<std::mutex> lock(m_reportLock);
    call();
}

void TStageRun::RunPort(int index)
{
    const QString port = m_options.Ports.at(index).Name;
    const TXMLConfigType &root = m_roots.at(std::size_t(index));
    // The window's start-up values; no window messages to let through here.
    TComCipher80XX driver(CreateSystemSerialPort, SystemTickCount, {});
    driver.SetDataBits(1);
    driver.SetParity(0);
    driver.SetSpeed(4);
    driver.SetCradle(m_options.Ports.at(index).Cradle ? 1 : 0);
    driver.SetPortName(port);

    const auto portFailed = [&] {
        const TResult failure = TResult::Failure(driver.LastError());
        Report([&] {
            if (m_hooks.PortFailed)
                m_hooks.PortFailed(port, failure);
        });
    };
    // Every port is tried once even when the others have already reached
    // the count: a port that cannot be used must fail the run, whichever
    // thread started first.
    if (!driver.Open()) {
        portFailed();
        return;
    }

    TLastScanner last;
    bool silent = false;
    while (!Ending()) {
        // Each link ends with the port closed, so each new wait opens it
        // again (with the cradle's speed negotiation when asked).
        if (!driver.Opened() && !driver.Open()) {
            portFailed();
            break;
        }
        // The connect's retries, for as long as the run lasts.
        bool answered = false;
        while (!Ending()) {
            if (driver.Connect()) {
                answered = true;
                break;
            }
            silent = true;
            StageRun::SleepMs(1);
        }
        if (!answered)
            break;

        QElapsedTimer clock;
        clock.start();
        WriteLog(QStringLiteral("Douchette connectée sur port ") + port);
        // This scanner's own values: nothing of the one before may choose
        // its image.
        TScannerValues values;
        TScannerSession session(driver, values);
        QStringList lines;
        const TResult infos = session.GetInfos(lines);
        std::optional<QString> serial;
        if (infos.Ok())
            serial = StageRun::InfoValue(lines, "se");
        const QString version = infos.Ok() ? StageRun::InfoValue(lines, "sv") : QString();

        if (!IsNextScanner(last, serial, silent) || !ClaimScanner()) {
            session.Disconnect();
            PauseUnlessEnding(m_options.PollPauseMs);
            continue;
        }

        TStageRecord record;
        record.Port = port;
        record.Serial = serial.value_or(QString());
        record.AppVersion = version;
        Report([&] {
            if (m_hooks.Starts)
                m_hooks.Starts(port, record.Serial, version);
        });
        TResult result = infos;
        if (infos.Ok()) {
            session.SetVerifyAfterLoad(true);
            result = session.LoadValidatedConfig(root);
        }
        session.Disconnect();
        record.Ok = result.Ok();
        if (result.Ok()) {
            record.Result = QStringLiteral("Réussi : ")
                            + (session.LastReadBack() == TReadBack::Verified
                                   ? QStringLiteral("Configuration vérifiée")
                                   : QStringLiteral("Configuration chargée, relecture impossible"));
        } else {
            record.Result = QStringLiteral("Échec : ") + result.Text();
            for (const QString &line : result.LogLines())
                WriteLog(line);
        }
        record.Seconds = double(clock.elapsed()) / 1000.0;
        last = {true, record.Serial, record.Ok};
        silent = false;
        Report([&] {
            if (m_hooks.Done)
                m_hooks.Done(record);
        });
        // The next handshake starts by purging the line, which would drop a
        // command 4 the scanner has not taken in yet: let it arrive first.
        PauseUnlessEnding(StageRun::kLinkSettleMs);
    }
    if (driver.Opened())
        driver.Close();
}
