/*
 * These tests cover the checks applied to the configuration window's field values: the
 * text-splitting and character-class helpers, the shape rule for IP addresses, which error code
 * ValidateFieldValues picks and in what order, and non-numeric port and time-out texts becoming
 * conversion errors. They also cover whole-document validation and failure reporting. Most
 * validation rows start from Defaults, where every check passes, and change one or two fields
 * through a TTweak, so each row isolates one code or one precedence rule. Document rows edit the
 * default document with SetLeaf before calling ValidateDocument. The last test installs its own
 * message box to check that a failure is shown before it is logged.
 */
#include "appinfo.h"
#include "config_document.h"
#include "conversion_error.h"
#include "error.h"
#include "field_validation.h"
#include "log.h"
#include "message_recorder.h"
#include "result.h"
#include "test_registry.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using TTweak = std::function<void(TFieldValues &)>;
// QFETCH can only fetch a type known to the meta-type system, so TTweak is declared here to serve
// as a data column.
Q_DECLARE_METATYPE(TTweak)

namespace tst_field_validation {
namespace {

namespace {
// The fields as a new configuration leaves them: everything passes.
TFieldValues Defaults()
{
    // Every other field keeps its default-constructed value. This includes CheckWep and CheckMD5,
    // so the keys and the digest are not judged.
    TFieldValues values;
    // Port 80 and time-out 30 are within range. The addresses have four in-range parts, so no
    // address code can fire.
    values.EditServerPort = QStringLiteral("80");
    values.EditTimeOut = QStringLiteral("30");
    values.EditServerIp = QStringLiteral("0.0.0.0");
    values.EditLocalIp = values.EditSubnetMask = values.EditDNS = values.EditGateway = QStringLiteral("0.0.0.0");
    return values;
}

// This returns a tweak that turns WEP on, selects key-length index keyLen, and fills key number
// key (1 to 4, stored at index key - 1). Example: Wep(0, 1, "1234567", false) gives key 1 seven
// ASCII characters at index 0, which yields 20223.
TTweak Wep(int keyLen, int key, const QString &text, bool hexa)
{
    return [=](TFieldValues &v) {
        v.CheckWep = true;
        v.ComboWepKeyLen = keyLen;
        v.EditWepKey[key - 1] = text;
        v.CheckHexaWepKey[key - 1] = hexa;
    };
}

// This is 32 mixed-case hex characters. The md5 rows cut it to 31 with left(31) or extend it to 33
// by appending '0'.
const QString Hex32 = QStringLiteral("0123456789abcdefABCDEF0123456789");

// Sets the text of the element at path ("Config_Wifi/Network_Setting/DHCP"),
// creating the missing elements on the way.
void SetLeaf(const TXMLConfigType &root, const QString &path, const QString &text)
{
    // Each path component takes the first child of that name. If there is none, it creates and
    // appends one, so repeated paths reuse the same element.
    QDomElement element = root.Element();
    for (const QString &name : path.split(QLatin1Char('/'))) {
        QDomElement child = element.firstChildElement(name);
        if (child.isNull())
            child = element.appendChild(element.ownerDocument().createElement(name)).toElement();
        element = child;
    }
    // Every existing child is removed, including nested elements, so the leaf ends up holding only
    // the new text node.
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    element.appendChild(element.ownerDocument().createTextNode(text));
}
// Records each message with the log file's content at the moment it was
// shown.
class TLogAtMessage final : public TMessageBox
{
public:
    // The constructor saves the current message box and installs this one. The destructor puts the
    // saved one back, so the swap lasts only for the object's scope.
    explicit TLogAtMessage(const QString &logPath) : m_logPath(logPath), m_previous(&CurrentMessageBox())
    {
        SetMessageBox(this);
    }
    ~TLogAtMessage() override { SetMessageBox(m_previous); }
    void Show(const QString &text) override
    {
        Messages.append(text);
        QFile log(m_logPath);
        // The log is read at the moment of showing. A log file that cannot be opened yet is
        // recorded as an empty array, which the report test expects.
        LogAtShow.append(log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray());
    }
    QStringList Messages;
    QList<QByteArray> LogAtShow;

private:
    QString m_logPath;
    TMessageBox *m_previous;
};
} // namespace

class TestFieldValidation : public QObject
{
    Q_OBJECT
private slots:
    // These rows pin down how SplitText differs from a plain split. A trailing separator adds no
    // item, while a leading or doubled separator gives an empty item, and parts are not trimmed.
    void splitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("no separator") << QStringLiteral("abc") << QStringList{QStringLiteral("abc")};
        QTest::newRow("four") << QStringLiteral("1.22.3.4")
                              << QStringList{QStringLiteral("1"), QStringLiteral("22"), QStringLiteral("3"),
                                             QStringLiteral("4")};
        QTest::newRow("trailing adds nothing")
            << QStringLiteral("1.2.") << QStringList{QStringLiteral("1"), QStringLiteral("2")};
        QTest::newRow("doubled gives empty")
            << QStringLiteral("1..3") << QStringList{QStringLiteral("1"), QString(), QStringLiteral("3")};
        QTest::newRow("leading gives empty") << QStringLiteral(".1") << QStringList{QString(), QStringLiteral("1")};
        // "." gives one empty item: the empty text before the separator, and nothing for the
        // trailing position.
        QTest::newRow("lone separator") << QStringLiteral(".") << QStringList{QString()};
        QTest::newRow("untrimmed") << QStringLiteral(" a . b")
                                   << QStringList{QStringLiteral(" a "), QStringLiteral(" b")};
    }
    void splitText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(SplitText(text, QLatin1Char('.')), items);
    }

