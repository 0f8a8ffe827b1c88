/*
 * Checks the configuration image writer. WriteConfigImage takes a config document and a scanner's
 * version, kernel code and wifi flag, and returns an image: a data part made of tagged records,
 * followed by the lower-case MD5 hex of that part and a zero byte. Documents come from XML through
 * DocumentFrom or are built in code. Records and ValueOf then split the data part so the tests can
 * compare whole byte layouts, the tag order each kind of scanner gets, password digests and WEP
 * keys. Refusals must give an empty image and a French message. One image is read back with
 * ReadConfigImage using the same scanner values, and the version and kernel parsers are checked on
 * their own.
 */
#include "config_snapshot.h"
#include "image_reader.h"
#include "image_test_support.h"
#include "image_writer.h"
#include "test_registry.h"

#include <QTest>

namespace tst_image_writer {
namespace {

namespace {
// Drops the trailer and keeps only the record bytes, which the tests compare and from which they
// recompute the expected MD5.
QByteArray DataPart(const QByteArray &image)
{
    return image.left(image.size() - kImageTrailerSize);
}

// Lets each row write its expected bytes as spaced hex pairs.
QByteArray Hex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced)); // blanks are skipped
}

// A configuration in which every optional text is present, so the record
// table alone decides which records appear.
TXMLConfigType FullDocument()
{
    // Starts from the default document, so every field already has a value before the optional
    // texts and options below are set.
    const TXMLConfigType root = NewDefaultConfigDocument();
    const TXMLConfig_VorlentaType v = root.Config_Vorlenta();
    v.SetLogin(QStringLiteral("org"));
    v.SetAgent(QStringLiteral("agent"));
    v.SetPassword_MD5(QStringLiteral("0123456789abcdef0123456789abcdef"));
    v.SetBilletsJour_Config(2);
    v.SetVeltrane_Config(1);
    const TXMLConfig_WifiType wifi = root.Config_Wifi();
    wifi.WLAN_Setting().SetLocal_Name(QStringLiteral("douchette"));
    wifi.WLAN_Setting().SetSSID(QStringLiteral("salle"));
    wifi.Security().WEP_Menu().Wep_Key1().SetHexa(QStringLiteral("0102030405"));
    wifi.Security().WPA_Menu().SetPassphrase(QStringLiteral("phrase"));
    wifi.Security().EAP_Menu().SetEAP_ID(QStringLiteral("id"));
    wifi.Security().EAP_Menu().SetEAP_Password(QStringLiteral("pw"));
    return root;
}

// Returns the value of the first record with this tag. When no record has it, returns the literal
// text "<absent>", so absence can be checked with QCOMPARE like any other value.
QByteArray ValueOf(const QByteArray &data, int tag)
{
    for (const TRecord &record : Records(data)) {
        if (record.first == tag)
            return record.second;
    }
    return QByteArray("<absent>");
}
} // namespace

class TestImageWriter : public QObject
{
    Q_OBJECT
private slots:
    // Byte layouts, whole data parts where they stay short.
    void bytes_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("wifi");
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("whole"); // false: expected is somewhere in the data part

