// The scanner actions shared by the window and orvandel-cli, against a
// scripted line on a virtual clock: what each action sends, logs and
// returns, and that none of them shows anything itself.

#include "config_document.h"
#include "image_test_support.h"
#include "image_writer.h"
#include "link_test_support.h"
#include "message_recorder.h"
#include "scanner_session.h"
#include "test_registry.h"

#include <QtTest>

namespace tst_scanner_session {
namespace {

namespace {
// Each failed Connect must return this sentence as its text and write it to the log exactly once,
// whatever the cause; connect() checks both.
const QString kNotConnected = QStringLiteral("La douchette n'a pas pu se connecter");

// The messages of the log, without their date and time.
QStringList LogMessages(const TLogCapture &log)
{
    QStringList messages;
    // The log is split on CRLF and empty lines are dropped, so a trailing line ending adds no
    // entry. Each line keeps only what follows the first " - ". A line without " - " gives indexOf
    // -1, so mid(2) drops only its first two characters.
    for (const QString &line : log.Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        messages.append(line.mid(line.indexOf(QStringLiteral(" - ")) + 3));
    return messages;
}

// A file as the scanner sends it: blocks of at most 1024 bytes, one
// sequence number, the command of the request.
QByteArray FileAnswer(int command, const QByteArray &data)
{
    // The first slice holds kMaxBlockSize minus the first block's header, and each later slice
    // holds kMaxBlockSize minus the later header. The loop starts where the first slice ended.
    // Empty data still gives one empty slice, so one frame that counts one block.
    QList<QByteArray> slices{data.left(kMaxBlockSize - kFirstBlockHeader)};
    for (qsizetype at = slices.first().size(); at < data.size(); at += kMaxBlockSize - kLaterBlockHeader)
        slices.append(data.mid(at, kMaxBlockSize - kLaterBlockHeader));
    QByteArray frames;
    for (int i = 0; i < slices.size(); ++i)
        frames += BuildFrame(Block(1, command, i, int(slices.size()), slices.at(i)));
    return frames;
}

// QByteArray::fromHex skips characters that are not hex digits, so the byte strings in the tests
// can be written with spaces between the bytes.
QByteArray Hex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced));
}

// The element's text replaced (the element must exist).
void SetText(QDomElement element, const QString &text)
{
    // A null element fails the check and returns from this helper, so no text node is added to it.
    QVERIFY(!element.isNull());
    // Every child is removed first, so the element ends with exactly one text node, whatever text
    // or elements it held before.
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    element.appendChild(element.ownerDocument().createTextNode(text));
}

// A configuration that passes the field checks, with a value that shows it
// travelled.
TXMLConfigType GoodDocument()
{
    // Starts from the default document and sets a login with a non-ASCII letter and a server
    // address. The clean get-config row compares both after the image is read back.
    const TXMLConfigType root = NewDefaultConfigDocument();
    root.Config_Vorlenta().SetLogin(QStringLiteral("orga-été"));
    root.Config_Vorlenta().SetServer_Address(QStringLiteral("10.1.2.3"));
    return root;
}

// Hooks on the line's clock. Every progress box opened is recorded with the
// last log message written before it.
TScannerSessionHooks Hooks(TFakeLine &line, const TLogCapture &log, QStringList &boxes)
{
    TScannerSessionHooks hooks;
    // Connect reads its time from line.Now, and each Sleep moves that clock one unit on. Waits in
    // Connect therefore pass on the fake line's clock, not in real time.
    hooks.Connect.Tick = [&line] { return line.Now; };
    hooks.Connect.Sleep = [&line] { line.Now += 1; };
    // The entry is the title, " after ", then the newest log message. In getConfig the box opens
    // before "Get Config..." is logged, so the entry is "Get Config after " with nothing after it.
    // In getInfos the log line comes first, giving "Get Scan Infos after Get Infos Config...".
    hooks.TransferStarts = [&log, &boxes](const QString &title) {
        const QStringList messages = LogMessages(log);
        boxes.append(title + QStringLiteral(" after ") + (messages.isEmpty() ? QString() : messages.last()));
    };
    return hooks;
}
} // namespace