    void characterClasses()
    {
        // Empty text counts as both numeric and hex.
        QVERIFY(IsNumeric(QString()));
        QVERIFY(IsNumeric(QStringLiteral("0123456789")));
        QVERIFY(!IsNumeric(QStringLiteral("12a")));
        QVERIFY(!IsNumeric(QStringLiteral("-1")));
        // Only the ASCII digits 0 to 9 are numeric; other Unicode digits are not.
        QVERIFY(!IsNumeric(QStringLiteral("١٢"))); // Arabic-Indic digits are not 0..9
        QVERIFY(IsHex(QString()));
        QVERIFY(IsHex(QStringLiteral("09afAF")));
        QVERIFY(!IsHex(QStringLiteral("0g")));
        QVERIFY(!IsHex(QStringLiteral("G")));
    }

    void isValidIp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QStringLiteral("192.168.1.10") << true;
        // IsValidIp checks shape, not value. It wants four parts of one to three digits, so 999
        // passes.
        QTest::newRow("values not bounded") << QStringLiteral("999.999.999.999") << true;
        // The trailing dot adds no fifth part (as in the SplitText rows), so the text still has
        // four parts.
        QTest::newRow("trailing dot") << QStringLiteral("1.2.3.4.") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("three parts") << QStringLiteral("1.2.3") << false;
        QTest::newRow("five parts") << QStringLiteral("1.2.3.4.5") << false;
        QTest::newRow("empty part") << QStringLiteral("1..3.4") << false;
        QTest::newRow("leading dot") << QStringLiteral(".1.2.3") << false;
        QTest::newRow("four digits") << QStringLiteral("1.2.3.1000") << false;
        QTest::newRow("letter") << QStringLiteral("1.2.3.a") << false;
        // Two trailing dots give the items 1, 2, 3, 4 and an empty fifth, so the part count fails.
        QTest::newRow("two trailing dots") << QStringLiteral("1.2.3.4..") << false;
    }
    void isValidIp()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidIp(text), valid);
    }

    // One row per code and per rule that decides between codes; each row
    // changes the passing defaults.
    void validate_data()
    {
        QTest::addColumn<TTweak>("tweak");
        QTest::addColumn<uint>("code");
        // This builds a tweak that writes text through a pointer to a QString member of
        // TFieldValues.
        const auto set = [](QString TFieldValues::*field, const QString &text) {
            return TTweak([=](TFieldValues &v) { v.*field = text; });
        };
        const auto md5 = [](const QString &text) {
            return TTweak([=](TFieldValues &v) {
                v.CheckMD5 = true;
                v.EditVorlPassword = text;
            });
        };
        QTest::newRow("defaults pass") << TTweak([](TFieldValues &) {}) << 0u;
        // With every field empty and WEP on, empty addresses, an empty port and empty keys all
        // pass: emptiness gives no code.
        QTest::newRow("all empty pass") << TTweak([](TFieldValues &v) {
            v = TFieldValues();
            v.CheckWep = true;
        }) << 0u;

        // The digest is judged only when CheckMD5 is set. Empty passes, a wrong length gives
        // 20215, and 32 characters with a non-hex one give 20216.
        QTest::newRow("md5 empty passes") << md5(QString()) << 0u;
        QTest::newRow("md5 32 hex passes") << md5(Hex32) << 0u;
        QTest::newRow("md5 31 -> 20215") << md5(Hex32.left(31)) << 20215u;
        QTest::newRow("md5 33 -> 20215") << md5(Hex32 + QLatin1Char('0')) << 20215u;
        QTest::newRow("md5 non-hex -> 20216") << md5(Hex32.left(31) + QLatin1Char('g')) << 20216u;
        QTest::newRow("plain password not judged") << set(&TFieldValues::EditVorlPassword, QStringLiteral("x")) << 0u;

        // The port passes up to 65535, with leading zeros allowed. Above that, including a value
        // too large for any integer type, it gets 20217.
        QTest::newRow("port 65535") << set(&TFieldValues::EditServerPort, QStringLiteral("65535")) << 0u;
        QTest::newRow("port 65536 -> 20217") << set(&TFieldValues::EditServerPort, QStringLiteral("65536")) << 20217u;
        QTest::newRow("port 0") << set(&TFieldValues::EditServerPort, QStringLiteral("0")) << 0u;
        QTest::newRow("port empty") << set(&TFieldValues::EditServerPort, QString()) << 0u;
        QTest::newRow("port leading zeros") << set(&TFieldValues::EditServerPort, QStringLiteral("0065535")) << 0u;
        QTest::newRow("port 70000 -> 20217") << set(&TFieldValues::EditServerPort, QStringLiteral("70000")) << 20217u;
        QTest::newRow("port too long for any integer -> 20217")
            << set(&TFieldValues::EditServerPort, QStringLiteral("99999999999999999999999")) << 20217u;
        // A four-character non-numeric port gets code 0 from ValidateFieldValues. The
        // five-character non-numbers in notANumberIsAConversionError go through ValidateFields
        // instead.
        QTest::newRow("port 4 chars never judged") << set(&TFieldValues::EditServerPort, QStringLiteral("1a2b")) << 0u;
        QTest::newRow("time-out 65536 -> 20231") << set(&TFieldValues::EditTimeOut, QStringLiteral("65536")) << 20231u;
        // The order rows establish precedence: digest before port, port before time-out, time-out
        // before server address, server before local address, gateway before mask, and any address
        // before the WEP keys.
        QTest::newRow("port before time-out")
            << TTweak([](TFieldValues &v) { v.EditServerPort = v.EditTimeOut = QStringLiteral("99999"); }) << 20217u;
        QTest::newRow("md5 before port") << TTweak([](TFieldValues &v) {
            v.CheckMD5 = true;
            v.EditVorlPassword = QStringLiteral("abc");
            v.EditServerPort = QStringLiteral("99999");
        }) << 20215u;

        // The server address is judged more strictly than IsValidIp. A leading zero, "00", or a
        // part above 255 gives 20218, though a trailing dot and empty text still pass.
        QTest::newRow("server 1.2.3 -> 20218") << set(&TFieldValues::EditServerIp, QStringLiteral("1.2.3")) << 20218u;
        // Parts the live address check never lets a user type: a file or
        // the scanner can still bring them.
        QTest::newRow("server leading zero -> 20218")
            << set(&TFieldValues::EditServerIp, QStringLiteral("010.0.0.1")) << 20218u;
        QTest::newRow("server part 300 -> 20218")
            << set(&TFieldValues::EditServerIp, QStringLiteral("300.1.1.1")) << 20218u;
        QTest::newRow("server 999.999.999.999 -> 20218")
            << set(&TFieldValues::EditServerIp, QStringLiteral("999.999.999.999")) << 20218u;
        QTest::newRow("server 00 part -> 20218")
            << set(&TFieldValues::EditServerIp, QStringLiteral("1.00.2.3")) << 20218u;
        QTest::newRow("server 255 and 0 parts")
            << set(&TFieldValues::EditServerIp, QStringLiteral("255.0.10.255")) << 0u;
        QTest::newRow("server trailing dot still passes")
            << set(&TFieldValues::EditServerIp, QStringLiteral("10.0.0.1.")) << 0u;
        QTest::newRow("server empty") << set(&TFieldValues::EditServerIp, QString()) << 0u;
        QTest::newRow("time-out before server") << TTweak([](TFieldValues &v) {
            v.EditTimeOut = QStringLiteral("99999");
            v.EditServerIp = QStringLiteral("1");
        }) << 20231u;
        // Each of the four network addresses has its own code: local 20219, DNS 20220, gateway
        // 20221 and mask 20222.
        QTest::newRow("local 1.2 -> 20219") << set(&TFieldValues::EditLocalIp, QStringLiteral("1.2")) << 20219u;
        QTest::newRow("dns -> 20220") << set(&TFieldValues::EditDNS, QStringLiteral("1.2")) << 20220u;
        QTest::newRow("gateway -> 20221") << set(&TFieldValues::EditGateway, QStringLiteral("1.2")) << 20221u;
        QTest::newRow("mask -> 20222") << set(&TFieldValues::EditSubnetMask, QStringLiteral("1.2")) << 20222u;
        QTest::newRow("local leading zero -> 20219")
            << set(&TFieldValues::EditLocalIp, QStringLiteral("10.0.0.01")) << 20219u;
        QTest::newRow("dns part 256 -> 20220") << set(&TFieldValues::EditDNS, QStringLiteral("10.0.0.256")) << 20220u;
        QTest::newRow("gateway leading zero -> 20221")
            << set(&TFieldValues::EditGateway, QStringLiteral("10.01.0.1")) << 20221u;
        QTest::newRow("mask part 999 -> 20222")
            << set(&TFieldValues::EditSubnetMask, QStringLiteral("255.255.999.0")) << 20222u;
        // With CheckDHCP set, the local, DNS, gateway and mask addresses are not judged at all,
        // even with leading zeros or parts above 255.
        QTest::newRow("dhcp skips out-of-range parts") << TTweak([](TFieldValues &v) {
            v.CheckDHCP = true;
            v.EditLocalIp = v.EditDNS = v.EditGateway = v.EditSubnetMask = QStringLiteral("010.0.0.300");
        }) << 0u;
        QTest::newRow("time-out before an out-of-range server") << TTweak([](TFieldValues &v) {
            v.EditTimeOut = QStringLiteral("70000");
            v.EditServerIp = QStringLiteral("300.1.1.1");
        }) << 20231u;
        QTest::newRow("gateway before mask")
            << TTweak([](TFieldValues &v) { v.EditGateway = v.EditSubnetMask = QStringLiteral("x"); }) << 20221u;
        QTest::newRow("server before local")
            << TTweak([](TFieldValues &v) { v.EditServerIp = v.EditLocalIp = QStringLiteral("x"); }) << 20218u;
        QTest::newRow("dhcp skips the four addresses") << TTweak([](TFieldValues &v) {
            v.CheckDHCP = true;
            v.EditLocalIp = v.EditDNS = v.EditGateway = v.EditSubnetMask = QStringLiteral("1.2");
        }) << 0u;
        // DHCP does not cover the server address, which is still judged and gives 20218.
        QTest::newRow("dhcp does not skip the server") << TTweak([](TFieldValues &v) {
            v.CheckDHCP = true;
            v.EditServerIp = QStringLiteral("1.2");
        }) << 20218u;

        // While CheckWep is false, a key of the wrong length is ignored.
        QTest::newRow("wep off skips keys")
            << TTweak([](TFieldValues &v) { v.EditWepKey[0] = QStringLiteral("1234567"); }) << 0u;
        // Each key has a length code and a hex code: key 1 gives 20223/20224, key 2 20225/20226,
        // key 3 20227/20228 and key 4 20229/20230. Index 0 wants 5 ASCII or 10 hex characters;
        // index 1 wants 13 ASCII or 26 hex.
        QTest::newRow("64 key1 7 -> 20223") << Wep(0, 1, QStringLiteral("1234567"), false) << 20223u;
        QTest::newRow("64 key1 5 ascii") << Wep(0, 1, QStringLiteral("ab#d!"), false) << 0u;
        QTest::newRow("64 key1 hexa 10") << Wep(0, 1, QStringLiteral("0123456789"), true) << 0u;
        QTest::newRow("64 key1 hexa 5 -> 20223") << Wep(0, 1, QStringLiteral("01234"), true) << 20223u;
        QTest::newRow("64 key1 hexa x -> 20224") << Wep(0, 1, QStringLiteral("012345678x"), true) << 20224u;
        QTest::newRow("128 key2 hexa 26 bad -> 20226")
            << Wep(1, 2, QStringLiteral("0123456789abcdef012345678z"), true) << 20226u;
        // A 25-character key also holds a 'z', yet gets the length code: length is checked before
        // the hex characters.
        QTest::newRow("128 key2 hexa 25 bad -> 20225 (length first)")
            << Wep(1, 2, QStringLiteral("0123456789abcdef01234567z"), true) << 20225u;
        QTest::newRow("128 key3 ascii 5 -> 20227") << Wep(1, 3, QStringLiteral("abcde"), false) << 20227u;
        QTest::newRow("128 key3 hexa -> 20228")
            << Wep(1, 3, QStringLiteral("0123456789abcdef012345678-"), true) << 20228u;
        QTest::newRow("64 key4 ascii 13 -> 20229") << Wep(0, 4, QStringLiteral("abcdefghijklm"), false) << 20229u;
        QTest::newRow("64 key4 hexa -> 20230") << Wep(0, 4, QStringLiteral("ABCDEF012G"), true) << 20230u;
        // With no length selected (-1), 13 ASCII characters pass, so the key is judged as with
        // index 1.
        QTest::newRow("no key length selected is 13") << Wep(-1, 1, QStringLiteral("abcdefghijklm"), false) << 0u;
        QTest::newRow("key1 before key2") << TTweak([](TFieldValues &v) {
            Wep(0, 2, QStringLiteral("x"), false)(v);
            v.EditWepKey[0] = QStringLiteral("y");
        }) << 20223u;
        QTest::newRow("address before keys") << TTweak([](TFieldValues &v) {
            Wep(0, 1, QStringLiteral("x"), false)(v);
            v.EditSubnetMask = QStringLiteral("1");
        }) << 20222u;
    }
    void validate()
    {
        QFETCH(TTweak, tweak);
        QFETCH(uint, code);
        TFieldValues values = Defaults();
        tweak(values);
        QCOMPARE(uint(ValidateFieldValues(values)), code);
    }

    void notANumberIsAConversionError_data()
    {
        QTest::addColumn<bool>("port");
        QTest::addColumn<QString>("text");
        QTest::newRow("port letters") << true << QStringLiteral("12a45");
        QTest::newRow("time-out blank") << false << QStringLiteral("1 345");
        QTest::newRow("port lone sign") << true << QStringLiteral("+----");
    }
    // Every text here is five characters and not a whole number: letters, an inner blank, or a
    // lone sign.
    void notANumberIsAConversionError()
    {
        QFETCH(bool, port);
        QFETCH(QString, text);
        TFieldValues values = Defaults();
        (port ? values.EditServerPort : values.EditTimeOut) = text;
        // Shown as the window's error display shows it, without a code and
        // without a log line.
        const TResult result = ValidateFields(values);
        QVERIFY(!result.Ok());
        QCOMPARE(result.Code(), 0u);
        // The conversion failure becomes a failed result with code 0 and no log lines, whose text
        // is the same message the conversion error carries.
        QCOMPARE(result.Text(), QStringLiteral("'") + text + QStringLiteral("' n'est pas une valeur entière correcte"));
        QCOMPARE(result.LogLines(), QStringList());
    }

    // A configuration file judged as the window would hold it right after
    // opening it (orvandel-cli check and load-config): its texts as they are.
    void documentValues_data()
    {
        // Each change is "path=text", split at the first '=', and is applied in order to the
        // default document.
        QTest::addColumn<QStringList>("changes"); // path=text in the default document
        QTest::addColumn<uint>("code");
        const QString v = QStringLiteral("Config_Vorlenta/");
        const QString net = QStringLiteral("Config_Wifi/Network_Setting/");
        const QString wep = QStringLiteral("Config_Wifi/Security/WEP_Menu/");
        QTest::newRow("default passes") << QStringList() << 0u;
        QTest::newRow("server leading zero") << QStringList{v + "Server_Address=010.0.0.1"} << 20218u;
        // DHCP is set to 0 so that the gateway is judged; its part 300 gives 20221.
        QTest::newRow("gateway part 300") << QStringList{net + "DHCP=0", net + "Gateway=10.0.0.300"} << 20221u;
        QTest::newRow("DHCP: local address not judged")
            << QStringList{net + "DHCP=1", net + "Local_IP=010.0.0.1"} << 0u;
        QTest::newRow("port 70000") << QStringList{v + "Server_Port=70000"} << 20217u;
        QTest::newRow("time-out of six digits") << QStringList{v + "TimeOut_Config=100000"} << 20231u;
        // In the document, Wep_Setting=1 turns WEP on and Wep_Key_Length=0 selects index 0. The
        // Hexa key's length is right but its 'g' is not hex, giving 20224.
        QTest::newRow("hexa key 1 ends with g")
            << QStringList{wep + "Wep_Setting=1", wep + "Wep_Key_Length=0", wep + "Wep_Key1/Hexa=012345678g"} << 20224u;
        // The plain password is cleared and the stored digest holds a 'Z', giving the digest's hex
        // code 20216.
        QTest::newRow("digest with a Z") << QStringList{v + "Password=",
                                                        v + "Password_MD5=0123456789abcdef0123456789abcdeZ"}
                                         << 20216u;
    }
    void documentValues()
    {
        QFETCH(QStringList, changes);
        QFETCH(uint, code);
        const TXMLConfigType root = NewDefaultConfigDocument();
        for (const QString &change : changes)
            SetLeaf(root, change.section(QLatin1Char('='), 0, 0), change.section(QLatin1Char('='), 1));
        const TResult result = ValidateDocument(root);
        QCOMPARE(result.Ok(), code == 0);
        QCOMPARE(uint(result.Code()), code);
        // A failed document gives exactly one log line: TError's text for the returned code.
        QCOMPARE(result.LogLines(), code == 0 ? QStringList() : QStringList{TError().ErrorText(code)});
    }

    // A port that is not a number never becomes a field value: the file
    // is refused with the conversion message, shown and not logged.
    void documentPortNotANumber()
    {
        const TXMLConfigType root = NewDefaultConfigDocument();
        // The letter O in "7O000" makes the port a non-number.
        SetLeaf(root, QStringLiteral("Config_Vorlenta/Server_Port"), QStringLiteral("7O000"));
        try {
            FieldValuesFromDocument(root);
            QFAIL("no conversion error");
        } catch (const TConversionError &error) {
            QCOMPARE(error.Message(), QStringLiteral("'7O000' n'est pas une valeur entière correcte"));
        }
        // ValidateDocument catches the conversion error itself and returns it the way
        // ValidateFields returns one: code 0, the message as text, and no log lines.
        const TResult result = ValidateDocument(root);
        QVERIFY(!result.Ok());
        QCOMPARE(result.Code(), 0u);
        QCOMPARE(result.Text(), QStringLiteral("'7O000' n'est pas une valeur entière correcte"));
        QCOMPARE(result.LogLines(), QStringList());
    }

    // Validation itself shows and logs nothing; reported, the first faulty
    // field is shown, then logged with the same text, and a passing form
    // shows and logs nothing.
    void reportShowsThenLogs()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The application directory points into the temporary directory and LogMode turns logging
        // on, so LogFilePath names a file this test alone can see.
        SetAppDir(dir.path() + QLatin1Char('/'));
        LogMode = true;
        const QString logPath = LogFilePath(QDateTime::currentDateTime());
        TMessageRecorder recorder;

        TFieldValues values = Defaults();
        // A passing result reported produces no message.
        ReportFailure(ValidateFields(values));
        QVERIFY(recorder.Messages.isEmpty());

        // Both the gateway and the mask are bad; the gateway is checked first, so its code 20221
        // is the one returned.
        values.EditGateway = QStringLiteral("10.0.0");
        values.EditSubnetMask = QStringLiteral("255");
        const TResult result = ValidateFields(values);
        QCOMPARE(result.Code(), 20221u);
        QVERIFY(recorder.Messages.isEmpty());
        // Validation alone has written no log file yet.
        QVERIFY(!QFile::exists(logPath));

        // This box is installed after the recorder, so it is the one ReportFailure shows through,
        // and it captures the log as it stands at that moment.
        TLogAtMessage shown(logPath);
        ReportFailure(result);
        // LogMode is reset before the checks, so a failing comparison does not leave logging on
        // for later tests.
        LogMode = false;
        QCOMPARE(shown.Messages, QStringList{QStringLiteral("L'IP de la passerelle est incorrecte")});
        // The log was still empty when the message was shown, which proves the message is shown
        // before it is logged.
        QCOMPARE(shown.LogAtShow, QList<QByteArray>{QByteArray()});
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray content = log.readAll();
        // The log holds a single line ending in " - ", the same text and CRLF.
        QVERIFY2(content.endsWith(" - L'IP de la passerelle est incorrecte\r\n"), content.constData());
        QCOMPARE(content.count('\n'), 1);
    }
};

ORVANDEL_TEST_MAIN(TestFieldValidation)

} // namespace
} // namespace tst_field_validation

#include "tst_field_validation.moc"
