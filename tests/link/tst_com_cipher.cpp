// The serial driver on a scripted line: opening and its failures, the
// cradle's speed negotiation, reception with its inter-byte time-out, and
// the connect handshake.

#include "error.h"
#include "link_test_support.h"
#include "test_registry.h"

#include <QtTest>

namespace tst_com_cipher {
namespace {

namespace {
// The cradle: echoes the wake byte at its own speed while RTS is off.
void CradleAt(TFakeLine &line, std::uint32_t speed)
{
    // The peer sees every write; it queues a 5 ms echo only when the bytes are exactly the wake
    // byte, the RTS control bits are all clear and the line runs at the given speed, so an echo
    // proves that the probe was made with RTS off at that speed.
    line.Peer = [speed](TFakeLine &l, const QByteArray &bytes) {
        const bool rtsOff = (l.Settings.Flags & LineFlags::RtsControlMask) == 0;
        if (bytes == QByteArray(1, 0x0F) && rtsOff && l.Settings.BaudRate == speed)
            l.Queue(bytes, 5);
    };
}
} // namespace

// QtTest runs each private slot as a test function, and each slot ending in _data supplies the
// rows for the slot of the same name without the suffix.
class TestComCipher : public QObject
{
    Q_OBJECT

private slots:
    // With the default options there is no cradle, so Open must apply the fake line's starting
    // settings unchanged and only install the driver's time-outs.
    void openKeepsSystemSettings()
    {
        TFakeLine line;
        const TLineSettings system = line.Settings;
        auto driver = MakeDriver(line);
        QVERIFY(driver->Open());
        QVERIFY(driver->Opened());
        // Applied records each settings change; a single entry equal to the starting settings
        // shows that nothing was probed or altered.
        QCOMPARE(line.Applied, QList<TLineSettings>{system});
        // The time-out values are compared field by field as well as against DriverTimeouts(), so
        // a change to that helper alone cannot pass unnoticed.
        QCOMPARE(line.Timeouts, DriverTimeouts());
        QCOMPARE(line.Timeouts.ReadInterval, 0xFFFFFFFFu);
        QCOMPARE(line.Timeouts.WriteTotalMultiplier, 5u);
        QCOMPARE(line.Timeouts.WriteTotalConstant, 50u);

        // Opening again closes the port first.
        QVERIFY(driver->Open());
        // Two opens with one close show that the second Open released the first handle before
        // taking a new one.
        QCOMPARE(line.Opens, 2);
        QCOMPARE(line.Closes, 1);
        QVERIFY(driver->Close());
        QVERIFY(!driver->Opened());
        // Close and Purge on a closed driver return false rather than acting on a stale handle.
        QVERIFY(!driver->Close());
        QVERIFY(!driver->Purge());
    }

    // The code column is the LastError value after the failed Open, and logLine is the text
    // expected between " - " and CRLF; an empty logLine means no Open line may be logged.
    void openFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("cradle");
        QTest::addColumn<int>("refuse"); // 0 nothing, 1 everything, 2 RTS off, 3 odd parity
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("logLine");

        // An empty port name fails with code 0 and logs nothing mentioning Open.
        QTest::newRow("empty name") << QString() << true << false << 0 << 0u << QString();
        // The absent port logs 0x0 even though the line's error flags are set to 0x1A, while every
        // later failure logs those flags.
        QTest::newRow("absent port") << "COM7" << false << false << 0 << 20201u
                                     << "Open COM7 Error : Invalid_Handle (0x0)";
        QTest::newRow("no echo at any speed")
            << "COM7" << true << true << 0 << 20202u << "Open COM7 Error : fill DCB not done (0x1A)";
        // Refusing all settings while the cradle is on gives the same 20202 as a silent cradle,
        // because the refusal happens during negotiation.
        QTest::newRow("cradle settings refused")
            << "COM7" << true << true << 1 << 20202u << "Open COM7 Error : fill DCB not done (0x1A)";
        // Only settings that keep RTS control on are accepted, so the probe's switch to RTS off is
        // the step that fails.
        QTest::newRow("RTS change refused")
            << "COM7" << true << true << 2 << 20202u << "Open COM7 Error : fill DCB not done (0x1A)";
        // Without the cradle, the only settings change is the final one, so refusing everything
        // yields 20203 instead.
        QTest::newRow("final settings refused")
            << "COM7" << true << false << 1 << 20203u << "Open COM7 Error : Set Comm State not done (0x1A)";
        // The cradle answers at 9600, but parity option 1 asks for odd parity at the end, which
        // this row refuses.
        QTest::newRow("final parity refused after cradle")
            << "COM7" << true << true << 3 << 20203u << "Open COM7 Error : Set Comm State not done (0x1A)";
    }
    void openFailures()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(bool, cradle);
        QFETCH(int, refuse);
        QFETCH(uint, code);
        QFETCH(QString, logLine);

