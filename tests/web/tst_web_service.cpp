// SendWebRequest against the local HTTPS test service: what goes on the
// wire, how each kind of reply is judged, time-outs, refused certificates
// and settings, and the stop that cuts a request.

#include "appinfo.h"
#include "scoped_environment.h"
#include "test_registry.h"
#include "web_request.h"
#include "web_sim.h"
#include "web_test_support.h"

#include <QTest>
#include <QThread>
#include <memory>

namespace tst_web_service {
namespace {

namespace {
// Used to build the expected request lines and to check that the log never contains the digest.
const QString kSecretDigest = QStringLiteral("5eb65d433a752f20d1da4eb86c784c8a"); // "secret"

// A JSON literal becomes the simulator's control object. Text that does not parse gives an empty
// object, which is the same as the default reply.
QJsonObject Control(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

// The simulator is started once for the whole case. init() then resets its control and authority
// before every test, so one row's fault or rogue authority cannot leak into the next.
class TestWebService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_sim.Start(), qPrintable(m_sim.Error)); }

    void init()
    {
        m_sim.SetControl({});
        m_sim.UseAuthority(QStringLiteral("ca"));
    }

    void onTheWire()
    {
        TNetConfig session;
        session.SetCredentials(QStringLiteral("jean"), QStringLiteral("secret"));
        // The buffer starts with other bytes, to show that the reply replaces its contents instead
        // of being appended.
        QByteArray body("left over");
        QCOMPARE(SendWebRequest(QStringLiteral("13"), QString(), QString(), body, session, m_sim.Service()),
                 TErrorCode(0));
        QCOMPARE(body, QByteArray("OK"));
        // The context comes from the reply's header. The simulator numbers its contexts in order,
        // ctx-1 then ctx-2.
        QCOMPARE(session.Context(), QStringLiteral("ctx-1"));

        // The next request carries the context of the previous reply.
        QCOMPARE(SendWebRequest(QStringLiteral("13"), QString(), QString(), body, session, m_sim.Service()),
                 TErrorCode(0));
        QCOMPARE(session.Context(), QStringLiteral("ctx-2"));

        const QList<QJsonObject> requests = m_sim.Requests();
        QCOMPARE(requests.size(), 2);
        // The first request has an empty si, pw comes last, and the request line is HTTP/1.0.
        QCOMPARE(requests[0]["line"].toString(),
                 QString("GET /apps3/?pa=13&si=&lg=jean&pw=" + kSecretDigest + " HTTP/1.0"));
        QCOMPARE(requests[1]["line"].toString(),
                 QString("GET /apps3/?pa=13&si=ctx-1&lg=jean&pw=" + kSecretDigest + " HTTP/1.0"));
        // Host, the User-Agent and Pragma: nothing else, no Accept line.
        QCOMPARE(TWebSim::HeaderLines(requests[0]),
                 QStringList({QStringLiteral("Host: 127.0.0.1:%1").arg(m_sim.Port),
                              "User-Agent: Orvandel" + VersionText(QStringLiteral("Ver ")), "Pragma: no-cache"}));
    }

