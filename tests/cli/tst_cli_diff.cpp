// orvandel-cli diff: XML configurations and images compared field by field.

#include "cli_process.h"
#include "config_document.h"
#include "image_writer.h"
#include "test_files.h"
#include "test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace tst_cli_diff {
namespace {

namespace {

const QStringList kScanner63{"--app-version", "6.3.0d_x", "--kernel", "84A1", "--wifi"};

// The reference configuration every fixture starts from. Each variant below differs from it only
// in what its change sets, so a diff against base shows just those fields.
TXMLConfigType Base()
{
    const TXMLConfigType root = NewDefaultConfigDocument();
    root.Config_Vorlenta().SetServer_Address(QStringLiteral("10.1.2.3"));
    root.Config_Vorlenta().SetServer_Port(8443);
    root.Config_Vorlenta().SetLogin(QStringLiteral("orga"));
    root.Config_Vorlenta().SetPassword(QStringLiteral("secret"));
    root.Config_Wifi().WLAN_Setting().SetSSID(QStringLiteral("salle"));
    return root;
}

// Applies change to a fresh Base and returns that root. The setters work through the element
// handles the accessors return, which lets a const root still be changed, as Base itself does.
TXMLConfigType Changed(const std::function<void(const TXMLConfigType &)> &change)
{
    const TXMLConfigType root = Base();
    change(root);
    return root;
}

// Scanner values handed to WriteConfigImage: the version parsed from its text, kernel code 84, and
// wifi as the device flag. Passing false gives an image written for a scanner without Wi-Fi, as
// no-wifi.bin.
TScannerValues Scanner(const QString &version, bool wifi = true)
{
    TScannerValues values;
    values.AppVersion = ParseAppVersion(version);
    values.KernelCode = QStringLiteral("84");
    values.DeviceFlag = wifi;
    return values;
}

} // namespace

class TestCliDiff : public QObject
{
    Q_OBJECT
private:
    // The fixture folder shared by all rows. It is filled once in initTestCase and removed with
    // the test object.
    QTemporaryDir m_dir;
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // A QVERIFY inside a helper returns only from the helper and marks the test failed, so
    // initTestCase goes on building the remaining fixtures.
    void Xml(const QString &name, const TXMLConfigType &root) { QVERIFY(SaveConfigDocument(root, Path(name))); }
    // The image must be both built and written. A failure of either fails the test, so a row never
    // compares against a stale or missing image.
    void Image(const QString &name, const TXMLConfigType &root, const QString &version, bool wifi = true)
    {
        const TImageWriteResult image = WriteConfigImage(root, Scanner(version, wifi));
        QVERIFY(image.Ok());
        QVERIFY(WriteFileBytes(Path(name), image.Image));
    }

private slots:
    // Builds the fixture files before any row runs. The rows name them with a leading @, which
    // diff turns into a path here.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Xml("base.xml", Base());
        Xml("port.xml", Changed([](auto r) { r.Config_Vorlenta().SetServer_Port(8444); }));
        // Only the digest is kept, the clear password being emptied. The "password and its digest
        // agree" row expects no difference against base.xml.
        Xml("digest.xml", Changed([](auto r) {
                r.Config_Vorlenta().SetPassword(QString());
                r.Config_Vorlenta().SetPassword_MD5(QStringLiteral("5eb65d433a752f20d1da4eb86c784c8a")); // "secret"
            }));
        Xml("password.xml", Changed([](auto r) { r.Config_Vorlenta().SetPassword(QStringLiteral("autre-mdp")); }));
        // The four changes are made in an order unlike the expected output. The row checks that
        // lines follow the window's order, not the order of the edits.
        Xml("many.xml", Changed([](auto r) {
                r.Config_Wifi().WLAN_Setting().SetSSID(QStringLiteral("hall"));
                r.Config_Vorlenta().SetBeep_Config(2);
                r.Config_Vorlenta().SetLogin(QStringLiteral("autre"));
                r.Config_Wifi().Security().WPA_Menu().SetPassphrase(QStringLiteral("phrase-secrète"));
            }));
        Xml("key-ascii.xml", Changed([](auto r) {
                r.Config_Wifi().Security().WEP_Menu().Wep_Key1().SetAscii(QStringLiteral("abcde"));
            }));
        // The "key as characters or as hexadecimal" row expects this file and key-ascii.xml to
        // compare equal. key-other.xml differs from this one in its last hexadecimal digit only.
        Xml("key-hexa.xml", Changed([](auto r) {
                r.Config_Wifi().Security().WEP_Menu().Wep_Key1().SetHexa(QStringLiteral("6162636465"));
            }));
        Xml("key-other.xml", Changed([](auto r) {
                r.Config_Wifi().Security().WEP_Menu().Wep_Key1().SetHexa(QStringLiteral("6162636466"));
            }));
        Image("base.bin", Base(), "6.3.0d_x");
        // The same configuration written for application 5.2.1d_x. Its image lacks records a 6.x
        // image carries.
        Image("base52.bin", Base(), "5.2.1d_x");
        Image("no-wifi.bin", Base(), "6.3.0d_x", false);
        Image("port.bin", Changed([](auto r) { r.Config_Vorlenta().SetServer_Port(8444); }), "6.3.0d_x");

