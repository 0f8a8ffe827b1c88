// The headless parts of the scanner operations: the information block, the
// connect retries and the port search.

#include "connect_scan.h"
#include "file_commands.h"
#include "link_test_support.h"
#include "port_search.h"
#include "scanner_info.h"
#include "test_registry.h"

#include <QtTest>

namespace tst_scanner_operations {
namespace {

// Tests scanner operations that run without a window or a simulator: ParseInfoText, handshake
// strings read from the environment, GetScannerInfos, TransferErrorCode, ConnectScan, natural port
// ordering (on systems other than Windows) and SearchValidePortCom. ParseInfoText is checked for
// how it maps a "key=value&..." block to display lines and stored values, and ConnectScan for how
// it retries and walks the port list. TFakeLine stands in for the serial line: its Peer callback
// sees every write and queues replies, and its Now counter is the clock. Only the hooks' Sleep
// advances that counter, so elapsed times are counted in ticks. Data-driven slots pair each input
// with the expected lines and values.
class TestScannerOperations : public QObject
{
    Q_OBJECT

private slots:
    void infoBlock_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<bool>("device");
        QTest::addColumn<QStringList>("version");

        // Values before each row: kernel "OL", device true, version 9.9.9.
        const QStringList old{"9", "9", "9"};
        // Known keys are shown under display names in input order. kn keeps its first two
        // characters as the kernel code (84A1 gives 84), dv=1 sets the device flag, and each
        // dotted part of sv keeps its leading digits (14d_x gives 14).
        QTest::newRow("example") << "ta=12&kn=84A1&dv=1&sv=2.3.14d_x"
                                 << QStringList{"Agent\t12", "Kernel\t84A1", "Device\t1", "Embarqué\t2.3.14d_x"} << "84"
                                 << true << QStringList{"2", "3", "14"};
        // An entry without = is shown as its display name alone; unknown keys show as themselves,
        // and keys are case-sensitive, so Ta is not ta.
        QTest::newRow("entry without =, unknown key")
            << "se&xx=5&Ta=1" << QStringList{"Serial", "xx\t5", "Ta\t1"} << "OL" << true << old;
        QTest::newRow("build cut before _") << "sv=3.1.07_12&dv=0" << QStringList{"Embarqué\t3.1.07_12", "Device\t0"}
                                            << "OL" << false << QStringList{"3", "1", "07"};
        QTest::newRow("fourth version part kept") << "sv=6.3.0d_x.7" << QStringList{"Embarqué\t6.3.0d_x.7"} << "OL"
                                                  << true << QStringList{"6", "3", "0", "7"};
        QTest::newRow("one-character kernel") << "kn=8" << QStringList{"Kernel\t8"} << "8" << true << old;
        // Only the text between the first and second = is shown: ph=a=b shows "a".
        QTest::newRow("third part not shown")
            << "ph=a=b&mv=3900" << QStringList{"Téléphone\ta", "Charge (mV)\t3900"} << "OL" << true << old;
        QTest::newRow("empty entries skipped")
            << "&ta=1&&zo=2&" << QStringList{"Agent\t1", "Zone\t2"} << "OL" << true << old;
        // dv==0 gives an empty value, which is shown empty and leaves the flag as it was; dv=
        // alone is instead shown raw as "dv=".
        QTest::newRow("empty dv value keeps the flag") << "dv==0" << QStringList{"Device\t"} << "OL" << true << old;
        // An sv with fewer than three parts is shown but leaves the stored version unchanged.
        QTest::newRow("short sv keeps the version") << "sv=3.1" << QStringList{"Embarqué\t3.1"} << "OL" << true << old;
        QTest::newRow("key with = only") << "dv=" << QStringList{"dv="} << "OL" << true << old;
        // An empty block yields no lines and changes no value.
        QTest::newRow("empty block") << "" << QStringList{} << "OL" << true << old;
    }
    void infoBlock()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(QString, kernel);
        QFETCH(bool, device);
        QFETCH(QStringList, version);

        // Values start non-default so that each row shows which fields the block overwrote.
        TScannerValues values;
        values.KernelCode = QStringLiteral("OL");
        values.DeviceFlag = true;
        values.AppVersion = QStringList{"9", "9", "9"};
        QCOMPARE(ParseInfoText(text, values), lines);
        QCOMPARE(values.KernelCode, kernel);
        QCOMPARE(values.DeviceFlag, device);
        QCOMPARE(values.AppVersion, version);
    }

