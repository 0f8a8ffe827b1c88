/*
 * Runs the orvandel-cli encode and decode commands as a user would, in a separate process, against
 * files kept in a temporary directory. initTestCase writes every fixture once: a sample
 * configuration, broken XML, sealed images that fail in known ways, an oversized file, a document
 * with a zero-byte key, and a FIFO. encodeThenDecode checks the command's bytes against
 * WriteConfigImage and ReadConfigImage called in-process. exitCodes checks the exit code, standard
 * error and whether an output file appears for each argument list. failedDecodeKeepsOutput checks
 * that a failed decode leaves an existing output file untouched.
 */
#include "cli_process.h"
#include "config_snapshot.h"
#include "image_reader.h"
#include "image_test_support.h"
#include "image_writer.h"
#include "message_recorder.h"
#include "test_files.h"
#include "test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace tst_cli_codec {
namespace {

namespace {
// stat follows symbolic links; a path that cannot be stat'ed counts as not of the type. exitCodes
// uses this to prove that the FIFO and /dev/null were not replaced by regular files.
bool HasType(const QString &path, mode_t type)
{
    struct stat st
    {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

// The default document with a login, a 32-digit digest, two integer options and an SSID set, so
// encode and decode carry more than defaults.
TXMLConfigType SampleDocument()
{
    const TXMLConfigType root = NewDefaultConfigDocument();
    root.Config_Vorlenta().SetLogin(QStringLiteral("organisateur"));
    root.Config_Vorlenta().SetPassword_MD5(QStringLiteral("0123456789abcdef0123456789abcdef"));
    root.Config_Vorlenta().SetBilletsJour_Config(2);
    root.Config_Vorlenta().SetFullHistory_Config(1);
    root.Config_Wifi().WLAN_Setting().SetSSID(QStringLiteral("salle"));
    // Bytes below 0x20 in a hexadecimal key: decode must still save.
    root.Config_Wifi().Security().WEP_Menu().Wep_Key1().SetHexa(QStringLiteral("000102031F"));
    return root;
}
} // namespace

class TestCliCodec : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Arguments starting with '@' name files in the temporary directory: "@good.xml" becomes its
    // full path there, while "/dev/zero" or "--app-version" pass unchanged. The list is taken by
    // value, so the caller's row keeps its '@' spellings.
    TCliRun Run(QStringList arguments) const
    {
        for (QString &argument : arguments) {
            if (argument.startsWith(QLatin1Char('@')))
                argument = Path(argument.mid(1));
        }
        return RunCli(arguments);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(SaveConfigDocument(SampleDocument(), Path(QStringLiteral("good.xml"))));
        // The closing tag of Config_Vorlenta is missing, so the "broken XML" row expects a parse
        // refusal with exit 2.
        WriteFile(Path(QStringLiteral("broken.xml")), "<Config><Config_Vorlenta></Config>");
        WriteFile(Path(QStringLiteral("empty.bin")), QByteArray());
        // The letter is swapped after sealing, so the bytes no longer match their seal and decode
        // must answer "MD5 incorrect" with exit 1.
        WriteFile(Path(QStringLiteral("corrupt.bin")), Sealed(Hex("00 31 00 04 61 00")).replace('a', 'b'));
        // Sealed correctly but naming a format decode does not know: the "version 3" row expects
        // "Version de config non supportée".
        WriteFile(Path(QStringLiteral("version3.bin")), Sealed(Hex("00 33 00")));
        // Its decoding depends on the application version given: "v5" cannot decide it, while
        // "5.2.9d_x" decodes it.
        WriteFile(Path(QStringLiteral("tag8.bin")), Sealed(Hex("00 31 00 08 02")));
        // One byte over kImageMaxSize; the matching decode row expects the size refusal before any
        // decoding, with exit 2 and the limit printed as 1057.
        WriteFile(Path(QStringLiteral("long.bin")), QByteArray(kImageMaxSize + 1, 'x'));
        const TXMLConfigType zeroKey = NewDefaultConfigDocument();
        // A hexadecimal key 2 containing a zero byte: with 6.2.9 encode refuses it, with 6.3.0 it
        // writes the image.
        zeroKey.Config_Wifi().Security().WEP_Menu().Wep_Key2().SetHexa(QStringLiteral("0011223344"));
        QVERIFY(SaveConfigDocument(zeroKey, Path(QStringLiteral("zerokey.xml"))));
        // Nobody ever writes to this FIFO: reading it would block for ever.
        QCOMPARE(::mkfifo(QFile::encodeName(Path(QStringLiteral("pipe"))).constData(), 0600), 0);
    }

    // encode writes what the writer makes for the same values; decode
    // saves what the reader makes of it.
    void encodeThenDecode()
    {
        // The app version and kernel carry suffixes; the expected image is built from "6.3.0",
        // "84" and wifi on, so "d_x" and "c" must not change a single byte.
        const TCliRun encoded =
            Run({QStringLiteral("encode"), QStringLiteral("@good.xml"), QStringLiteral("@image.bin"),
                 QStringLiteral("--app-version"), QStringLiteral("6.3.0d_x"), QStringLiteral("--kernel"),
                 QStringLiteral("84c"), QStringLiteral("--wifi")});
        QCOMPARE(encoded.Err, QString());
        QCOMPARE(encoded.Exit, 0);
        const TScannerValues scanner = Scanner(QStringLiteral("6.3.0"), QStringLiteral("84"), true);
        const TImageWriteResult expected = WriteConfigImage(SampleDocument(), scanner);
        QVERIFY(expected.Ok());
        QCOMPARE(ReadFileBytes(Path(QStringLiteral("image.bin"))), expected.Image);

        // The "--app-version=6.3.0" spelling is accepted as well as the separate value form used
        // for encode.
        const TCliRun decoded = Run({QStringLiteral("decode"), QStringLiteral("@image.bin"),
                                     QStringLiteral("@back.xml"), QStringLiteral("--app-version=6.3.0")});
        QCOMPARE(decoded.Err, QString());
        QCOMPARE(decoded.Exit, 0);
        const auto back = LoadConfigDocument(Path(QStringLiteral("back.xml")));
        QVERIFY(back);
        TMessageRecorder messages;
        // The expected document is what the reader makes of the same image, compared as a snapshot
        // of every value.
        TConfigSnapshot read = SnapshotOf(*ReadConfigImage(expected.Image, scanner).Root);
        // Decode keeps only the Hexa spelling of key 1 because its bytes are control bytes, so the
        // expected Ascii is empty.
        read.insert(QStringLiteral("WEP/Wep_Key1/Ascii"), QString()); // control bytes: only Hexa is kept
        QCOMPARE(SnapshotOf(*back), read);
        QCOMPARE(back->Config_Vorlenta().FullHistory_Config(), 1);
        QCOMPARE(back->Config_Wifi().Security().WEP_Menu().Wep_Key1().Hexa(), QStringLiteral("000102031F"));
    }

    void exitCodes_data()
    {
        // Each row gives the arguments, the exit code, a fragment standard error must contain and
        // whether @out must exist afterwards.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("errors");
        QTest::addColumn<bool>("outputWritten"); // to @out

        // Exit 2 covers usage errors and inputs that cannot be read; exit 1 covers values refused,
        // images that fail their checks and outputs that cannot be saved.
        QTest::newRow("no command") << QStringList() << 2 << "usage" << false;
        QTest::newRow("encode without files")
            << QStringList{"encode", "--app-version", "6.3.0"} << 2 << "deux fichiers attendus" << false;
        QTest::newRow("encode without version")
            << QStringList{"encode", "@good.xml", "@out"} << 2 << "--app-version manquant" << false;
        QTest::newRow("encode, version without value")
            << QStringList{"encode", "@good.xml", "@out", "--app-version"} << 2 << "valeur manquante" << false;
        QTest::newRow("decode refuses --kernel")
            << QStringList{"decode", "@tag8.bin", "@out", "--app-version", "6.3.0", "--kernel", "84"} << 2
            << "option inconnue : --kernel" << false;
        QTest::newRow("encode, missing file")
            << QStringList{"encode", "@none.xml", "@out", "--app-version", "6.3.0"} << 2 << "n'existe pas" << false;
        QTest::newRow("encode, broken XML") << QStringList{"encode", "@broken.xml", "@out", "--app-version", "6.3.0"}
                                            << 2 << "n'est pas un document XML correct" << false;
        QTest::newRow("encode, version not a number")
            << QStringList{"encode", "@good.xml", "@out", "--app-version", "x.3.0"} << 1
            << "Configuration non générée : le numéro majeur" << false;
        QTest::newRow("encode, 6.2 without kernel")
            << QStringList{"encode", "@good.xml", "@out", "--app-version", "6.2.9"} << 1 << "code noyau" << false;
        QTest::newRow("encode, output folder missing")
            << QStringList{"encode", "@good.xml", "@no/out", "--app-version", "5.1.0"} << 1
            << "Impossible d'enregistrer" << false;
        QTest::newRow("decode, missing image") << QStringList{"decode", "@none.bin", "@out", "--app-version", "6.3.0"}
                                               << 2 << "Impossible de lire" << false;
        // An empty image counts as unreadable input (exit 2), unlike a sealed image that fails a
        // later check (exit 1).
        QTest::newRow("decode, empty image") << QStringList{"decode", "@empty.bin", "@out", "--app-version", "6.3.0"}
                                             << 2 << "Erreur lors de la récupération de la config" << false;
        QTest::newRow("decode, bad trailer")
            << QStringList{"decode", "@corrupt.bin", "@out", "--app-version", "6.3.0"} << 1 << "MD5 incorrect\n"
            << false;
        QTest::newRow("decode, version 3") << QStringList{"decode", "@version3.bin", "@out", "--app-version", "6.3.0"}
                                           << 1 << "Version de config non supportée\n"
                                           << false;
        QTest::newRow("decode, longer than an image")
            << QStringList{"decode", "@long.bin", "@out", "--app-version", "6.3.0"} << 2
            << "le fichier est trop gros (plus de 1057 octets)" << false;
        QTest::newRow("encode, key spelling 00 in format 1")
            << QStringList{"encode", "@zerokey.xml", "@out", "--app-version", "6.2.9", "--kernel", "84", "--wifi"} << 1
            << "la clé WEP 2 hexadécimale contient l'octet 00" << false;
        QTest::newRow("encode, key spelling 00 in format 2")
            << QStringList{"encode", "@zerokey.xml", "@out", "--app-version", "6.3.0", "--kernel", "84", "--wifi"} << 0
            << "" << true;

        // What is not a regular file is neither read (it could block for
        // ever) nor replaced by one.
        const QString notRegular = QStringLiteral(" » : ce n'est pas un fichier ordinaire\n");
        // An input that is not a regular file gives exit 2, while the same kind of path used as
        // output gives exit 1.
        QTest::newRow("encode, FIFO as input")
            << QStringList{"encode", "@pipe", "@out", "--app-version", "6.3.0"} << 2 << "pipe" + notRegular << false;
        QTest::newRow("encode, device as input")
            << QStringList{"encode", "/dev/zero", "@out", "--app-version", "6.3.0"} << 2
            << "Impossible de lire le fichier « /dev/zero" + notRegular << false;
        QTest::newRow("encode, FIFO as output") << QStringList{"encode", "@good.xml", "@pipe", "--app-version", "5.1.0"}
                                                << 1 << "pipe" + notRegular << false;
        QTest::newRow("encode, device as output")
            << QStringList{"encode", "@good.xml", "/dev/null", "--app-version", "5.1.0"} << 1
            << "Impossible d'enregistrer « /dev/null" + notRegular << false;
        QTest::newRow("decode, FIFO as input")
            << QStringList{"decode", "@pipe", "@out", "--app-version", "6.3.0"} << 2 << "pipe" + notRegular << false;
        QTest::newRow("decode, device as input")
            << QStringList{"decode", "/dev/null", "@out", "--app-version", "6.3.0"} << 2
            << "Impossible de lire le fichier « /dev/null" + notRegular << false;
        QTest::newRow("decode, FIFO as output") << QStringList{"decode", "@tag8.bin", "@pipe", "--app-version", "6.3.0"}
                                                << 1 << "pipe" + notRegular << false;
        QTest::newRow("decode, device as output")
            << QStringList{"decode", "@tag8.bin", "/dev/null", "--app-version", "6.3.0"} << 1
            << "Impossible d'enregistrer « /dev/null" + notRegular << false;
        // "v5" carries no usable version number for tag 8, so decode refuses; "5.2.9d_x" is read
        // as 5.2 and decoding succeeds.
        QTest::newRow("decode, tag 8 undecidable")
            << QStringList{"decode", "@tag8.bin", "@out", "--app-version", "v5"} << 1 << "version" << false;
        QTest::newRow("decode, tag 8 from 5.2")
            << QStringList{"decode", "@tag8.bin", "@out", "--app-version", "5.2.9d_x"} << 0 << "" << true;
    }
    void exitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, errors);
        QFETCH(bool, outputWritten);
        // Removing out first makes outputWritten depend on this row alone, since rows share one
        // output path.
        QFile::remove(Path(QStringLiteral("out")));
        const TCliRun run = Run(arguments);
        QCOMPARE(run.Exit, code);
        // An empty fragment is contained in any text, so the next check asks for an empty standard
        // error in that case.
        QVERIFY2(run.Err.contains(errors), qPrintable(run.Err));
        if (errors.isEmpty())
            QCOMPARE(run.Err, QString());
        QCOMPARE(QFile::exists(Path(QStringLiteral("out"))), outputWritten);
        // Checked after every row: no command may have replaced the FIFO or /dev/null with a
        // regular file.
        QVERIFY(HasType(Path(QStringLiteral("pipe")), S_IFIFO));
        QVERIFY(HasType(QStringLiteral("/dev/null"), S_IFCHR));
        // Only the tag 8 row from 5.2 also checks the decoded value: Veltrane_Config must hold 2.
        if (outputWritten && arguments.contains(QStringLiteral("5.2.9d_x"))) {
            const auto out = LoadConfigDocument(Path(QStringLiteral("out")));
            QVERIFY(out);
            QCOMPARE(out->Config_Vorlenta().Veltrane_Config(), 2);
        }
    }