// Each slot builds its own log capture, fake line, driver and values, so nothing carries over
// between rows. Where a slot creates a message recorder, it expects the recorder to stay empty,
// because the session itself shows no message.
class TestScannerSession : public QObject
{
    Q_OBJECT

private slots:
    // Success: the caller's step (settings) runs before the log line that
    // names the port. Failure: the port closed, the window's log line, the
    // driver's code with the sentence, nothing more to log, and why in the
    // status bar's words. A scanner speaking another protocol version is
    // refused: no link is left up.
    void connect_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<bool>("autoMode");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("version"); // the scanner's answer; 0: silent
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("failure");
        const QStringList com3{QStringLiteral("COM3")};
        // Only this row succeeds. The port name in the expected log line comes from the single
        // COM3 entry.
        QTest::newRow("scanner answers") << com3 << false << true << 1 << 0u << "";
        QTest::newRow("scanner silent") << com3 << false << true << 0 << 20204u
                                        << "Aucune douchette ne répond sur COM3";
        // With Auto, every listed port is tried. The failure text joins the names with ", ", for
        // example "COM3, COM4".
        QTest::newRow("scanner silent, Auto") << QStringList{"COM3", "COM4"} << true << true << 0 << 20204u
                                              << "Aucune douchette ne répond sur COM3, COM4";
        // Exists is false in this row, so opening fails. The line's OpenFailure text appears after
        // "Impossible d'ouvrir COM3 : " with its trailing CRLF removed.
        QTest::newRow("port cannot be opened")
            << com3 << false << false << 0 << 20201u
            << "Impossible d'ouvrir COM3 : le port est déjà utilisé par un autre programme";
        QTest::newRow("protocol version 2")
            << com3 << false << true << 2 << 20205u << "Protocole de communication non supporté (version 2)";
        // With no port listed under Auto, or one empty name without it, the connect fails before
        // any port is tried, with code 0 and only the failure text.
        QTest::newRow("no port listed, Auto") << QStringList() << true << true << 1 << 0u << "Aucun port COM à essayer";
        QTest::newRow("no port chosen") << QStringList{QString()} << false << true << 1 << 0u
                                        << "Aucun port COM à essayer";
    }
    void connect()
    {
        QFETCH(QStringList, ports);
        QFETCH(bool, autoMode);
        QFETCH(bool, exists);
        QFETCH(int, version);
        QFETCH(uint, code);
        QFETCH(QString, failure);
        // Success is judged by the failure text, not the code, because the two no-port rows fail
        // while their code is 0.
        const bool connects = failure.isEmpty();
        TLogCapture log;
        TMessageRecorder shown;
        TFakeLine line;
        // When the port cannot be opened, OpenFailure supplies the reason that the "port cannot be
        // opened" row expects in ConnectFailure.
        line.Exists = exists;
        line.OpenFailure = QStringLiteral("le port est déjà utilisé par un autre programme\r\n");
        // With version 0 no handshake answer is queued, so the scanner never replies. Any other
        // value is sent back as the scanner's protocol version.
        if (version != 0)
            AnswerHandshake(line, char(version));
        auto driver = MakeDriver(line);
        TScannerValues values;
        QStringList boxes;
        TScannerSessionHooks hooks = Hooks(line, log, boxes);
        // The marker shows whether the Connected hook ran. On success the hook must have seen an
        // empty log, so it ran before the port's log line was written.
        QStringList logAtConnected{QStringLiteral("not called")};
        hooks.Connected = [&] { logAtConnected = LogMessages(log); };
        TScannerSession session(*driver, values, hooks);

        const TResult result = session.Connect({ports, 0, autoMode, false});
        QCOMPARE(result.Ok(), connects);
        QCOMPARE(uint(result.Code()), code);
        QCOMPARE(session.ConnectFailure(), failure);
        // After any failure, both the driver and the fake line must be closed.
        QCOMPARE(driver->Opened(), connects);
        QCOMPARE(line.IsOpen, connects);
        QCOMPARE(shown.Messages, QStringList());
        const QStringList messages = LogMessages(log);
        if (connects) {
            QCOMPARE(logAtConnected, QStringList());
            QCOMPARE(messages, QStringList{QStringLiteral("Douchette connectée sur port COM3")});
        } else {
            QCOMPARE(logAtConnected, QStringList{QStringLiteral("not called")});
            QCOMPARE(result.Text(), kNotConnected);
            QCOMPARE(result.LogLines(), QStringList());
            // The sentence must be the last log line and must appear only once, so no
            // cause-specific line follows or repeats it.
            QCOMPARE(messages.last(), kNotConnected);
            QCOMPARE(messages.count(kNotConnected), 1);
        }
        if (version > 1) {
            // Refused in the handshake (the answer byte 0), then nothing.
            QCOMPARE(line.Writes.last().Bytes, QByteArray(1, '\0'));
        }
    }

    // A connect that the window's closing stopped says nothing of why.
    void connectStoppedByClose()
    {
        TLogCapture log;
        TFakeLine line;
        auto driver = MakeDriver(line);
        TScannerValues values;
        QStringList boxes;
        TScannerSessionHooks hooks = Hooks(line, log, boxes);
        // CloseRequested turns true once two writes are on the line, which stops the connect
        // partway through the handshake. Exactly two writes must go out, and ConnectFailure stays
        // empty.
        hooks.Connect.CloseRequested = [&line] { return line.Writes.size() >= 2; };
        TScannerSession session(*driver, values, hooks);
        QVERIFY(!session.Connect({{QStringLiteral("COM3")}, 0, false, false}).Ok());
        QCOMPARE(session.ConnectFailure(), QString());
        QCOMPARE(line.Writes.size(), 2);
        QVERIFY(!driver->Opened());
    }

    // With Auto the listed ports are tried in turn; the log names the one
    // that answered.
    void connectAuto()
    {
        TLogCapture log;
        TFakeLine line;
        // The peer answers only while port B is current. A handshake request gets the handshake
        // answer, and the handshake answer sent back gets a one-byte reply. Port A stays silent,
        // so success can only come from B.
        line.Peer = [](TFakeLine &l, const QByteArray &bytes) {
            if (l.CurrentName != QLatin1String("B"))
                return;
            if (bytes == HandshakeRequest())
                l.Queue(HandshakeAnswer(), 2);
            else if (bytes == HandshakeAnswer())
                l.Queue("\x01", 2);
        };
        auto driver = MakeDriver(line);
        TScannerValues values;
        QStringList boxes;
        TScannerSession session(*driver, values, Hooks(line, log, boxes));
        QVERIFY(session.Connect({{QStringLiteral("A"), QStringLiteral("B")}, 0, true, false}).Ok());
        // Only the port that answered is logged; trying the silent port A adds no line.
        QCOMPARE(LogMessages(log), QStringList{QStringLiteral("Douchette connectée sur port B")});
    }

    void getInfos_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<uint>("code");
        // The key=value string arrives as one file answer with command 21. getInfos expects each
        // pair turned into a labelled, tab-separated line.
        QTest::newRow("block read") << 1 << FileAnswer(21, "ta=12&kn=84A1&dv=0&sv=6.2.9d_x") << 0u;
        // An empty answer queues nothing, so the transfer ends with this row's error code.
        QTest::newRow("nothing came") << 1 << QByteArray() << 20210u;
        QTest::newRow("protocol version 2") << 2 << FileAnswer(21, "ta=12") << 20205u;
    }
    void getInfos()
    {
        QFETCH(int, version);
        QFETCH(QByteArray, answer);
        QFETCH(uint, code);
        TLogCapture log;
        TMessageRecorder shown;
        TFakeLine line;
        // The driver comes back already linked at the row's protocol version. A null driver fails
        // the test before anything is queued.
        auto driver = MakeLinkedDriver(line, char(version));
        QVERIFY(driver);
        line.Queue(answer, 1);
        // The values are seeded with "9.9.9" and "99", so a failing row can show that GetInfos
        // leaves the app version unchanged.
        TScannerValues values = Scanner(QStringLiteral("9.9.9"), QStringLiteral("99"), true);
        QStringList boxes;
        TScannerSession session(*driver, values, Hooks(line, log, boxes));

        QStringList lines{QStringLiteral("old")};
        const TResult result = session.GetInfos(lines);
        QCOMPARE(uint(result.Code()), code);
        QCOMPARE(shown.Messages, QStringList());
        QCOMPARE(boxes, QStringList{QStringLiteral("Get Scan Infos after Get Infos Config...")});
        if (code == 0) {
            QVERIFY(result.Ok());
            // For this answer, "kn=84A1" gives the line "Kernel\t84A1" and KernelCode "84".
            // "sv=6.2.9d_x" gives AppVersion 6, 2, 9 without the "d_x" suffix, and "dv=0" leaves
            // DeviceFlag false.
            QCOMPARE(lines, (QStringList{"Agent\t12", "Kernel\t84A1", "Device\t0", "Embarqué\t6.2.9d_x"}));
            QCOMPARE(values.KernelCode, QStringLiteral("84"));
            QVERIFY(!values.DeviceFlag);
            QCOMPARE(values.AppVersion, (QStringList{"6", "2", "9"}));
            QCOMPARE(LogMessages(log),
                     (QStringList{"Get Infos Config...", "Infos Config : ta=12&kn=84A1&dv=0&sv=6.2.9d_x"}));
        } else {
            // On failure the caller's list is emptied, so "old" is gone. The result carries only
            // TError's text for its code, and the log keeps only the request line.
            QVERIFY(lines.isEmpty());
            QCOMPARE(result.LogLines(), QStringList{TError().ErrorText(code)});
            QCOMPARE(values.AppVersion, (QStringList{"9", "9", "9"}));
            QCOMPARE(LogMessages(log), QStringList{"Get Infos Config..."});
        }
    }

    // A document only from an image that read cleanly; otherwise the
    // transfer's code or the reader's result.
    void getConfig_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("appVersion");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<uint>("code");
        QTest::addColumn<QStringList>("logLines"); // of the result

        // These scanner values feed the writer, so the clean row serves exactly the image
        // WriteConfigImage makes for this scanner.
        const TScannerValues scanner = Scanner(QStringLiteral("6.3.0"), QStringLiteral("84"), true);
        const TImageWriteResult written = WriteConfigImage(GoodDocument(), scanner);
        const QByteArray badVersion = Sealed(Hex("00 33 00"));
        QByteArray corrupt = written.Image;
        // Flipping the low bit of one byte keeps the size but no longer matches the seal. The
        // reader reports this with the digest code and "MD5 incorrect".
        corrupt[5] = char(corrupt.at(5) ^ 0x01);

        QTest::newRow("clean image") << 1 << "6.3.0" << FileAnswer(16, written.Image) << 0u << QStringList();
        QTest::newRow("nothing came") << 1 << "6.3.0" << QByteArray() << 20210u
                                      << QStringList{"Erreur lors de la récupération de la config"};
        // One byte past kImageMaxSize is refused with the same code and line as an empty answer,
        // not by the reader.
        QTest::newRow("above the largest image")
            << 1 << "6.3.0" << FileAnswer(16, QByteArray(kImageMaxSize + 1, 'x')) << 20210u
            << QStringList{"Erreur lors de la récupération de la config"};
        QTest::newRow("bad digest") << 1 << "6.3.0" << FileAnswer(16, corrupt) << 20213u
                                    << QStringList{"MD5 incorrect"};
        QTest::newRow("unsupported version")
            << 1 << "6.3.0" << FileAnswer(16, badVersion) << 20212u
            << QStringList{"Version de config non supportée",
                           QStringLiteral("Taille de la config reçue : %1 octets").arg(badVersion.size())};
        // The expected code is 0 with no log lines, yet getConfig treats only the "clean image"
        // row as a success. This row therefore expects a failure with code 0 and no document.
        QTest::newRow("tag 8 undecidable")
            << 1 << "" << FileAnswer(16, Sealed(Hex("00 31 00 08 01"))) << 0u << QStringList();
        QTest::newRow("protocol version 2") << 2 << "6.3.0" << FileAnswer(16, written.Image) << 20205u
                                            << QStringList{"Erreur : Protocole de communication non supporté"};
    }
    void getConfig()
    {
        QFETCH(int, version);
        QFETCH(QString, appVersion);
        QFETCH(QByteArray, answer);
        QFETCH(uint, code);
        QFETCH(QStringList, logLines);
        // The result is judged clean by the row's tag rather than its code, because the tag-8 row
        // also has code 0 but must give no document.
        const bool clean = QByteArray(QTest::currentDataTag()) == "clean image";
        TLogCapture log;
        TMessageRecorder shown;
        TFakeLine line;
        auto driver = MakeLinkedDriver(line, char(version));
        QVERIFY(driver);
        line.Queue(answer, 1);
        TScannerValues values = Scanner(appVersion, QStringLiteral("84"), true);
        QStringList boxes;
        TScannerSessionHooks hooks = Hooks(line, log, boxes);
        QList<QPair<int, int>> progress;
        // Each progress call is recorded as (position, maximum). The clean image fits in one
        // block, so exactly one (1, 1) is expected.
        hooks.Progress = [&progress](int position, int maximum) { progress.append({position, maximum}); };
        TScannerSession session(*driver, values, hooks);

        // The document starts filled, so a failing row can show that GetConfig resets it to empty.
        std::optional<TXMLConfigType> document = NewDefaultConfigDocument();
        const TResult result = session.GetConfig(document);
        QCOMPARE(result.Ok(), clean);
        QCOMPARE(uint(result.Code()), code);
        QCOMPARE(result.LogLines(), logLines);
        QCOMPARE(bool(document), clean);
        QCOMPARE(shown.Messages, QStringList());
        QCOMPARE(boxes, QStringList{QStringLiteral("Get Config after ")});
        QCOMPARE(LogMessages(log), QStringList{QStringLiteral("Get Config...")});
        if (clean) {
            QCOMPARE(document->Config_Vorlenta().Login(), QStringLiteral("orga-été"));
            QCOMPARE(document->Config_Vorlenta().Server_Address(), QStringLiteral("10.1.2.3"));
            QCOMPARE(progress, (QList<QPair<int, int>>{{1, 1}}));
        }
        if (version == 1) {
            // The request: "TempCfg" with command 16.
            const QList<QByteArray> frames = SplitFrames(line.Written());
            QVERIFY(!frames.isEmpty());
            // The first frame must be the request for "TempCfg" with command 16, which is the same
            // command the answer frames carry.
            QCOMPARE(frames.first(), Block(1, 16, 0, 1, "TempCfg"));
        } else {
            QVERIFY(line.Written().isEmpty());
        }
    }

    // Validation, then the writer, then the transfer: a failure before the
    // transfer sends and logs nothing and opens no progress box.
    void loadConfig_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("appVersion");
        QTest::addColumn<QStringList>("changes"); // Config_Vorlenta element=text
        QTest::addColumn<bool>("acknowledged");
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("text");  // start of the result's text
        QTest::addColumn<bool>("logged");   // the result logs its text
        QTest::addColumn<bool>("transfer"); // "Load Config...", the box and the put

        // Ok is expected only when the code is 0 and the text is empty. So "field not a number"
        // and "writer refuses" fail although their code is 0.
        QTest::newRow("acknowledged") << 1 << "6.3.0" << QStringList() << true << 0u << "" << false << true;
        QTest::newRow("not acknowledged") << 1 << "6.3.0" << QStringList() << false << 20211u
                                          << "Erreur lors du téléchargement de la config" << true << true;
        QTest::newRow("faulty field") << 1 << "6.3.0" << QStringList{"Server_Address=10.1.2"} << true << 20218u
                                      << "L'IP du serveur est incorrecte" << true << false;
        // The value is 8O80 with a capital letter O. Its failure has code 0, and its text is not
        // among the result's log lines.
        QTest::newRow("field not a number") << 1 << "6.3.0" << QStringList{"Server_Port=8O80"} << true << 0u
                                            << "'8O80' n'est pas une valeur entière correcte" << false << false;
        // The app version "x.3.0" makes the writer refuse the image before anything is sent.
        QTest::newRow("writer refuses") << 1 << "x.3.0" << QStringList() << true << 0u << "Configuration non générée"
                                        << true << false;
        QTest::newRow("protocol version 2") << 2 << "6.3.0" << QStringList() << true << 20205u
                                            << "Erreur : Protocole de communication non supporté" << true << true;
    }
    void loadConfig()
    {
        QFETCH(int, version);
        QFETCH(QString, appVersion);
        QFETCH(QStringList, changes);
        QFETCH(bool, acknowledged);
        QFETCH(uint, code);
        QFETCH(QString, text);
        QFETCH(bool, logged);
        QFETCH(bool, transfer);
        TLogCapture log;
        TMessageRecorder shown;
        TFakeLine line;
        auto driver = MakeLinkedDriver(line, char(version));
        QVERIFY(driver);
        // The first acknowledgement, with sequence 1, answers the put request; the second, with
        // sequence 2, answers the block. Without them the load goes unacknowledged.
        if (acknowledged) {
            line.Queue(BuildFrame(Block(1, 1, 0, 1, "1024")), 1);
            line.Queue(BuildFrame(Block(2, 1, 0, 1)), 1);
        }
        TScannerValues values = Scanner(appVersion, QStringLiteral("84"), true);
        QStringList boxes;
        TScannerSession session(*driver, values, Hooks(line, log, boxes));
        const TXMLConfigType root = GoodDocument();
        // Each change is split at the first '='. For example, "Server_Port=8O80" gives the element
        // name "Server_Port" and the text "8O80".
        for (const QString &change : changes)
            SetText(root.Config_Vorlenta().Element().firstChildElement(change.section('=', 0, 0)),
                    change.section('=', 1));

        const TResult result = session.LoadConfig(root);
        QCOMPARE(result.Ok(), code == 0 && text.isEmpty());
        QCOMPARE(uint(result.Code()), code);
        // On mismatch, the actual result text is printed with the failure.
        QVERIFY2(text.isEmpty() ? result.Text().isEmpty() : result.Text().startsWith(text), qPrintable(result.Text()));
        QCOMPARE(result.LogLines(), logged ? QStringList{result.Text()} : QStringList());
        QCOMPARE(shown.Messages, QStringList());
        if (!transfer) {
            QVERIFY(line.Written().isEmpty());
            QCOMPARE(boxes, QStringList());
            QCOMPARE(LogMessages(log), QStringList());
            return;
        }
        // The scanner sends nothing back here: the check says so and the
        // load stands.
        QStringList opened{QStringLiteral("Load Config after Load Config...")};
        // The read-back box opens only after a load that succeeded with code 0.
        if (code == 0)
            opened.append(QStringLiteral("Relecture de la config after Load Config..."));
        QCOMPARE(boxes, opened);
        // After the two acknowledgements nothing more is queued, so the read-back finds nothing.
        // The load still stands, with one log line saying why it was not checked.
        const QStringList expected =
            code == 0 ? QStringList{"Load Config...", "Configuration chargée, relecture impossible : Erreur lors de la "
                                                      "récupération de la config"}
                      : QStringList{"Load Config..."};
        QCOMPARE(LogMessages(log), expected);
        // With protocol version 2 the boxes and the log line still happen, but no frame reaches
        // the line.
        if (version != 1) {
            QVERIFY(line.Written().isEmpty()); // no frame passes another protocol
            return;
        }
        const QList<QByteArray> frames = SplitFrames(line.Written());
        QVERIFY(!frames.isEmpty());
        QCOMPARE(frames.first(), Block(1, 15, 0, 1, "TempCfg"));
        if (acknowledged) {
            // One block with exactly what the writer makes for this scanner,
            // then the request that reads it back.
            QCOMPARE(frames.size(), 3);
            // The block must match byte for byte the image the writer makes from the same root and
            // values.
            QCOMPARE(frames.at(1), Block(2, 15, 0, 1, WriteConfigImage(root, values).Image));
            QCOMPARE(frames.at(2), Block(1, 16, 0, 1, "TempCfg"));
        }
    }

    // After an acknowledged load the scanner's copy is read back, as a
    // transfer of its own, and both images are compared as the reader
    // decodes them. What the window makes of it: the status bar for a
    // verified copy, a message for a difference or a read-back that could
    // not be made.
    void readBack_data()
    {
        QTest::addColumn<QString>("back"); // what the scanner serves back
        QTest::addColumn<bool>("verify");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("outcome"); // TReadBack
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("shown"); // the window shows `logged` in a message; otherwise the status bar

        const QString differs = QStringLiteral("Configuration relue différente de celle envoyée : ");
        const QString impossible = QStringLiteral("Configuration chargée, relecture impossible : ");
        QTest::newRow("same bytes") << "same" << true << true << int(TReadBack::Verified) << "Configuration vérifiée"
                                    << false;
        QTest::newRow("other bytes, same fields")
            << "same fields" << true << true << int(TReadBack::Verified) << "Configuration vérifiée" << false;
        QTest::newRow("port changed") << "port" << true << false << int(TReadBack::Different) << differs + "Port"
                                      << true;
        QTest::newRow("key 2 changed") << "key" << true << false << int(TReadBack::Different) << differs + "Key 2"
                                       << true;
        QTest::newRow("bad digest") << "corrupt" << true << false << int(TReadBack::Different)
                                    << differs + "MD5 incorrect" << true;
        QTest::newRow("nothing back") << "none" << true << true << int(TReadBack::Unavailable)
                                      << impossible + "Erreur lors de la récupération de la config" << true;
        QTest::newRow("port lost") << "lost" << true << true << int(TReadBack::Unavailable)
                                   << impossible + "port COM3 perdu" << true;
        QTest::newRow("check off") << "port" << false << true << int(TReadBack::Off) << "Load Config..." << false;
    }
    void readBack()
    {
        QFETCH(QString, back);
        QFETCH(bool, verify);
        QFETCH(bool, ok);
        QFETCH(int, outcome);
        QFETCH(QString, logged);
        QFETCH(bool, shown);
        TLogCapture log;
        TMessageRecorder messages;
        TFakeLine line;
        auto driver = MakeLinkedDriver(line);
        QVERIFY(driver);
        TScannerValues values = Scanner(QStringLiteral("6.3.0"), QStringLiteral("84"), true);
        const TXMLConfigType root = GoodDocument();
        // Both the sent and the served documents set Wep_Key2 to "abcde", so each row differs only
        // in the change it makes.
        root.Config_Wifi().Security().WEP_Menu().Wep_Key2().SetAscii(QStringLiteral("abcde"));
        const QByteArray sent = WriteConfigImage(root, values).Image;

        const TXMLConfigType other = GoodDocument();
        other.Config_Wifi().Security().WEP_Menu().Wep_Key2().SetAscii(QStringLiteral("abcde"));
        if (back == QLatin1String("port"))
            other.Config_Vorlenta().SetServer_Port(8081);
        if (back == QLatin1String("key"))
            other.Config_Wifi().Security().WEP_Menu().Wep_Key2().SetAscii(QStringLiteral("abcdf"));
        QByteArray served = WriteConfigImage(other, values).Image;
        if (back == QLatin1String("same fields")) {
            // The port record once more with the same value (format 2: tag,
            // length, word): other bytes and digest, the same configuration.
            const int port = root.Config_Vorlenta().Server_Port();
            // The trailer is cut off, the repeated port record is appended, and the data is sealed
            // again. The port is written low byte first. For example, 8080 would become 0x90 then
            // 0x1F.
            QByteArray data = sent.left(sent.size() - kImageTrailerSize);
            data += QByteArray::fromHex("030200") + char(port & 0xFF) + char(port >> 8);
            served = Sealed(data);
        }
        if (back == QLatin1String("corrupt"))
            served[7] = char(served.at(7) ^ 0x01);
        // Unplugged as the read-back's request goes out.
        if (back == QLatin1String("lost"))
            line.WritesBeforeGone = 2;

        line.Queue(BuildFrame(Block(1, 1, 0, 1, "1024")), 1);
        line.Queue(BuildFrame(Block(2, 1, 0, 1)), 1);
        // An answer is queued only for rows that serve a copy back; "none" and "lost" leave the
        // read-back with nothing to read.
        if (back != QLatin1String("none") && back != QLatin1String("lost"))
            line.Queue(FileAnswer(16, served), 10);
        QStringList events;
        // Boxes and progress calls share one list, so their order relative to each other is
        // checked too.
        TScannerSessionHooks hooks = Hooks(line, log, events);
        hooks.Progress = [&events](int position, int maximum) {
            events.append(QStringLiteral("%1/%2").arg(position).arg(maximum));
        };
        TScannerSession session(*driver, values, hooks);
        // The read-back check is on by default; each row then sets it to its own value.
        QVERIFY(session.VerifyAfterLoad());
        session.SetVerifyAfterLoad(verify);

        const TResult result = session.LoadConfig(root);
        QCOMPARE(result.Ok(), ok);
        QCOMPARE(int(session.LastReadBack()), outcome);
        QCOMPARE(messages.Messages, QStringList());
        if (ok) {
            // When the load stands, the last log line is the outcome. With the check off, that is
            // still "Load Config...".
            QCOMPARE(LogMessages(log).last(), logged);
        } else {
            QCOMPARE(result.Text(), logged);
            // A difference fails with code 0, and its text names the first field that differs, or
            // the reader's own message for a broken digest.
            QCOMPARE(result.Code(), 0u);
            QCOMPARE(result.LogLines(), QStringList{logged});
        }
        // With the check off, no read-back text is kept.
        QCOMPARE(session.LastReadBackText(), verify ? logged : QString());

        // Shown once, logged once: a read-back that could not be made has
        // its line written already.
        const TScannerSession::TLoadReport report = session.ReportLoad(result);
        // A difference or an unavailable read-back is shown. The shown result carries no log line
        // when the load succeeded, because that line was already written. Only a verified copy
        // goes to the status bar.
        QCOMPARE(report.Shown.has_value(), shown);
        if (shown) {
            QCOMPARE(report.Shown->Text(), logged);
            QCOMPARE(report.Shown->LogLines(), ok ? QStringList() : QStringList{logged});
        }
        QCOMPARE(report.Status, outcome == int(TReadBack::Verified) ? logged : QString());

        // The load's box and its one block, then the read-back's box from an
        // empty bar and its block.
        QStringList expected{QStringLiteral("Load Config after Load Config..."), QStringLiteral("2/1")};
        if (verify)
            expected.append(QStringLiteral("Relecture de la config after Load Config..."));
        if (verify && back != QLatin1String("none") && back != QLatin1String("lost"))
            expected.append(QStringLiteral("1/1"));
        QCOMPARE(events, expected);

        const QList<QByteArray> frames = SplitFrames(line.Written());
        // Request and block, then the read-back's request and the
        // acknowledgement of what came back.
        QCOMPARE(frames.size(), !verify                         ? 2
                                : back == QLatin1String("none") ? 3
                                : back == QLatin1String("lost") ? 2
                                                                : 4);
        // The "lost" row has only two frames, so index 2 is checked only where the read-back's
        // request reached the line.
        if (verify && back != QLatin1String("lost"))
            QCOMPARE(frames.at(2), Block(1, 16, 0, 1, "TempCfg"));
    }

    // A transfer whose wait the owner cancelled (the window closing) comes
    // back as a failure without code, logging nothing: no error of the
    // transfer, no read-back outcome.
    void cancelledTransfer_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("cancelAfterWrites");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("get infos") << "infos" << 1 << QStringList{"Get Infos Config..."};
        QTest::newRow("get config") << "config" << 1 << QStringList{"Get Config..."};
        QTest::newRow("load config") << "load" << 1 << QStringList{"Load Config..."};
        // Put request and block acknowledged, then the read-back's request.
        QTest::newRow("read-back") << "load" << 3 << QStringList{"Load Config..."};
    }
    void cancelledTransfer()
    {
        QFETCH(QString, action);
        QFETCH(int, cancelAfterWrites);
        QFETCH(QStringList, logged);
        TLogCapture log;
        TFakeLine line;
        auto driver = MakeLinkedDriver(line);
        QVERIFY(driver);
        // Cancel turns true once the row's number of writes is on the line. Three writes lets the
        // put request and block through, then stops at the read-back's request.
        driver->SetCancel([&line, cancelAfterWrites] { return line.Writes.size() >= cancelAfterWrites; });
        line.Queue(BuildFrame(Block(1, 1, 0, 1, "1024")), 10);
        line.Queue(BuildFrame(Block(2, 1, 0, 1)), 20);
        TScannerValues values = Scanner(QStringLiteral("6.3.0"), QStringLiteral("84"), true);
        QStringList boxes;
        TScannerSession session(*driver, values, Hooks(line, log, boxes));

        TResult result;
        if (action == QLatin1String("infos")) {
            QStringList lines;
            result = session.GetInfos(lines);
        } else if (action == QLatin1String("config")) {
            std::optional<TXMLConfigType> document;
            result = session.GetConfig(document);
            QVERIFY(!document);
        } else {
            result = session.LoadConfig(GoodDocument());
            // Even when the read-back itself is cancelled, no read-back outcome is recorded.
            QCOMPARE(int(session.LastReadBack()), int(TReadBack::Off));
        }
        QVERIFY(!result.Ok());
        QCOMPARE(result.Code(), 0u);
        QCOMPARE(result.LogLines(), QStringList());
        QCOMPARE(LogMessages(log), logged);
        // The write count must equal the threshold exactly, so nothing goes out after the cancel
        // is seen.
        QCOMPARE(int(line.Writes.size()), cancelAfterWrites);
    }

    // The window's overload judges the fields it is given, not the document.
    void loadConfigJudgesTheGivenFields()
    {
        TLogCapture log;
        TFakeLine line;
        auto driver = MakeLinkedDriver(line);
        QVERIFY(driver);
        TScannerValues values = Scanner(QStringLiteral("6.3.0"), QStringLiteral("84"), true);
        QStringList boxes;
        TScannerSession session(*driver, values, Hooks(line, log, boxes));
        // With WEP checked, a key "abc" at index 1 is refused with its code before any write, even
        // though the document is good. Unchecking WEP lets the same fields and document load.
        TFieldValues fields;
        fields.CheckWep = true;
        fields.EditWepKey[1] = QStringLiteral("abc");
        const TResult result = session.LoadConfig(fields, GoodDocument());
        QCOMPARE(result.Code(), 20225u);
        QVERIFY(line.Written().isEmpty());

        fields.CheckWep = false;
        line.Queue(BuildFrame(Block(1, 1, 0, 1, "1024")), 1);
        line.Queue(BuildFrame(Block(2, 1, 0, 1)), 1);
        QVERIFY(session.LoadConfig(fields, GoodDocument()).Ok());
    }

    // Disconnect sends command 4, closes the port and logs it; ending a
    // link that is not open writes nothing.
    void endOfLink()
    {
        TLogCapture log;
        TFakeLine line;
        auto driver = MakeLinkedDriver(line);
        QVERIFY(driver);
        TScannerValues values;
        // This session has no hooks, so no progress box or clock hook is involved.
        TScannerSession session(*driver, values);
        session.Disconnect();
        // Disconnect must write exactly these bytes and nothing else.
        QCOMPARE(line.Written(), Hex("09 00 09 09 01 04 00 00 00 00 01 00 00 04 49"));
        QVERIFY(!driver->Opened());
        QVERIFY(!line.IsOpen);
        QCOMPARE(LogMessages(log), QStringList{QStringLiteral("Douchette déconnectée")});

        // The writes are cleared so the next check sees only what EndLink writes.
        line.Writes.clear();
        session.EndLink();
        QVERIFY(line.Written().isEmpty());
    }
};

ORVANDEL_TEST_MAIN(TestScannerSession)

} // namespace
} // namespace tst_scanner_session

#include "tst_scanner_session.moc"