    void handshakeSettings_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("usedRequest");
        QTest::addColumn<QByteArray>("usedAnswer");
        // Empty variables fall back to the default strings.
        QTest::newRow("defaults") << QByteArray() << QByteArray() << QByteArray("CFG-HELO") << QByteArray("CFG-OK!");
        QTest::newRow("overridden") << QByteArray("VRL-HI:)") << QByteArray("VRL-OK ") << QByteArray("VRL-HI:)")
                                    << QByteArray("VRL-OK ");
        // An override is used only when it keeps the default length (8 bytes for the request, 7
        // for the answer) and is printable; a trailing space counts as printable.
        QTest::newRow("wrong lengths ignored")
            << QByteArray("HELLO") << QByteArray("CFG-OK!!") << QByteArray("CFG-HELO") << QByteArray("CFG-OK!");
        QTest::newRow("unprintable ignored")
            << QByteArray("CFG-HEL\x01") << QByteArray("CFG-OK\xE9") << QByteArray("CFG-HELO") << QByteArray("CFG-OK!");
    }
    void handshakeSettings()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, usedRequest);
        QFETCH(QByteArray, usedAnswer);
        qputenv("ORVANDEL_HANDSHAKE_REQUEST", request);
        qputenv("ORVANDEL_HANDSHAKE_ANSWER", answer);
        QCOMPARE(HandshakeRequest(), usedRequest);
        QCOMPARE(HandshakeAnswer(), usedAnswer);
        // Unset again so later tests see the defaults.
        qunsetenv("ORVANDEL_HANDSHAKE_REQUEST");
        qunsetenv("ORVANDEL_HANDSHAKE_ANSWER");
    }

    void getInfosOverTheLink()
    {
        TLogCapture log;
        TFakeLine line;
        auto driver = MakeLinkedDriver(line);
        QVERIFY(driver);
        // One framed block carrying the text; ToAnsi encodes "Zoé", and the parsed line reads it
        // back with its accent under the display name for na.
        line.Queue(BuildFrame(Block(1, 21, 0, 1, ToAnsi(QStringLiteral("na=Zoé&dv=1")))), 1);
        QStringList lines;
        TScannerValues values;
        QVERIFY(GetScannerInfos(*driver, lines, values, nullptr));
        QCOMPARE(lines, (QStringList{QStringLiteral("Nom/Prénom\tZoé"), QStringLiteral("Device\t1")}));
        QVERIFY(values.DeviceFlag);
        QVERIFY(log.Text().contains(QStringLiteral(" - Get Infos Config...\r\n")));
        QVERIFY(log.Text().contains(QStringLiteral(" - Infos Config : na=Zoé&dv=1\r\n")));

        // Nothing back: no lines, the caller reports it.
        lines = QStringList{"old"};
        // The only queued reply was consumed, so the second request gets nothing: the call fails
        // and empties the old lines.
        QVERIFY(!GetScannerInfos(*driver, lines, values, nullptr));
        QVERIFY(lines.isEmpty());

        // More than an information block may hold: refused, unanswered.
        line.Writes.clear();
        // The block's body is one byte longer than kMaxInfoSize allows.
        line.Queue(BuildFrame(Block(1, 21, 0, 1) + QByteArray(kMaxInfoSize + 1, 'x')), 1);
        QVERIFY(!GetScannerInfos(*driver, lines, values, nullptr));
        QVERIFY(lines.isEmpty());
        QCOMPARE(SplitFrames(line.Written()).size(), 1); // the request alone
    }

    // A link whose scanner speaks another protocol version fails every
    // transfer with 20205; otherwise the transfer keeps its own code.
    void transferErrorCode_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<uint>("transferCode");
        QTest::addColumn<uint>("shown");
        QTest::newRow("version 1, get") << 1 << 20210u << 20210u;
        QTest::newRow("version 1, load") << 1 << 20211u << 20211u;
        QTest::newRow("version 2") << 2 << 20210u << 20205u;
        QTest::newRow("version 0") << 0 << 20211u << 20205u;
    }
    void transferErrorCode()
    {
        QFETCH(int, version);
        QFETCH(uint, transferCode);
        QFETCH(uint, shown);
        TFakeLine line;
        // The protocol version the link reports is the byte passed to MakeLinkedDriver.
        auto driver = MakeLinkedDriver(line, char(version));
        QVERIFY(driver);
        QCOMPARE(TransferErrorCode(*driver, transferCode), shown);
    }

    void connectScan_data()
    {
        QTest::addColumn<bool>("autoMode");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("answering"); // port whose scanner answers
        QTest::addColumn<int>("closeAfter");    // attempts before the window closes (-1 never)
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("prompted");

        const QStringList three{"A", "B", "C"};
        QTest::newRow("auto: third port answers") << true << three << 0 << "C" << -1 << true << true;
        QTest::newRow("auto: nobody answers") << true << three << 0 << "" << -1 << false << true;
        QTest::newRow("auto: empty list") << true << QStringList{} << 0 << "C" << -1 << false << false;
        QTest::newRow("auto: window closes") << true << three << 0 << "" << 2 << false << true;
        QTest::newRow("selected port answers") << false << three << 1 << "B" << -1 << true << true;
        QTest::newRow("selected port silent") << false << three << 1 << "" << -1 << false << true;
        QTest::newRow("selected port goes away") << false << three << 1 << "gone" << -1 << false << true;
        QTest::newRow("selected port unusable") << false << three << 2 << "absent" << -1 << false << false;
        QTest::newRow("nothing selected") << false << three << -1 << "B" << -1 << false << false;
    }
    void connectScan()
    {
        QFETCH(bool, autoMode);
        QFETCH(QStringList, ports);
        QFETCH(int, selected);
        QFETCH(QString, answering);
        QFETCH(int, closeAfter);
        QFETCH(bool, result);
        QFETCH(bool, prompted);

        TFakeLine line;
        // "absent" makes port C unknown to the line, so opening it fails at once.
        line.NameExists = [&](const QString &name) { return !(answering == "absent" && name == "C"); };
        int handshakes = 0;
        // The fake scanner counts every handshake request; only on the answering port does it
        // reply to the request with the answer and to the answer with a one-byte reply.
        line.Peer = [&](TFakeLine &l, const QByteArray &bytes) {
            if (bytes == HandshakeRequest())
                ++handshakes;
            if (answering == "gone" && bytes == HandshakeRequest())
                l.GoneAt = l.Now + 5; // unplugged while the scanner is awaited
            if (l.CurrentName != answering)
                return;
            if (bytes == HandshakeRequest())
                l.Queue(HandshakeAnswer(), 2);
            else if (bytes == HandshakeAnswer())
                l.Queue("\x01", 2);
        };
        auto driver = MakeDriver(line);
        TConnectScanHooks hooks;
        // Tick and Sleep both use the fake line's clock, so each wait in ConnectScan advances it
        // by one tick.
        hooks.Tick = [&line] { return line.Now; };
        hooks.Sleep = [&line] { line.Now += 1; };
        // The close is reported once closeAfter handshakes have gone out; -1 never closes.
        hooks.CloseRequested = [&] { return closeAfter >= 0 && handshakes >= closeAfter; };
        QList<bool> prompt;
        hooks.Prompt = [&](bool on) { prompt.append(on); };
        QList<int> selectedEntries;
        hooks.SelectPort = [&](int index) { selectedEntries.append(index); };

        const std::uint32_t start = line.Now;
        QCOMPARE(ConnectScan(*driver, ports, selected, autoMode, false, hooks), result);
        // A connect that reaches a port attempt turns the prompt on once and off once; the rows
        // that fail before any attempt (empty list, nothing selected, unusable selected port) show
        // no prompt.
        const QList<bool> expectedPrompt = prompted ? QList<bool>{true, false} : QList<bool>{};
        QCOMPARE(prompt, expectedPrompt);
        if (result) {
            QCOMPARE(driver->PortName(), answering);
            QVERIFY(driver->Opened());
        }
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        if (tag == "auto: third port answers") {
            QCOMPARE(line.OpenedNames, (QStringList{"A", "B", "C"}));
            QCOMPARE(selectedEntries, (QList<int>{0, 1, 2}));
        } else if (tag == "auto: nobody answers" || tag == "selected port silent") {
            // Retried for 10 s, then given up; Auto went round the list.
            const std::uint32_t elapsed = line.Now - start;
            // A silent scanner is retried until more than 10000 and fewer than 10400 ticks have
            // passed, with more than ten handshakes.
            QVERIFY2(elapsed > 10000 && elapsed < 10400, qPrintable(QString::number(elapsed)));
            QVERIFY(handshakes > 10);
            if (autoMode)
                QCOMPARE(line.OpenedNames.mid(0, 4), (QStringList{"A", "B", "C", "A"}));
            else
                QCOMPARE(line.OpenedNames, QStringList{"B"}); // the port stays open between attempts
        } else if (tag == "auto: window closes") {
            // The close check stops further attempts once two handshakes were sent.
            QCOMPARE(handshakes, 2);
        } else if (tag == "selected port goes away") {
            // Nothing left to retry on: the connect ends with the device.
            QCOMPARE(handshakes, 1);
            // The connect returns within 100 ticks, with driver and line closed and error 20204
            // recorded.
            QVERIFY2(line.Now - start < 100, qPrintable(QString::number(line.Now - start)));
            QVERIFY(!driver->Opened());
            QVERIFY(!line.IsOpen);
            QCOMPARE(driver->LastError(), 20204u);
        }
    }