        const QString sample = QStringLiteral("<Config_Vorlenta><Server_Address>1.2.3.4</Server_Address>"
                                              "<Server_Port>80</Server_Port><Login>abc</Login></Config_Vorlenta>");
        // With only these three elements set, format 1 writes them after the 00 31 00 header and
        // ends with a short run of records. Format 2 (6.3.0) writes many more records, each with
        // its length.
        QTest::newRow("format 1") << QStringLiteral("5.1.0") << false << sample
                                  << Hex("00 31 00  02 31 2e 32 2e 33 2e 34 00  03 50 00  04 61 62 63 00"
                                         "  07 00  08 00  09 00  22 00  23 01")
                                  << true;
        QTest::newRow("format 2") << QStringLiteral("6.3.0") << false << sample
                                  << Hex("00 32 00  02 08 00 31 2e 32 2e 33 2e 34 00  03 02 00 50 00"
                                         "  2e 01 00 00  33 01 00 00  32 01 00 00  04 04 00 61 62 63 00"
                                         "  3b 02 00 1e 00  07 01 00 00  08 01 00 00  09 01 00 00  22 01 00 00"
                                         "  23 01 00 01  24 01 00 01  25 01 00 01  26 01 00 01  27 01 00 01"
                                         "  29 01 00 00  28 01 00 00  2a 01 00 00  2c 01 00 00  2d 02 00 00 00"
                                         "  31 01 00 00  34 01 00 00  35 02 00 00 00  3a 01 00 01"
                                         "  3c 01 00 00  3d 01 00 00")
                                  << true;
        // 70000 does not fit in a word: 70000 - 65536 = 4464 = 0x1170, written low byte first as
        // 70 11. As a single byte, -1 becomes ff and 256 becomes 00.
        QTest::newRow("reduced byte and word")
            << QStringLiteral("5.1.0") << false
            << QStringLiteral("<Config_Vorlenta><Server_Port>70000</Server_Port><Decompostage_Config>256"
                              "</Decompostage_Config><Listing_Config>-1</Listing_Config></Config_Vorlenta>")
            << Hex("00 31 00  03 70 11  07 00  08 00  09 00  22 00  23 ff") << true;
        // Format 1 keeps only the low byte of each character: € is U+20AC and gives ac, é is
        // U+00E9 and gives e9.
        QTest::newRow("low byte of a character")
            << QStringLiteral("5.1.0") << false
            << QString::fromUtf8("<Config_Vorlenta><Login>€é</Login></Config_Vorlenta>") << Hex("04 ac e9 00") << false;
        // An empty document still yields records 33 and 32 with empty text. In format 1 each is
        // just its tag and a terminator; in format 2 each has length 1 and a lone 00.
        QTest::newRow("empty preprod, format 1")
            << QStringLiteral("6.1.0") << false << QString() << Hex("33 00  32 00  07") << false;
        QTest::newRow("empty preprod, format 2")
            << QStringLiteral("6.3.0") << false << QString() << Hex("33 01 00 00  32 01 00 00  3b") << false;
        // 26 hex digits give 13 key bytes, so the length field is 0e 00 (13 plus the terminator).
        // Digit case makes no difference: 0B is written as 0b.
        QTest::newRow("hex key of 26 characters")
            << QStringLiteral("6.3.0") << true
            << QStringLiteral("<Config_Wifi><Security><WEP_Menu><Wep_Key1><Hexa>0102030405060708090a0B0c0D"
                              "</Hexa></Wep_Key1></WEP_Menu></Security></Config_Wifi>")
            << Hex("18 01 00 00  19 0e 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 00  20") << false;
        // In format 2 the digest record has length 0x20 and no terminator, and its upper-case
        // digits are written unchanged. That gives 3 + 32 bytes, plus the next tag 3b, for 36.
        QTest::newRow("digest, format 2")
            << QStringLiteral("6.3.0") << false
            << QStringLiteral("<Config_Vorlenta><Password_MD5>0123456789ABCDEF0123456789abcdef</Password_MD5>"
                              "</Config_Vorlenta>")
            << QByteArray("\x05\x20\x00"
                          "0123456789ABCDEF0123456789abcdef\x3b",
                          36)
            << false;
        // In format 1 the digest is tag 05 and 32 characters with no terminator, followed directly
        // by tag 07: 1 + 32 + 1 = 34 bytes.
        QTest::newRow("digest, format 1")
            << QStringLiteral("5.1.0") << false
            << QStringLiteral("<Config_Vorlenta><Password_MD5>0123456789abcdef0123456789abcdef</Password_MD5>"
                              "</Config_Vorlenta>")
            << QByteArray("\x05"
                          "0123456789abcdef0123456789abcdef\x07",
                          34)
            << false;
    }
    void bytes()
    {
        QFETCH(QString, version);
        QFETCH(bool, wifi);
        QFETCH(QString, xml);
        QFETCH(QByteArray, expected);
        QFETCH(bool, whole);
        // The kernel code is fixed at 83 here; only the version and the wifi flag vary from row to
        // row.
        const TImageWriteResult result =
            WriteConfigImage(DocumentFrom(xml), Scanner(version, QStringLiteral("83"), wifi));
        QVERIFY2(result.Ok(), qPrintable(result.Result.Text()));
        const QByteArray data = DataPart(result.Image);
        if (whole)
            QCOMPARE(data.toHex(' '), expected.toHex(' '));
        else
            QVERIFY2(data.contains(expected), data.toHex(' ').constData());
        // Trailer: lower-case MD5 of everything before it, then 0x00.
        QCOMPARE(result.Image.right(kImageTrailerSize), Md5Hex(data).toLatin1() + QByteArray(1, '\0'));
    }

    // Which records each kind of scanner gets, in the writer's order.
    void versionConditions_data()
    {
        // tags lists the decimal tags in the order they are written. tag8 is the single byte
        // expected as the value of record 8.
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<bool>("wifi");
        QTest::addColumn<QString>("tags");
        QTest::addColumn<int>("tag8");
        // The two wifi runs differ only in record 54.
        const QString wifi62 = QStringLiteral(" 10 11 12 13 14 15 16 17 19 18 20 21 22 23 24 25 32 54 33 29 30 31");
        const QString wifiNo54 = QStringLiteral(" 10 11 12 13 14 15 16 17 19 18 20 21 22 23 24 25 32 33 29 30 31");
        // For 5.3 and later versions here, records 46 and 47 follow 0 2 3. The 5.2.x and 5.1.x
        // rows go straight from 3 to 4.
        const QString head53 = QStringLiteral("0 2 3 46 47");
        const QString options = QStringLiteral(" 7 8 9 34 35 36 37 38 39 41 40 42 43 44 45 49");
        // Rows sit on each side of a change. 6.3.0 adds 60 61 over 6.2.9, 6.2.4 lacks 59, and
        // 6.2.9 with kernel 83 loses 55 56 57 and 54, which kernel 84 and the 6.2.4 kernel 82 row
        // get. 82abc is a kernel code with letters after its digits.
        QTest::newRow("6.3.0 kernel 84 wifi")
            << "6.3.0"
            << "84" << true << head53 + " 51 50 4 5 6 59" + options + " 52 53 58 55 56 57 60 61" + wifi62 << 2;
        QTest::newRow("6.2.9 kernel 84 wifi")
            << "6.2.9d_x"
            << "84" << true << head53 + " 51 50 4 5 6 59" + options + " 52 53 58 55 56 57" + wifi62 << 2;
        QTest::newRow("6.2.4 kernel 82 wifi")
            << "6.2.4"
            << "82abc" << true << head53 + " 51 50 4 5 6" + options + " 52 53 58 55 56 57" + wifi62 << 2;
        QTest::newRow("6.2.9 kernel 83 wifi")
            << "6.2.9"
            << "83" << true << head53 + " 51 50 4 5 6 59" + options + " 52 53 58" + wifiNo54 << 2;
        QTest::newRow("6.2.9 kernel 84 no wifi")
            << "6.2.9"
            << "84" << false << head53 + " 51 50 4 5 6 59" + options + " 52 53 58 55 56 57" << 2;
        // 7.1.0 keeps 51 50 and 52 53 but gets neither 59, 58 nor 55 56 57. 7.0.0 and 6.0.11 also
        // lose 51 50, which 6.0.12 has.
        QTest::newRow("7.1.0") << "7.1.0"
                               << "84" << true << head53 + " 51 50 4 5 6" + options + " 52 53" + wifiNo54 << 2;
        QTest::newRow("7.0.0") << "7.0.0"
                               << "84" << false << head53 + " 4 5 6" + options << 2;
        QTest::newRow("6.0.12") << "6.0.12"
                                << "84" << false << head53 + " 51 50 4 5 6" + options << 2;
        QTest::newRow("6.0.11") << "6.0.11"
                                << "84" << false << head53 + " 4 5 6" + options << 2;
        // Before 6 the option list is shorter: 5.3.x stops at 45 without 49, 5.2.x at 39 and 5.1.x
        // at 35. The last two carry 1 in record 8 instead of 2.
        QTest::newRow("5.3.x") << "5.3.x"
                               << "zz" << false << head53 + " 4 5 6 7 8 9 34 35 36 37 38 39 41 40 42 43 44 45" << 2;
        QTest::newRow("5.2.x") << "5.2.x"
                               << "zz" << true << "0 2 3 4 5 6 7 8 9 34 35 36 37 38 39" + wifiNo54 << 1;
        QTest::newRow("5.1.x") << "5.1.x"
                               << "" << false << "0 2 3 4 5 6 7 8 9 34 35" << 1;
    }
    void versionConditions()
    {
        QFETCH(QString, version);
        QFETCH(QString, kernel);
        QFETCH(bool, wifi);
        QFETCH(QString, tags);
        QFETCH(int, tag8);
        const TImageWriteResult result = WriteConfigImage(FullDocument(), Scanner(version, kernel, wifi));
        QVERIFY2(result.Ok(), qPrintable(result.Result.Text()));
        const QByteArray data = DataPart(result.Image);
        // Only the 6.3 rows use format 2 here. The header is 00, the format digit, then 00.
        const bool format2 = version.startsWith(QLatin1String("6.3"));
        QCOMPARE(data.left(3), QByteArray(format2 ? "\0"
                                                    "2"
                                                  : "\0"
                                                    "1",
                                          2)
                                   + QByteArray(1, '\0'));
        QCOMPARE(TagList(Records(data)), tags);
        QCOMPARE(ValueOf(data, 8), QByteArray(1, char(tag8)));
    }

    void passwordDigest_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("digestField");
        QTest::addColumn<QByteArray>("expected"); // "<absent>": no tag 5
        const QString upper = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
        // A non-empty plain password replaces the digest field, and its MD5 is written as
        // lower-case hex.
        QTest::newRow("plain password wins") << "secret" << upper << Md5Hex(QByteArray("secret")).toLatin1();
        // The password is reduced to low bytes before hashing: é gives e9 and € gives ac.
        QTest::newRow("plain password, low bytes")
            << QString::fromUtf8("é€") << upper << Md5Hex(QByteArray("\xe9\xac")).toLatin1();
        // Without a password, a 32-character digest field is written unchanged, case included.
        // With 31 or 33 characters, record 5 is left out altogether.
        QTest::newRow("digest kept as is") << QString() << upper << upper.toLatin1();
        QTest::newRow("31 characters") << QString() << upper.left(31) << QByteArray("<absent>");
        QTest::newRow("33 characters") << QString() << upper + "0" << QByteArray("<absent>");
    }
    void passwordDigest()
    {
        QFETCH(QString, password);
        QFETCH(QString, digestField);
        QFETCH(QByteArray, expected);
        const TXMLConfigType root = NewConfigDocument();
        root.Config_Vorlenta().SetPassword(password);
        root.Config_Vorlenta().SetPassword_MD5(digestField);
        // A scanner given only a version; 5.1.0 is format 1.
        const TImageWriteResult result = WriteConfigImage(root, Scanner(QStringLiteral("5.1.0")));
        QVERIFY2(result.Ok(), qPrintable(result.Result.Text()));
        QCOMPARE(ValueOf(DataPart(result.Image), 5), expected);
    }

    void wepKeys()
    {
        const TXMLConfigType root = NewDefaultConfigDocument();
        const TXMLWEP_MenuType wep = root.Config_Wifi().Security().WEP_Menu();
        // Key 1 is set only as text. Key 2 has both forms, and its hex form is the one written.
        // Key 3 is never set.
        wep.Wep_Key1().SetAscii(QStringLiteral("abcde"));
        wep.Wep_Key2().SetAscii(QStringLiteral("ignored"));
        wep.Wep_Key2().SetHexa(QStringLiteral("A1b2C3d4E5"));
        const TImageWriteResult result =
            WriteConfigImage(root, Scanner(QStringLiteral("6.3.0"), QStringLiteral("84"), true));
        QVERIFY2(result.Ok(), qPrintable(result.Result.Text()));
        const QByteArray data = DataPart(result.Image);
        // Records 25, 26 and 27 hold keys 1, 2 and 3; with key 3 unset, no record 27 is written.
        QCOMPARE(ValueOf(data, 25), QByteArray("abcde"));
        QCOMPARE(ValueOf(data, 26), QByteArray("\xa1\xb2\xc3\xd4\xe5"));
        QCOMPARE(ValueOf(data, 27), QByteArray("<absent>"));
        QVERIFY(data.contains(QByteArray("\x1a\x06\x00\xa1\xb2\xc3\xd4\xe5\x00", 9))); // length 5 + 1
    }

    // Format 2 carries a key's length, so a key spelling 00 reaches the
    // reader whole.
    void zeroByteKeyInFormat2()
    {
        const TXMLConfigType root = NewDefaultConfigDocument();
        root.Config_Wifi().Security().WEP_Menu().Wep_Key4().SetHexa(QStringLiteral("0011002200"));
        const TScannerValues scanner = Scanner(QStringLiteral("6.3.0"), QStringLiteral("84"), true);
        const TImageWriteResult result = WriteConfigImage(root, scanner);
        QVERIFY2(result.Ok(), qPrintable(result.Result.Text()));
        // Tag 0x1c, then length 6 (five key bytes plus the terminator), then 00 11 00 22 00 and
        // the closing 00.
        QVERIFY(DataPart(result.Image).contains(QByteArray("\x1c\x06\x00\x00\x11\x00\x22\x00\x00", 9)));
        // The reader must go by the length, not by the first 00, to get all five bytes back.
        const TImageReadResult back = ReadConfigImage(result.Image, scanner);
        QCOMPARE(back.Status, TImageReadStatus::Ok);
        QCOMPARE(back.Root->Config_Wifi().Security().WEP_Menu().Wep_Key4().Hexa(), QStringLiteral("0011002200"));
    }

    // Inputs that must make the writer refuse (no image, a French reason),
    // and inputs it must accept because the condition never needs the
    // missing part.
    void refusals_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<bool>("wifi");
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("error"); // empty: must succeed
        // The major number must be present and numeric, 5 needs a minor, 6.0 needs a build, and
        // 6.2.0 needs a kernel code made of digits. 4, 6.1 and 5.2 pass without the missing parts.
        QTest::newRow("no version") << ""
                                    << "84" << false << QString() << "numéro majeur absent";
        QTest::newRow("major not a number") << "x.3.0"
                                            << "84" << false << QString() << "(« x »)";
        QTest::newRow("5 without minor") << "5"
                                         << "84" << false << QString() << "numéro mineur absent";
        QTest::newRow("6.0 without build") << "6.0"
                                           << "84" << false << QString() << "numéro de build absent";
        QTest::newRow("6.2 without kernel") << "6.2.0"
                                            << "" << false << QString() << "code noyau";
        QTest::newRow("6.2 with letters as kernel") << "6.2.0"
                                                    << "8x" << false << QString() << "(« 8x »)";
        QTest::newRow("4 alone is enough") << "4"
                                           << "" << true << QString() << QString();
        QTest::newRow("6.1 needs no build nor kernel") << "6.1"
                                                       << "zz" << true << QString() << QString();
        QTest::newRow("5.2 needs no build") << "5.2"
                                            << "" << false << QString() << QString();
        // 8O, with a letter O, is not an integer, so the document itself is refused.
        QTest::newRow("integer element holding text")
            << "6.3.0"
            << "84" << false << "<Config_Vorlenta><Server_Port>8O</Server_Port></Config_Vorlenta>"
            << "'8O' n'est pas une valeur entière correcte";
        // The plain password is limited to 64 characters: 64 pass and 65 are refused.
        QTest::newRow("password of 65 characters")
            << "6.3.0"
            << "84" << false
            << "<Config_Vorlenta><Password>" + QString(65, QLatin1Char('p')) + "</Password></Config_Vorlenta>"
            << "64 caractères";
        QTest::newRow("password of 64 characters")
            << "6.3.0"
            << "84" << false
            << "<Config_Vorlenta><Password>" + QString(64, QLatin1Char('p')) + "</Password></Config_Vorlenta>"
            << QString();
        const QString key3 = QStringLiteral("<Config_Wifi><Security><WEP_Menu><Wep_Key3><Hexa>%1</Hexa></Wep_Key3>"
                                            "</WEP_Menu></Security></Config_Wifi>");
        // Nine hex digits do not make whole bytes. G is not a hex digit, and the message quotes
        // it.
        QTest::newRow("odd hexadecimal key") << "6.3.0"
                                             << "84" << true << key3.arg("012345678") << "clé WEP 3";
        QTest::newRow("non-hexadecimal key") << "6.3.0"
                                             << "84" << true << key3.arg("01234567G9") << "(« G »)";
        // Without wifi no key records are written, so the invalid key 0 is never checked.
        QTest::newRow("bad key without wifi is not read") << "6.3.0"
                                                          << "84" << false << key3.arg("0") << QString();
        // Format 1 ends each text at a 00 byte, so a key holding 00 is refused for 6.2.9 and
        // 5.1.0. Format 2 carries the length and accepts it.
        QTest::newRow("key spelling 00, format 1")
            << "6.2.9"
            << "84" << true << key3.arg("0011223344") << "clé WEP 3 hexadécimale contient l'octet 00";
        QTest::newRow("key ending in 00, format 1")
            << "5.1.0"
            << "" << true << key3.arg("44332211aa00") << "clé WEP 3 hexadécimale contient l'octet 00";
        QTest::newRow("key spelling 00, format 2") << "6.3.0"
                                                   << "84" << true << key3.arg("0011223344") << QString();
        // U+0100 has low byte 00, which would end the format 1 text early; format 2 accepts the
        // same character.
        QTest::newRow("character ending a format 1 text")
            << "6.2.0"
            << "84" << false << QString::fromUtf8("<Config_Vorlenta><Agent>aĀ</Agent></Config_Vorlenta>")
            << "Agent contient un caractère que la douchette ne peut pas recevoir (U+0100)";
        QTest::newRow("same character in format 2")
            << "6.3.0"
            << "84" << false << QString::fromUtf8("<Config_Vorlenta><Agent>aĀ</Agent></Config_Vorlenta>") << QString();
        // Port (5) and listing (2) records plus version (3): 10 bytes
        // besides the agent's tag (1), text and terminator (1).
        QTest::newRow("data part of 1024 bytes")
            << "5.1.0"
            << "" << false
            << "<Config_Vorlenta><Server_Address/><Agent>" + QString(1024 - 3 - 3 - 10 - 2, QLatin1Char('a'))
                   + "</Agent></Config_Vorlenta>"
            << QString();
        // 1006 characters make a data part of exactly 1024 bytes, which passes. 1007 make 1025,
        // which the writer refuses and names in its message.
        QTest::newRow("data part of 1025 bytes")
            << "5.1.0"
            << "" << false
            << "<Config_Vorlenta><Server_Address/><Agent>" + QString(1024 - 3 - 3 - 10 - 1, QLatin1Char('a'))
                   + "</Agent></Config_Vorlenta>"
            << "1025 octets";
    }
    void refusals()
    {
        QFETCH(QString, version);
        QFETCH(QString, kernel);
        QFETCH(bool, wifi);
        QFETCH(QString, xml);
        QFETCH(QString, error);
        const TImageWriteResult result = WriteConfigImage(DocumentFrom(xml), Scanner(version, kernel, wifi));
        if (error.isEmpty()) {
            QVERIFY2(result.Ok(), qPrintable(result.Result.Text()));
            // A successful image fits within kImageMaxSize and ends with the MD5 trailer of its
            // own data part.
            QVERIFY(result.Image.size() <= kImageMaxSize);
            QCOMPARE(result.Image.right(kImageTrailerSize),
                     Md5Hex(DataPart(result.Image)).toLatin1() + QByteArray(1, '\0'));
        } else {
            // A refusal leaves no image at all.
            QVERIFY(!result.Ok());
            QVERIFY(result.Image.isEmpty());
            QVERIFY2(result.Result.Text().contains(error), qPrintable(result.Result.Text()));
            // No code: the sentence is the whole message, logged as shown.
            QCOMPARE(result.Result.Code(), 0u);
            QCOMPARE(result.Result.LogLines(), QStringList{result.Result.Text()});
        }
    }

    void parseScannerValues_data()
    {
        QTest::addColumn<QString>("sv");
        QTest::addColumn<QStringList>("version");
        // ParseAppVersion splits at dots and cuts the third part at its first d or _. A fourth
        // part is kept as it is.
        QTest::newRow("build with d and _") << "6.2.9d_x" << QStringList{"6", "2", "9"};
        QTest::newRow("underscore only") << "3.1.07_12" << QStringList{"3", "1", "07"};
        QTest::newRow("_ before d") << "6.2.9_d5" << QStringList{"6", "2", "9"};
        QTest::newRow("fourth part untouched") << "5.3.1.d_" << QStringList{"5", "3", "1", "d_"};
        // A trailing dot gives no empty last part, but an empty part between two dots is kept; an
        // empty string gives no parts.
        QTest::newRow("trailing dot") << "6.2." << QStringList{"6", "2"};
        QTest::newRow("doubled dot") << "6..1" << QStringList{"6", "", "1"};
        QTest::newRow("empty") << "" << QStringList();
    }
    void parseScannerValues()
    {
        QFETCH(QString, sv);
        QFETCH(QStringList, version);
        QCOMPARE(ParseAppVersion(sv), version);
        // The kernel parser gives 84 from 84c2 and keeps a one-character code unchanged.
        QCOMPARE(ParseKernelCode(QStringLiteral("84c2")), QStringLiteral("84"));
        QCOMPARE(ParseKernelCode(QStringLiteral("8")), QStringLiteral("8"));
    }
};

ORVANDEL_TEST_MAIN(TestImageWriter)

} // namespace
} // namespace tst_image_writer

#include "tst_image_writer.moc"
