// The scanner controller without a window, against the scanner simulator on
// a pseudo-terminal: the states it goes through and what it announces, in
// the order the window shows them, for each operation and for the faults
// that end one (a port that goes away, a close in the middle of a transfer).

#include "config_document.h"
#include "image_writer.h"
#include "link_settings.h"
#include "link_test_support.h"
#include "scanner_controller.h"
#include "sim_process.h"
#include "sim_scanner_values.h"
#include "test_registry.h"

#include <QtTest>

namespace tst_scanner_controller {
namespace {

namespace {
// Drives a TScannerController against the scanner simulator started by TSimProcess and checks
// every signal it emits, in order, as one flat list of strings, so each row's expected list is the
// exact sequence the window reacts to. TRecorder turns each signal into a text line. It folds all
// steps of one progress bar into a single entry and can fire a hook at that bar's first step,
// which is how a close or a second click is injected in the middle of a transfer. Run maps a step
// name to a controller call. Each data row has setup steps that run unrecorded and steps that are
// recorded. kPrompt is the prompt text announced during a connect, and its leading space lets
// "prompt" + kPrompt match the recorded line.
const QString kPrompt = QStringLiteral(" Connecter la douchette en configuration facile...");

// The configuration the simulator's scanner holds, and the one loaded.
TXMLConfigType SampleDocument()
{
    const TXMLConfigType root = NewDefaultConfigDocument();
    root.Config_Vorlenta().SetServer_Address(QStringLiteral("10.20.30.40"));
    root.Config_Vorlenta().SetServer_Port(8443);
    return root;
}

// Gives each state a fixed name for the recorded lines; an unlisted value yields an empty name, so
// its event reads "state " and matches no expected line.
QString StateName(TScannerState state)
{
    switch (state) {
    case TScannerState::Idle: return QStringLiteral("Idle");
    case TScannerState::Connecting: return QStringLiteral("Connecting");
    case TScannerState::Connected: return QStringLiteral("Connected");
    case TScannerState::Busy: return QStringLiteral("Busy");
    case TScannerState::Closing: return QStringLiteral("Closing");
    }
    return {};
}

// Every announcement as one line; the steps of one progress bar as one
// line that tells whether the bar ended full.
struct TRecorder
{
    // One entry per announcement, in emission order, compared as a whole with the row's expected
    // list.
    QStringList Events;
    // Set to false while the setup steps run so that only the operation under test is recorded; it
    // also gates the progress folding and the AtProgress hook.
    bool Recording = true;
    // Run at the first step of a progress bar while recording.
    std::function<void()> AtProgress;

