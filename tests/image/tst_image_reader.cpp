/*
 * Tests the reader that turns a scanner configuration image into a configuration document. An
 * image is data bytes followed by a 33-byte trailer: the 32-character MD5 hex digest of the data,
 * which must be in lower case, and then a zero byte. Each case seals its data with Sealed and
 * reads it with ReadConfigImage against scanner values. It then compares the document's snapshot
 * with the default snapshot as changed by Expected. Failing cases check the status, the code and
 * text, and that TMessageRecorder caught nothing. Round trips through WriteConfigImage and the
 * random images use fixed seeds, so every run sees the same inputs.
 */
#include "appinfo.h"
#include "config_snapshot.h"
#include "image_reader.h"
#include "image_test_support.h"
#include "image_writer.h"
#include "log.h"
#include "message_recorder.h"
#include "result.h"
#include "test_registry.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace tst_image_reader {
namespace {

namespace {
QByteArray Hex(const char *spaced)
{
    // fromHex skips characters that are not hex digits, so the spaces in "00 31 00" only separate
    // the bytes and never reach the image.
    return QByteArray::fromHex(QByteArray(spaced));
}

// Both texts must match the reader's result text exactly; kBadMd5 is also compared with the log
// lines, and kBadVersion with the message ReportFailure shows.
const QString kBadMd5 = QStringLiteral("MD5 incorrect");
const QString kBadVersion = QStringLiteral("Version de config non supportée");

// Fields separated by ";", each "Key=Value" of the snapshot.
TConfigSnapshot Expected(const QString &changes)
{
    // Starts from the default document, so an empty changes string expects exactly what a fresh
    // document holds.
    TConfigSnapshot expected = SnapshotOf(NewDefaultConfigDocument());
    for (const QString &change : changes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // A value cannot contain ';', since the split happens first; a later "=" stays inside the
        // value, because only the first one divides key from value.
        const qsizetype equals = change.indexOf(QLatin1Char('='));
        // insert replaces the default value of an existing key, which is how "V/Login=a" overrides
        // the default login.
        expected.insert(change.left(equals), change.mid(equals + 1));
    }
    return expected;
}

// Produces the random field values for the round trip, drawing from one generator with a fixed
// seed so that a failure repeats on every run.
class TRandomDocument
{
public:
    explicit TRandomDocument(bool zeroBytesAllowed) : m_zeroBytes(zeroBytesAllowed) {}

