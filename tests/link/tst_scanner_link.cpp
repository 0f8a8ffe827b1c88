// The driver against the scanner simulator over a real pseudo-terminal:
// files both ways in one or many blocks, and the simulator's faults.

#include "com_cipher.h"
#include "counting_port.h"
#include "file_commands.h"
#include "image_format.h"
#include "scanner_info.h"
#include "sim_process.h"
#include "test_registry.h"

#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace tst_scanner_link {
namespace {

namespace {
QByteArray Pattern(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 13 + i / 256) & 0xFF);
    return data;
}

qint64 MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool ConnectTo(TComCipher80XX &driver, const QString &path, bool cradle = false)
{
    driver.SetPortName(path);
    driver.SetCradle(cradle ? 1 : 0);
    driver.SetSpeed(4);
    driver.SetDataBits(1);
    if (!driver.Open())
        return false;
    // As the window does: retry the handshake for a while.
    for (int attempt = 0; attempt < 50; ++attempt)
        if (driver.Connect())
            return true;
    return false;
}
} // namespace

class TestScannerLink : public QObject
{
    Q_OBJECT

private slots:
    // Without the cradle the port keeps the speed the system has for it;
    // with the cradle and nobody answering, the open fails and frees the
    // port. A bare pseudo-terminal, nothing at the other end.
    void systemLineSettings()
    {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0);
        const QString path = QString::fromLocal8Bit(ptsname(master));
        const int keep = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        QVERIFY(keep >= 0);
        termios tio{};
        QCOMPARE(tcgetattr(keep, &tio), 0);
        cfmakeraw(&tio);
        cfsetspeed(&tio, B57600);
        QCOMPARE(tcsetattr(keep, TCSANOW, &tio), 0);

        TComCipher80XX driver;
        driver.SetPortName(path);
        QVERIFY(driver.Open());
        QCOMPARE(driver.LineSettings().BaudRate, 57600u);
        QCOMPARE(tcgetattr(keep, &tio), 0);
        QCOMPARE(cfgetospeed(&tio), speed_t(B57600));
        QVERIFY(driver.Close());

