// Writes the seed corpora of the fuzz targets: valid inputs made by the
// project's own writers (image writer, frame builder, settings writer, XML
// writer) plus the odd shapes the tests already know.
//
//   fuzz_make_seeds CORPUS_FOLDER      (fuzz/corpus)
//
// Files named regress-* (inputs of past findings) are left alone.

#include "block_protocol.h"
#include "config_document.h"
#include "image_writer.h"
#include "link_settings.h"
#include "md5.h"
#include "memory_store.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Corpus root from the command line; main sets it before any seed is written, and every Seed call
// builds its path under it.
QString g_corpus;

// Writes one seed as CORPUS/target/name and overwrites a file of that name. Files under other
// names, regress-* among them, are never opened. Any failure to open or to write every byte ends
// the whole run with status 1, so a broken corpus is not left unnoticed.
void Seed(const char *target, const char *name, const QByteArray &bytes)
{
    const QString folder = g_corpus + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

QByteArray Hex(const char *spaced)
{
    // QByteArray::fromHex skips characters that are not hex digits, so the spaced strings below
    // read as plain bytes: "00 31 00" gives three bytes.
    return QByteArray::fromHex(QByteArray(spaced));
}

QByteArray Sealed(const QByteArray &data)
{
    // Appends what the image target treats as the seal: the data's MD5 as hex text in Latin-1,
    // then one NUL. DataPart takes exactly this suffix off again.
    return data + Md5Hex(data).toLatin1() + QByteArray(1, '\0');
}

TScannerValues Scanner(const char *version, bool wifi = true)
{
    TScannerValues values;
    values.AppVersion = ParseAppVersion(QString::fromLatin1(version));
    values.KernelCode = QStringLiteral("84");
    // Only the version text, the kernel code and the wifi flag are set; everything else keeps
    // TScannerValues' defaults.
    values.DeviceFlag = wifi;
    return values;
}

// A document with something in every kind of record.
TXMLConfigType FullDocument()
{
    const TXMLConfigType root = NewDefaultConfigDocument();
    const TXMLConfig_VorlentaType v = root.Config_Vorlenta();
    v.SetLogin(QStringLiteral("jean"));
    v.SetPassword_MD5(Md5Hex(QByteArray("secret")));
    v.SetServer_Address(QStringLiteral("192.168.1.20"));
    v.SetServer_Port(8080);
    v.SetAgent(QStringLiteral("Entrée B"));
    v.SetZone(QStringLiteral("12"));
    v.SetBilletsJour_Config(2);
    v.SetDoubleScanCheck_Tolerance(15);
    v.SetServer_Preprod(QStringLiteral("recette"));
    const TXMLConfig_WifiType wifi = root.Config_Wifi();
    wifi.Network_Setting().SetDHCP(0);
    wifi.Network_Setting().SetLocal_IP(QStringLiteral("10.0.0.5"));
    wifi.WLAN_Setting().SetSSID(QStringLiteral("Salle 3"));
    const TXMLWEP_MenuType wep = wifi.Security().WEP_Menu();
    wep.SetWep_Setting(1);
    wep.Wep_Key1().SetHexa(QStringLiteral("0102030405"));
    wep.Wep_Key2().SetAscii(QStringLiteral("abcde"));
    wifi.Security().WPA_Menu().SetPassphrase(QStringLiteral("phrase secrète"));
    wifi.Security().EAP_Menu().SetEAP_ID(QStringLiteral("id"));
    return root;
}

QByteArray Image(const TXMLConfigType &root, const TScannerValues &scanner)
{
    // A writer failure stops the run with the result's text. The seeds must be real writer output,
    // not a half-made image.
    const TImageWriteResult written = WriteConfigImage(root, scanner);
    if (!written.Ok()) {
        std::fprintf(stderr, "image writer: %s\n", qPrintable(written.Result.Text()));
        std::exit(1);
    }
    return written.Image;
}

// fuzz_image: the control byte (version, seal, XML round trip), then the
// image or, sealed, its data part.
constexpr char kV52 = 0, kV61 = 1, kV63 = 2, kNoVersion = 3, kSeal = 0x08, kRoundTrip = 0x10;

QByteArray DataPart(const QByteArray &image)
{
    // Drops the 33 bytes that Sealed appends: 32 hex digits of the MD5 and the NUL. The sealed
    // seeds below can then hand the target only the data part, and the target adds the seal
    // itself.
    return image.left(image.size() - 33);
}

void ImageSeeds()
{
    // The same full document written for two scanner versions, so both image layouts are seeded
    // from one record.
    const QByteArray full52 = Image(FullDocument(), Scanner("5.2.1"));
    const QByteArray full63 = Image(FullDocument(), Scanner("6.3.0d_x"));
    // Control byte: the low two bits pick the version (kV52 0 to kNoVersion 3), kSeal asks the
    // target to seal the rest, and kRoundTrip asks for the XML round trip. kV61 | kRoundTrip is
    // therefore 0x11.
    Seed("image", "format1-default", char(kV61 | kRoundTrip) + Image(NewDefaultConfigDocument(), Scanner("6.1.0")));
    Seed("image", "format1-full-5.2", char(kV52 | kRoundTrip) + full52);
    Seed("image", "format2-full", char(kV63 | kRoundTrip) + full63);
    Seed("image", "format2-no-wifi", char(kV63) + Image(FullDocument(), Scanner("6.3.0d_x", false)));
    // Sealed seeds carry no trailer of their own, hence DataPart. The unsealed ones carry a whole
    // image, trailer included.
    Seed("image", "sealed-format1-full", char(kV52 | kSeal) + DataPart(full52));
    Seed("image", "sealed-format2-full", char(kV63 | kSeal | kRoundTrip) + DataPart(full63));
    Seed("image", "no-data", char(kV63) + Sealed({}));
    // Not sealed by the target: the trailer is written out by hand, with the digest in upper-case
    // hex.
    Seed("image", "upper-case-trailer",
         char(kV63) + Hex("00 31 00") + Md5Hex(Hex("00 31 00")).toUpper().toLatin1() + '\0');
    // Every seed made by this helper has kSeal set, so each hex string is a data part only, with
    // no trailer.
    auto sealed = [](const char *name, char version, const char *hex) {
        Seed("image", name, char(version | kSeal) + Hex(hex));
    };
    sealed("version-3", kV63, "00 33 00 04 61 00");
    sealed("format1-tag1-passed-over", kV63, "00 31 00 01 04 61 62 63 00 03 50 00");
    sealed("format2-tag70", kV63, "00 32 00 46 03 00 07 02 00 04 04 00 61 62 63 00");
    sealed("format2-terminator-only", kV63, "00 32 00 02 01 00 00");
    sealed("tag8-undecidable", kNoVersion, "00 31 00 04 61 00 08 01");
    sealed("tag8-5.2", kV52, "00 31 00 08 02");
    sealed("format1-key-cut-at-00", kV63, "00 31 00 1c 01 00 04 61 00");
    sealed("format2-key-whole", kV63, "00 32 00 1a 04 00 ab 00 cd 00 04 02 00 62 00");
    sealed("text-into-trailer", kV63, "00 31 00 04 61 62");
    sealed("format2-length-past-end", kV63, "00 32 00 04 ff ff 61 62");
    sealed("late-version-2", kV63, "00 31 00 04 61 00 00 32 00");
    sealed("format2-lying-byte-length", kV63, "00 32 00 07 05 00 02 09 01 00 01");
}

// Builds the block first and then wraps it as a frame; an empty data argument still gives a framed
// block.
QByteArray Frame(int sequence, int command, int index, int count, const QByteArray &data = {})
{
    QByteArray block;
    BuildBlock(block, sequence, command, index, count, &data);
    return BuildFrame(block);
}

// fuzz_link: one answer chunk: length, delay, bytes.
QByteArray Chunk(const QByteArray &bytes, int delayUnits = 1)
{
    QByteArray chunk;
    // The length is two bytes, low byte first: 300 bytes give 0x2C, then 0x01. Then one byte of
    // delay.
    chunk.append(char(bytes.size() & 0xFF)).append(char(bytes.size() >> 8)).append(char(delayUnits));
    return chunk + bytes;
}

void LinkSeeds()
{
    const QByteArray image = Image(FullDocument(), Scanner("6.3.0d_x"));
    const QByteArray info("ta=12&se=A8400-0731-2207&kn=84A1&dv=1&sv=6.3.0d_x&hw=8400&lb=2.07&fv=2");

    // The first byte picks the script. Its low bits select get-config (0), get-infos (1),
    // load-config (2) or the handshake (3), and bit 0x80 marks the "fixed-" variants.
    Seed("link", "get-config-one-block", '\0' + Chunk(Frame(7, Command::GetConfig, 0, 1, image)));
    // In blocks of 300 bytes, each sent once the block before is acknowledged.
    QByteArray blocks;
    // The pieces sent are 291 bytes, then three of 294, so they cover the image's first 1173 bytes
    // (291 + 3 × 294), all under sequence 9 with count 4.
    blocks += Chunk(Frame(9, Command::GetConfig, 0, 4, image.left(291)));
    for (int i = 1; i < 4; ++i)
        blocks += Chunk(Frame(9, Command::GetConfig, i, 4, image.mid(291 + (i - 1) * 294, 294)));
    Seed("link", "get-config-four-blocks", '\0' + blocks);
    // The same with the check bytes set by the target: changed frames
    // still reach the message logic.
    Seed("link", "fixed-get-config-four-blocks", '\x80' + blocks);
    // The highest value a sequence byte can hold.
    Seed("link", "get-config-sequence-255", '\0' + Chunk(Frame(255, Command::GetConfig, 0, 1, image)));
    Seed("link", "get-config-other-command", '\0' + Chunk(Frame(1, Command::GetInfos, 0, 1, image)));
    // A delay of 200 units against the usual 1, so the answer arrives late.
    Seed("link", "get-config-silence", '\0' + Chunk(Frame(1, Command::GetConfig, 0, 1, image), 200));
    QByteArray broken = Frame(1, Command::GetConfig, 0, 1, image);
    // Flips only the lowest bit of the frame's last byte; every other byte stays as built.
    broken[broken.size() - 1] = char(broken.at(broken.size() - 1) ^ 1);
    Seed("link", "get-config-bad-check", '\0' + Chunk(broken));
    Seed("link", "get-config-later-block-other-sequence",
         '\0' + Chunk(Frame(3, Command::GetConfig, 0, 2, image.left(500)))
             + Chunk(Frame(4, Command::GetConfig, 1, 2, image.mid(500))));
    Seed("link", "get-infos", '\1' + Chunk(Frame(1, Command::GetInfos, 0, 1, info)));
    Seed("link", "fixed-get-infos", '\x81' + Chunk(Frame(1, Command::GetInfos, 0, 1, info)));
    // Announces 9000 blocks but sends one.
    Seed("link", "get-infos-announces-too-much", '\1' + Chunk(Frame(1, Command::GetInfos, 0, 9000, info)));

    // Load Config of 2500 bytes: the block size, then one acknowledgement per block.
    QByteArray put = QByteArray("\2") + char(2500 & 0xFF) + char(2500 >> 8);
    // The data of the first acknowledgement is the block size as text. The script's header is "\2"
    // plus the total 2500 as two bytes, low first: 0xC4, 0x09.
    put += Chunk(Frame(1, Command::Ack, 0, 1, "1024"));
    for (int sequence = 2; sequence <= 4; ++sequence)
        put += Chunk(Frame(sequence, Command::Ack, 0, 1));
    Seed("link", "load-config-1024", put);
    // The same script with bit 0x80 set, the "fixed-" form.
    put[0] = '\x82';
    Seed("link", "fixed-load-config-1024", put);
    QByteArray small = QByteArray("\2") + char(40) + char(0);
    small += Chunk(Frame(1, Command::Ack, 0, 1, "10"));
    for (int sequence = 2; sequence <= 6; ++sequence)
        small += Chunk(Frame(sequence, Command::Ack, 0, 1));
    Seed("link", "load-config-block-size-10", small);
    // Built with an explicit length of 3 so that the NUL bytes stay in; a C string would end at
    // the first of them.
    Seed("link", "load-config-no-number", QByteArray("\2\x10\0", 3) + Chunk(Frame(1, Command::Ack, 0, 1, "12a")));
    Seed("link", "load-config-empty", QByteArray("\2\0\0", 3) + Chunk(Frame(1, Command::Ack, 0, 1, "512")));

    // The handshake played by the script.
    QByteArray handshake = QByteArray("\3") + Chunk(HandshakeAnswer()) + Chunk(QByteArray(1, '\1')) + Chunk({});
    // After the handshake chunks the script goes on to an ordinary get-infos answer.
    Seed("link", "connect-then-infos", handshake + Chunk(Frame(1, Command::GetInfos, 0, 1, info)));
    // The same handshake, with '\2' in place of '\1' as the one-byte answer.
    Seed("link", "connect-version-2", QByteArray("\3") + Chunk(HandshakeAnswer()) + Chunk(QByteArray(1, '\2')));
    Seed("link", "connect-wrong-answer", QByteArray("\3") + Chunk("CFG-NO!"));
}

void InfoSeeds()
{
    // Entries are key=value pairs joined by &. The seeds below vary the empty, repeated, unknown
    // and malformed cases.
    Seed("info", "simulator", "ta=12&se=A8400-0731-2207&kn=84A1&dv=1&sv=6.3.0d_x&hw=8400&lb=2.07&fv=2");
    Seed("info", "example", "ta=12&kn=84A1&dv=1&sv=2.3.14d_x");
    Seed("info", "no-equals-unknown-key", "se&xx=5&Ta=1");
    Seed("info", "build-cut-before-underscore", "sv=3.1.07_12&dv=0");
    Seed("info", "fourth-version-part", "sv=6.3.0d_x.7");
    Seed("info", "third-part-not-shown", "ph=a=b&mv=3900");
    Seed("info", "empty-entries", "&ta=1&&zo=2&");
    Seed("info", "empty-dv", "dv==0");
    Seed("info", "short-sv", "sv=3.1");
    // The literal is split after \xe9 because a hex escape would otherwise swallow the following
    // 'e' as a further hex digit.
    Seed("info", "ansi-text",
         "ta=Entr\xe9"
         "e&na=\x80\x9c");
    Seed("info", "version-5.2", "sv=5.2.1&kn=82&dv=0");
}

void ConfigXmlSeeds()
{
    Seed("config_xml", "default", ConfigDocumentBytes(NewDefaultConfigDocument()));
    Seed("config_xml", "full", ConfigDocumentBytes(FullDocument()));
    // Apart from the first two, which come from the project's writer, these documents are written
    // by hand to give shapes the writer never produces.
    Seed("config_xml", "bare-root", "<?xml version=\"1.0\"?>\n<Config/>\n");
    Seed("config_xml", "empty-integers",
         "<Config><Config_Vorlenta><TimeOut_Config></TimeOut_Config><Beep_Config/>"
         "<Server_Port> 80 </Server_Port></Config_Vorlenta></Config>");
    Seed("config_xml", "duplicates",
         "<Config><Config_Vorlenta><Login>a</Login><Login>b</Login></Config_Vorlenta>"
         "<Config_Vorlenta><Login>c</Login></Config_Vorlenta></Config>");
    Seed("config_xml", "not-a-number",
         "<Config><Config_Vorlenta><Server_Port>8O</Server_Port></Config_Vorlenta></Config>");
    Seed("config_xml", "blank-texts",
         "<Config><Config_Wifi><WLAN_Setting><SSID>   </SSID></WLAN_Setting></Config_Wifi></Config>");
    // Split after \xe9 for the same hex-escape reason as in InfoSeeds. The byte stays raw Latin-1,
    // as the declared encoding says.
    Seed("config_xml", "latin1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Config><Config_Vorlenta>"
         "<Agent>Entr\xe9"
         "e</Agent></Config_Vorlenta></Config>");
    Seed("config_xml", "doctype",
         "<?xml version=\"1.0\"?><!DOCTYPE Config [<!ENTITY a \"aaaa\">]><Config>&a;</Config>");
    Seed("config_xml", "other-root", "<Configuration/>");
    Seed("config_xml", "wep-and-wpa",
         "<Config><Config_Wifi><Security><WEP_Menu><Wep_Setting>0</Wep_Setting><Wep_Key1><Ascii>abc</Ascii>"
         "<Hexa>4142</Hexa></Wep_Key1></WEP_Menu><WPA_Menu><WPA_Setting>1</WPA_Setting><WPA2_Setting>1"
         "</WPA2_Setting></WPA_Menu></Security></Config_Wifi></Config>");
    Seed("config_xml", "references",
         "<Config><Config_Vorlenta><Login>a&amp;b&#233;&#x9;</Login><Agent><![CDATA[<x>]]>"
         "</Agent></Config_Vorlenta></Config>");
}

QByteArray WrittenSettings(const TConfigFile &settings)
{
    // Each call gets a fresh folder and a fresh store. The store is thrown away, so the seed holds
    // only the bytes of config.txt, and the folder goes when dir leaves scope, after readAll.
    QTemporaryDir dir;
    TMemoryStore store;
    QString reason;
    if (!dir.isValid() || !WriteSettings(settings, dir.path(), store, &reason)) {
        std::fprintf(stderr, "settings writer: %s\n", qPrintable(reason));
        std::exit(1);
    }
    QFile file(dir.filePath(QStringLiteral("config.txt")));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void SettingsSeeds()
{
    // An all-default record.
    Seed("settings", "empty-record", WrittenSettings({}));
    TConfigFile full;
    full.Language = QStringLiteral("Francais");
    full.Skin = QStringLiteral("Bleu");
    full.WebLogin = QStringLiteral("jean");
    full.WebPassword = QStringLiteral("secret");
    full.KeepPassword = true;
    full.DefaultCom = QStringLiteral("/dev/ttyUSB0");
    full.AutoPort = true;
    Seed("settings", "full", WrittenSettings(full));
    // The same record reused; only the login changes, to one outside Latin-1.
    full.WebLogin = QStringLiteral("Łukasz");
    Seed("settings", "utf8-login", WrittenSettings(full));

    // The older form is built from the project's own scrambling and check value, so the password
    // line is one the reader accepts.
    const QString scrambled = ScramblePassword(QStringLiteral("motdepasse"));
    Seed("settings", "older-password",
         QString(QStringLiteral("ORVANDEL\r\nVERSION 1\r\nLOG marie\r\nPWD ") + scrambled + CheckValue(scrambled)
                 + QStringLiteral("\r\nKEEP 1\r\n"))
             .toLatin1());
    Seed("settings", "older-password-bad-check", "ORVANDEL\r\nVERSION 1\r\nPWD 4142434412345678\r\n");
    Seed("settings", "lower-case-magic", "orvandel\r\nVERSION 1\r\nLOG jean\r\n");
    Seed("settings", "blanks-and-comments",
         "ORVANDEL\nVERSION 1\n  KEEP 1  \nKEEP yes\nLog   jean\n  # LOG paul\nLOG\tx\nAUTO\n");
    // A little-endian byte-order mark, then the text as char16_t. 2 * 31 is the string's 31 code
    // units (10 + 11 + 10, counting each \r\n as two), so the terminating zero is left out.
    Seed("settings", "utf16",
         QByteArray("\xFF\xFE", 2)
             + QByteArray(reinterpret_cast<const char *>(u"ORVANDEL\r\nVERSION 1\r\nLOG jean\r\n"), 2 * 31));
}

// fuzz_web: control byte, headers, empty line, body.
QByteArray Reply(char control, const QByteArray &headers, const QByteArray &body)
{
    // Each header line already ends in \r\n, so the added \r\n is the empty line that SplitReply
    // looks for before the body.
    return control + headers + "\r\n" + body;
}

void WebSeeds()
{
    const QByteArray body("OK");
    const QByteArray digest = Md5Hex(body).toLatin1();
    Seed("web", "accepted",
         Reply('\0', "X-Vorlenta-Context: ctx-1\r\nX-Vorlenta-MD5: " + digest + "\r\nX-Vorlenta-Passwd: 1\r\n", body));
    // Control 0x04: bits 2-7 give 1, so the body arrives one byte per piece. Bits 0-1 give 0, a
    // transfer that ends normally.
    Seed("web", "accepted-in-pieces",
         Reply('\x04', "x-vorlenta-context:ctx\r\nX-Vorlenta-MD5: " + digest + "\r\n", body));
    Seed("web", "refused",
         Reply('\0', "X-Vorlenta-Context: c\r\nX-Vorlenta-MD5: " + digest + "\r\nX-Vorlenta-Passwd: 0\r\n", body));
    Seed("web", "no-headers", Reply('\0', "Server: test\r\n", body));
    Seed("web", "empty-body", Reply('\0', "X-Vorlenta-MD5: d41d8cd98f00b204e9800998ecf8427e\r\n", {}));
    Seed("web", "upper-case-digest", Reply('\0', "X-Vorlenta-MD5: " + digest.toUpper() + "\r\n", body));
    Seed("web", "long-context",
         Reply('\0', "X-Vorlenta-Context: " + QByteArray(512, 'c') + "\r\nX-Vorlenta-MD5: " + digest + "\r\n", body));
    // Control 0x01 ends the transfer with the connection-aborted code from kTransportEnds.
    Seed("web", "cut-during-body", Reply('\x01', "X-Vorlenta-MD5: " + digest + "\r\n", body));
    // No empty line follows the headers, so the target sees them as never complete, and control
    // 0x02 ends the transfer with the timeout code.
    Seed("web", "cut-during-headers", "\x02X-Vorlenta-MD5: " + digest + "\r\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Usage errors return 2; a failed write or writer exits with 1 from inside the seed helpers.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds CORPUS_FOLDER\n");
        return 2;
    }
    // Must be set before any seed function runs, since Seed reads it for every path.
    g_corpus = QString::fromLocal8Bit(argv[1]);
    ImageSeeds();
    LinkSeeds();
    InfoSeeds();
    ConfigXmlSeeds();
    SettingsSeeds();
    WebSeeds();
    return 0;
}