    // A decode that fails leaves the configuration already at the output
    // path as it was, as Get Config does.
    void failedDecodeKeepsOutput_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("version");
        // The three rows are the decode failures with exit 1: bad seal, unknown format and a
        // version that cannot decide tag 8.
        QTest::newRow("bad trailer") << "@corrupt.bin"
                                     << "6.3.0";
        QTest::newRow("unknown format") << "@version3.bin"
                                        << "6.3.0";
        QTest::newRow("tag 8 undecidable") << "@tag8.bin"
                                           << "v5";
    }
    void failedDecodeKeepsOutput()
    {
        QFETCH(QString, image);
        QFETCH(QString, version);
        const QString kept = Path(QStringLiteral("kept.xml"));
        // kept.xml is rewritten before each row and its bytes recorded, so the comparison after a
        // failed decode proves it was not touched at all.
        QVERIFY(SaveConfigDocument(SampleDocument(), kept));
        const QByteArray before = ReadFileBytes(kept);
        const TCliRun run = Run(
            {QStringLiteral("decode"), image, QStringLiteral("@kept.xml"), QStringLiteral("--app-version"), version});
        QCOMPARE(run.Exit, 1);
        QCOMPARE(ReadFileBytes(kept), before);
    }

private:
    // QByteArray::fromHex skips characters that are not hexadecimal, so the spaces in "00 31 00"
    // only separate bytes.
    static QByteArray Hex(const char *spaced) { return QByteArray::fromHex(QByteArray(spaced)); }
};

ORVANDEL_TEST_MAIN(TestCliCodec)

} // namespace
} // namespace tst_cli_codec

#include "tst_cli_codec.moc"