    int Byte() { return int(m_random.bounded(256)); }
    int Word() { return int(m_random.bounded(65536)); }
    QString Text()
    {
        QString text;
        // bounded(1, 20) gives lengths from 1 to 19, so a text is never empty.
        const int length = int(m_random.bounded(1, 20));
        for (int i = 0; i < length; ++i)
            text.append(QChar(char16_t(m_random.bounded(1, 256))));
        return text;
    }
    QByteArray KeyBytes(int size)
    {
        QByteArray bytes;
        for (int i = 0; i < size; ++i)
            bytes.append(char(m_random.bounded(m_zeroBytes ? 0 : 1, 256)));
        return bytes;
    }

private:
    bool m_zeroBytes;
    // The fixed seed makes every run write the same 200 documents.
    QRandomGenerator m_random{20261215};
};
} // namespace

class TestImageReader : public QObject
{
    Q_OBJECT
private:
    // Scanner values shared by the cases that do not depend on the version.
    TScannerValues m_scanner = Scanner(QStringLiteral("6.2.9"), QStringLiteral("84"), true);

private slots:
    // Images whose trailer does not hold: "MD5 incorrect", default
    // document, nothing read.
    void badTrailer_data()
    {
        QTest::addColumn<QByteArray>("image");
        // A valid image holding a version record and a login; the rows below damage it in
        // different ways.
        const QByteArray good = Sealed(Hex("00 31 00 04 61 00"));
        QTest::newRow("empty") << QByteArray();
        // 32 bytes are fewer than the 33 a trailer needs, so no data is left at all.
        QTest::newRow("32 bytes") << good.right(32);
        // The same data with its digest in upper case: the trailer is compared as lower-case text,
        // so a correct digest in the wrong case still fails.
        QTest::newRow("upper-case trailer")
            << Hex("00 31 00 04 61 00") + Md5Hex(Hex("00 31 00 04 61 00")).toUpper().toLatin1() + QByteArray(1, '\0');
        QByteArray changed = good;
        // Byte 4 lies in the data part, so the stored digest no longer matches.
        changed[4] = 'b';
        QTest::newRow("data byte changed") << changed;
        QTest::newRow("trailer cut short") << good.left(good.size() - 1);
        // Consistent trailer, but 1025 bytes of data: beyond what the
        // scanner holds, so refused without parsing.
        QTest::newRow("1058 bytes") << Sealed(Hex("00 31 00") + QByteArray(1022, '\x01'));
        QTest::newRow("random bytes") << QByteArray("\x8f\x00\x12 random garbage that is long enough for a trailer",
                                                    52);
    }
    void badTrailer()
    {
        QFETCH(QByteArray, image);
        TMessageRecorder messages;
        const TImageReadResult result = ReadConfigImage(image, m_scanner);
        QCOMPARE(result.Status, TImageReadStatus::BadMd5);
        // Even a refused image shows no message; reporting is left to the caller.
        QCOMPARE(messages.Messages, QStringList());
        QCOMPARE(result.Result.Code(), 20213u);
        QCOMPARE(result.Result.Text(), kBadMd5);
        QCOMPARE(result.Result.LogLines(), QStringList{kBadMd5});
        QVERIFY(result.Root);
        // A refused image still yields a Root, set to the default document, so callers always have
        // something to show.
        QCOMPARE(SnapshotOf(*result.Root), Expected(QString()));
    }