#ifndef Q_OS_WIN
    void naturalPortOrder()
    {
        // Only names of the serial families listed in the expected result that end in digits are
        // kept, ordered by family and then numerically (ttyS2 before ttyS10); names without a
        // number (ttyS), with trailing letters (ttyS1x) or of other kinds (tty0, ttyprintk) are
        // dropped.
        const QStringList found{"ttyUSB10", "rfcomm0",   "ttyS10", "ttyACM0", "ttyS2", "ttyUSB9",
                                "ttyS",     "ttyprintk", "ttyS1x", "tty0",    "ttyS0"};
        QCOMPARE(NaturalPortOrder(found),
                 (QStringList{"ttyS0", "ttyS2", "ttyS10", "ttyUSB9", "ttyUSB10", "ttyACM0", "rfcomm0"}));
    }
#endif

    void portSearch()
    {
        TLogCapture log;
        TFakeLine line;
        line.NameExists = [](const QString &name) { return name != "P1"; };
        // P2 answers the cradle; P3 has none; P4 answers but refuses odd
        // parity at the end.
        line.Peer = [](TFakeLine &l, const QByteArray &bytes) {
            // A single 0x0F byte is echoed back only on P2 and P4.
            if (bytes == QByteArray(1, 0x0F) && (l.CurrentName == "P2" || l.CurrentName == "P4"))
                l.Queue(bytes, 1);
        };
        // P4 refuses any line settings with odd parity.
        line.AcceptSettings = [&line](const TLineSettings &s) {
            return !(line.CurrentName == "P4" && s.Parity == LineParity::Odd);
        };
        auto driver = MakeDriver(line);
        driver->SetCradle(1);
        driver->SetParity(1);
        // The list starts with a stale entry to show that the search replaces it rather than
        // appending to it.
        QStringList ports{"stale"};
        SearchValidePortCom(*driver, ports, {"P1", "P2", "P3", "P4"});
        // Only P1, which cannot be opened, is left out; P3 and P4 are kept although their settings
        // failed, as the log below records.
        QCOMPARE(ports, (QStringList{"P2", "P3", "P4"}));
        // The search leaves the line closed.
        QVERIFY(!line.IsOpen);
        const QString text = log.Text();
        QStringList messages;
        // Each log line is cut at its first " - " to drop whatever precedes the message.
        for (const QString &l : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            messages.append(l.section(QStringLiteral(" - "), 1));
        QCOMPARE(messages, (QStringList{"Port COM disponibles :", "Test P1", "Open P1 Error : Invalid_Handle (0x0)",
                                        "Test P2", "P2", "Test P3", "Open P3 Error : fill DCB not done (0x0)", "P3",
                                        "Test P4", "Open P4 Error : Set Comm State not done (0x0)", "P4",
                                        "Fin de recherche des Ports COM disponibles"}));

        // No usable port: the list stays empty.
        line.NameExists = [](const QString &) { return false; };
        // When no port exists, the list comes back empty and the earlier entries are gone.
        SearchValidePortCom(*driver, ports, {"P1", "P2"});
        QVERIFY(ports.isEmpty());
    }
};

ORVANDEL_TEST_MAIN(TestScannerOperations)

} // namespace
} // namespace tst_scanner_operations

#include "tst_scanner_operations.moc"
