// orvandel-cli's scanner commands against the simulator over real
// pseudo-terminals, as a user would run them.

#include "cli_process.h"
#include "config_document.h"
#include "sim_process.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QStringList kShortWaits{QStringLiteral("ORVANDEL_LINK_TIMEOUTS=%1").arg(QLatin1String(kShortLinkWaits))};

// A configuration that passes the field checks, with a few values that are
// not the defaults so that a round trip shows they travelled.
QString WriteConfig(const QTemporaryDir &dir, const QString &name, const QString &serverIp)
{
    const TXMLConfigType root = NewDefaultConfigDocument();
    root.Config_Vorlenta().SetServer_Address(serverIp);
    root.Config_Vorlenta().SetServer_Port(8443);
    root.Config_Vorlenta().SetLogin(QStringLiteral("orga-été"));
    const QString path = dir.filePath(name);
    return SaveConfigDocument(root, path) ? path : QString();
}

QString Text(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

class TestScannerCli : public QObject
{
    Q_OBJECT

private slots:
    void infos_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<QStringList>("cliArguments");
        QTest::addColumn<bool>("shortWaits");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<bool>("ended"); // the link was ended with command 4

        QString longInfo = QStringLiteral("se=123&na=Zoé");
        for (int i = 0; i < 40; ++i)
            longInfo += QStringLiteral("&k%1=value%1").arg(i);
        const QStringList none;
        const QString getFailed = QStringLiteral("Erreur lors de la récupération de la config");

        QTest::newRow("default block") << none << none << false << 0
                                       << "Agent\t12\nSerial\tA8400-0731-2207\nKernel\t84A1\nDevice\t1\nEmbarqué\t6.3.0d_x\n"
                                       << QString() << true;
        QTest::newRow("many 64-byte blocks") << QStringList{"--info", longInfo, "--block-size", "64"} << none << false
                                             << 0 << "Serial\t123\nNom/Prénom\tZoé\nk0\tvalue0\n" << QString() << true;
        QTest::newRow("through the cradle") << QStringList{"--cradle"} << QStringList{"--cradle"} << false << 0
                                            << "Agent\t12\nSerial\tA8400-0731-2207\n" << QString() << true;
        QTest::newRow("no cradle answers") << none << QStringList{"--cradle"} << false << 1 << QString()
                                           << "Erreur lors de la configuration du port COM\n"
                                              "orvandel-cli: La douchette n'a pas pu se connecter" << false;
        QTest::newRow("corrupt-byte") << QStringList{"--fault", "corrupt-byte"} << none << true << 1 << QString()
                                      << getFailed << true;
        QTest::newRow("wrong-sequence") << QStringList{"--fault", "wrong-sequence", "--info", longInfo, "--block-size",
                                                       "64"}
                                        << none << true << 1 << QString() << getFailed << true;
        QTest::newRow("version-byte=2") << QStringList{"--fault", "version-byte=2"} << none << true << 1 << QString()
                                        << "Erreur : Protocole de communication non supporté" << false;
        // The first block's 5 s, in real time.
        QTest::newRow("silence after the handshake") << QStringList{"--fault", "silence-after=8"} << none << false << 1
                                                     << QString() << getFailed << true;
        // A later block's 1 s, in real time: the handshake's 8 bytes, the
        // first 70-byte frame, then 22 bytes of the second.
        QTest::newRow("silence inside a later block")
            << QStringList{"--fault", "silence-after=100", "--info", longInfo, "--block-size", "64"} << none << false
            << 1 << QString() << getFailed << true;
        // The handshake's 100 ms reads and the connect's 10 s of retries,
        // both in real time.
        QTest::newRow("handshake cut short") << QStringList{"--fault", "silence-after=3"} << none << false << 1
                                             << QString()
                                             << "Erreur lors de la connexion avec la douchette\n"
                                                "orvandel-cli: La douchette n'a pas pu se connecter" << false;
    }
    void infos()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(QStringList, cliArguments);
        QFETCH(bool, shortWaits);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(bool, ended);

        TSimProcess sim;
        QVERIFY(sim.Start(simArguments));
        const TCliRun run = RunCli(QStringList{"infos", "--port", sim.Path} + cliArguments,
                                   shortWaits ? kShortWaits : QStringList{});
        QTest::qWait(300); // the command 4 just written reaches the simulator
        QVERIFY(sim.StopCleanly());
        QVERIFY2(sim.Errors().contains(QStringLiteral("fin de liaison")) == ended, qPrintable(sim.Errors()));
        QVERIFY2(run.Exit == exitCode, qPrintable(run.Err));
        QVERIFY2(run.Out.startsWith(out), qPrintable(run.Out));
        QVERIFY2(run.Err.contains(err), qPrintable(run.Err));
        if (exitCode != 0)
            QVERIFY(run.Out.isEmpty());
    }

    void badUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("infos without port") << QStringList{"infos"} << 2;
        QTest::newRow("unknown option") << QStringList{"infos", "--port", "/dev/null", "--fast"} << 2;
        QTest::newRow("get-config without file") << QStringList{"get-config", "--port", "/dev/null"} << 2;
        QTest::newRow("load-config, missing file") << QStringList{"load-config", "--port", "/dev/null", "/nonexistent.xml"}
                                                   << 2;
        QTest::newRow("ports with an argument") << QStringList{"ports", "x"} << 2;
        QTest::newRow("--no-verify outside load-config") << QStringList{"infos", "--port", "/dev/null", "--no-verify"}
                                                         << 2;
    }
    void badUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QCOMPARE(RunCli(arguments).Exit, exitCode);
    }

    // The simulator linked at a chosen path instead of printing its device.
    void linkedPath()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("douchette"));
        QProcess sim;
        sim.start(QStringLiteral(ORVANDEL_SCANNER_SIM), {"--link", link});
        QVERIFY(sim.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), 30000);
        const TCliRun run = RunCli({"infos", "--port", link});
        QVERIFY2(run.Exit == 0, qPrintable(run.Err));
        QVERIFY(run.Out.contains(QStringLiteral("Serial\tA8400-0731-2207\n")));
        sim.terminate();
        QVERIFY(sim.waitForFinished(30000));
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(sim.readAllStandardOutput().isEmpty());
        QVERIFY(!QFileInfo(link).isSymLink()); // removed on the way out
    }

    void portsListsDevices()
    {
        const TCliRun run = RunCli({"ports"});
        QCOMPARE(run.Exit, 0);
        for (const QString &line : run.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY2(line.startsWith(QLatin1String("/dev/tty")) || line.startsWith(QLatin1String("/dev/rfcomm")),
                     qPrintable(line));
    }

    void absentPort()
    {
        const TCliRun run = RunCli({"infos", "--port", "/dev/orvandel-no-such-port"});
        QCOMPARE(run.Exit, 1);
        QVERIFY2(run.Err.contains(QStringLiteral("Erreur lors de l'ouverture du port COM")), qPrintable(run.Err));
    }

    // Load Config then Get Config: the configuration comes back as sent,
    // in one or many blocks each way.
    void loadThenGet_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::newRow("1024-byte blocks") << QStringList{};
        QTest::newRow("64-byte blocks, cradle") << QStringList{"--block-size", "64", "--cradle"};
    }
    void loadThenGet()
    {
        QFETCH(QStringList, simArguments);
        QTemporaryDir dir;
        const QString in = WriteConfig(dir, QStringLiteral("in.xml"), QStringLiteral("10.1.2.3"));
        QVERIFY(!in.isEmpty());
        const QString image = dir.filePath(QStringLiteral("image.bin"));
        TSimProcess sim;
        QVERIFY(sim.Start(simArguments + QStringList{"--save", image}));
        const QStringList cradle = simArguments.contains("--cradle") ? QStringList{"--cradle"} : QStringList{};

        TCliRun run = RunCli(QStringList{"load-config", "--port", sim.Path} + cradle + QStringList{in});
        QVERIFY2(run.Exit == 0, qPrintable(run.Err));
        QVERIFY(QFile::exists(image));

        const QString out = dir.filePath(QStringLiteral("out.xml"));
        run = RunCli(QStringList{"get-config", "--port", sim.Path} + cradle + QStringList{out});
        QVERIFY2(run.Exit == 0, qPrintable(run.Err));
        const auto back = LoadConfigDocument(out);
        QVERIFY(back);
        QCOMPARE(back->Config_Vorlenta().Server_Address(), QStringLiteral("10.1.2.3"));
        QCOMPARE(back->Config_Vorlenta().Server_Port(), 8443);
        QCOMPARE(back->Config_Vorlenta().Login(), QStringLiteral("orga-été"));
        QVERIFY(sim.StopCleanly());
    }

    // load-config reads the scanner's copy back unless told not to; a
    // difference fails the command.
    void loadConfigReadBack_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<QStringList>("cliArguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QStringList none;
        const QStringList alter{"--fault", "alter-config"};
        QTest::newRow("agreeing") << none << none << 0 << "Configuration vérifiée\n" << QString();
        QTest::newRow("differing") << alter << none << 1 << QString()
                                   << "Configuration relue différente de celle envoyée : Port\n";
        QTest::newRow("nothing back") << QStringList{"--fault", "forget-config"} << none << 0
                                      << "Configuration chargée, relecture impossible\n" << QString();
        QTest::newRow("--no-verify") << alter << QStringList{"--no-verify"} << 0 << QString() << QString();
    }
    void loadConfigReadBack()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(QStringList, cliArguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir dir;
        const QString in = WriteConfig(dir, QStringLiteral("in.xml"), QStringLiteral("10.1.2.3"));
        QVERIFY(!in.isEmpty());
        const QString image = dir.filePath(QStringLiteral("image.bin"));
        TSimProcess sim;
        QVERIFY(sim.Start(simArguments + QStringList{"--save", image}));
        const TCliRun run = RunCli(QStringList{"load-config", "--port", sim.Path} + cliArguments + QStringList{in});
        QVERIFY2(run.Exit == exitCode, qPrintable(run.Err));
        QCOMPARE(run.Out, out);
        // After the connect prompt, only the difference when there is one.
        QCOMPARE(run.Err, QStringLiteral(" Connecter la douchette en configuration facile...\n") + err);
        QVERIFY(QFile::exists(image)); // the load itself went through every time
    }

    void transferFailures_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("err");
        QTest::addColumn<bool>("shortWaits");

        QTest::newRow("load: drop-ack") << QStringList{"--fault", "drop-ack"} << "load-config"
                                        << "Erreur lors du téléchargement de la config" << true;
        QTest::newRow("get: nothing stored") << QStringList{} << "get-config"
                                             << "Erreur lors de la récupération de la config" << false;
        QTest::newRow("get: wrong-sequence")
            << QStringList{"--fault", "wrong-sequence", "--block-size", "64"} << "get-config"
            << "Erreur lors de la récupération de la config" << false;
        QTest::newRow("get: image with a bad digest") << QStringList{"--config", "BROKEN"} << "get-config"
                                                      << "MD5 incorrect" << false;
        QTest::newRow("get: image above 1057 bytes") << QStringList{"--config", "BIG"} << "get-config"
                                                     << "Erreur lors de la récupération de la config" << false;
        QTest::newRow("get: endless-config") << QStringList{"--fault", "endless-config"} << "get-config"
                                             << "Erreur lors de la récupération de la config" << false;
        QTest::newRow("load: invalid field") << QStringList{} << "load-config:bad-ip"
                                             << "L'IP du serveur est incorrecte" << false;
    }
    void transferFailures()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(QString, command);
        QFETCH(QString, err);
        QFETCH(bool, shortWaits);
        QTemporaryDir dir;
        const QString broken = dir.filePath(QStringLiteral("broken.bin"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(200, 'x'));
        file.close();
        simArguments.replaceInStrings(QStringLiteral("BROKEN"), broken);
        const QString big = dir.filePath(QStringLiteral("big.bin"));
        QFile bigFile(big);
        QVERIFY(bigFile.open(QIODevice::WriteOnly));
        bigFile.write(QByteArray(2000, 'x'));
        bigFile.close();
        simArguments.replaceInStrings(QStringLiteral("BIG"), big);
        const QString in = WriteConfig(dir, QStringLiteral("in.xml"),
                                       command.endsWith(QLatin1String("bad-ip")) ? QStringLiteral("10.1.2")
                                                                                 : QStringLiteral("10.1.2.3"));
        const QString out = dir.filePath(QStringLiteral("out.xml"));

        TSimProcess sim;
        QVERIFY(sim.Start(simArguments));
        const bool load = command.startsWith(QLatin1String("load-config"));
        const TCliRun run = RunCli({load ? "load-config" : "get-config", "--port", sim.Path, load ? in : out},
                                   shortWaits ? kShortWaits : QStringList{});
        QCOMPARE(run.Exit, 1);
        QVERIFY2(run.Err.contains(err), qPrintable(run.Err));
        QVERIFY(!QFile::exists(out)); // nothing half-written
        if (load)
            QVERIFY(!Text(in).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestScannerCli)
#include "tst_scanner_cli.moc"
