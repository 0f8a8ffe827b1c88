// orvandel-cli web-test run as a user runs it, against the local HTTPS test
// service. The program is copied into a private folder, which becomes its
// AppDir: config.txt and the log live there.

#include "settings.h"
#include "test_registry.h"
#include "web_sim.h"

#include <QProcess>
#include <QTest>

namespace tst_cli_web {
namespace {

namespace {
// Exit stays -1, with Out and Err empty, when the process times out or does not exit normally, and
// no row expects -1.
struct TRun
{
    int Exit = -1;
    QString Out;
    QString Err;
};

// A store that takes nothing, so the password stays in config.txt itself.
class TRefusingStore final : public TCredentialStore
{
public:
    // Every call answers Failed, reads included, so WriteSettings has nowhere else to put the
    // password.
    TStoreResult ReadPassword(const QString &, QString &) override { return TStoreResult::Failed; }
    TStoreResult WritePassword(const QString &, const QString &) override { return TStoreResult::Failed; }
    TStoreResult DeletePassword(const QString &) override { return TStoreResult::Failed; }
};

// The runs are given the password "secret" through ORVANDEL_PASSWORD, and the service must see
// this value in pw=, not the password itself.
const QString kSecretDigest = QStringLiteral("5eb65d433a752f20d1da4eb86c784c8a"); // "secret"
} // namespace

// One test service and one temporary folder serve every test; initTestCase starts the service and
// copies the program once, and init resets the service control and config.txt before each test
// function and each data row.
class TestCliWeb : public QObject
{
    Q_OBJECT
private slots:
    // The copy sits in m_dir so that folder becomes its AppDir; its permissions are set to owner
    // read, write and execute so it can be started.
    void initTestCase()
    {
        QVERIFY2(m_sim.Start(), qPrintable(m_sim.Error));
        QVERIFY(m_dir.isValid());
        m_cli = m_dir.filePath(QStringLiteral("orvandel-cli"));
        QVERIFY(QFile::copy(QStringLiteral(ORVANDEL_CLI_PATH), m_cli));
        QVERIFY(QFile::setPermissions(m_cli, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // An empty control clears any fault set by the previous row, and removing config.txt makes the
    // credentials come from the variables unless a test writes the file itself.
    void init()
    {
        m_sim.SetControl({});
        QFile::remove(m_dir.filePath(QStringLiteral("config.txt")));
    }

    void webTest_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QJsonObject>("control");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QStringList>("targets"); // the requests the service saw

        // si= holds the context, empty on a first request; the credentials follow it.
        const QString withCredentials = "&lg=jean&pw=" + kSecretDigest;
        QTest::newRow("accepted: silent, exit 0") << QStringList{"web-test"} << QJsonObject() << 0 << ""
                                                  << QStringList{"/apps3/?pa=13&si=" + withCredentials};
        QTest::newRow("action chosen") << QStringList{"web-test", "--action", "21"} << QJsonObject() << 0 << ""
                                       << QStringList{"/apps3/?pa=21&si=" + withCredentials};
        // Each answer hands out a context ctx-N, and the next request sends it back in si=, so
        // three runs send an empty context, then ctx-1, then ctx-2.
        QTest::newRow("repeated: each request carries the previous context")
            << QStringList{"web-test", "--repeat", "3"} << QJsonObject() << 0 << ""
            << QStringList{"/apps3/?pa=13&si=" + withCredentials, "/apps3/?pa=13&si=ctx-1" + withCredentials,
                           "/apps3/?pa=13&si=ctx-2" + withCredentials};
        QTest::newRow("preprod endpoint") << QStringList{"web-test", "--preprod"} << QJsonObject() << 0 << ""
                                          << QStringList{"/preprod/apps3/?pa=13&si=" + withCredentials};
        // The service holds another password for jean, so the digest does not match; the text and
        // the code 20101 go to standard error and the exit code is 1.
        QTest::newRow("refused: text and code, exit 1")
            << QStringList{"web-test"} << QJsonObject{{"accounts", QJsonObject{{"jean", "other"}}}} << 1
            << "Mot de passe ou login incorrect (20101)\n"
            << QStringList{"/apps3/?pa=13&si=" + withCredentials};
        // Leaving out the X-Vorlenta-MD5 header makes the program report 12150, its own code for a
        // missing response header, both inside the text and after it.
        QTest::newRow("client number: its text and code")
            << QStringList{"web-test"} << QJsonObject{{"omit", QJsonArray{"X-Vorlenta-MD5"}}} << 1
            << "Erreur de communication avec le serveur (12150 : En-tête de réponse introuvable) (12150)\n"
            << QStringList{"/apps3/?pa=13&si=" + withCredentials};
        // Only the last result counts.
        QTest::newRow("refused first, accepted last")
            << QStringList{"web-test", "--repeat", "2"}
            << QJsonObject{{"sequence", QJsonArray{QJsonObject{{"headers", QJsonObject{{"X-Vorlenta-Passwd", "0"}}}}}}}
            << 0 << ""
            << QStringList{"/apps3/?pa=13&si=" + withCredentials, "/apps3/?pa=13&si=ctx-1" + withCredentials};
        // Any malformed argument prints this usage line and exits with 2 before a request is made,
        // which is why these rows expect no targets.
        const QString usage = "orvandel-cli: usage : orvandel-cli web-test [--action CODE] [--preprod] [--repeat N]\n";
        QTest::newRow("repeat 0") << QStringList{"web-test", "--repeat", "0"} << QJsonObject() << 2 << usage
                                  << QStringList{};
        QTest::newRow("repeat not a number")
            << QStringList{"web-test", "--repeat", "x"} << QJsonObject() << 2 << usage << QStringList{};
        QTest::newRow("action without value")
            << QStringList{"web-test", "--action"} << QJsonObject() << 2 << usage << QStringList{};
        // A password given on the command line is refused like an unknown option; it can only come
        // from ORVANDEL_PASSWORD or config.txt.
        QTest::newRow("password on the command line")
            << QStringList{"web-test", "--password", "secret"} << QJsonObject() << 2 << usage << QStringList{};
    }
    void webTest()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QJsonObject, control);
        QFETCH(int, exit);
        QFETCH(QString, err);
        QFETCH(QStringList, targets);
        m_sim.SetControl(control);
        // Every row runs as jean with "secret", unless the control makes the service refuse them.
        const TRun run = Run(arguments, {{"ORVANDEL_LOGIN", "jean"}, {"ORVANDEL_PASSWORD", "secret"}});
        QCOMPARE(run.Err, err);
        QCOMPARE(run.Out, QString());
        QCOMPARE(run.Exit, exit);
        QStringList seen;
        // Targets are collected in the order the service received them, so the repeat rows also
        // check the order of the contexts.
        for (const QJsonObject &request : m_sim.Requests())
            seen.append(request["target"].toString());
        QCOMPARE(seen, targets);
    }