    // The connections have no context object and capture this, so they rely on the recorder being
    // alive whenever the controller emits.
    explicit TRecorder(TScannerController &controller)
    {
        // Common sink for every signal except Progress; it drops the event while Recording is
        // false.
        auto add = [this](const QString &event) {
            if (Recording)
                Events.append(event);
        };
        // Appends ", linked" when the controller reports a link at the moment of the change, which
        // separates Busy during a connect ("state Busy") from Busy on an open link ("state Busy,
        // linked").
        QObject::connect(&controller, &TScannerController::StateChanged, [add, &controller](TScannerState state) {
            add(QStringLiteral("state ") + StateName(state)
                + (controller.Linked() ? QStringLiteral(", linked") : QString()));
        });
        // trimmed() makes an empty status text record as plain "status".
        QObject::connect(&controller, &TScannerController::StatusChanged,
                         [add](const QString &text) { add(QString(QStringLiteral("status ") + text).trimmed()); });
        QObject::connect(&controller, &TScannerController::PromptChanged, [add](const QString &text) {
            // An empty prompt records as "prompt off"; otherwise the text is appended directly and
            // relies on its own leading space as the separator.
            add(text.isEmpty() ? QStringLiteral("prompt off") : QStringLiteral("prompt") + text);
        });
        QObject::connect(&controller, &TScannerController::PortTried,
                         [add](int index) { add(QStringLiteral("port %1").arg(index)); });
        QObject::connect(&controller, &TScannerController::LinkUp,
                         [add](const QString &port) { add(QStringLiteral("link up ") + port); });
        QObject::connect(&controller, &TScannerController::TransferStarted,
                         [add](const QString &caption) { add(QStringLiteral("transfer ") + caption); });
        QObject::connect(&controller, &TScannerController::Progress, [this](int position, int maximum) {
            if (!Recording)
                return;
            // A step whose position reached the maximum marks the bar full: steps 10/100 then
            // 100/100 leave one entry "progress full", while a bar stopped at 10/100 leaves
            // "progress".
            const QString step = position >= maximum ? QStringLiteral("progress full") : QStringLiteral("progress");
            // A progress step after any other event starts a new bar, and consecutive steps
            // overwrite the last entry; on an empty list value() gives an empty string, so the
            // first event may be a bar.
            const bool first = !Events.value(Events.size() - 1).startsWith(QStringLiteral("progress"));
            if (first)
                Events.append(step);
            else
                Events.last() = step;
            // std::exchange clears the hook before calling it, so the hook fires at most once even
            // if it causes further Progress signals.
            if (first && AtProgress)
                std::exchange(AtProgress, {})();
        });
        QObject::connect(&controller, &TScannerController::TransferEnded,
                         [add] { add(QStringLiteral("transfer ended")); });
        QObject::connect(&controller, &TScannerController::InfosChanged, [add](const QStringList &lines) {
            // trimmed() turns an empty list into plain "infos", the announcement that empties the
            // information panel.
            add(QString(QStringLiteral("infos ") + lines.join(QStringLiteral(" | "))).trimmed());
        });
        QObject::connect(&controller, &TScannerController::InfosDone, [add](bool read) {
            add(read ? QStringLiteral("infos read") : QStringLiteral("infos not read"));
        });
        QObject::connect(&controller, &TScannerController::ConfigReceived, [add](const TXMLConfigType &root) {
            // Records only the server address, the field SampleDocument sets.
            add(QStringLiteral("config ") + root.Config_Vorlenta().Server_Address());
        });
        QObject::connect(&controller, &TScannerController::Failed,
                         [add](const TResult &result) { add(QStringLiteral("failed ") + result.Text()); });
        QObject::connect(&controller, &TScannerController::Stopped, [add] { add(QStringLiteral("stopped")); });
    }
};

// The window's driver set-up; the waits sleep (no events to process).
TScannerLinkSetup Setup()
{
    // Only the port name is set here; the port each operation actually tries comes from the
    // TPortChoice built in Run.
    TScannerLinkSetup setup;
    setup.PortName = QStringLiteral("COM1");
    return setup;
}

// One operation by its name; false when the controller started nothing.
bool Run(TScannerController &controller, const QString &step, const QString &port)
{
    // Each call offers the single port given, either the simulator's pseudo-terminal or a path
    // that does not exist.
    TPortChoice choice;
    choice.Ports = QStringList{port};
    if (step == QLatin1String("connect"))
        return controller.ConnectOrDisconnect(choice);
    if (step == QLatin1String("infos"))
        return controller.GetInfos();
    if (step == QLatin1String("get"))
        return controller.GetConfig();
    // "load" asks for a read-back verification and "load unverified" does not; both give the
    // controller a factory that produces SampleDocument.
    if (step == QLatin1String("load") || step == QLatin1String("load unverified"))
        return controller.LoadConfig([] { return std::optional<TXMLConfigType>(SampleDocument()); },
                                     step == QLatin1String("load"));
    if (step == QLatin1String("load refused"))
        return controller.LoadConfig([] { return std::optional<TXMLConfigType>(); }, true);
    if (step == QLatin1String("refresh"))
        return controller.RefreshPorts({});
    // qFatal aborts the run, so a misspelt step in a data row cannot pass silently.
    qFatal("unknown step");
}
} // namespace

class TestScannerController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The image the simulator's scanner holds for Get Config.
        const QByteArray image = WriteConfigImage(SampleDocument(), SimScanner()).Image;
        // WriteConfigImage must produce bytes, otherwise the Get Config rows would have no image
        // to serve.
        QVERIFY(!image.isEmpty());
        QFile file(m_dir.filePath(QStringLiteral("image.bin")));
        // The file lives in m_dir for the life of the test object; rows reach it through the IMAGE
        // placeholder.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(image) == image.size());
    }