        // What a file holds, not its name, says what it is.
        QVERIFY(QFile::copy(Path("base.xml"), Path("xml-named.bin")));
        // A file with an .xml name that holds an image, and, above, an XML file with a .bin name.
        // The tool must tell them apart by content.
        QVERIFY(QFile::copy(Path("port.bin"), Path("image-named.xml")));

        // The same configuration with the time-out element left empty: read
        // as its read default, 30, which the base holds.
        QFile base(Path("base.xml"));
        QVERIFY(base.open(QIODevice::ReadOnly));
        QByteArray xml = base.readAll();
        // Confirms the element is there before replacing it. Otherwise replace would change
        // nothing, and the empty-time-out row would pass against an unchanged copy.
        QVERIFY(xml.contains("<TimeOut_Config>30</TimeOut_Config>"));
        // QByteArray(xml) makes a separate copy for each replace, because replace edits in place.
        // This keeps xml intact for the next derived file.
        QVERIFY(WriteFileBytes(Path("empty-timeout.xml"),
                               QByteArray(xml).replace("<TimeOut_Config>30</TimeOut_Config>", "<TimeOut_Config/>")));
        // Server_Port becomes "80x". The tool must reject it with exit status 2 rather than read a
        // partial number.
        QVERIFY(WriteFileBytes(Path("not-a-number.xml"), QByteArray(xml).replace("<Server_Port>8443</Server_Port>",
                                                                                 "<Server_Port>80x</Server_Port>")));
        // Well-formed XML whose root is not a configuration.
        QVERIFY(WriteFileBytes(Path("other-root.xml"), "<?xml version=\"1.0\"?>\n<Autre/>\n"));
        QVERIFY(WriteFileBytes(Path("empty.bin"), QByteArray()));
        // Neither XML nor a valid image: 200 bytes of 'x'. Read as an image, it fails the digest
        // check, hence "MD5 incorrect".
        QVERIFY(WriteFileBytes(Path("garbage.bin"), QByteArray(200, 'x')));
    }

