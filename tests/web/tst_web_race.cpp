// The connection-test thread racing logins of the main thread and log
// writes from both. Run also under ThreadSanitizer (scripts/tsan.sh).

#include "connexion_thread.h"
#include "test_registry.h"
#include "web_sim.h"
#include "web_test_support.h"

#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

namespace tst_web_race {
namespace {

namespace {
constexpr int kChanges = 2000;
constexpr int kLoginEvery = 97; // odd, so that logins alternate accepted and refused
} // namespace

class TestWebRace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_sim.Start(), qPrintable(m_sim.Error)); }

    void loginsWhileTesting()
    {
        // Even logins are accepted, odd ones refused, so both threads write
        // their failure lines too.
        QJsonObject accounts;
        for (int n = 0; n < kChanges; n += 2)
            accounts.insert(QStringLiteral("user%1").arg(n), QStringLiteral("pass%1").arg(n));
        m_sim.SetControl({{"accounts", accounts}});

        TWebLogCapture log;
        TNetConfig session;
        TConnexionThread thread(QStringLiteral("13"), QString(), QString(), session, m_sim.Service());
        // No pauses: the thread tests over and over while the main thread
        // changes the credentials, logs and logs in.
        thread.SetPauseRound([](int, int) {});
        thread.Start();

        int logins = 0;
        for (int n = 0; n < kChanges; ++n) {
            const QString login = QStringLiteral("user%1").arg(n);
            const QString password = QStringLiteral("pass%1").arg(n);
            session.Edit([&](TNetFields &fields) {
                fields.LoggedIn = false;
                fields.WebLogin = login;
                fields.WebPassword = password;
            });
            WriteLog(QStringLiteral("Identifiants : ") + login);
            session.Connected();
            session.Context();
            if (n % kLoginEvery != 0)
                continue;
            ++logins;
            QByteArray body;
            const TErrorCode result =
                SendWebRequest(QStringLiteral("21"), QString(), QString(), body, session, m_sim.Service());
            QCOMPARE(result, n % 2 == 0 ? TErrorCode(0) : ErrorCodes::WebLogin);
            if (result == 0) {
                session.SetLoggedIn(true);
                WriteLog(QStringLiteral("Vérif Login OK : ") + login);
            } else {
                WriteLog(QStringLiteral("Vérif Login KO : ") + TError().WebErrorText(result));
            }
            QCOMPARE(session.LoggedIn(), result == 0);
        }
        thread.StopAndWait();

        // Every request, from either thread, carries a login and the digest
        // of that same login's password: never a half-changed pair.
        int tests = 0;
        for (const QJsonObject &request : m_sim.Requests()) {
            const QUrlQuery query(request["query"].toString());
            const QString login = query.queryItemValue(QStringLiteral("lg"));
            const QString pw = query.queryItemValue(QStringLiteral("pw"));
            if (query.queryItemValue(QStringLiteral("pa")) == QLatin1String("13"))
                ++tests;
            if (login.isEmpty()) {
                QVERIFY(pw.isEmpty());
                continue;
            }
            QCOMPARE(pw, Md5Hex(QStringLiteral("pass%1").arg(login.mid(4)).toLatin1()));
        }
        QVERIFY(tests > 0);

        // Lines of both threads, each whole.
        const QRegularExpression whole(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d:\\d\\d)? - "
                                                      "(InternetOpenUrl : https://"
                                                      "|Identifiants : user\\d+$"
                                                      "|Vérif Login (OK|KO) : "
                                                      "|Thread test connexion( démarré$| terminé$"
                                                      "| : Erreur de connexion \\( .+ \\)$))"));
        const QStringList lines = log.Lines();
        QVERIFY(lines.size() >= kChanges + 2 * logins);
        for (const QString &line : lines)
            QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
    }

private:
    TWebSim m_sim;
};

ORVANDEL_TEST_MAIN(TestWebRace)

} // namespace
} // namespace tst_web_race

#include "tst_web_race.moc"