    // Each row: the simulator, the operations run before recording, the
    // operations recorded, what happens at the first step of their
    // progress bar, and everything announced (%1: the port).
    void operations_data()
    {
        QTest::addColumn<QStringList>("simArguments"); // IMAGE: the sample configuration's image
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("atProgress"); // "close", or nothing
        QTest::addColumn<QStringList>("events");

        const QString prompt = QStringLiteral("prompt") + kPrompt;
        // Shared prefixes of the expected lists: connected is what a successful connect emits
        // before it reads the information block, and transfer is what every operation on an open
        // link emits first.
        const QStringList connected{"status",     "state Busy",         "state Connecting", prompt,
                                    "prompt off", "state Busy, linked", "link up %1"};
        const QStringList readInfos{"transfer Get Scan Infos", "progress full", "transfer ended", "infos"};
        const QStringList transfer{"status", "state Busy, linked"};
        const QString getError = QStringLiteral("failed Erreur lors de la récupération de la config");
        // Small blocks at 19200 baud stretch Get and Load Config over many progress steps, so a
        // close asked at the first step arrives while data is still moving.
        const QStringList slow{"--config", "IMAGE", "--block-size", "10", "--baud", "19200"};

        QTest::newRow("connect reads the information block")
            << QStringList{"--info", "ta=12&kn=84A1"} << QStringList() << QStringList{"connect"} << QString()
            << connected + readInfos
                   + QStringList{"infos Agent\t12 | Kernel\t84A1", "infos read", "state Connected, linked"};
        QTest::newRow("disconnect") << QStringList() << QStringList{"connect"} << QStringList{"connect"} << QString()
                                    << transfer + QStringList{"state Busy", "infos", "state Idle"};
        QTest::newRow("port that cannot be opened")
            << QStringList() << QStringList() << QStringList{"connect no port"} << QString()
            << QStringList{"status",
                           "state Busy",
                           "state Connecting",
                           "status Impossible d'ouvrir /dev/orvandel-no-such-port : ce port n'existe pas",
                           "infos",
                           "state Idle"};
        // A scanner that replies with protocol version 2 ends the connect after the prompt: the
        // status names the refused version and the panel is emptied.
        QTest::newRow("protocol version refused")
            << QStringList{"--fault", "version-byte=2"} << QStringList() << QStringList{"connect"} << QString()
            << QStringList{"status", "state Busy", "state Connecting",
                           prompt,   "prompt off", "status Protocole de communication non supporté (version 2)",
                           "infos",  "state Idle"};
        QTest::newRow("Scan Infos") << QStringList{"--info", "se=42&xx=5"} << QStringList{"connect"}
                                    << QStringList{"infos"} << QString()
                                    << transfer + readInfos
                                           + QStringList{"infos Serial\t42 | xx\t5", "infos read",
                                                         "state Connected, linked"};
        QTest::newRow("Get Config") << QStringList{"--config", "IMAGE", "--block-size", "100"} << QStringList{"connect"}
                                    << QStringList{"get"} << QString()
                                    << transfer
                                           + QStringList{"transfer Get Config", "progress full", "transfer ended",
                                                         "config 10.20.30.40", "state Connected, linked"};
        QTest::newRow("Get Config, nothing stored")
            << QStringList() << QStringList{"connect"} << QStringList{"get"} << QString()
            << transfer
                   + QStringList{"transfer Get Config", "progress full", "transfer ended", getError,
                                 "state Connected, linked"};
        // The failure in front of the progress window, which goes after it.
        QTest::newRow("Load Config, verified")
            << QStringList() << QStringList{"connect"} << QStringList{"load"} << QString()
            << transfer + QStringList{"transfer Load Config",   "progress full",  "transfer Relecture de la config",
                                      "progress full",          "transfer ended", "status Configuration vérifiée",
                                      "state Connected, linked"};
        // The simulator alters the configuration it stores, so the read-back differs; the failure
        // comes before "transfer ended" and the status is emptied afterwards.
        QTest::newRow("Load Config, read back different")
            << QStringList{"--fault", "alter-config"} << QStringList{"connect"} << QStringList{"load"} << QString()
            << transfer
                   + QStringList{"transfer Load Config",
                                 "progress full",
                                 "transfer Relecture de la config",
                                 "progress full",
                                 "failed Configuration relue différente de celle envoyée : Port",
                                 "transfer ended",
                                 "status",
                                 "state Connected, linked"};
        QTest::newRow("Load Config, not verified")
            << QStringList{"--fault", "alter-config"} << QStringList{"connect"} << QStringList{"load unverified"}
            << QString()
            << transfer
                   + QStringList{"transfer Load Config", "progress full", "transfer ended", "status",
                                 "state Connected, linked"};
        QTest::newRow("Load Config, not acknowledged")
            << QStringList{"--fault", "drop-ack"} << QStringList{"connect"} << QStringList{"load"} << QString()
            << transfer
                   + QStringList{
                       "transfer Load Config", "progress full", "failed Erreur lors du téléchargement de la config",
                       "transfer ended",       "status",        "state Connected, linked"};
        QTest::newRow("Load Config, a faulty field")
            << QStringList() << QStringList{"connect"} << QStringList{"load refused"} << QString()
            << transfer + QStringList{"state Connected, linked"};
        // The device goes away inside the image: the link is shown ended.
        QTest::newRow("port lost during Get Config")
            << QStringList{"--config", "IMAGE", "--fault", "vanish-after=179"} << QStringList{"connect"}
            << QStringList{"get"} << QString()
            << transfer + QStringList{"transfer Get Config", "transfer ended", getError, "infos", "state Idle"};
        QTest::newRow("Actualiser COM ends the link")
            << QStringList() << QStringList{"connect"} << QStringList{"refresh"} << QString()
            << transfer + QStringList{"state Busy", "infos", "state Idle"};
        // Nothing announced of the transfer itself once the close is asked:
        // the progress window goes, the link is ended, and the close goes on.
        QTest::newRow("close during Get Config")
            << slow << QStringList{"connect"} << QStringList{"get"} << QStringLiteral("close")
            << transfer + QStringList{"transfer Get Config", "progress",   "state Closing, linked",
                                      "transfer ended",      "state Idle", "stopped"};
        // Unlike the Get Config case, no "transfer ended" is announced here.
        QTest::newRow("close during Load Config")
            << slow << QStringList{"connect"} << QStringList{"load"} << QStringLiteral("close")
            << transfer
                   + QStringList{"transfer Load Config", "progress", "state Closing, linked", "state Idle", "stopped"};
    }
    void operations()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(QStringList, before);
        QFETCH(QStringList, steps);
        QFETCH(QString, atProgress);
        QFETCH(QStringList, events);