    // Each row holds the arguments after "diff", the exit status, the exact standard output and a
    // piece of standard error. The rows use 0 for equal, 1 for differences and 2 for errors. An
    // empty err demands an empty standard error.
    void diff_data()
    {
        QTest::addColumn<QStringList>("arguments"); // @name: a file of the fixture folder
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        const QStringList none;
        QTest::newRow("same file") << QStringList{"@base.xml", "@base.xml"} << 0 << QString() << QString();
        // One line per differing field, "Label : first → second", taken from the first file toward
        // the second.
        QTest::newRow("one port apart") << QStringList{"@base.xml", "@port.xml"} << 1 << "Port : 8443 → 8444\n"
                                        << QString();
        QTest::newRow("several, in the window's order")
            << QStringList{"@base.xml", "@many.xml"} << 1
            << "Login : « orga » → « autre »\nBeep : 3 → 2\nSSID : « salle » → « hall »\nPassphrase : (différents)\n"
            << QString();
        QTest::newRow("password and its digest agree")
            << QStringList{"@base.xml", "@digest.xml"} << 0 << QString() << QString();
        QTest::newRow("passwords apart, not shown")
            << QStringList{"@base.xml", "@password.xml"} << 1 << "Mot de passe : (différents)\n"
            << QString();
        QTest::newRow("empty integer is its read default")
            << QStringList{"@empty-timeout.xml", "@base.xml"} << 0 << QString() << QString();
        QTest::newRow("key as characters or as hexadecimal")
            << QStringList{"@key-ascii.xml", "@key-hexa.xml"} << 0 << QString() << QString();
        QTest::newRow("keys apart, not shown")
            << QStringList{"@key-ascii.xml", "@key-other.xml"} << 1 << "Key 1 : (différents)\n"
            << QString();
        QTest::newRow("configuration and its image")
            << QStringList{"@base.xml", "@base.bin"} + kScanner63 << 0 << QString() << QString();
        QTest::newRow("image and another configuration")
            << QStringList{"@base.bin", "@port.xml"} + kScanner63 << 1 << "Port : 8443 → 8444\n"
            << QString();
        // The reversed order gives 8444 → 8443, showing the direction follows argument order. Two
        // images need only --app-version.
        QTest::newRow("two images") << QStringList{"@port.bin", "@base.bin", "--app-version", "6.3.0d_x"} << 1
                                    << "Port : 8444 → 8443\n"
                                    << QString();
        // A 5.2 image carries no Wi-Fi password records nor the 6.x options:
        // the configuration is compared as that scanner holds it.
        QTest::newRow("image of an older application")
            << QStringList{"@base.xml", "@base52.bin", "--app-version", "5.2.1d_x", "--wifi"} << 0 << QString()
            << QString();
        // Without a Wi-Fi device the image has no SSID: the configuration's
        // "salle" is not what that scanner would hold either.
        QTest::newRow("image of a scanner without Wi-Fi")
            << QStringList{"@base.xml", "@no-wifi.bin", "--app-version", "6.3.0d_x", "--kernel", "84A1"} << 0
            << QString() << QString();
        // The image without Wi-Fi holds an empty SSID, printed between the guillemets.
        QTest::newRow("two images, one without Wi-Fi records")
            << QStringList{"@base.bin", "@no-wifi.bin", "--app-version", "6.3.0d_x"} << 1 << "SSID : « salle » → «  »\n"
            << QString();
        QTest::newRow("told apart by content")
            << QStringList{"@xml-named.bin", "@image-named.xml"} + kScanner63 << 1 << "Port : 8443 → 8444\n"
            << QString();

        // An image read without --app-version is an error, even when its configuration would
        // match.
        QTest::newRow("image without its version")
            << QStringList{"@base.xml", "@base.bin"} << 2 << QString() << "--app-version manquant";
        QTest::newRow("missing file") << QStringList{"@base.xml", "@absent.xml"} << 2 << QString()
                                      << "Impossible de lire le fichier";
        QTest::newRow("empty file") << QStringList{"@base.xml", "@empty.bin"} << 2 << QString() << "est vide";
        QTest::newRow("neither configuration nor image")
            << QStringList{"@garbage.bin", "@base.xml"} + kScanner63 << 2 << QString() << "MD5 incorrect";
        QTest::newRow("integer that is no number") << QStringList{"@not-a-number.xml", "@base.xml"} << 2 << QString()
                                                   << "'80x' n'est pas une valeur entière correcte";
        QTest::newRow("XML that is no configuration")
            << QStringList{"@other-root.xml", "@base.xml"} << 2 << QString() << "n'est pas une configuration";
        QTest::newRow("one file") << QStringList{"@base.xml"} << 2 << QString() << "deux fichiers attendus";
    }
    // Runs one row: expands @names, runs the tool, then checks status, output and error.
    void diff()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // The reference binding rewrites the fetched list in place, so the expanded paths are what
        // RunCli receives.
        for (QString &argument : arguments)
            if (argument.startsWith(QLatin1Char('@')))
                argument = Path(argument.mid(1));
        const TCliRun run = RunCli(QStringList{"diff"} + arguments);
        // The standard error is attached as the failure message. RunCli reports -1 when the tool
        // crashed or was killed after its time-out.
        QVERIFY2(run.Exit == exitCode, qPrintable(run.Err));
        QCOMPARE(run.Out, out);
        // A non-empty err only has to occur somewhere in standard error; the message texts around
        // it may vary.
        QVERIFY2(err.isEmpty() ? run.Err.isEmpty() : run.Err.contains(err), qPrintable(run.Err));
        // A secret never reaches the terminal, in clear or as its digest.
        for (const char *secret : {"secret", "autre-mdp", "phrase-secrète", "abcde", "6162636465", "5ebe2294"})
            QVERIFY(!run.Out.contains(QString::fromUtf8(secret)));
    }
};

ORVANDEL_TEST_MAIN(TestCliDiff)

} // namespace
} // namespace tst_cli_diff

#include "tst_cli_diff.moc"