        TLogCapture log;
        TFakeLine line;
        line.Exists = exists;
        // This value is what appears in parentheses in the expected log lines.
        line.ErrorFlags = 0x1A;
        if (refuse == 1)
            line.AcceptSettings = [](const TLineSettings &) { return false; };
        else if (refuse == 2)
            line.AcceptSettings = [](const TLineSettings &s) { return (s.Flags & LineFlags::RtsControlMask) != 0; };
        else if (refuse == 3)
            line.AcceptSettings = [](const TLineSettings &s) { return s.Parity != LineParity::Odd; };
        // Rows 0 and 3 get a normal cradle at 9600, and row 1 gets no peer because its settings
        // fail anyway; row 2's peer ignores RTS and speed so that probing gets as far as the RTS
        // step.
        if (refuse != 2 && refuse != 1)
            CradleAt(line, 9600);
        else if (refuse == 2) // echo whatever RTS says, so that the RTS step is reached
            line.Peer = [](TFakeLine &l, const QByteArray &b) {
                if (b == QByteArray(1, 0x0F))
                    l.Queue(b, 5);
            };
        // This row uses refuse 0, so it first received a cradle and must now remove it to keep the
        // line silent.
        if (QTest::currentDataTag() == QLatin1String("no echo at any speed"))
            line.Peer = nullptr;

        auto driver = MakeDriver(line);
        driver->SetPortName(name);
        driver->SetCradle(cradle ? 1 : 0);
        // Parity option 1 is set on every row so that the odd-parity refusal in row 3 takes
        // effect.
        driver->SetParity(1);
        QVERIFY(!driver->Open());
        QCOMPARE(driver->LastError(), code);
        QVERIFY(!driver->Opened());
        QVERIFY(!line.IsOpen); // a failed set-up releases the port
        const QString text = log.Text();
        // An empty expected line checks that nothing was logged about Open; otherwise the whole
        // record, with its separator and CRLF ending, must appear.
        if (logLine.isEmpty())
            QVERIFY(!text.contains(QLatin1String("Open")));
        else
            QVERIFY2(text.contains(QStringLiteral(" - ") + logLine + QStringLiteral("\r\n")), qPrintable(text));
    }