    // Without the variables, config.txt gives the credentials; each variable
    // replaces its own value.
    void credentialsFromSettings()
    {
        TConfigFile settings;
        settings.WebLogin = QStringLiteral("marie");
        settings.WebPassword = QStringLiteral("secret");
        TRefusingStore store;
        // The folder path gets a trailing slash here, the form WriteSettings is given for the
        // AppDir.
        QVERIFY(WriteSettings(settings, m_dir.path() + QLatin1Char('/'), store));

        // The first run takes both values from config.txt, the second takes only the login paul
        // from the variable, and the third sets ORVANDEL_PASSWORD to an empty value, which
        // replaces the stored one and drops pw= from the query altogether.
        QCOMPARE(Run({"web-test"}, {}).Exit, 0);
        QCOMPARE(Run({"web-test"}, {{"ORVANDEL_LOGIN", "paul"}}).Exit, 0);
        QCOMPARE(Run({"web-test"}, {{"ORVANDEL_PASSWORD", ""}}).Exit, 0);
        QStringList queries;
        for (const QJsonObject &request : m_sim.Requests())
            queries.append(request["query"].toString());
        QCOMPARE(queries, QStringList({"pa=13&si=&lg=marie&pw=" + kSecretDigest,
                                       "pa=13&si=&lg=paul&pw=" + kSecretDigest, "pa=13&si=&lg=marie"}));
    }

