// orvandel-cli stage against several simulators at once, each playing one
// scanner after another on its own pseudo-terminal.

#include "cli_process.h"
#include "config_document.h"
#include "sim_process.h"
#include "test_files.h"
#include "test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace tst_stage_cli {
namespace {

namespace {

const QString kInfo63 = QStringLiteral("ta=12&kn=84A1&dv=1&sv=6.3.0d_x");
const QString kInfo52 = QStringLiteral("ta=12&kn=84A1&dv=1&sv=5.2.1d_x");

QString WriteConfig(const QTemporaryDir &dir, const QString &serverIp = QStringLiteral("10.1.2.3"))
{
    const TXMLConfigType root = NewDefaultConfigDocument();
    root.Config_Vorlenta().SetServer_Address(serverIp);
    root.Config_Vorlenta().SetServer_Port(8443);
    const QString path = dir.filePath(QStringLiteral("in.xml"));
    return SaveConfigDocument(root, path) ? path : QString();
}

// The result lines of standard output, without the header line.
QStringList ResultLines(const QString &out)
{
    QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty() && lines.first().startsWith(QLatin1String("Port\t")))
        lines.removeFirst();
    return lines;
}

// Port, serial and result of a result line.
QString Summary(const QString &line)
{
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() != 5)
        return QStringLiteral("?") + line;
    return fields.at(0) + QLatin1Char(' ') + fields.at(1) + QLatin1Char(' ') + fields.at(3);
}

// orvandel-cli stage running in the background, to be stopped as Ctrl+C
// would stop it.
class TStageProcess
{
public:
    ~TStageProcess()
    {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished(30000);
        }
    }
    bool Start(const QStringList &arguments)
    {
        Process.start(QStringLiteral(ORVANDEL_CLI_PATH), QStringList{QStringLiteral("stage")} + arguments);
        return Process.waitForStarted(30000);
    }
    // Waits until standard output or standard error holds text.
    bool WaitFor(const QString &text, bool onStdErr)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            Out += QString::fromUtf8(Process.readAllStandardOutput());
            Err += QString::fromUtf8(Process.readAllStandardError());
            if ((onStdErr ? Err : Out).contains(text))
                return true;
            if (Process.state() == QProcess::NotRunning)
                return false;
            Process.waitForReadyRead(100);
        }
        return false;
    }
    // SIGINT, then the exit status (-1 when it did not end by itself).
    int Interrupt()
    {
        ::kill(pid_t(Process.processId()), SIGINT);
        if (!Process.waitForFinished(60000))
            return -1;
        Out += QString::fromUtf8(Process.readAllStandardOutput());
        Err += QString::fromUtf8(Process.readAllStandardError());
        return Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
    }

    QProcess Process;
    QString Out;
    QString Err;
};

} // namespace

class TestStageCli : public QObject
{
    Q_OBJECT

private slots:
    // Three ports at once, one of them a scanner that changes what it is
    // given; each scanner gets the image of its own application version.
    void threePortsAtOnce()
    {
        QTemporaryDir dir;
        const QString config = WriteConfig(dir);
        QVERIFY(!config.isEmpty());
        const QString report = dir.filePath(QStringLiteral("rapport.csv"));
        const QString savedA = dir.filePath(QStringLiteral("a.bin"));
        const QString savedB = dir.filePath(QStringLiteral("b.bin"));

        TSimProcess a, b, c;
        QVERIFY(a.Start({"--info", kInfo63, "--serial-sequence", "A1,A2", "--save", savedA}));
        QVERIFY(b.Start({"--info", kInfo52, "--serial-sequence", "B1,B2", "--save", savedB}));
        QVERIFY(c.Start({"--info", kInfo63, "--serial-sequence", "C1,C2", "--fault", "alter-config"}));

        const TCliRun run = RunCli({"stage", config, "--port", a.Path, "--port", b.Path, "--port", c.Path, "--count",
                                    "6", "--report", report});
        QVERIFY2(run.Exit == 1, qPrintable(run.Err));

        QStringList lines;
        for (const QString &line : ResultLines(run.Out))
            lines.append(Summary(line));
        lines.sort();
        const QString verified = QStringLiteral("Réussi : Configuration vérifiée");
        const QString altered = QStringLiteral("Échec : Configuration relue différente de celle envoyée : Port");
        QStringList expected{a.Path + " A1 " + verified, a.Path + " A2 " + verified, b.Path + " B1 " + verified,
                             b.Path + " B2 " + verified, c.Path + " C1 " + altered,  c.Path + " C2 " + altered};
        expected.sort();
        QCOMPARE(lines, expected);
        QVERIFY2(run.Err.contains(QStringLiteral("6 douchette(s) : 4 réussie(s), 2 en échec")), qPrintable(run.Err));

        // The report holds the same scanners, in the order they ended.
        const QList<QByteArray> rows = ReadFileBytes(report).split('\n');
        QCOMPARE(rows.size(), 8); // header, six rows, nothing after the last CRLF
        QCOMPARE(rows.first(), QByteArray("Port,Numéro de série,Version application,Résultat,Secondes\r"));
        QVERIFY(rows.last().isEmpty());
        QStringList reported;
        for (const QString &line : ResultLines(run.Out)) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            reported.append(fields.mid(0, 4).join(QLatin1Char(',')) + QLatin1Char(','));
        }
        for (int i = 0; i < reported.size(); ++i)
            QVERIFY2(QString::fromUtf8(rows.at(i + 1)).startsWith(reported.at(i)), rows.at(i + 1).constData());