    void replies_data()
    {
        QTest::addColumn<QJsonObject>("control");
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("connectMs");
        QTest::addColumn<uint>("result");
        QTest::addColumn<QString>("context"); // afterwards; it was "old"
        QTest::addColumn<QByteArray>("body");

        // These are the default limits. A row lowers one of them only when it provokes that
        // time-out.
        const int idle = 30000;
        const int connect = 60000;
        const QByteArray ok("OK");
        const QString a511(511, QLatin1Char('a'));
        const QString a512(512, QLatin1Char('a'));
        QTest::newRow("accepted") << QJsonObject() << idle << connect << 0u << "ctx-1" << ok;
        QTest::newRow("credentials refused: body unread, context renewed")
            << Control(R"({"accounts": {"jean": "other"}})") << idle << connect << 20101u << "ctx-1" << QByteArray();
        QTest::newRow("no header at all: 12150, context emptied")
            << Control(R"({"omit": ["X-Vorlenta-Context", "X-Vorlenta-MD5", "X-Vorlenta-Passwd"]})") << idle << connect
            << 12150u << "" << QByteArray();
        QTest::newRow("MD5 missing") << Control(R"({"omit": ["X-Vorlenta-MD5"]})") << idle << connect << 12150u
                                     << "ctx-1" << QByteArray();
        QTest::newRow("Passwd missing: accepted")
            << Control(R"({"omit": ["X-Vorlenta-Passwd"]})") << idle << connect << 0u << "ctx-1" << ok;
        QTest::newRow("Context missing: emptied, not an error")
            << Control(R"({"omit": ["X-Vorlenta-Context"]})") << idle << connect << 0u << "" << ok;
        // Duplicated headers: the first occurrence counts.
        QTest::newRow("MD5 twice, the second wrong")
            << Control(R"({"duplicate": {"X-Vorlenta-MD5": "00000000000000000000000000000000"}})") << idle << connect
            << 0u << "ctx-1" << ok;
        QTest::newRow("Context twice") << Control(R"({"duplicate": {"X-Vorlenta-Context": "second"}})") << idle
                                       << connect << 0u << "ctx-1" << ok;
        QTest::newRow("Passwd twice, the second refusing")
            << Control(R"({"duplicate": {"X-Vorlenta-Passwd": "0"}})") << idle << connect << 0u << "ctx-1" << ok;
        QTest::newRow("digest in upper case")
            << Control(R"({"digest": "upper"})") << idle << connect << 20102u << "ctx-1" << ok;
        QTest::newRow("wrong digest") << Control(R"({"digest": "wrong"})") << idle << connect << 20102u << "ctx-1"
                                      << ok;
        // The body is empty and the MD5 header is set to match it.
        QTest::newRow("empty body with the digest of nothing")
            << Control(R"({"body": "", "headers": {"X-Vorlenta-MD5": "d41d8cd98f00b204e9800998ecf8427e"}})") << idle
            << connect << 0u << "ctx-1" << QByteArray();
        QTest::newRow("header value of 511 characters")
            << QJsonObject{{"headers", QJsonObject{{"X-Vorlenta-Context", a511}}}} << idle << connect << 0u << a511
            << ok;
        // This is the same 512-character limit as in the reader test. It gives 122, and the
        // session keeps "old".
        QTest::newRow("header value of 512 characters: 122, context kept")
            << QJsonObject{{"headers", QJsonObject{{"X-Vorlenta-Context", a512}}}} << idle << connect << 122u << "old"
            << QByteArray();
        // A 500 status still gives 0: only the headers and the digest are judged.
        QTest::newRow("status code not looked at")
            << Control(R"({"status": 500})") << idle << connect << 0u << "ctx-1" << ok;
        // A byte every 50 ms keeps a 1.5 s idle limit from ending a reply
        // that takes 3 s in all: the limit counts silence, not the whole.
        const QByteArray digits = QByteArray("0123456789").repeated(6);
        // Sixty bytes at 50 ms each take 3 s, twice the 1.5 s idle limit, yet the request
        // succeeds.
        QTest::newRow("body trickled byte by byte")
            << QJsonObject{{"fault", "trickle-body"}, {"trickle_ms", 50}, {"body", QString::fromLatin1(digits)}} << 1500
            << connect << 0u << "ctx-1" << digits;
        // The idle limit applies before the headers too. No header arrived, so the context stays
        // "old".
        QTest::newRow("stall before the headers")
            << Control(R"({"fault": "stall-headers"})") << 500 << connect << 12002u << "old" << QByteArray();
        // The headers had already renewed the context, and the half of the body that was sent
        // stays in the buffer.
        QTest::newRow("stall in the body: bytes read kept")
            << Control(R"({"fault": "stall-body", "body": "0123456789"})") << 500 << connect << 12002u << "ctx-1"
            << QByteArray("01234");
        // Here the 500 ms connect limit is what ends the wait, because the handshake never
        // completes. It is reported as the same time-out, 12002.
        QTest::newRow("connection accepted, TLS never answered")
            << Control(R"({"fault": "stall-accept"})") << idle << 500 << 12002u << "old" << QByteArray();
        // An early close gives 12030 rather than a time-out, and the bytes read are kept.
        QTest::newRow("closed in the body") << Control(R"({"fault": "close-early", "body": "0123456789"})") << idle
                                            << connect << 12030u << "ctx-1" << QByteArray("01234");
        QTest::newRow("closed before the headers")
            << Control(R"({"fault": "close-before-headers"})") << idle << connect << 12030u << "old" << QByteArray();
    }
    void replies()
    {
        QFETCH(QJsonObject, control);
        QFETCH(int, idleMs);
        QFETCH(int, connectMs);
        QFETCH(uint, result);
        QFETCH(QString, context);
        QFETCH(QByteArray, body);

        m_sim.SetControl(control);
        TNetConfig session;
        session.SetCredentials(QStringLiteral("jean"), QStringLiteral("secret"));
        // The session starts with the context "old", as in the reader test, so a row can tell
        // whether the reply's context was applied.
        session.SetContext(QStringLiteral("old"));
        TWebRequestOptions options;
        options.IdleTimeoutMs = idleMs;
        options.ConnectTimeoutMs = connectMs;
        QByteArray buffer;
        QCOMPARE(SendWebRequest(QStringLiteral("13"), QString(), QString(), buffer, session, m_sim.Service(), options),
                 TErrorCode(result));
        QCOMPARE(session.Context(), context);
        QCOMPARE(buffer, body);
    }

