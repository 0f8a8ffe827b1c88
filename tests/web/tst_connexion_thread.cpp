// The connection-test thread against the local HTTPS test service: titles,
// the Connected flag, log lines, the pauses after a success and a failure,
// and a stop that ends it at once in every state.

#include "appinfo.h"
#include "connexion_thread.h"
#include "test_registry.h"
#include "web_sim.h"
#include "web_test_support.h"

#include <QCoreApplication>
#include <QTest>
#include <mutex>

namespace tst_connexion_thread {
namespace {

namespace {
struct TPauseSeen
{
    int Rounds = 0;      // as the thread announced them
    int RoundsSlept = 0; // as it went through them
    bool Connected = false;
};
} // namespace

class TestConnexionThread : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_sim.Start(), qPrintable(m_sim.Error)); }

    void init() { m_sim.SetControl({}); }

    void connectionTitle()
    {
        QString date;
        QVERIFY(FileDateText(QCoreApplication::applicationFilePath(), date));
        const QString start = "Orvandel - Ver " + VersionText(QString()) + " - Build du " + date;
        QCOMPARE(ConnectionTitle(true), QString(start + " -  Connecté"));
        QCOMPARE(ConnectionTitle(false), QString(start + " -  Déconnecté"));
    }

    // A success, then a refusal: titles queued to the main thread, the
    // Connected flag, 301 then 31 pause rounds, the error line.
    void successThenFailure()
    {
        m_sim.SetControl(QJsonDocument::fromJson(R"({"accounts": {"jean": "secret"},
                                                     "sequence": [{}, {"accounts": {"jean": "other"}}]})")
                             .object());
        TWebLogCapture log;
        TNetConfig session;
        session.SetCredentials(QStringLiteral("jean"), QStringLiteral("secret"));
        TConnexionThread thread(QStringLiteral("13"), QString(), QString(), session, m_sim.Service());

        std::mutex lock;
        QList<TPauseSeen> pauses;
        thread.SetPauseRound([&](int round, int rounds) {
            std::lock_guard guard(lock);
            if (round == 0)
                pauses.append({rounds, 0, session.Connected()});
            ++pauses.last().RoundsSlept;
            if (pauses.size() == 2 && round == rounds - 1)
                thread.Stop();
        });
        QStringList titles;
        bool onMainThread = true;
        QObject receiver;
        connect(&thread, &TConnexionThread::TitleChanged, &receiver, [&](const QString &title) {
            onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            titles.append(title);
        });
        QList<QPair<bool, QString>> states;
        connect(&thread, &TConnexionThread::StateChanged, &receiver, [&](bool connected, const QString &failure) {
            states.append({connected, failure});
        });

        thread.Start();
        QVERIFY(thread.wait(60000));
        QTRY_COMPARE(titles.size(), 2);
        QVERIFY(onMainThread);
        QCOMPARE(titles, QStringList({ConnectionTitle(true), ConnectionTitle(false)}));
        QCOMPARE(states, (QList<QPair<bool, QString>>{{true, QString()},
                                                      {false, QStringLiteral("Mot de passe ou login incorrect")}}));
        QCOMPARE(pauses.size(), 2);
        QCOMPARE(pauses[0].Rounds, 301);
        QCOMPARE(pauses[0].RoundsSlept, 301);
        QVERIFY(pauses[0].Connected);
        QCOMPARE(pauses[1].Rounds, 31);
        QCOMPARE(pauses[1].RoundsSlept, 31);
        QVERIFY(!pauses[1].Connected);
        QCOMPARE(thread.LastResult(), ErrorCodes::WebLogin);
        QCOMPARE(thread.PeriodMs(), 3000);
        QVERIFY(!session.Connected());

        QCOMPARE(log.Messages().filter(QStringLiteral("Thread test connexion")),
                 QStringList({"Thread test connexion démarré",
                              "Thread test connexion : Erreur de connexion ( Mot de passe ou login incorrect )",
                              "Thread test connexion terminé"}));
        const QList<QJsonObject> requests = m_sim.Requests();
        QCOMPARE(requests.size(), 2);
        for (const QJsonObject &request : requests)
            QVERIFY(request["query"].toString().startsWith("pa=13&si="));
        QVERIFY(requests[1]["query"].toString().startsWith("pa=13&si=ctx-1&lg=jean&pw="));
    }

    // The credentials are read afresh for every test.
    void newCredentialsUsedByNextTest()
    {
        TNetConfig session;
        session.SetCredentials(QStringLiteral("jean"), QStringLiteral("secret"));
        TConnexionThread thread(QStringLiteral("13"), QString(), QString(), session, m_sim.Service());
        thread.SetPauseRound([&](int round, int) {
            if (round != 0)
                return;
            if (m_sim.Requests().size() == 1)
                session.SetCredentials(QStringLiteral("marie"), QString());
            else
                thread.Stop();
        });
        thread.Start();
        QVERIFY(thread.wait(60000));
        const QList<QJsonObject> requests = m_sim.Requests();
        QCOMPARE(requests.size(), 2);
        QVERIFY(requests[0]["query"].toString().contains("&lg=jean&pw="));
        QVERIFY(requests[1]["query"].toString().endsWith("&lg=marie"));
    }

    // Shutdown in every state: in a pause, or while the service accepted the
    // connection and never answers. The bound is generous next to the 30 s
    // pause and the 30 s and 60 s the request would wait by itself.
    void stopIsImmediate_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reached");
        QTest::newRow("in the pause after a success") << ""
                                                      << "title";
        QTest::newRow("TLS never answered") << "stall-accept"
                                            << "connection";
        QTest::newRow("headers never sent") << "stall-headers"
                                            << "request";
    }
    void stopIsImmediate()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reached);
        if (!fault.isEmpty())
            m_sim.SetControl({{"fault", fault}});
        TWebLogCapture log;
        TNetConfig session;
        TConnexionThread thread(QStringLiteral("13"), QString(), QString(), session, m_sim.Service());
        // Titles counted on the main thread, where they are queued to.
        int titles = 0;
        QObject receiver;
        connect(&thread, &TConnexionThread::TitleChanged, &receiver, [&] { ++titles; });
        thread.Start();
        if (reached == QLatin1String("title"))
            QTRY_COMPARE_WITH_TIMEOUT(titles, 1, 20000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!m_sim.Recorded(reached).isEmpty(), 20000);
        QVERIFY(thread.isRunning());

        thread.Stop();
        QVERIFY(thread.wait(10000));
        QCOMPARE(log.Messages().last(), QStringLiteral("Thread test connexion terminé"));
        // A request cut by the stop is no failure of the service.
        QVERIFY(log.Messages().filter(QStringLiteral("Erreur de connexion")).isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(titles, fault.isEmpty() ? 1 : 0);
    }

private:
    TWebSim m_sim;
};

ORVANDEL_TEST_MAIN(TestConnexionThread)

} // namespace
} // namespace tst_connexion_thread

#include "tst_connexion_thread.moc"