    // The probes list is the exact series of speeds tried before the cradle echoes, and speedByte,
    // finalSpeed, finalParity and finalByteSize are what the speed, parity and data-bits options
    // lead to.
    void cradleNegotiation_data()
    {
        QTest::addColumn<uint>("echoSpeed");
        QTest::addColumn<int>("speedOption");
        QTest::addColumn<int>("parityOption");
        QTest::addColumn<int>("dataBitsOption");
        QTest::addColumn<QList<uint>>("probes");
        QTest::addColumn<char>("speedByte");
        QTest::addColumn<uint>("finalSpeed");
        QTest::addColumn<int>("finalParity");
        QTest::addColumn<int>("finalByteSize");

        // Probing stops at the first echo, so an echo at 9600 is reached after 115200 and 38400;
        // option 4 sends '6' and ends at 115200.
        QTest::newRow("echo at 9600, option 4")
            << 9600u << 4 << 0 << 1 << QList<uint>{115200, 38400, 9600} << '6' << 115200u << int(LineParity::None) << 8;
        // An echo at the first speed means a single probe, and parity option 1 with data-bits
        // option 0 ends as odd parity with 7 bits.
        QTest::newRow("echo at 115200, option 0")
            << 115200u << 0 << 1 << 0 << QList<uint>{115200} << '2' << 9600u << int(LineParity::Odd) << 7;
        // 19200 is the fifth and last speed in the probe order, and speed option 9 gives the same
        // '2' and 9600 as option 0.
        QTest::newRow("echo at 19200, option above 4")
            << 19200u << 9 << 2 << 1 << QList<uint>{115200, 38400, 9600, 57600, 19200} << '2' << 9600u
            << int(LineParity::Even) << 8;
        // Parity option 5 gives even parity, as option 2 does, and data-bits option 3 gives 8
        // bits, as option 1 does.
        QTest::newRow("option 2") << 57600u << 2 << 5 << 3 << QList<uint>{115200, 38400, 9600, 57600} << '4' << 38400u
                                  << int(LineParity::Even) << 8;
        // Together with the other rows, this fixes the option map: 0 maps to '2' at 9600, 1 to '3'
        // at 19200, 2 to '4' at 38400, 3 to '5' at 57600 and 4 to '6' at 115200.
        QTest::newRow("option 1") << 38400u << 1 << 0 << 1 << QList<uint>{115200, 38400} << '3' << 19200u
                                  << int(LineParity::None) << 8;
        QTest::newRow("option 3") << 38400u << 3 << 0 << 1 << QList<uint>{115200, 38400} << '5' << 57600u
                                  << int(LineParity::None) << 8;
    }
    void cradleNegotiation()
    {
        QFETCH(uint, echoSpeed);
        QFETCH(int, speedOption);
        QFETCH(int, parityOption);
        QFETCH(int, dataBitsOption);
        QFETCH(QList<uint>, probes);
        QFETCH(char, speedByte);
        QFETCH(uint, finalSpeed);
        QFETCH(int, finalParity);
        QFETCH(int, finalByteSize);

        TFakeLine line;
        // Output CTS flow and XON/XOFF are switched on in the starting settings so that the test
        // can show the driver drops them, both in the first cradle settings and in the final ones.
        line.Settings.Flags |= LineFlags::OutxCtsFlow | LineFlags::OutX | LineFlags::InX;
        CradleAt(line, echoSpeed);
        int processed = 0;
        // MakeDriver is given this counter; it must reach at least one increment per probe.
        auto driver = MakeDriver(line, &processed);
        driver->SetCradle(1);
        driver->SetSpeed(std::uint8_t(speedOption));
        driver->SetParity(std::uint8_t(parityOption));
        driver->SetDataBits(std::uint8_t(dataBitsOption));
        QVERIFY(driver->Open());

        // The cradle is first spoken to at 38400, 8N1, DTR and RTS on, no
        // other flag.
        QVERIFY(!line.Applied.isEmpty());
        const TLineSettings first = line.Applied.first();
        QCOMPARE(first.BaudRate, 38400u);
        QCOMPARE(first.ByteSize, std::uint8_t(8));
        QCOMPARE(first.Parity, LineParity::None);
        QCOMPARE(first.StopBits, LineStopBits::One);
        QCOMPARE(first.Flags, 0x1010u);

        // Every byte went out alone, with RTS off, at the speeds expected.
        QList<QPair<char, uint>> sent;
        // Each recorded write carries the settings in force when it was made, so the speed and RTS
        // state can be checked per byte.
        for (const TFakeWrite &write : line.Writes) {
            QCOMPARE(write.Bytes.size(), 1);
            QCOMPARE(write.Settings.Flags & LineFlags::RtsControlMask, 0u);
            sent.append({write.Bytes.at(0), write.Settings.BaudRate});
        }
        // The expected traffic is one wake byte per probed speed, then 0x07, the speed byte and
        // 'Q', all at the speed that echoed.
        QList<QPair<char, uint>> expected;
        for (uint speed : probes)
            expected.append({char(0x0F), speed});
        expected.append({char(0x07), echoSpeed});
        expected.append({speedByte, echoSpeed});
        expected.append({'Q', echoSpeed});
        QCOMPARE(sent, expected);

        // Between the probes RTS comes back on; the line ends at the chosen
        // speed with RTS on and no output flow control.
        const TLineSettings last = line.Settings;
        // The line is left at the option's speed, not at the speed that echoed.
        QCOMPARE(last.BaudRate, finalSpeed);
        QCOMPARE(int(last.Parity), finalParity);
        QCOMPARE(int(last.ByteSize), finalByteSize);
        QCOMPARE(last.Flags & LineFlags::RtsControlMask, LineFlags::RtsControlEnable);
        QCOMPARE(last.Flags & LineFlags::DtrControlMask, LineFlags::DtrControlEnable);
        QCOMPARE(last.Flags & (LineFlags::OutxCtsFlow | LineFlags::OutX), 0u);
        QCOMPARE(line.Applied.at(line.Applied.size() - 2).BaudRate, finalSpeed); // RTS on at the new speed
        QVERIFY(processed >= probes.size()); // the window is served once per probe at least
    }

