// The main window behind a proxy: its connection test goes through the
// CONNECT test proxy that https_proxy names, with the login in the proxy's
// address, to the local HTTPS test service, and the title says so.

#include "gui_fixture.h"
#include "net_config.h"
#include "scoped_environment.h"
#include "test_registry.h"
#include "web_actions.h"
#include "web_sim.h"

namespace tst_web_proxy_window {
namespace {

class TstWebProxyWindow : public QObject
{
    Q_OBJECT

    TWebSim m_sim;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QVERIFY2(m_sim.Start(), qPrintable(m_sim.Error));
    }
    void init() { ClearModes(); }
    void cleanup() { ClearModes(); }

    void titleThroughTheProxy_data()
    {
        QTest::addColumn<QString>("login"); // in the proxy's address; the proxy wants jean:tunnel/1
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("logged"); // the thread's lines after the request's own
        QTest::newRow("login accepted: Connecté") << "jean:tunnel%2F1" << true << QStringList();
        QTest::newRow("login refused: Déconnecté, the password masked")
            << "jean:faux" << false
            << QStringList{"Le proxy http://jean:****@127.0.0.1:{port} a refusé la connexion au serveur (réponse "
                           "HTTP 407)",
                           "Thread test connexion : Erreur de connexion ( Erreur de communication avec le serveur "
                           "(12029 : Connexion au serveur impossible) )"};
    }
    void titleThroughTheProxy()
    {
        QFETCH(QString, login);
        QFETCH(bool, connected);
        QFETCH(QStringList, logged);
        m_sim.SetControl({{"accounts", QJsonObject{{"jean", "secret"}}}});
        TConnectProxy proxy;
        QVERIFY2(proxy.Start({"--login", "jean:tunnel/1"}), qPrintable(proxy.Error));

        // Set before the window's thread starts, given back once the window
        // (declared after) is gone.
        TScopedEnvironment environment;
        environment.Remove(kProxyVariables);
        environment.Set("https_proxy", proxy.Url(login).toUtf8());
        environment.Set("ORVANDEL_ENDPOINT", m_sim.Endpoint().toUtf8());
        m_sim.UseAuthority(QStringLiteral("ca"));

        TFormFixture fixture;
        TConfigFile settings;
        settings.WebLogin = QStringLiteral("jean");
        settings.WebPassword = QStringLiteral("secret");
        QVERIFY(WriteSettings(settings, fixture.AppDir.path() + QLatin1Char('/'), fixture.Store));
        TMainFormHooks hooks;
        UseWebService(hooks);
        TMainForm &form = fixture.Start({QStringLiteral("log")}, std::move(hooks));

        QTRY_COMPARE_WITH_TIMEOUT(form.windowTitle(), ConnectionTitle(connected), 30000);
        QCOMPARE(form.Web().Session()->Connected(), connected);
        const QList<QJsonObject> asked = proxy.Requests();
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.constFirst()["line"].toString(),
                 QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1").arg(m_sim.Port));
        QCOMPARE(asked.constFirst()["authorized"].toBool(), connected);
        QCOMPARE(m_sim.Requests().isEmpty(), !connected);
        fixture.Form.reset();

        // What the thread said of its first test, the proxy's password
        // never in it.
        QStringList failures;
        for (const QString &message : fixture.LogMessages())
            if (message.startsWith(QStringLiteral("Le proxy "))
                || message.startsWith(QStringLiteral("Thread test connexion : Erreur")))
                failures.append(message);
        QStringList expected;
        for (QString line : logged)
            expected.append(line.replace(QLatin1String("{port}"), QString::number(proxy.Port)));
        QCOMPARE(failures.mid(0, expected.size()), expected);
        if (connected)
            QVERIFY(failures.isEmpty());
        QVERIFY(!fixture.LogMessages().join(QLatin1Char('\n')).contains(QStringLiteral("faux")));
    }
};

ORVANDEL_TEST_MAIN(TstWebProxyWindow)

} // namespace
} // namespace tst_web_proxy_window

#include "tst_web_proxy_window.moc"