    void logOption()
    {
        // --log comes before the subcommand, and the log must record the URL without the pw
        // parameter or the digest.
        QCOMPARE(Run({"--log", "web-test"}, {{"ORVANDEL_LOGIN", "jean"}, {"ORVANDEL_PASSWORD", "secret"}}).Exit, 0);
        QFile file(LogFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(file.readAll());
        // Log lines end in CRLF; the file is read as Latin-1.
        QVERIFY2(text.contains(" - InternetOpenUrl : " + m_sim.Endpoint() + "?pa=13&si=&lg=jean\r\n"),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("pw")));
        QVERIFY(!text.contains(kSecretDigest));
    }

    // Settings that would fail every request are said as such, before
    // anything is sent.
    void refusedSettings_data()
    {
        // Each row sets one variable on top of valid credentials; the program must stop with exit
        // code 2 and open no connection.
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("err");
        QTest::newRow("http endpoint")
            << "ORVANDEL_ENDPOINT"
            << "http://127.0.0.1/apps3/"
            << "orvandel-cli: Adresse du service web refusée (ORVANDEL_ENDPOINT = http://127.0.0.1/apps3/) : seules "
               "les adresses https:// sont acceptées\n";
        QTest::newRow("authorities file missing")
            << "ORVANDEL_CA_BUNDLE"
            << "/nonexistent.pem"
            << "orvandel-cli: Fichier d'autorités de certification illisible (ORVANDEL_CA_BUNDLE = "
               "/nonexistent.pem)\n";
    }
    void refusedSettings()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, err);
        const TRun run =
            Run({"web-test"}, {{"ORVANDEL_LOGIN", "jean"}, {"ORVANDEL_PASSWORD", "secret"}, {variable, value}});
        QCOMPARE(run.Err, err);
        QCOMPARE(run.Exit, 2);
        // The service recorded no connection at all, so the check came before any network traffic,
        // not after a failed request.
        QVERIFY(m_sim.Recorded(QStringLiteral("connection")).isEmpty());
    }

private:
    // The host's own ORVANDEL_LOGIN and ORVANDEL_PASSWORD are removed so only the given variables
    // count; the preprod endpoint points at the test service, and the given variables are inserted
    // last, so they override, and an empty value stays set but empty.
    TRun Run(const QStringList &arguments, const QList<std::pair<QString, QString>> &variables)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("ORVANDEL_LOGIN"));
        environment.remove(QStringLiteral("ORVANDEL_PASSWORD"));
        environment.insert(QStringLiteral("ORVANDEL_PREPROD_ENDPOINT"),
                           m_sim.Endpoint(QStringLiteral("/preprod/apps3/")));
        for (const auto &[name, value] : variables)
            environment.insert(name, value);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(m_cli, arguments);
        TRun run;
        // The run gets 120 seconds; on a timeout or crash the TRun comes back with its defaults.
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return run;
        run.Exit = process.exitCode();
        run.Out = QString::fromUtf8(process.readAllStandardOutput());
        run.Err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // Takes the first subfolder of Log and the first .log file in it; an empty string comes back
    // when either is missing, so the open in logOption then fails.
    QString LogFile() const
    {
        QDir year(m_dir.filePath(QStringLiteral("Log")));
        const QStringList years = year.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (years.isEmpty())
            return QString();
        year.cd(years.first());
        const QStringList files = year.entryList({QStringLiteral("*.log")}, QDir::Files);
        return files.isEmpty() ? QString() : year.filePath(files.first());
    }

    TWebSim m_sim;
    QTemporaryDir m_dir;
    QString m_cli;
};

ORVANDEL_TEST_MAIN(TestCliWeb)

} // namespace
} // namespace tst_cli_web

#include "tst_cli_web.moc"