        driver.SetCradle(1);
        QVERIFY(!driver.Open());
        QCOMPARE(driver.LastError(), 20202u);
        driver.SetCradle(0);
        QVERIFY(driver.Open()); // the failed set-up let the port go
        QVERIFY(driver.Close());
        ::close(keep);
        ::close(master);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("blockSize");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("cradle");
        QTest::newRow("1024, 2500 bytes") << "1024" << 2500 << false;
        QTest::newRow("64, full image") << "64" << 1057 << false;
        QTest::newRow("10, small") << "10" << 40 << false;
        QTest::newRow("through the cradle") << "1024" << 1057 << true;
    }
    void roundTrip()
    {
        QFETCH(QString, blockSize);
        QFETCH(int, size);
        QFETCH(bool, cradle);
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("received.bin"));
        TSimProcess sim;
        QStringList arguments{"--block-size", blockSize, "--save", saved};
        if (cradle)
            arguments << "--cradle";
        QVERIFY(sim.Start(arguments));

        TComCipher80XX driver;
        QVERIFY(ConnectTo(driver, sim.Path, cradle));
        QCOMPARE(driver.ProtocolVersion(), 1);
        if (cradle)
            QCOMPARE(driver.LineSettings().BaudRate, 115200u);

        const QByteArray image = Pattern(size);
        int lastPosition = 0;
        QVERIFY(PutFile(
            QStringLiteral("TempCfg"), image, Command::LoadConfig, [&](int position, int) { lastPosition = position; },
            driver));
        QVERIFY(lastPosition > 1);

        QByteArray back;
        QList<QPair<int, int>> progress;
        GetFile(
            QStringLiteral("TempCfg"), back, Command::GetConfig,
            [&](int position, int maximum) {
                progress.append({position, maximum});
            },
            driver, size);
        QCOMPARE(back, image);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().first, progress.last().second);

        EndLink(driver);
        QVERIFY(driver.Close());
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), image);
        QVERIFY(sim.StopCleanly());
        QVERIFY(sim.Errors().contains(QStringLiteral("TempCfg reçu (%1 octets)").arg(size)));
    }

    // A link ended with command 4 can be opened again, as the next run of
    // the tool does.
    void secondLink()
    {
        TSimProcess sim;
        QVERIFY(sim.Start({"--info", "se=42&kn=7"}));
        for (int run = 0; run < 2; ++run) {
            TComCipher80XX driver;
            QVERIFY(ConnectTo(driver, sim.Path));
            QStringList lines;
            TScannerValues values;
            QVERIFY(GetScannerInfos(driver, lines, values, nullptr));
            QCOMPARE(lines, (QStringList{"Serial\t42", "Kernel\t7"}));
            EndLink(driver);
            QVERIFY(driver.Close());
        }
    }

    // --timing: one record per link the tool ends, its times on the
    // system's monotonic clock within the link's own span, its counts the
    // bytes the tool wrote and read, and no shorter than the line needs to
    // carry them at the paced speed. A link left open is recorded when the
    // simulator stops.
    void timingRecords_data()
    {
        QTest::addColumn<int>("baud");
        QTest::newRow("unpaced") << 0;
        QTest::newRow("115200 bit/s") << 115200;
    }
    void timingRecords()
    {
        QFETCH(int, baud);
        QTemporaryDir dir;
        const QString timingPath = dir.filePath(QStringLiteral("timing.txt"));
        TSimProcess sim;
        QStringList arguments{"--timing", timingPath};
        if (baud)
            arguments << "--baud" << QString::number(baud);
        QVERIFY(sim.Start(arguments));

        auto records = [&timingPath] {
            QFile file(timingPath);
            QList<QByteArray> lines;
            if (file.open(QIODevice::ReadOnly))
                for (const QByteArray &line : file.readAll().split('\n'))
                    if (!line.isEmpty())
                        lines.append(line);
            return lines;
        };
        struct TLinkSpan
        {
            qint64 Start, End, Read, Written;
        };
        QList<TLinkSpan> spans;
        for (int link = 0; link < 3; ++link) {
            qint64 read = 0;
            qint64 written = 0;
            TComCipher80XX driver([&] { return std::make_unique<TCountingPort>(read, written); });
            const qint64 start = MonotonicNs();
            QVERIFY(ConnectTo(driver, sim.Path));
            if (link == 1)
                QVERIFY(PutFile(QStringLiteral("TempCfg"), Pattern(1500), Command::LoadConfig, nullptr, driver));
            QStringList lines;
            TScannerValues values;
            QVERIFY(GetScannerInfos(driver, lines, values, nullptr));
            if (link < 2) {
                EndLink(driver);
                // The record is written once the simulator has taken the
                // end of the link off the line.
                QTRY_COMPARE_WITH_TIMEOUT(records().size(), link + 1, 10000);
            }
            QVERIFY(driver.Close());
            spans.append({start, MonotonicNs(), read, written});
        }
        QVERIFY(sim.StopCleanly());

        const QList<QByteArray> lines = records();
        QCOMPARE(lines.size(), 3);
        for (int link = 0; link < 3; ++link) {
            QMap<QByteArray, qint64> record;
            for (const QByteArray &field : lines.at(link).split(' ')) {
                const qsizetype equals = field.indexOf('=');
                bool ok = false;
                record.insert(field.left(equals), field.mid(equals + 1).toLongLong(&ok));
                QVERIFY2(ok, lines.at(link).constData());
            }
            QCOMPARE(record.keys(), (QList<QByteArray>{"first_ns", "last_ns", "received", "sent"}));
            const TLinkSpan &span = spans.at(link);
            QCOMPARE(record["received"], span.Written);
            QCOMPARE(record["sent"], span.Read);
            QVERIFY2(record["first_ns"] >= span.Start && record["first_ns"] <= record["last_ns"],
                     lines.at(link).constData());
            // The open link is recorded as the simulator stops, after the
            // link's span; its last bytes may be taken off the line unpaced
            // then, so only the ended links hold the paced line time.
            if (link == 2)
                continue;
            QVERIFY2(record["last_ns"] <= span.End, lines.at(link).constData());
            if (baud) {
                // Each byte takes the pacer's whole nanoseconds.
                const qint64 lineNs = (record["received"] + record["sent"]) * (10'000'000'000LL / baud);
                QVERIFY2(record["last_ns"] - record["first_ns"] >= lineNs, lines.at(link).constData());
            }
        }
    }

    void faults_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("putOk");
        QTest::addColumn<bool>("getOk");

        QTest::newRow("drop-ack") << QStringList{"--fault", "drop-ack"} << true << false << true;
        QTest::newRow("corrupt-byte") << QStringList{"--fault", "corrupt-byte"} << true << false << true;
        QTest::newRow("wrong-sequence, 64-byte blocks")
            << QStringList{"--fault", "wrong-sequence", "--block-size", "64"} << true << true << false;
        QTest::newRow("version-byte=2") << QStringList{"--fault", "version-byte=2"} << true << false << false;
        QTest::newRow("silence-after=8") << QStringList{"--fault", "silence-after=8"} << true << false << false;
        // The endless message is refused; the link still carries the put.
        QTest::newRow("endless-config") << QStringList{"--fault", "endless-config"} << true << true << false;
    }
    void faults()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, connects);
        QFETCH(bool, putOk);
        QFETCH(bool, getOk);
        QTemporaryDir dir;
        QFile start(dir.filePath(QStringLiteral("start.bin")));
        QVERIFY(start.open(QIODevice::WriteOnly));
        const QByteArray image = Pattern(300);
        start.write(image);
        start.close();
        TSimProcess sim;
        QVERIFY(sim.Start(arguments + QStringList{"--config", start.fileName()}));

        TComCipher80XX driver;
        TLinkTimeouts shortWaits;
        QVERIFY(ParseLinkTimeouts(kShortLinkWaits, shortWaits));
        driver.SetLinkTimeouts(shortWaits);
        QCOMPARE(ConnectTo(driver, sim.Path), connects);
        // The get comes first: a corrupted first frame spoils the put only.
        QByteArray back;
        if (QTest::currentDataTag() != QLatin1String("corrupt-byte")) {
            GetFile(QStringLiteral("TempCfg"), back, Command::GetConfig, nullptr, driver, kImageMaxSize);
            QCOMPARE(back == image, getOk);
            QCOMPARE(back.isEmpty(), !getOk);
        }
        QCOMPARE(PutFile(QStringLiteral("TempCfg"), Pattern(2500), Command::LoadConfig, nullptr, driver), putOk);
        EndLink(driver);
        driver.Close();
        QVERIFY(sim.StopCleanly());
    }
};

ORVANDEL_TEST_MAIN(TestScannerLink)

} // namespace
} // namespace tst_scanner_link

#include "tst_scanner_link.moc"