        TLogCapture log;
        // IMAGE in the simulator arguments becomes the path of the file written by initTestCase.
        simArguments.replaceInStrings(QStringLiteral("IMAGE"), m_dir.filePath(QStringLiteral("image.bin")));
        TSimProcess sim;
        QVERIFY(sim.Start(simArguments));
        // %1 in the expected events becomes the simulator's pseudo-terminal path, the port name
        // announced by "link up".
        events.replaceInStrings(QStringLiteral("%1"), sim.Path);

        TScannerController controller(Setup());
        TLinkTimeouts waits;
        // The driver's link timeouts come from kShortLinkWaits, which must parse, and are set
        // before any operation runs.
        QVERIFY(ParseLinkTimeouts(kShortLinkWaits, waits));
        controller.Driver().SetLinkTimeouts(waits);
        TRecorder recorder(controller);
        // Setup steps run unrecorded and each must start; afterwards the controller must be
        // Connected, or Idle when there were no setup steps.
        recorder.Recording = false;
        for (const QString &step : before)
            QVERIFY(Run(controller, step, sim.Path));
        QCOMPARE(controller.State(), before.isEmpty() ? TScannerState::Idle : TScannerState::Connected);

        recorder.Recording = true;
        if (atProgress == QLatin1String("close"))
            recorder.AtProgress = [&controller] { QVERIFY(!controller.RequestClose()); };
        for (const QString &step : steps) {
            // A step ending in " no port" runs the same operation on a path that does not exist;
            // chopped(8) removes that eight-character suffix.
            const bool noPort = step.endsWith(QLatin1String(" no port"));
            QVERIFY(Run(controller, noPort ? step.chopped(8) : step,
                        noPort ? QStringLiteral("/dev/orvandel-no-such-port") : sim.Path));
        }
        // On a mismatch the whole recorded list is printed, one event per line.
        QVERIFY2(recorder.Events == events, qPrintable(recorder.Events.join(QStringLiteral("\n"))));