    // The echo counts only when it arrives within 100 ms of the probe, and bytes before it are
    // skipped rather than failing the probe.
    void probeWindow_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<uint>("delay");
        QTest::addColumn<bool>("echo");

        QTest::newRow("echo at 99 ms") << QByteArray("\x0F") << 99u << true;
        QTest::newRow("echo at 100 ms is too late") << QByteArray("\x0F") << 100u << false;
        QTest::newRow("other bytes ignored") << QByteArray("ab\x0F", 3) << 10u << true;
        QTest::newRow("no wake byte") << QByteArray("ab") << 10u << false;
    }
    void probeWindow()
    {
        QFETCH(QByteArray, reply);
        QFETCH(uint, delay);
        QFETCH(bool, echo);

        TFakeLine line;
        // This peer answers any write with the row's reply after the row's delay, so the only
        // variables are the timing and the content.
        line.Peer = [&](TFakeLine &l, const QByteArray &) { l.Queue(reply, delay); };
        auto driver = MakeDriver(line);
        QVERIFY(driver->Open());
        // Clearing after Open leaves only ProbeSpeed's own settings changes to count.
        line.Applied.clear();
        QCOMPARE(driver->ProbeSpeed(57600), echo);
        QCOMPARE(line.Writes.last().Settings.BaudRate, 57600u);
        // Exactly two changes take place, RTS off at the probe speed for the write and then RTS
        // back on; they happen whether or not the echo came.
        QCOMPARE(line.Applied.size(), 2);
        QCOMPARE(line.Applied.first().Flags & LineFlags::RtsControlMask, 0u);
        QCOMPARE(line.Applied.last().Flags & LineFlags::RtsControlMask, LineFlags::RtsControlEnable);
    }

    // Ten bytes are queued gap ms apart, and ReadBytes asks for seven with a 100 ms time-out
    // between bytes, so a 60 ms gap delivers all seven while a 100 ms gap times out before the
    // first.
    void readBytes_data()
    {
        QTest::addColumn<uint>("startTick");
        QTest::addColumn<uint>("gap");
        QTest::addColumn<int>("failReadAfter");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("received");

        QTest::newRow("a byte every 60 ms") << 1000u << 60u << -1 << true << 7;
        QTest::newRow("silence of 100 ms") << 1000u << 100u << -1 << false << 0;
        // The start is 256 ms before the 32-bit tick wraps, and seven bytes at 60 ms take 420 ms;
        // results equal to those of the unwrapped rows show that elapsed time survives the wrap.
        QTest::newRow("tick counter wraps") << 0xFFFFFF00u << 60u << -1 << true << 7;
        QTest::newRow("silence across the wrap") << 0xFFFFFF00u << 100u << -1 << false << 0;
        // After three reads the line reports an error; ReadBytes still returns true and keeps the
        // three bytes it has.
        QTest::newRow("read error ends early") << 1000u << 10u << 3 << true << 3;
    }
    void readBytes()
    {
        QFETCH(uint, startTick);
        QFETCH(uint, gap);
        QFETCH(int, failReadAfter);
        QFETCH(bool, result);
        QFETCH(int, received);

        TFakeLine line;
        line.Now = startTick;
        auto driver = MakeDriver(line);
        QVERIFY(driver->Open());
        // The failure is armed after Open so that opening is unaffected.
        line.FailReadAfter = failReadAfter;
        line.Queue("ABCDEFGHIJ", gap, gap);
        // The buffer starts non-empty; after the read it holds only received bytes, or nothing on
        // silence.
        QByteArray buffer("stale");
        QCOMPARE(driver->ReadBytes(buffer, 7, 100), result);
        QCOMPARE(buffer, QByteArray("ABCDEFG").left(received));
    }

    // A wait sleeps until a byte comes; its owner, when it has messages to
    // process or a cancel to ask, still gets a turn every 20 ms at most,
    // and a deadline ends the sleep as the time-out does.
    void waitSlices_data()
    {
        QTest::addColumn<bool>("messages");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<uint>("deadlineMs"); // 0: none
        QTest::addColumn<uint>("endsAt");     // ms after the start
        QTest::addColumn<int>("maxWaits");

        // With no owner to serve, the 5000 ms time-out passes in one wait; with messages or a
        // cancel it takes at most 250 waits, which is 5000 ms in 20 ms slices.
        QTest::newRow("nothing to serve") << false << false << 0u << 5000u << 1;
        QTest::newRow("messages to process") << true << false << 0u << 5000u << 250;
        QTest::newRow("a cancel to ask") << false << true << 0u << 5000u << 250;
        // A 30 ms deadline ends the read at 30 ms, far before the 5000 ms time-out.
        QTest::newRow("deadline first") << false << false << 30u << 30u << 1;
    }
    void waitSlices()
    {
        QFETCH(bool, messages);
        QFETCH(bool, cancel);
        QFETCH(uint, deadlineMs);
        QFETCH(uint, endsAt);
        QFETCH(int, maxWaits);

        TFakeLine line;
        // turn records the longest interval between successive calls of the message callback or
        // cancel callback, measured on the fake clock.
        std::uint32_t lastTurn = line.Now;
        std::uint32_t longestGap = 0;
        const auto turn = [&] {
            longestGap = std::max(longestGap, line.Now - lastTurn);
            lastTurn = line.Now;
        };
        // Built directly so that the test can choose the message callback: an empty
        // TProcessMessages means the owner has nothing to process.
        TComCipher80XX driver(
            FakePortFactory(line), [&line] { return line.Now; },
            messages ? TProcessMessages(turn) : TProcessMessages());
        if (cancel)
            driver.SetCancel([&] {
                turn();
                return false;
            });
        driver.SetPortName(QStringLiteral("COM3"));
        QVERIFY(driver.Open());
        const std::uint32_t start = line.Now;
        // The deadline is always started, but it is passed to ReadBytes only when deadlineMs is
        // nonzero.
        const TDeadline deadline = driver.StartDeadline(deadlineMs);
        QByteArray buffer;
        QVERIFY(!driver.ReadBytes(buffer, 1, 5000, deadlineMs ? &deadline : nullptr));
        // The fake clock advances only through the driver's waits, so elapsed time shows exactly
        // when the read gave up.
        QCOMPARE(line.Now - start, endsAt);
        QVERIFY2(line.Waits <= maxWaits, qPrintable(QString::number(line.Waits)));
        if (messages || cancel)
            QVERIFY2(longestGap <= 20, qPrintable(QString::number(longestGap)));

        // A byte ends the sleep when it comes, not at the slice's end.
        line.Queue("A", 1234);
        const std::uint32_t asked = line.Now;
        QVERIFY(driver.ReadBytes(buffer, 1, 5000));
        QCOMPARE(buffer, QByteArray("A"));
        // Elapsed time equals the byte's delay exactly, so the wait ended when the byte arrived.
        QCOMPARE(line.Now - asked, 1234u);
    }

    void writeBytes()
    {
        TFakeLine line;
        auto driver = MakeDriver(line);
        // Writing on a closed driver fails.
        QVERIFY(!driver->WriteBytes("abc")); // closed
        QVERIFY(driver->Open());
        QVERIFY(driver->WriteBytes("abc"));
        // With the line taking only two bytes, a three-byte write returns false instead of
        // counting as partly done.
        line.WriteLimit = 2;
        QVERIFY(!driver->WriteBytes("abc"));
    }

    // A device that goes away (the port reports a hang-up or EIO) ends the
    // wait at once instead of at its time-out, closes the port and says
    // why in the log; whatever step of the link it happens in.
    void deviceGone_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<uint>("code");

        // ReadBytes: as a read error, true with what had arrived.
        QTest::newRow("waiting for the first byte") << 0 << true << QByteArray() << 0u;
        QTest::newRow("between two bytes") << 1 << true << QByteArray("AB") << 0u;
        // A frame of a message: nothing received.
        QTest::newRow("waiting for a block") << 2 << false << QByteArray() << 0u;
        // The handshake: no link, whatever the scanner said before.
        QTest::newRow("handshake answer") << 3 << false << QByteArray() << 20204u;
        QTest::newRow("accept byte") << 4 << false << QByteArray() << 20204u;
    }
    void deviceGone()
    {
        QFETCH(int, step);
        QFETCH(bool, result);
        QFETCH(QByteArray, received);
        QFETCH(uint, code);

        TLogCapture log;
        TFakeLine line;
        std::unique_ptr<TComCipher80XX> driver;
        // Step 2 needs a driver that has already completed the handshake, because it receives a
        // framed message over the link.
        if (step == 2) {
            driver = MakeLinkedDriver(line);
            QVERIFY(driver);
        } else {
            driver = MakeDriver(line);
            QVERIFY(driver->Open());
        }
        // The device disappears 40 ms after the step begins, well within every 5000 ms time-out.
        const std::uint32_t goneAt = line.Now + 40;
        line.GoneAt = goneAt;
        QByteArray buffer;
        switch (step) {
        case 0: QCOMPARE(driver->ReadBytes(buffer, 4, 5000), result); break;
        case 1:
            line.Queue("AB", 10, 10);
            QCOMPARE(driver->ReadBytes(buffer, 4, 5000), result);
            break;
        case 2: {
            QByteArray output;
            // ReceiveMessage returns 0 and leaves the output empty.
            QCOMPARE(ReceiveMessage(*driver, Command::GetConfig, output, nullptr, 1024), 0);
            QCOMPARE(output.isEmpty(), !result);
            break;
        }
        case 3: QCOMPARE(driver->Connect(), result); break;
        case 4:
            // The answer and the version come in time; the device goes as
            // the accept byte is written.
            AnswerHandshake(line, 1);
            line.GoneAt.reset();
            line.WritesBeforeGone = 2;
            QCOMPARE(driver->Connect(), result);
            QCOMPARE(line.Written(), HandshakeRequest() + HandshakeAnswer()); // no accept byte
            // The version read before the loss stays recorded even though Connect fails.
            QCOMPARE(driver->ProtocolVersion(), 1);
            break;
        }
        QCOMPARE(buffer, received);
        QCOMPARE(driver->LastError(), code);
        // For steps 0 to 3 the wait must end within 1 ms of the loss; step 4 is triggered by a
        // write, not by time.
        if (step != 4)
            QVERIFY2(std::int32_t(line.Now - goneAt) <= 1, qPrintable(QString::number(line.Now - goneAt)));
        QVERIFY(!driver->Opened());
        QVERIFY(!line.IsOpen);
#ifdef Q_OS_WIN
        // 5 is ERROR_ACCESS_DENIED there, in the system's own words.
        const QString reason = TError::SystemText(5);
#else
        const QString reason = QStringLiteral("Erreur d'entrée/sortie");
#endif
        // The log record names the port, error number 5 and the reason, and ends with CRLF.
        QVERIFY2(log.Text().contains(QStringLiteral(" - Port COM3 perdu (5 : ") + reason + QStringLiteral(")\r\n")),
                 qPrintable(log.Text()));
        // What the window does next: a second open of the same device.
        line.GoneAt.reset();
        line.WritesBeforeGone = -1;
        QVERIFY(driver->Open());
    }

    // BufferEquals compares against seven bytes, and a buffer that is shorter or longer is unequal
    // even when the first bytes match.
    void bufferEquals_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << QByteArray("CFG-OK!") << true;
        QTest::newRow("one byte differs") << QByteArray("CFG-OK?") << false;
        QTest::newRow("short") << QByteArray("CFG-OK") << false;
        QTest::newRow("long") << QByteArray("CFG-OK!!") << false;
    }
    void bufferEquals()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(bool, equal);
        QCOMPARE(TComCipher80XX::BufferEquals(buffer, "CFG-OK!", 7), equal);
    }

    // written is the complete byte stream the driver sent: the request, then the echoed answer,
    // then an accept byte that is 0x01 for version 1 and zero otherwise.
    void handshake_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("result");
        QTest::addColumn<uint>("code");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QByteArray>("written");

        const QByteArray both = QByteArray("CFG-HELO") + "CFG-OK!";
        QTest::newRow("version 1") << QByteArray("CFG-OK!") << QByteArray("\x01") << false << true << 0u << 1
                                   << both + QByteArray("\x01");
        // An unsupported version still gives a successful Connect and records version 2, but the
        // accept byte sent is zero.
        QTest::newRow("version 2 refused")
            << QByteArray("CFG-OK!") << QByteArray("\x02") << false << true << 0u << 2 << both + QByteArray(1, '\0');
        // Bytes already waiting before Connect are discarded; otherwise they would pass for the
        // answer and the version.
        QTest::newRow("stale input purged")
            << QByteArray("CFG-OK!") << QByteArray("\x01") << true << true << 0u << 1 << both + QByteArray("\x01");
        // Without a valid answer the driver stops after its request with 20204; a missing version
        // byte after a good answer gives 20205.
        QTest::newRow("no answer") << QByteArray() << QByteArray() << false << false << 20204u << 0
                                   << QByteArray("CFG-HELO");
        QTest::newRow("wrong answer") << QByteArray("CFG-NO!") << QByteArray("\x01") << false << false << 20204u << 0
                                      << QByteArray("CFG-HELO");
        QTest::newRow("short answer") << QByteArray("CFG-OK") << QByteArray("\x01") << false << false << 20204u << 0
                                      << QByteArray("CFG-HELO");
        QTest::newRow("no version byte") << QByteArray("CFG-OK!") << QByteArray() << false << false << 20205u << 0
                                         << both;
    }
    void handshake()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, version);
        QFETCH(bool, stale);
        QFETCH(bool, result);
        QFETCH(uint, code);
        QFETCH(int, protocol);
        QFETCH(QByteArray, written);

        TFakeLine line;
        // The answer comes 30 ms after the request with 1 ms between bytes, and the version comes
        // 99 ms after the echoed answer, which is just inside the 100 ms default wait.
        line.Peer = [&](TFakeLine &l, const QByteArray &bytes) {
            if (bytes == "CFG-HELO")
                l.Queue(answer, 30, 1);
            else if (bytes == "CFG-OK!")
                l.Queue(version, 99);
        };
        auto driver = MakeDriver(line);
        QVERIFY(driver->Open());
        // The stale bytes are queued with no delay, so they are already waiting when Connect
        // begins.
        if (stale)
            line.Queue("CFG-OK!\x01");
        QCOMPARE(driver->Connect(), result);
        QCOMPARE(driver->LastError(), code);
        QCOMPARE(driver->ProtocolVersion(), protocol);
        // Only protocol 1 counts as supported.
        QCOMPARE(driver->IsProtocolSupported(), protocol == 1);
        QCOMPARE(line.Written(), written);
    }

    // Each read of the handshake waits the driver's handshake time-out of
    // silence, whatever it was set to.
    void handshakeWait_data()
    {
        QTest::addColumn<uint>("waitMs");
        QTest::addColumn<uint>("answerDelay");
        QTest::addColumn<uint>("versionDelay");
        QTest::addColumn<uint>("code");

        // A delay must be strictly below the wait: 99 ms passes a 100 ms wait and 100 ms does not,
        // which gives 20205 for the version.
        QTest::newRow("100 ms, both in time") << 100u << 99u << 99u << 0u;
        QTest::newRow("100 ms, version too late") << 100u << 99u << 100u << 20205u;
        // At 20 ms an answer delayed 20 ms is already too late, so Connect fails at the answer
        // with 20204.
        QTest::newRow("20 ms, answer too late") << 20u << 20u << 1u << 20204u;
        QTest::newRow("20 ms, version too late") << 20u << 19u << 20u << 20205u;
        QTest::newRow("250 ms, both in time") << 250u << 249u << 249u << 0u;
    }
    void handshakeWait()
    {
        QFETCH(uint, waitMs);
        QFETCH(uint, answerDelay);
        QFETCH(uint, versionDelay);
        QFETCH(uint, code);

        TFakeLine line;
        line.Peer = [&](TFakeLine &l, const QByteArray &bytes) {
            if (bytes == "CFG-HELO")
                l.Queue("CFG-OK!", answerDelay);
            else if (bytes == "CFG-OK!")
                l.Queue("\x01", versionDelay);
        };
        auto driver = MakeDriver(line);
        // The other time-outs keep their defaults; only the handshake wait changes.
        TLinkTimeouts timeouts;
        timeouts.HandshakeMs = waitMs;
        driver->SetLinkTimeouts(timeouts);
        QVERIFY(driver->Open());
        QCOMPARE(driver->Connect(), code == 0);
        QCOMPARE(driver->LastError(), code);
    }

    // ORVANDEL_LINK_TIMEOUTS, read by each new driver: three whole numbers
    // of milliseconds or nothing at all.
    void linkTimeoutsSetting_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("taken");

        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("three numbers") << QByteArray("20,300,150") << true;
        // The accepted range is 1 to 600000, so 0 and 600001 are rejected.
        QTest::newRow("bounds") << QByteArray("1,600000,1") << true;
        QTest::newRow("zero") << QByteArray("0,300,150") << false;
        QTest::newRow("above ten minutes") << QByteArray("20,600001,150") << false;
        // This value exceeds 32 bits and would wrap to 100 if truncated; the whole setting is
        // rejected instead.
        QTest::newRow("beyond 32 bits") << QByteArray("20,4294967396,150") << false;
        // Anything other than exactly three comma-separated runs of plain decimal digits leaves
        // the defaults unchanged.
        QTest::newRow("two numbers") << QByteArray("20,300") << false;
        QTest::newRow("four numbers") << QByteArray("20,300,150,10000") << false;
        QTest::newRow("empty part") << QByteArray("20,,150") << false;
        QTest::newRow("spaces") << QByteArray("20, 300,150") << false;
        QTest::newRow("sign") << QByteArray("+20,300,150") << false;
        QTest::newRow("hexadecimal") << QByteArray("0x14,300,150") << false;
        QTest::newRow("fraction") << QByteArray("20,300.5,150") << false;
    }
    void linkTimeoutsSetting()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, taken);

        // A null value means the variable is removed, which differs from setting it to an empty
        // value.
        if (value.isNull())
            qunsetenv("ORVANDEL_LINK_TIMEOUTS");
        else
            qputenv("ORVANDEL_LINK_TIMEOUTS", value);
        TFakeLine line;
        auto driver = MakeDriver(line);
        // The variable is removed again right after construction, which shows that it is read only
        // when the driver is built and keeps it out of later tests.
        qunsetenv("ORVANDEL_LINK_TIMEOUTS");

        TLinkTimeouts expected;
        if (taken) {
            // Accepted values map in order onto the three fields of TLinkTimeouts.
            const QList<QByteArray> parts = value.split(',');
            expected = {parts.at(0).toUInt(), parts.at(1).toUInt(), parts.at(2).toUInt()};
        }
        QCOMPARE(driver->LinkTimeouts(), expected);
        // The default values are those the scanner application expects.
        QCOMPARE(TLinkTimeouts(), (TLinkTimeouts{100, 5000, 1000}));
    }
};

ORVANDEL_TEST_MAIN(TestComCipher)

} // namespace
} // namespace tst_com_cipher

#include "tst_com_cipher.moc"
