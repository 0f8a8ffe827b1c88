// SendWebRequest's way to the local HTTPS test service: through the CONNECT
// test proxy that the environment names (or around it), and the client's own
// calls failing under it.

#include "scoped_environment.h"
#include "test_registry.h"
#include "web_request.h"
#include "web_sim.h"
#include "web_test_support.h"

#include <QTest>
#include <atomic>
#include <curl/curl.h>
#include <dlfcn.h>

namespace tst_web_transport {
namespace {

// libcurl's multi calls, failing on request: this program's definitions
// come before the library's, which they call otherwise.
namespace FailingMulti {
std::atomic<int> Poll{CURLM_OK}; // what curl_multi_poll returns, CURLM_OK: libcurl's own answer
std::atomic<int> Perform{CURLM_OK};
std::atomic<int> PollCalls{0};
std::atomic<int> PerformCalls{0};
} // namespace FailingMulti

extern "C" CURLMcode curl_multi_poll(CURLM *multi, struct curl_waitfd extraFds[], unsigned int extraCount,
                                     int timeoutMs, int *ready)
{
    using TPoll = CURLMcode (*)(CURLM *, struct curl_waitfd[], unsigned int, int, int *);
    static const auto library = reinterpret_cast<TPoll>(dlsym(RTLD_NEXT, "curl_multi_poll"));
    ++FailingMulti::PollCalls;
    if (FailingMulti::Poll != CURLM_OK)
        return CURLMcode(FailingMulti::Poll.load());
    return library(multi, extraFds, extraCount, timeoutMs, ready);
}

extern "C" CURLMcode curl_multi_perform(CURLM *multi, int *running)
{
    using TPerform = CURLMcode (*)(CURLM *, int *);
    static const auto library = reinterpret_cast<TPerform>(dlsym(RTLD_NEXT, "curl_multi_perform"));
    ++FailingMulti::PerformCalls;
    if (FailingMulti::Perform != CURLM_OK)
        return CURLMcode(FailingMulti::Perform.load());
    return library(multi, running);
}

namespace {
const QString kCannotConnect =
    QStringLiteral("Erreur de communication avec le serveur (12029 : Connexion au serveur impossible)");
} // namespace

class TestWebTransport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_sim.Start(), qPrintable(m_sim.Error)); }

    void init()
    {
        m_sim.SetControl({});
        FailingMulti::Poll = CURLM_OK;
        FailingMulti::Perform = CURLM_OK;
    }

    // Each row names the proxy in the environment as libcurl reads it;
    // "{proxy}" stands for the test proxy's address, "{port}" for its port.
    void throughTheProxy_data()
    {
        QTest::addColumn<QStringList>("proxyOptions");
        QTest::addColumn<QStringList>("variables"); // NAME=value
        QTest::addColumn<uint>("result");
        QTest::addColumn<int>("tunnels");        // the CONNECTs the proxy was asked
        QTest::addColumn<QStringList>("logged"); // after the InternetOpenUrl line
        QTest::addColumn<QString>("secret");     // never in the log nor in the text

        const QString refused = QStringLiteral("a refusé la connexion au serveur (réponse HTTP %1)");
        QTest::newRow("https_proxy") << QStringList() << QStringList{"https_proxy={proxy}"} << 0u << 1 << QStringList()
                                     << "";
        QTest::newRow("HTTPS_PROXY") << QStringList() << QStringList{"HTTPS_PROXY={proxy}"} << 0u << 1 << QStringList()
                                     << "";
        // Headers the service would send, in the proxy's own reply to
        // CONNECT: an announced digest and a refusal the service never gave.
        QTest::newRow("the proxy's headers in its 200 are not the service's")
            << QStringList{"--header", "X-Vorlenta-MD5: 00000000000000000000000000000000",
                           "--header", "X-Vorlenta-Passwd: 0",
                           "--header", "X-Vorlenta-Context: proxy"}
            << QStringList{"https_proxy={proxy}"} << 0u << 1 << QStringList() << "";
        // Characters that must be percent-encoded in a URL's login.
        QTest::newRow("login in the proxy URL")
            << QStringList{"--login", "jean:p@ss:w%rd/1"}
            << QStringList{"https_proxy=http://jean:p%40ss%3Aw%25rd%2F1@127.0.0.1:{port}"} << 0u << 1 << QStringList()
            << "p%40ss";
        QTest::newRow("no login for a proxy that wants one: 407")
            << QStringList{"--login", "jean:secret"} << QStringList{"https_proxy={proxy}"} << 12029u << 1
            << QStringList{"Le proxy http://127.0.0.1:{port} " + refused.arg(407)} << "";
        QTest::newRow("wrong password: 407, the password masked")
            << QStringList{"--login", "jean:secret"}
            << QStringList{"https_proxy=http://jean:faux%2Fmot%25@127.0.0.1:{port}"} << 12029u << 1
            << QStringList{"Le proxy http://jean:****@127.0.0.1:{port} " + refused.arg(407)} << "faux";
        QTest::newRow("tunnel refused: 403")
            << QStringList{"--refuse", "403"} << QStringList{"https_proxy={proxy}"} << 12029u << 1
            << QStringList{"Le proxy http://127.0.0.1:{port} " + refused.arg(403)} << "";
        QTest::newRow("all_proxy when no https_proxy: named when it refuses")
            << QStringList{"--refuse", "403"} << QStringList{"all_proxy=http://ana:cle@127.0.0.1:{port}"} << 12029u << 1
            << QStringList{"Le proxy http://ana:****@127.0.0.1:{port} " + refused.arg(403)} << "cle@";
        // The refusing proxy shows whether it was asked.
        QTest::newRow("no_proxy names the service's host: direct")
            << QStringList{"--refuse", "403"} << QStringList{"https_proxy={proxy}", "no_proxy=127.0.0.1"} << 0u << 0
            << QStringList() << "";
        QTest::newRow("NO_PROXY names it: direct")
            << QStringList{"--refuse", "403"} << QStringList{"HTTPS_PROXY={proxy}", "NO_PROXY=localhost,127.0.0.1"}
            << 0u << 0 << QStringList() << "";
        QTest::newRow("no_proxy names another host: through the proxy")
            << QStringList() << QStringList{"https_proxy={proxy}", "no_proxy=127.0.0.2,billetterie.vorlenta.fr"} << 0u
            << 1 << QStringList() << "";
    }
    void throughTheProxy()
    {
        QFETCH(QStringList, proxyOptions);
        QFETCH(QStringList, variables);
        QFETCH(uint, result);
        QFETCH(int, tunnels);
        QFETCH(QStringList, logged);
        QFETCH(QString, secret);

        TConnectProxy proxy;
        QVERIFY2(proxy.Start(proxyOptions), qPrintable(proxy.Error));
        const auto filled = [&proxy](QString text) {
            return text.replace(QLatin1String("{proxy}"), proxy.Url())
                .replace(QLatin1String("{port}"), QString::number(proxy.Port));
        };
        // Nothing of the machine's own settings, nor of the service's no_proxy.
        TScopedEnvironment environment;
        environment.Remove(kProxyVariables);
        for (const QString &variable : variables)
            environment.Set(variable.section(QLatin1Char('='), 0, 0).toLatin1(),
                            filled(variable.section(QLatin1Char('='), 1)).toUtf8());

        TWebLogCapture log;
        TNetConfig session;
        session.SetCredentials(QStringLiteral("jean"), QStringLiteral("secret"));
        QByteArray body;
        const TErrorCode code =
            SendWebRequest(QStringLiteral("13"), QString(), QString(), body, session, m_sim.Service());
        QCOMPARE(code, TErrorCode(result));

        const QList<QJsonObject> asked = proxy.Requests();
        QCOMPARE(asked.size(), tunnels);
        for (const QJsonObject &request : asked)
            QCOMPARE(request["line"].toString(), QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1").arg(m_sim.Port));
        if (result == 0) {
            QCOMPARE(m_sim.Requests().size(), 1);
            QCOMPARE(body, QByteArray("OK"));
            QCOMPARE(session.Context(), QStringLiteral("ctx-1"));
        } else {
            QVERIFY(m_sim.Recorded(QStringLiteral("connection")).isEmpty());
            QCOMPARE(TError().WebErrorText(code), kCannotConnect);
        }

        QStringList expected{"InternetOpenUrl : " + m_sim.Endpoint() + "?pa=13&si=&lg=jean"};
        for (const QString &line : logged)
            expected.append(filled(line));
        QCOMPARE(log.Messages(), expected);
        if (!secret.isEmpty()) {
            QVERIFY(!log.Lines().join(QLatin1Char('\n')).contains(secret));
            QVERIFY(!TError().WebErrorText(code).contains(secret));
        }
    }

    // A multi call of libcurl that fails ends the request at once with the
    // client's number, and the log keeps libcurl's own: no loop that calls
    // it again and again until some time-out.
    void failingMultiCall_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("failure");
        QTest::newRow("curl_multi_poll") << "curl_multi_poll" << int(CURLM_UNRECOVERABLE_POLL);
        QTest::newRow("curl_multi_perform") << "curl_multi_perform" << int(CURLM_OUT_OF_MEMORY);
    }
    void failingMultiCall()
    {
        QFETCH(QString, call);
        QFETCH(int, failure);
        const bool poll = call == QLatin1String("curl_multi_poll");
        (poll ? FailingMulti::Poll : FailingMulti::Perform) = failure;
        FailingMulti::PollCalls = 0;
        FailingMulti::PerformCalls = 0;

        TWebLogCapture log;
        TNetConfig session;
        QByteArray body;
        const TErrorCode code =
            SendWebRequest(QStringLiteral("13"), QString(), QString(), body, session, m_sim.Service());
        QCOMPARE(code, ErrorCodes::HttpInternalError);
        QCOMPARE((poll ? FailingMulti::PollCalls : FailingMulti::PerformCalls).load(), 1);
        QCOMPARE(log.Messages(), QStringList({"InternetOpenUrl : " + m_sim.Endpoint() + "?pa=13&si=",
                                              QStringLiteral("Erreur du client HTTP : %1 a échoué (code libcurl %2)")
                                                  .arg(call, QString::number(failure))}));
        QCOMPARE(TError().WebErrorText(code),
                 QStringLiteral("Erreur de communication avec le serveur (12004 : Erreur du client HTTP non "
                                "répertoriée)"));

        // The same request goes through once the calls work again.
        FailingMulti::Poll = CURLM_OK;
        FailingMulti::Perform = CURLM_OK;
        QCOMPARE(SendWebRequest(QStringLiteral("13"), QString(), QString(), body, session, m_sim.Service()),
                 TErrorCode(0));
    }

private:
    TWebSim m_sim;
};

ORVANDEL_TEST_MAIN(TestWebTransport)

} // namespace
} // namespace tst_web_transport

#include "tst_web_transport.moc"
