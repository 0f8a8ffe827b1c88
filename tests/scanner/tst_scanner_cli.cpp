// orvandel-cli's scanner commands against the simulator over real
// pseudo-terminals, as a user would run them.

#include "block_protocol.h"
#include "cli_process.h"
#include "config_document.h"
#include "image_writer.h"
#include "link_settings.h"
#include "serial_port.h"
#include "sim_process.h"
#include "test_files.h"
#include "test_registry.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_scanner_cli {
namespace {

namespace {
// An environment entry naming the short link time-outs, handed to the CLI by RunCli and, in
// lineFaults, split at its first '=' into variable name and value.
const QStringList kShortWaits{QStringLiteral("ORVANDEL_LINK_TIMEOUTS=%1").arg(QLatin1String(kShortLinkWaits))};

// A configuration that passes the field checks, with a few values that are
// not the defaults so that a round trip shows they travelled.
QString WriteConfig(const QTemporaryDir &dir, const QString &name, const QString &serverIp)
{
    // Starts from the default document, so only the server address, port and login below differ
    // from the defaults; every other field keeps a value that passes the checks.
    const TXMLConfigType root = NewDefaultConfigDocument();
    root.Config_Vorlenta().SetServer_Address(serverIp);
    root.Config_Vorlenta().SetServer_Port(8443);
    // The accented login is compared back in loadThenGet, so the round trip must keep non-ASCII
    // text intact.
    root.Config_Vorlenta().SetLogin(QStringLiteral("orga-été"));
    const QString path = dir.filePath(name);
    // An empty path means the save failed; loadThenGet and loadConfigReadBack check for it, but
    // lineFaults and transferFailures pass the path on as is.
    return SaveConfigDocument(root, path) ? path : QString();
}

// Waits so long that a run ending by a time-out would outlast the CLI
// runner's two minutes: such a row ends only because the tool saw the
// device go.
const QStringList kEndlessWaits{QStringLiteral("ORVANDEL_LINK_TIMEOUTS=100,600000,600000")};

// A configuration image as the simulator's scanner (its default information
// block) reads it.
bool WriteImage(const QString &path)
{
    // These values match the simulator's default information block, whose expected output in
    // infos_data shows kernel 84, device flag 1 and version 6.3.0, so the writer lays out the
    // image that scanner would read.
    TScannerValues values;
    values.AppVersion = QStringList{"6", "3", "0"};
    values.KernelCode = QStringLiteral("84");
    values.DeviceFlag = true;
    const TXMLConfigType root = NewDefaultConfigDocument();
    root.Config_Vorlenta().SetServer_Address(QStringLiteral("10.1.2.3"));
    // An empty image counts as failure, as does a failed open or a short write, so the caller's
    // QVERIFY stops before the simulator is given a bad file.
    const QByteArray image = WriteConfigImage(root, values).Image;
    QFile file(path);
    return !image.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(image) == image.size();
}

// The tool's request for a file, as the simulator's trace shows it.
QByteArray Request(int command, const QByteArray &name)
{
    // Built with the same block and frame helpers the tool uses, so the bytes match exactly what
    // the simulator's trace records when the tool asks for that command.
    QByteArray block;
    BuildBlock(block, 1, command, 0, 1, &name);
    return BuildFrame(block);
}
} // namespace

// Runs the real orvandel-cli binary against the simulator, checking exit codes, stdout, stderr and
// the files left behind for success paths, line faults and usage errors.
class TestScannerCli : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs simulator and CLI arguments with the expected exit code, a prefix of stdout,
    // a piece of stderr, and whether the simulator logged the end of the link.
    void infos_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<QStringList>("cliArguments");
        QTest::addColumn<bool>("shortWaits");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<bool>("ended"); // the link was ended with command 4

        // With 40 extra keys the information string outgrows one 64-byte block, so rows using it
        // make the transfer span many blocks.
        QString longInfo = QStringLiteral("se=123&na=Zoé");
        for (int i = 0; i < 40; ++i)
            longInfo += QStringLiteral("&k%1=value%1").arg(i);
        const QStringList none;
        const QString getFailed = QStringLiteral("Erreur lors de la récupération de la config");