    void unknownAuthority()
    {
        // The server's certificate comes from an authority the client does not trust. The
        // handshake fails, so no HTTP request is ever recorded.
        m_sim.UseAuthority(QStringLiteral("rogue"));
        TNetConfig session;
        session.SetCredentials(QStringLiteral("jean"), QStringLiteral("secret"));
        QByteArray body;
        QCOMPARE(SendWebRequest(QStringLiteral("13"), QString(), QString(), body, session, m_sim.Service()),
                 ErrorCodes::HttpInvalidCa);
        QVERIFY(m_sim.Requests().isEmpty());
        QCOMPARE(TError().WebErrorText(ErrorCodes::HttpInvalidCa),
                 QStringLiteral("Erreur de communication avec le serveur (12045 : Autorité de certification non "
                                "approuvée)"));
    }

    void nobodyListening()
    {
        // Port 1 of the loopback: nothing listens there.
        TWebService service = m_sim.Service();
        // Only the endpoint changes, so the failure comes from connecting alone, not from the
        // certificate settings.
        service.Endpoint = QStringLiteral("https://127.0.0.1:1/apps3/");
        TNetConfig session;
        QByteArray body;
        QCOMPARE(SendWebRequest(QStringLiteral("13"), QString(), QString(), body, session, service),
                 ErrorCodes::HttpCannotConnect);
    }