    // What records do to the document, including the odd shapes the
    // format allows.
    void records_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("changes");
        // Sealing empty data leaves only the trailer, 33 bytes, which is accepted and changes
        // nothing.
        QTest::newRow("no data at all (33 bytes)") << QByteArray() << "6.2.9" << QString();
        QTest::newRow("version record alone") << Hex("00 31 00") << "6.2.9" << QString();
        // 3 + 1018 + 3 = 1024 data bytes, 1057 with the trailer: the largest accepted size, one
        // byte below the refused 1058.
        QTest::newRow("1024 bytes of data (1057 in all)")
            << Hex("00 31 00") + QByteArray(1018, '\x01') + Hex("04 61 00") << "6.2.9"
            << "V/Login=a";
        QTest::newRow("format 1 tag 1 passed over") << Hex("00 31 00 01 04 61 62 63 00 03 50 00") << "6.2.9"
                                                    << "V/Login=abc;V/Server_Port=80";
        QTest::newRow("format 1 tag 70 passed over") << Hex("00 31 00 46 07 02") << "6.2.9"
                                                     << "V/Decompostage_Config=2";
        QTest::newRow("format 2 tag 70 with 3 bytes")
            << Hex("00 32 00 46 03 00 07 02 00 04 04 00 61 62 63 00") << "6.2.9"
            << "V/Login=abc";
        QTest::newRow("format 2 text of terminator only") << Hex("00 32 00 02 01 00 00") << "6.2.9"
                                                          << "V/Server_Address=";
        QTest::newRow("format 2 byte with a lying length") << Hex("00 32 00 07 05 00 02 09 01 00 01") << "6.2.9"
                                                           << "V/Decompostage_Config=2;V/Asynchro_Config=1";
        // The same tag 8 record lands in a different field depending on the scanner version, so
        // the version decides which field it changes.
        QTest::newRow("tag 8 from 5.2") << Hex("00 31 00 08 02") << "5.2.1"
                                        << "V/Veltrane_Config=2;V/BilletsJour_Config=0";
        QTest::newRow("tag 8 from 6.1") << Hex("00 31 00 08 02") << "6.1.0"
                                        << "V/Veltrane_Config=0;V/BilletsJour_Config=2";
        // With a major version of 6 no minor is needed, while "5" alone is undecidable (see
        // undecidableTag8).
        QTest::newRow("tag 8 from 6 needs no minor") << Hex("00 31 00 08 02") << "6"
                                                     << "V/BilletsJour_Config=2";
        QTest::newRow("key of five printable bytes") << Hex("00 31 00 19 41 42 43 44 45 00") << "6.2.9"
                                                     << "WEP/Wep_Key1/Ascii=ABCDE;WEP/Wep_Key1/Hexa=4142434445";
        QTest::newRow("format 1 key cut at 00") << Hex("00 31 00 1c 01 00 04 61 00") << "6.2.9"
                                                << "WEP/Wep_Key4/Ascii=\x01;WEP/Wep_Key4/Hexa=01;V/Login=a";
        QTest::newRow("format 2 key read whole")
            << Hex("00 32 00 1a 04 00 ab 00 cd 00 04 02 00 62 00") << "6.2.9"
            << QStringLiteral("WEP/Wep_Key2/Ascii=\u00ab%1\u00cd;WEP/Wep_Key2/Hexa=AB00CD;V/Login=b").arg(QChar(0));
        QTest::newRow("later record wins") << Hex("00 31 00 04 61 00 23 00 04 62 00") << "6.2.9"
                                           << "V/Login=b;V/Listing_Config=0";
        // The explicit length of 36 keeps the leading zero byte, which a plain C string would stop
        // at.
        QTest::newRow("digest") << QByteArray("\x00\x31\x00\x05"
                                              "0123456789ABCDEF0123456789abcdef",
                                              36)
                                << "6.2.9"
                                << "V/Password_MD5=0123456789ABCDEF0123456789abcdef";
        QTest::newRow("format 2 tag 48 ignores its length")
            << QByteArray("\x00\x32\x00\x30\x00\x00"
                          "0123456789abcdef0123456789abcdef\x07\x01\x00\x03",
                          42)
            << "6.2.9"
            << "V/Decompostage_Config=3";
        QTest::newRow("words") << Hex("00 31 00 03 70 11 2d ff ff 35 01 00 3b 00 00") << "6.2.9"
                               << "V/Server_Port=4464;V/RepCheck_Tolerance=65535;V/DoubleScanCheck_Tolerance=1;"
                                  "V/TimeOut_Config=0";
    }
    void records()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, version);
        QFETCH(QString, changes);
        TMessageRecorder messages;
        const TImageReadResult result = ReadConfigImage(Sealed(data), Scanner(version));
        // A well-formed image must be read silently, with no message shown.
        QCOMPARE(messages.Messages, QStringList());
        QCOMPARE(result.Status, TImageReadStatus::Ok);
        QVERIFY(result.Result.Ok());
        QVERIFY(result.Root);
        QCOMPARE(SnapshotOf(*result.Root), Expected(changes));
    }

    // Records that run past the data part read on into the trailer, never
    // past the end of the image.
    void recordsIntoTrailer_data()
    {
        QTest::addColumn<QByteArray>("data");
        // The trailer's final zero byte ends the text, so at most the 32 digest characters follow
        // "ab".
        QTest::addColumn<int>("tail"); // trailer characters that end up in Login
        QTest::newRow("format 1 text without terminator") << Hex("00 31 00 04 61 62") << 32;
        QTest::newRow("format 2 length past the end") << Hex("00 32 00 04 ff ff 61 62") << 32;
        // A length of six covers the two data bytes "ab" and four trailer characters, matching a
        // tail of 4.
        QTest::newRow("format 2 length into the trailer") << Hex("00 32 00 04 06 00 61 62") << 4;
    }
    void recordsIntoTrailer()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, tail);
        const QByteArray image = Sealed(data);
        TMessageRecorder messages;
        const TImageReadResult result = ReadConfigImage(image, m_scanner);
        QCOMPARE(result.Status, TImageReadStatus::Ok);
        // Md5Hex of the raw data is the digest that Sealed put into the trailer, so its first tail
        // characters are what the reader ran into.
        QCOMPARE(result.Root->Config_Vorlenta().Login(), QStringLiteral("ab") + Md5Hex(data).left(tail));
    }

    // Error 20212, logged with one more line giving the size. The reader
    // itself shows and logs nothing; reported, the log gets both lines in
    // that order.
    void unsupportedVersion_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("changes");
        QTest::newRow("version 3") << Hex("00 33 00 04 61 00") << QString();
        QTest::newRow("format 2 meets version 1") << Hex("00 32 00 04 02 00 61 00 00 31 00 06 62 00") << "V/Login=a";
        // A version record met after other records is refused too, with the document left at its
        // defaults.
        QTest::newRow("late version 2 restarts in format 2") << Hex("00 31 00 04 61 00 00 32 00") << QString();
        QTest::newRow("empty version") << Hex("00 00 04 61 00") << QString();
    }
    void unsupportedVersion()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, changes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Logging goes to the app directory, so a temporary one keeps the log file out of the real
        // app directory and makes its absence checkable.
        SetAppDir(dir.path() + QLatin1Char('/'));
        LogMode = true;
        // LogFilePath is derived from the current date and time, and the same path is checked both
        // before and after the report.
        const QString logPath = LogFilePath(QDateTime::currentDateTime());
        TMessageRecorder messages;
        const QByteArray image = Sealed(data);
        const TImageReadResult result = ReadConfigImage(image, m_scanner);
        QCOMPARE(result.Status, TImageReadStatus::UnsupportedVersion);
        QCOMPARE(messages.Messages, QStringList());
        // The reader must not log by itself: the file appears only once ReportFailure runs.
        QVERIFY(!QFile::exists(logPath));
        QVERIFY(result.Root);
        // Records read before the refusal stay in the document, as the "format 2 meets version 1"
        // row shows with its login.
        QCOMPARE(SnapshotOf(*result.Root), Expected(changes));
        QCOMPARE(result.Result.Code(), 20212u);
        QCOMPARE(result.Result.Text(), kBadVersion);

        ReportFailure(result.Result);
        // Logging is switched off again before the checks that follow, which could return early
        // and would otherwise leave it on for later tests.
        LogMode = false;
        QCOMPARE(messages.Messages, QStringList{kBadVersion});
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log is split on CRLF, and empty pieces are dropped, so a trailing line end does not
        // count as a third line.
        const QStringList lines = QString::fromLatin1(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).endsWith(QStringLiteral(" - Version de config non support\u00e9e")));
        QVERIFY2(
            lines.at(1).endsWith(QStringLiteral(" - Taille de la config re\u00e7ue : %1 octets").arg(image.size())),
            qPrintable(lines.at(1)));
    }

    // Tag 8 cannot be decided without a usable version: no document.
    void undecidableTag8_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("no version") << QString();
        QTest::newRow("major not a number") << QStringLiteral("v6.2.9");
        QTest::newRow("5 without minor") << QStringLiteral("5");
        QTest::newRow("minor not a number") << QStringLiteral("5.x.1");
    }
    void undecidableTag8()
    {
        QFETCH(QString, version);
        TMessageRecorder messages;
        // The login record before tag 8 does not save the document: an undecidable record discards
        // it entirely, and Root stays null.
        const TImageReadResult result = ReadConfigImage(Sealed(Hex("00 31 00 04 61 00 08 01")), Scanner(version));
        QCOMPARE(result.Status, TImageReadStatus::Undecidable);
        QVERIFY(!result.Root);
        QCOMPARE(messages.Messages, QStringList());
        // A French message without a code, shown and not logged.
        QVERIFY(!result.Result.Ok());
        QCOMPARE(result.Result.Code(), 0u);
        QVERIFY(result.Result.Text().contains(QStringLiteral("version")));
        // No code and no log lines: this failure is meant to be shown only.
        QCOMPARE(result.Result.LogLines(), QStringList());
        // Without tag 8 the same version is no obstacle.
        QCOMPARE(ReadConfigImage(Sealed(Hex("00 31 00 04 61 00")), Scanner(version)).Status, TImageReadStatus::Ok);
    }

    // Written images read back into the same values, in both formats.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("format 1") << QStringLiteral("6.2.9");
        QTest::newRow("format 2") << QStringLiteral("6.3.0");
    }
    void roundTrip()
    {
        QFETCH(QString, version);
        // Only "6.3.0" is expected to write format 2, as the check on the written image's second
        // byte confirms.
        const bool format2 = version == QLatin1String("6.3.0");
        const TScannerValues scanner = Scanner(version, QStringLiteral("84"), true);
        // Zero bytes in WEP keys are allowed only for format 2, which reads keys whole; format 1
        // stops a key at its first zero.
        TRandomDocument random(format2);
        for (int round = 0; round < 200; ++round) {
            const TXMLConfigType root = NewDefaultConfigDocument();
            const TXMLConfig_VorlentaType v = root.Config_Vorlenta();
            v.SetLogin(random.Text());
            v.SetPassword_MD5(Md5Hex(random.KeyBytes(4)));
            v.SetServer_Address(random.Text());
            v.SetServer_Port(random.Word());
            v.SetAgent(random.Text());
            v.SetAgent_Config(random.Byte());
            v.SetHttp_Version(random.Byte());
            v.SetServer_Host(random.Text());
            v.SetArdane(random.Byte());
            // Odd rounds set a random Server_Preprod and even rounds an empty one, so both shapes
            // are written.
            v.SetServer_Preprod(round % 2 ? random.Text() : QString());
            v.SetTimeOut_Config(random.Word());
            v.SetDecompostage_Config(random.Byte());
            v.SetAsynchro_Config(random.Byte());
            v.SetNotif_Config(random.Byte());
            v.SetListing_Config(random.Byte());
            v.SetPhone_Config(random.Byte());
            v.SetPlace_Config(random.Byte());
            v.SetName_Config(random.Byte());
            v.SetHistory_Config(random.Byte());
            v.SetOffline_Config(random.Byte());
            v.SetRepCheck_Config(random.Byte());
            v.SetRepCheck_Tolerance(random.Word());
            v.SetZone(random.Text());
            v.SetZone_Config(random.Byte());
            v.SetBilletsJour_Config(random.Byte());
            v.SetExternCheck_Config(random.Byte());
            v.SetDoubleScanCheck_Config(random.Byte());
            v.SetDoubleScanCheck_Tolerance(random.Word());
            v.SetComp_Config(random.Byte());
            v.SetSdCard_Config(random.Byte());
            v.SetBeep_Config(random.Byte());
            v.SetVibreur_Config(random.Byte());
            // These two fields are set only in format 2 runs; format 1 runs leave them at their
            // defaults on both sides.
            if (format2) {
                v.SetFullHistory_Config(random.Byte());
                v.SetManualCounter_Config(random.Byte());
            }
            const TXMLConfig_WifiType wifi = root.Config_Wifi();
            wifi.Network_Setting().SetDHCP(random.Byte());
            wifi.Network_Setting().SetLocal_IP(random.Text());
            wifi.Network_Setting().SetSubNet_Mask(random.Text());
            wifi.Network_Setting().SetDNS_Server(random.Text());
            wifi.Network_Setting().SetGateway(random.Text());
            wifi.WLAN_Setting().SetLocal_Name(random.Text());
            wifi.WLAN_Setting().SetSSID(random.Text());
            wifi.WLAN_Setting().SetSystem_Scale(random.Byte());
            wifi.WLAN_Setting().SetPreamble(random.Byte());
            wifi.WLAN_Setting().SetPower_Saving(random.Byte());
            wifi.WLAN_Setting().SetAd_Hoc(random.Byte());
            wifi.Security().SetAuthentification(random.Byte());
            const TXMLWEP_MenuType wep = wifi.Security().WEP_Menu();
            wep.SetWep_Setting(random.Byte());
            wep.SetWep_Key_Length(random.Byte());
            wep.SetDefault_Key(random.Byte());
            // Index 0 is unused so that keys[k] matches Wep_Key(k); odd keys take 5 bytes and even
            // keys 13.
            QByteArray keys[5];
            for (int k = 1; k <= 4; ++k) {
                keys[k] = random.KeyBytes(k % 2 ? 5 : 13);
                // Alternates by round and key between setting the hex form and the ASCII form, so
                // both setters get written and read back.
                if ((round + k) % 2)
                    wep.Wep_Key(k).SetHexa(QString::fromLatin1(keys[k].toHex()));
                else
                    wep.Wep_Key(k).SetAscii(QString::fromLatin1(keys[k].replace('\0', '\x01')));
            }
            wifi.Security().WPA_Menu().SetWPA_Setting(random.Byte());
            wifi.Security().WPA_Menu().SetWPA2_Setting(random.Byte());
            wifi.Security().WPA_Menu().SetPassphrase(random.Text());
            wifi.Security().EAP_Menu().SetEAP_Setting(random.Byte());
            wifi.Security().EAP_Menu().SetEAP_ID(random.Text());
            wifi.Security().EAP_Menu().SetEAP_Password(random.Text());

            TConfigSnapshot expected = SnapshotOf(root);
            for (int k = 1; k <= 4; ++k) {
                // Whichever form was set, the reader fills both, with the hex form in upper case,
                // so the expected snapshot is overridden for both.
                expected.insert(QStringLiteral("WEP/Wep_Key%1/Ascii").arg(k), QString::fromLatin1(keys[k]));
                expected.insert(QStringLiteral("WEP/Wep_Key%1/Hexa").arg(k),
                                QString::fromLatin1(keys[k].toHex().toUpper()));
            }

            const TImageWriteResult written = WriteConfigImage(root, scanner);
            QVERIFY2(written.Ok(), qPrintable(written.Result.Text()));
            // The byte after the leading zero names the format: '1' or '2'.
            QCOMPARE(written.Image.at(1), format2 ? '2' : '1');
            TMessageRecorder messages;
            const TImageReadResult read = ReadConfigImage(written.Image, scanner);
            QCOMPARE(messages.Messages, QStringList());
            QVERIFY(read.Root);
            QCOMPARE(SnapshotOf(*read.Root), expected);
        }
    }

    // Random images with a valid trailer and either version record: the
    // reader always ends with a document and never reads outside the image
    // (the sanitizer build checks the second part).
    void randomImages()
    {
        // A fixed seed makes the 3000 images the same on every run.
        QRandomGenerator random(4242);
        TMessageRecorder messages;
        for (int round = 0; round < 3000; ++round) {
            // Data runs from 3 to 1024 bytes, always within the size the reader accepts.
            QByteArray data(3 + random.bounded(1022), Qt::Uninitialized);
            for (char &byte : data)
                byte = char(random.bounded(256));
            // Bias towards the tags that hold lengths and texts.
            for (qsizetype i = 3; i < data.size(); i += 1 + random.bounded(6))
                data[i] = char(random.bounded(64));
            // Every image starts with a version record: odd rounds get '2', even rounds get '1'.
            data[0] = '\0';
            data[1] = round % 2 ? '2' : '1';
            data[2] = '\0';
            // Every seventh round, round 0 included, keeps only the first 0 to 39 bytes of the
            // sealed image, which breaks the trailer and takes the refused-image path.
            const QByteArray image = round % 7 ? Sealed(data) : Sealed(data).left(int(random.bounded(40)));
            const TImageReadResult result = ReadConfigImage(image, m_scanner);
            // Whatever the bytes hold, the result carries a document, and since the version is
            // always usable, tag 8 can never make it undecidable.
            QVERIFY(result.Root);
            QVERIFY(result.Status != TImageReadStatus::Undecidable);
        }
    }
};

ORVANDEL_TEST_MAIN(TestImageReader)

} // namespace
} // namespace tst_image_reader

#include "tst_image_reader.moc"