        // Only rows that end "Connected, linked" leave both the controller link and the driver
        // port open; every row must end with nothing busy.
        const bool linked = events.last() == QLatin1String("state Connected, linked");
        QCOMPARE(controller.Linked(), linked);
        QCOMPARE(controller.Driver().Opened(), linked);
        QVERIFY(!controller.Busy());
        if (!atProgress.isEmpty()) {
            // Once closing, nothing starts again.
            recorder.Events.clear();
            QVERIFY(!Run(controller, QStringLiteral("connect"), sim.Path));
            QVERIFY(!Run(controller, QStringLiteral("infos"), sim.Path));
            QCOMPARE(recorder.Events, QStringList());
        }
    }

    // An operation asked for while another runs (from inside its waits, as
    // a click would come) starts nothing and announces nothing.
    void oneExchangeAtATime()
    {
        TLogCapture log;
        TSimProcess sim;
        QVERIFY(sim.Start({"--config", m_dir.filePath(QStringLiteral("image.bin")), "--block-size", "100"}));
        TScannerController controller(Setup());
        // Connected before the recorder exists, so only the Get Config is recorded.
        QVERIFY(Run(controller, QStringLiteral("connect"), sim.Path));
        TRecorder recorder(controller);
        QList<bool> started;
        // At the first progress step each of the five operations is tried on the same controller
        // while Get Config runs, and each must be refused.
        recorder.AtProgress = [&] {
            for (const char *step : {"connect", "infos", "get", "load", "refresh"})
                started.append(Run(controller, QLatin1String(step), sim.Path));
        };
        QVERIFY(controller.GetConfig());
        QCOMPARE(started, QList<bool>(5, false));
        // The refused calls leave no trace: the sequence is that of an undisturbed Get Config.
        QCOMPARE(recorder.Events, (QStringList{"status", "state Busy, linked", "transfer Get Config", "progress full",
                                               "transfer ended", "config 10.20.30.40", "state Connected, linked"}));
        QVERIFY(controller.Driver().Opened());
        // The values read during the connect are still held after the Get Config and the refused
        // calls.
        QCOMPARE(controller.Values().KernelCode, QStringLiteral("84"));
    }

private:
    // Holds image.bin for every test function of this class.
    QTemporaryDir m_dir;
};

ORVANDEL_TEST_MAIN(TestScannerController)

} // namespace
} // namespace tst_scanner_controller

#include "tst_scanner_controller.moc"