        // The full default block is checked line by line, and a successful run must end the link
        // with command 4.
        QTest::newRow("default block")
            << none << none << false << 0
            << "Agent\t12\nSerial\tA8400-0731-2207\nKernel\t84A1\nDevice\t1\nEmbarqué\t6.3.0d_x\n"
            << QString() << true;
        // Only the first three lines are expected because infos checks a prefix; they show se and
        // na mapped to labels and unknown keys printed by name.
        QTest::newRow("many 64-byte blocks") << QStringList{"--info", longInfo, "--block-size", "64"} << none << false
                                             << 0 << "Serial\t123\nNom/Prénom\tZoé\nk0\tvalue0\n"
                                             << QString() << true;
        // The cradle is asked for on both sides, so the line is set up through it before the
        // handshake.
        QTest::newRow("through the cradle") << QStringList{"--cradle"} << QStringList{"--cradle"} << false << 0
                                            << "Agent\t12\nSerial\tA8400-0731-2207\n"
                                            << QString() << true;
        // The CLI asks for the cradle but the simulator answers none: port set-up fails, the
        // connect fails, and no link was ever made to end.
        QTest::newRow("no cradle answers") << none << QStringList{"--cradle"} << false << 1 << QString()
                                           << "Erreur lors de la configuration du port COM\n"
                                              "orvandel-cli: La douchette n'a pas pu se connecter"
                                           << false;
        // Short waits let the corrupted frame end the command quickly; the link is still ended
        // afterwards.
        QTest::newRow("corrupt-byte") << QStringList{"--fault", "corrupt-byte"} << none << true << 1 << QString()
                                      << getFailed << true;
        QTest::newRow("wrong-sequence") << QStringList{"--fault", "wrong-sequence", "--info",
                                                       longInfo,  "--block-size",   "64"}
                                        << none << true << 1 << QString() << getFailed << true;
        // A version byte the tool does not support stops it before any transfer, and the link is
        // not ended with command 4.
        QTest::newRow("version-byte=2") << QStringList{"--fault", "version-byte=2"} << none << true << 1 << QString()
                                        << "Erreur : Protocole de communication non supporté" << false;
        // The first block's 5 s, in real time.
        QTest::newRow("silence after the handshake")
            << QStringList{"--fault", "silence-after=8"} << none << false << 1 << QString() << getFailed << true;
        // A later block's 1 s, in real time: the handshake's 8 bytes, the
        // first 70-byte frame, then 22 bytes of the second.
        QTest::newRow("silence inside a later block")
            << QStringList{"--fault", "silence-after=100", "--info", longInfo, "--block-size", "64"} << none << false
            << 1 << QString() << getFailed << true;
        // The handshake's 100 ms reads and the connect's 10 s of retries,
        // both in real time.
        QTest::newRow("handshake cut short")
            << QStringList{"--fault", "silence-after=3"} << none << false << 1 << QString()
            << "Erreur lors de la connexion avec la douchette\n"
               "orvandel-cli: La douchette n'a pas pu se connecter"
            << false;
    }
    // A fresh simulator per row; the CLI sees its pseudo-terminal path as the port.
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
        // Rows flagged for short waits always get them; the others run with the scanner's own
        // waits only when RealTimeRows() is true, and with short waits otherwise.
        const TCliRun run = RunCli(QStringList{"infos", "--port", sim.Path} + cliArguments,
                                   shortWaits || !RealTimeRows() ? kShortWaits : QStringList{});
        // Without this pause the simulator could be stopped before it reads the final command 4,
        // and the ended check would fail.
        QTest::qWait(300); // the command 4 just written reaches the simulator
        QVERIFY(sim.StopCleanly());
        // Compared both ways: a row expecting no end of link fails if the simulator still logged
        // one.
        QVERIFY2(sim.Errors().contains(QStringLiteral("fin de liaison")) == ended, qPrintable(sim.Errors()));
        QVERIFY2(run.Exit == exitCode, qPrintable(run.Err));
        // A prefix match, so rows with long information blocks need only name their first lines.
        QVERIFY2(run.Out.startsWith(out), qPrintable(run.Out));
        QVERIFY2(run.Err.contains(err), qPrintable(run.Err));
        // Any failing run must print nothing on stdout, not even part of the information.
        if (exitCode != 0)
            QVERIFY(run.Out.isEmpty());
    }

    // Every fault of the line ends the command with the design's sentence
    // for its action, exit status 1, nothing printed or written as if it
    // had worked, and the device free for the next program. The device
    // going away (the simulator's pseudo-terminal closed, or the simulator
    // killed) is seen at once: those rows wait ten minutes otherwise.
    void lineFaults_data()
    {
        // Rows cover noise, silence, a vanishing device and a killed simulator, each for infos,
        // get-config or load-config.
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("waits");       // 0 the scanner's own, 1 short, 2 endless
        QTest::addColumn<int>("killOnFrame"); // SIGKILL once the tool asked for this command (0: never)
        QTest::addColumn<QString>("err");
        // True when the fault takes the simulator's device away, so the port cannot be reopened
        // afterwards.
        QTest::addColumn<bool>("gone");

        // The get message is also expected for load rows that fail while reading the information
        // block, before any configuration is sent.
        const QString getFailed = QStringLiteral("Erreur lors de la récupération de la config");
        const QString loadFailed = QStringLiteral("Erreur lors du téléchargement de la config");
        // Short information blocks, framed in 20 and 34 bytes (the second
        // tells what the image writer needs); the handshake's answer and
        // version byte take 8, the put request's acknowledgement 19.
        const QStringList small{"--info", "se=42"};
        // Its 34-byte frame carries what the image writer needs, so load-config gets past the
        // information read and on to the put.
        const QStringList smallLoad{"--info", "kn=84&dv=1&sv=6.3.0"};
        // At 9600 bit/s with 10-byte blocks the transfer lasts long enough for the kill to land in
        // its middle.
        const QStringList slow{"--baud", "9600", "--block-size", "10"};
        QString longInfo = QStringLiteral("se=123");
        for (int i = 0; i < 40; ++i)
            longInfo += QStringLiteral("&k%1=value%1").arg(i);
        // The same 40-key string as in infos_data, split into 64-byte blocks.
        const QStringList many{"--info", longInfo, "--block-size", "64"};

        // Short waits in these rows keep a spoiled frame from holding the command for the
        // scanner's full time-outs.
        QTest::newRow("infos: noise before the answer")
            << QStringList{"--fault", "noise=1"} << "infos" << 1 << 0 << getFailed << false;
        QTest::newRow("infos: noise among the blocks")
            << many + QStringList{"--fault", "noise=3"} << "infos" << 1 << 0 << getFailed << false;
        QTest::newRow("get: noise") << QStringList{"--config", "IMAGE", "--fault", "noise=2"} << "get-config" << 1 << 0
                                    << getFailed << false;
        QTest::newRow("load: noise on an acknowledgement")
            << QStringList{"--fault", "noise=3"} << "load-config" << 1 << 0 << loadFailed << false;
        // Silence falls inside the configuration image after the small information block has gone
        // through.
        QTest::newRow("get: silence inside the image")
            << small + QStringList{"--config", "IMAGE", "--fault", "silence-after=58"} << "get-config" << 1 << 0
            << getFailed << false;
        // 61 bytes is the handshake's 8, the 34-byte information frame and the put request's
        // 19-byte acknowledgement, so the line goes quiet right after that acknowledgement.
        QTest::newRow("load: no acknowledgement after the block size")
            << smallLoad + QStringList{"--fault", "silence-after=61"} << "load-config" << 1 << 0 << loadFailed << false;
        // Only the handshake is answered, so the information request after connecting gets
        // nothing.
        QTest::newRow("infos: handshake only")
            << QStringList{"--fault", "handshake-only"} << "infos" << 1 << 0 << getFailed << false;
        // The information block read after connecting fails first: nothing
        // of the configuration is sent.
        QTest::newRow("load: handshake only")
            << QStringList{"--fault", "handshake-only"} << "load-config" << 1 << 0 << getFailed << false;
        // 18 bytes is the handshake's 8 plus 10 bytes of the 20-byte information frame, so the
        // device vanishes mid-frame.
        QTest::newRow("infos: device gone inside a frame")
            << small + QStringList{"--fault", "vanish-after=18"} << "infos" << 2 << 0 << getFailed << true;
        // Endless waits here prove the tool ends because it saw the device go, not because a
        // time-out ran out.
        QTest::newRow("get: device gone inside the image")
            << small + QStringList{"--config", "IMAGE", "--fault", "vanish-after=58"} << "get-config" << 2 << 0
            << getFailed << true;
        // Same 61-byte count as the silence row, but the device goes away instead of going quiet.
        QTest::newRow("load: device gone after the block size")
            << smallLoad + QStringList{"--fault", "vanish-after=61"} << "load-config" << 2 << 0 << loadFailed << true;
        // The killOnFrame column names the command whose request must appear in the trace before
        // the kill.
        QTest::newRow("infos: simulator killed") << slow << "infos" << 2 << Command::GetInfos << getFailed << true;
        QTest::newRow("get: simulator killed")
            << slow + QStringList{"--config", "IMAGE"} << "get-config" << 2 << Command::GetConfig << getFailed << true;
        QTest::newRow("load: simulator killed")
            << slow << "load-config" << 2 << Command::LoadConfig << loadFailed << true;
    }
    // Runs the CLI by hand with QProcess rather than RunCli, so the test can watch the trace and
    // kill the simulator while the command is still running.
    void lineFaults()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(QString, command);
        QFETCH(int, waits);
        QFETCH(int, killOnFrame);
        QFETCH(QString, err);
        QFETCH(bool, gone);

        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("image.bin"));
        QVERIFY(WriteImage(image));
        // The IMAGE placeholder becomes the path of a real image written just above, for rows that
        // give the simulator a stored configuration.
        simArguments.replaceInStrings(QStringLiteral("IMAGE"), image);
        // The simulator writes the bytes it sees into this trace, which the kill step searches for
        // the tool's request.
        const QString trace = dir.filePath(QStringLiteral("trace.bin"));
        // Written for every row, though only load-config reads it.
        const QString in = WriteConfig(dir, QStringLiteral("in.xml"), QStringLiteral("10.1.2.3"));
        // Never created by the simulator; it must not exist at the end, or get-config wrote a
        // result despite failing.
        const QString out = dir.filePath(QStringLiteral("out.xml"));
        QStringList arguments{command, "--port"};
        TSimProcess sim;
        QVERIFY(sim.Start(simArguments + QStringList{"--trace", trace}));
        arguments.append(sim.Path);
        if (command == QLatin1String("get-config"))
            arguments.append(out);
        else if (command == QLatin1String("load-config"))
            arguments.append(in);

        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // 0 adds nothing, leaving the scanner's own waits; 1 adds the short waits; 2 adds the
        // endless ones.
        const QStringList extra = waits == 1 ? kShortWaits : waits == 2 ? kEndlessWaits : QStringList{};
        for (const QString &entry : extra)
            environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        cli.setProcessEnvironment(environment);
        cli.start(QStringLiteral(ORVANDEL_CLI_PATH), arguments);
        QVERIFY(cli.waitForStarted(30000));
        // Kill rows wait up to a minute for the request to show in the trace, then 150 ms more so
        // a few blocks pass before the kill.
        if (killOnFrame != 0) {
            // Once the request is on the line, a few blocks in.
            const QByteArray request =
                Request(killOnFrame, killOnFrame == Command::GetInfos ? QByteArray("Info") : QByteArray("TempCfg"));
            QTRY_VERIFY_WITH_TIMEOUT(ReadFileBytes(trace).contains(request), 60000);
            QTest::qWait(150);
            // The command must still be running, or the kill would test nothing about a device
            // lost mid-transfer.
            QVERIFY(cli.state() == QProcess::Running); // still in the middle of it
            sim.Kill();
        }
        // With endless waits only device-loss detection can finish within these two minutes.
        QVERIFY2(cli.waitForFinished(120000), "the command outlived the device");
        const QString errors = QString::fromUtf8(cli.readAllStandardError());
        // A normal exit with status 1 tells a handled failure from a crash or signal.
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QVERIFY2(cli.exitCode() == 1, qPrintable(errors));
        QVERIFY2(errors.contains(err), qPrintable(errors));
        QVERIFY2(cli.readAllStandardOutput().isEmpty(), "something was printed as if it had worked");
        QVERIFY(!QFile::exists(out));
        // When the device went away there is nothing to reopen; otherwise the port must be free
        // for another program and the simulator must stop cleanly.
        if (gone) {
            QVERIFY(sim.Gone()); // the device went with the simulator
        } else {
            // The port was let go: another program opens it.
            const std::unique_ptr<TSerialPort> port = CreateSystemSerialPort();
            QVERIFY(port->Open(sim.Path));
            QVERIFY(port->Close());
            QVERIFY(sim.StopCleanly());
        }
    }

    // Usage errors must give exit status 2, apart from the 1 that line and transfer failures give.
    void badUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("infos without port") << QStringList{"infos"} << 2;
        QTest::newRow("unknown option") << QStringList{"infos", "--port", "/dev/null", "--fast"} << 2;
        QTest::newRow("get-config without file") << QStringList{"get-config", "--port", "/dev/null"} << 2;
        // A missing input file counts as a usage error, not a transfer failure.
        QTest::newRow("load-config, missing file")
            << QStringList{"load-config", "--port", "/dev/null", "/nonexistent.xml"} << 2;
        QTest::newRow("ports with an argument") << QStringList{"ports", "x"} << 2;
        // --no-verify is accepted only with load-config.
        QTest::newRow("--no-verify outside load-config")
            << QStringList{"infos", "--port", "/dev/null", "--no-verify"} << 2;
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
        // Started directly so its stdout can be checked and it can be stopped with a signal.
        QProcess sim;
        sim.start(QStringLiteral(ORVANDEL_SCANNER_SIM), {"--link", link});
        QVERIFY(sim.waitForStarted(30000));
        // The link appears once the simulator has its pseudo-terminal; the CLI then opens that
        // link as its port.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), 30000);
        const TCliRun run = RunCli({"infos", "--port", link});
        QVERIFY2(run.Exit == 0, qPrintable(run.Err));
        QVERIFY(run.Out.contains(QStringLiteral("Serial\tA8400-0731-2207\n")));
        // On SIGTERM the simulator must exit 0, have printed nothing, and remove its link.
        sim.terminate();
        QVERIFY(sim.waitForFinished(30000));
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(sim.readAllStandardOutput().isEmpty());
        QVERIFY(!QFileInfo(link).isSymLink()); // removed on the way out
    }

    void portsListsDevices()
    {
        // Checks only that each listed line is a tty or rfcomm device; a machine with no ports
        // passes with an empty list.
        const TCliRun run = RunCli({"ports"});
        QCOMPARE(run.Exit, 0);
        for (const QString &line : run.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY2(line.startsWith(QLatin1String("/dev/tty")) || line.startsWith(QLatin1String("/dev/rfcomm")),
                     qPrintable(line));
    }

    void absentPort()
    {
        // A path that does not exist fails at opening the port, with exit status 1 rather than a
        // usage error.
        const TCliRun run = RunCli({"infos", "--port", "/dev/orvandel-no-such-port"});
        QCOMPARE(run.Exit, 1);
        QVERIFY2(run.Err.contains(QStringLiteral("Erreur lors de l'ouverture du port COM")), qPrintable(run.Err));
    }

    // Load Config then Get Config: the configuration comes back as sent,
    // in one or many blocks each way.
    void loadThenGet_data()
    {
        // Each row runs both directions once, with the default or 64-byte blocks.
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
        // The CLI is told about the cradle exactly when the simulator has one.
        const QStringList cradle = simArguments.contains("--cradle") ? QStringList{"--cradle"} : QStringList{};

        TCliRun run = RunCli(QStringList{"load-config", "--port", sim.Path} + cradle + QStringList{in});
        QVERIFY2(run.Exit == 0, qPrintable(run.Err));
        // The simulator saved the received image, so the load reached it before the get.
        QVERIFY(QFile::exists(image));

        const QString out = dir.filePath(QStringLiteral("out.xml"));
        // The get reads back what the simulator stored from the load, not a separate image.
        run = RunCli(QStringList{"get-config", "--port", sim.Path} + cradle + QStringList{out});
        QVERIFY2(run.Exit == 0, qPrintable(run.Err));
        const auto back = LoadConfigDocument(out);
        QVERIFY(back);
        // The three fields WriteConfig set away from the defaults must all come back unchanged.
        QCOMPARE(back->Config_Vorlenta().Server_Address(), QStringLiteral("10.1.2.3"));
        QCOMPARE(back->Config_Vorlenta().Server_Port(), 8443);
        QCOMPARE(back->Config_Vorlenta().Login(), QStringLiteral("orga-été"));
        QVERIFY(sim.StopCleanly());
    }

    // load-config reads the scanner's copy back unless told not to; a
    // difference fails the command.
    void loadConfigReadBack_data()
    {
        // Each row sets a fault for the scanner's copy, whether --no-verify is passed, and the
        // exact stdout and stderr.
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<QStringList>("cliArguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QStringList none;
        const QStringList alter{"--fault", "alter-config"};
        QTest::newRow("agreeing") << none << none << 0 << "Configuration vérifiée\n" << QString();
        // alter-config makes the copy read back differ, and the message names the field, Port
        // here.
        QTest::newRow("differing") << alter << none << 1 << QString()
                                   << "Configuration relue différente de celle envoyée : Port\n";
        // When the copy cannot be read back, the load still counts as success with exit status 0.
        QTest::newRow("nothing back") << QStringList{"--fault", "forget-config"} << none << 0
                                      << "Configuration chargée, relecture impossible\n"
                                      << QString();
        // With --no-verify nothing is read back, so the altered copy goes unnoticed and nothing is
        // printed.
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
        // In every row the simulator saved the image, so the outcomes differ only in the
        // read-back.
        QVERIFY(QFile::exists(image)); // the load itself went through every time
    }

    // Each failing get or load must end with status 1 and leave no output file.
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
        // 200 bytes of 'x' form no valid image, so the get fails on its digest check.
        QTest::newRow("get: image with a bad digest") << QStringList{"--config", "BROKEN"} << "get-config"
                                                      << "MD5 incorrect" << false;
        // 2000 bytes is above the 1057-byte limit the row name gives, so the get is refused.
        QTest::newRow("get: image above 1057 bytes") << QStringList{"--config", "BIG"} << "get-config"
                                                     << "Erreur lors de la récupération de la config" << false;
        QTest::newRow("get: endless-config") << QStringList{"--fault", "endless-config"} << "get-config"
                                             << "Erreur lors de la récupération de la config" << false;
        // The suffix after the colon only picks a three-part server address for WriteConfig; the
        // command run is still load-config.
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
        // BROKEN and BIG are placeholders replaced by these files' paths, used only by the rows
        // naming them.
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
        // The prefix test also catches load-config:bad-ip.
        const bool load = command.startsWith(QLatin1String("load-config"));
        const TCliRun run = RunCli({load ? "load-config" : "get-config", "--port", sim.Path, load ? in : out},
                                   shortWaits ? kShortWaits : QStringList{});
        QCOMPARE(run.Exit, 1);
        QVERIFY2(run.Err.contains(err), qPrintable(run.Err));
        // A failed get must not leave a partial XML file.
        QVERIFY(!QFile::exists(out)); // nothing half-written
        // A failed load must leave the input configuration file in place and not emptied.
        if (load)
            QVERIFY(!ReadFileBytes(in).isEmpty());
    }
};

ORVANDEL_TEST_MAIN(TestScannerCli)

} // namespace
} // namespace tst_scanner_cli

#include "tst_scanner_cli.moc"