        // Format 2 for the 6.3 application, format 1 for the 5.2 one.
        QVERIFY(ReadFileBytes(savedA).startsWith(QByteArray("\0"
                                                            "2\0",
                                                            3)));
        QVERIFY(ReadFileBytes(savedB).startsWith(QByteArray("\0"
                                                            "1\0",
                                                            3)));
        for (TSimProcess *sim : {&a, &b, &c}) {
            QVERIFY(sim->StopCleanly());
            QCOMPARE(sim->Errors().count(QStringLiteral("TempCfg reçu")), 2);
        }
    }

    // --count stops the run, also through the cradle, whose speed is
    // negotiated again for every link.
    void countStopsTheRun()
    {
        QTemporaryDir dir;
        const QString config = WriteConfig(dir);
        TSimProcess sim;
        QVERIFY(sim.Start({"--cradle", "--serial-sequence", "S1,S2,S3,S4"}));
        const TCliRun run = RunCli({"stage", config, "--port", sim.Path, "--cradle", "--count", "2"});
        QVERIFY2(run.Exit == 0, qPrintable(run.Err));
        const QStringList lines = ResultLines(run.Out);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(Summary(lines.at(0)), sim.Path + QStringLiteral(" S1 Réussi : Configuration vérifiée"));
        QCOMPARE(Summary(lines.at(1)), sim.Path + QStringLiteral(" S2 Réussi : Configuration vérifiée"));
        QVERIFY(sim.StopCleanly());
        QCOMPARE(sim.Errors().count(QStringLiteral("TempCfg reçu")), 2);
    }

    // A port that cannot be used is reported and fails the run; the other
    // ports carry on.
    void unusablePortFailsTheRun()
    {
        QTemporaryDir dir;
        const QString config = WriteConfig(dir);
        TSimProcess sim;
        QVERIFY(sim.Start({"--serial-sequence", "S1"}));
        const TCliRun run =
            RunCli({"stage", config, "--port", "/dev/orvandel-no-such-port", "--port", sim.Path, "--count", "1"});
        QCOMPARE(run.Exit, 1);
        QVERIFY2(
            run.Err.contains(QStringLiteral("/dev/orvandel-no-such-port : Erreur lors de l'ouverture du port COM")),
            qPrintable(run.Err));
        QCOMPARE(ResultLines(run.Out).size(), 1);
        QVERIFY(sim.StopCleanly());
        QCOMPARE(sim.Errors().count(QStringLiteral("TempCfg reçu")), 1);
    }

    // Whatever is wrong with the command is refused before a single byte
    // reaches a scanner.
    void badInputTouchesNoScanner_data()
    {
        QTest::addColumn<QStringList>("arguments"); // CONFIG, PORT, CSVFILE stand for the files
        QTest::addColumn<QString>("serverIp");
        QTest::addColumn<QByteArray>("report"); // what the report file holds before, if anything
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");

        const QString ok = QStringLiteral("10.1.2.3");
        QTest::newRow("faulty server address") << QStringList{"CONFIG", "--port", "PORT"} << "10.1.2" << QByteArray()
                                               << 1 << "L'IP du serveur est incorrecte";
        QTest::newRow("port not a number") << QStringList{"CONFIG", "--port", "PORT"} << "PORT-TEXT" << QByteArray()
                                           << 1 << "n'est pas une valeur entière correcte";
        QTest::newRow("missing configuration") << QStringList{"/nonexistent/in.xml", "--port", "PORT"} << ok
                                               << QByteArray() << 2 << "Impossible de lire le fichier";
        QTest::newRow("report is something else")
            << QStringList{"CONFIG", "--port", "PORT", "--report", "CSVFILE"} << ok << QByteArray("<Config/>\n") << 2
            << "n'est pas un rapport de préparation";
        QTest::newRow("same port twice") << QStringList{"CONFIG", "--port", "PORT", "--port", "PORT"} << ok
                                         << QByteArray() << 2 << "port donné deux fois";
        QTest::newRow("count of zero") << QStringList{"CONFIG", "--port", "PORT", "--count", "0"} << ok << QByteArray()
                                       << 2 << "nombre de douchettes invalide : 0";
        QTest::newRow("no port") << QStringList{"CONFIG"} << ok << QByteArray() << 2 << "--port manquant";
        QTest::newRow("unknown option") << QStringList{"CONFIG", "--port", "PORT", "--fast"} << ok << QByteArray() << 2
                                        << "option inconnue : --fast";
    }
    void badInputTouchesNoScanner()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, serverIp);
        QFETCH(QByteArray, report);
        QFETCH(int, exitCode);
        QFETCH(QString, err);

        QTemporaryDir dir;
        QString config =
            WriteConfig(dir, serverIp == QLatin1String("PORT-TEXT") ? QStringLiteral("10.1.2.3") : serverIp);
        QVERIFY(!config.isEmpty());
        if (serverIp == QLatin1String("PORT-TEXT")) {
            QByteArray xml = ReadFileBytes(config);
            xml.replace("<Server_Port>8443</Server_Port>", "<Server_Port>80x80</Server_Port>");
            QVERIFY(WriteFileBytes(config, xml));
        }
        const QString reportPath = dir.filePath(QStringLiteral("rapport.csv"));
        if (!report.isEmpty())
            QVERIFY(WriteFileBytes(reportPath, report));
        const QString trace = dir.filePath(QStringLiteral("trace.bin"));
        TSimProcess sim;
        QVERIFY(sim.Start({"--trace", trace}));
        arguments.replaceInStrings(QStringLiteral("CONFIG"), config);
        arguments.replaceInStrings(QStringLiteral("PORT"), sim.Path);
        arguments.replaceInStrings(QStringLiteral("CSVFILE"), reportPath);

        const TCliRun run = RunCli(QStringList{"stage"} + arguments);
        QVERIFY2(run.Exit == exitCode, qPrintable(run.Err));
        QVERIFY2(run.Err.contains(err), qPrintable(run.Err));
        QVERIFY(ResultLines(run.Out).isEmpty());
        QVERIFY(sim.StopCleanly());
        QVERIFY(ReadFileBytes(trace).isEmpty()); // the scanner saw nothing
        if (!report.isEmpty())
            QCOMPARE(ReadFileBytes(reportPath), report);
    }

    // Ctrl+C while an image is on its way: the scanner is finished, then
    // the run ends.
    void interruptFinishesTheTransfer()
    {
        QTemporaryDir dir;
        const QString config = WriteConfig(dir);
        TSimProcess sim;
        // At 2400 bit/s the load and its read-back take a few seconds.
        QVERIFY(sim.Start({"--baud", "2400", "--serial-sequence", "S1,S2"}));
        TStageProcess stage;
        QVERIFY(stage.Start({config, "--port", sim.Path}));
        QVERIFY2(stage.WaitFor(QStringLiteral("S1 (6.3.0d_x) en préparation..."), true), qPrintable(stage.Err));
        QCOMPARE(stage.Interrupt(), 0);
        QVERIFY2(stage.Err.contains(QStringLiteral("Arrêt demandé")), qPrintable(stage.Err));
        const QStringList lines = ResultLines(stage.Out);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(Summary(lines.first()), sim.Path + QStringLiteral(" S1 Réussi : Configuration vérifiée"));
        QVERIFY(sim.StopCleanly());
        QCOMPARE(sim.Errors().count(QStringLiteral("TempCfg reçu")), 1);
        QVERIFY(sim.Errors().contains(QStringLiteral("fin de liaison"))); // the link was ended, not dropped
    }

    // A scanner left on the line after it was prepared is looked at again
    // but not prepared twice; the report it joins keeps its earlier rows,
    // and the serial number, which a spreadsheet would read as a formula,
    // stays text there.
    void sameScannerPreparedOnce()
    {
        QTemporaryDir dir;
        const QString config = WriteConfig(dir);
        const QString report = dir.filePath(QStringLiteral("rapport.csv"));
        const QByteArray earlier = "Port,Numéro de série,Version application,Résultat,Secondes\r\n"
                                   "COM3,OLD,6.2.9,Réussi : Configuration vérifiée,3.10\r\n";
        QVERIFY(WriteFileBytes(report, earlier));
        TSimProcess sim;
        QVERIFY(sim.Start({"--info", QStringLiteral("se=-X,\"Y\"&") + kInfo63}));
        TStageProcess stage;
        QVERIFY(stage.Start({config, "--port", sim.Path, "--report", report}));
        QVERIFY2(stage.WaitFor(QStringLiteral("Réussi"), false), qPrintable(stage.Err));
        // Long enough for the port to look at the scanner a few times more.
        QTest::qWait(3000);
        QCOMPARE(stage.Interrupt(), 0);
        QCOMPARE(ResultLines(stage.Out).size(), 1);
        QVERIFY(sim.StopCleanly());
        QCOMPARE(sim.Errors().count(QStringLiteral("TempCfg reçu")), 1);
        QVERIFY2(sim.Errors().count(QStringLiteral("fin de liaison")) >= 2, qPrintable(sim.Errors()));

        const QByteArray csv = ReadFileBytes(report);
        QVERIFY2(csv.startsWith(earlier), csv.constData());
        const QByteArray row = sim.Path.toUtf8() + ",\"'-X,\"\"Y\"\"\",6.3.0d_x,Réussi : Configuration vérifiée,";
        QVERIFY2(csv.mid(earlier.size()).startsWith(row), csv.constData());
        QVERIFY(csv.endsWith("\r\n"));
        QCOMPARE(csv.count('\n'), 3);
    }
};

ORVANDEL_TEST_MAIN(TestStageCli)

} // namespace
} // namespace tst_stage_cli

#include "tst_stage_cli.moc"