    // The mode word picks the variable: each mode's requests go where its
    // own variable says.
    void preprodEndpoint()
    {
        // Both variables point at the simulator under different paths. The false mode must use the
        // first and the true mode the second.
        TScopedEnvironment environment;
        environment.Set("ORVANDEL_ENDPOINT", m_sim.Endpoint().toUtf8());
        environment.Set("ORVANDEL_PREPROD_ENDPOINT", m_sim.Endpoint(QStringLiteral("/preprod/apps3/")).toUtf8());
        TNetConfig session;
        session.SetCredentials(QStringLiteral("jean"), QStringLiteral("secret"));
        QByteArray body;
        QCOMPARE(
            SendWebRequest(QStringLiteral("13"), QString(), QString(), body, session, WebServiceFromEnvironment(false)),
            TErrorCode(0));
        // The context is cleared, so the second query matches the first exactly, which is what the
        // last comparison checks.
        session.SetContext(QString());
        QCOMPARE(
            SendWebRequest(QStringLiteral("13"), QString(), QString(), body, session, WebServiceFromEnvironment(true)),
            TErrorCode(0));

        const QList<QJsonObject> requests = m_sim.Requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0]["target"].toString(), QString("/apps3/?" + requests[0]["query"].toString()));
        QCOMPARE(requests[1]["target"].toString(), QString("/preprod/apps3/?" + requests[1]["query"].toString()));
        QCOMPARE(requests[1]["query"], requests[0]["query"]);
    }

    void logLineWithoutPassword()
    {
        TWebLogCapture log;
        TNetConfig session;
        session.SetCredentials(QStringLiteral("jean"), QStringLiteral("secret"));
        QByteArray body;
        QCOMPARE(SendWebRequest(QStringLiteral("13"), QString(), QString(), body, session, m_sim.Service()),
                 TErrorCode(0));
        // There is exactly one log message: the URL without its pw pair.
        QCOMPARE(log.Messages(), QStringList{"InternetOpenUrl : " + m_sim.Endpoint() + "?pa=13&si=&lg=jean"});
        QVERIFY(!log.Lines().join('\n').contains(kSecretDigest));
        // The request itself did carry it.
        QVERIFY(m_sim.Requests().value(0)["query"].toString().endsWith("&pw=" + kSecretDigest));
    }

    // Settings that would send the digest in clear, or trust nobody, send
    // nothing and say why in the log.
    void refusedSettings_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<uint>("result");
        QTest::addColumn<QString>("logged");
        // %1 stands for the simulator's port. It is filled in both in the value and in the
        // expected log line.
        QTest::newRow("plain http endpoint")
            << QByteArray("ORVANDEL_ENDPOINT") << "http://127.0.0.1:%1/apps3/" << 12005u
            << "Adresse du service web refusée (ORVANDEL_ENDPOINT = http://127.0.0.1:%1/apps3/) : seules les adresses "
               "https:// sont acceptées";
        QTest::newRow("endpoint without /apps3/")
            << QByteArray("ORVANDEL_ENDPOINT") << "https://127.0.0.1:%1/" << 12005u
            << "Adresse du service web refusée (ORVANDEL_ENDPOINT = https://127.0.0.1:%1/) : le chemin de l'adresse "
               "doit se terminer par /apps3/";
        QTest::newRow("authorities file missing")
            << QByteArray("ORVANDEL_CA_BUNDLE") << "/nonexistent/ca.pem" << 12157u
            << "Fichier d'autorités de certification illisible (ORVANDEL_CA_BUNDLE = /nonexistent/ca.pem)";
    }
    void refusedSettings()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, value);
        QFETCH(uint, result);
        QFETCH(QString, logged);
        TWebLogCapture log;
        const QString port = QString::number(m_sim.Port);
        TScopedEnvironment environment;
        environment.Set("ORVANDEL_ENDPOINT", m_sim.Endpoint().toUtf8());
        environment.Set("ORVANDEL_CA_BUNDLE", m_sim.Service().CaBundle.toUtf8());
        // The row's variable is set last, over the valid settings above, so only that one setting
        // is wrong. Note that replace also changes value in place.
        environment.Set(variable, value.replace("%1", port).toUtf8());
        TNetConfig session;
        session.SetCredentials(QStringLiteral("jean"), QStringLiteral("secret"));
        QByteArray body;
        QCOMPARE(
            SendWebRequest(QStringLiteral("13"), QString(), QString(), body, session, WebServiceFromEnvironment(false)),
            TErrorCode(result));
        QCOMPARE(log.Messages(), QStringList{logged.replace("%1", port)});
        // Nothing reached the simulator: the settings are refused before any connection is made.
        QVERIFY(m_sim.Recorded(QStringLiteral("connection")).isEmpty());
    }

    // A stop from another thread cuts the request wherever it waits, long
    // before any of its own time-outs.
    void stopCutsRequest_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reached"); // what the service records once the request waits
        // "connection" is recorded for the stalled handshake, and "request" once the request line
        // has arrived.
        QTest::newRow("TLS never answered") << "stall-accept"
                                            << "connection";
        QTest::newRow("no headers") << "stall-headers"
                                    << "request";
        QTest::newRow("body stalled") << "stall-body"
                                      << "request";
    }
    void stopCutsRequest()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reached);
        m_sim.SetControl({{"fault", fault}});
        TNetConfig session;
        TWebStop stop;
        TWebRequestOptions options;
        options.Stop = &stop;
        TErrorCode result = 0;
        QByteArray body;
        // The request blocks, so it runs on its own thread. result and body are captured by
        // reference and read only after wait() has returned.
        std::unique_ptr<QThread> thread(QThread::create([&] {
            result =
                SendWebRequest(QStringLiteral("13"), QString(), QString(), body, session, m_sim.Service(), options);
        }));
        thread->start();
        // Waits until the simulator shows the request is waiting at the wanted stage, so the stop
        // arrives mid-request and not before it starts.
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim.Recorded(reached).isEmpty(), 20000);
        QVERIFY(thread->isRunning());
        // Stop is called on this test's thread while the request's thread waits, through the
        // pointer held in options.
        stop.Stop();
        // Generous next to the 30 s and 60 s the request would wait by itself.
        QVERIFY(thread->wait(10000));
        QCOMPARE(result, ErrorCodes::HttpCancelled);

        // Once stopped, a request returns at once without connecting.
        m_sim.SetControl({});
        // The same options, and so the same stop, are reused. SetControl is called first, so the
        // connection check below concerns only this second call.
        QCOMPARE(SendWebRequest(QStringLiteral("13"), QString(), QString(), body, session, m_sim.Service(), options),
                 ErrorCodes::HttpCancelled);
        QVERIFY(m_sim.Recorded(QStringLiteral("connection")).isEmpty());
    }

private:
    TWebSim m_sim;
};

ORVANDEL_TEST_MAIN(TestWebService)

} // namespace
} // namespace tst_web_service

#include "tst_web_service.moc"
