// orvandel-cli check, run as a user runs it.

#include "cli_process.h"
#include "config_document.h"
#include "test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace tst_cli_check {
namespace {

namespace {
// A <Config> whose given leaves hold the given texts, parents created on
// the way ("Config_Wifi/Network_Setting/DHCP").
QByteArray ConfigXml(const QList<std::pair<QString, QString>> &leaves)
{
    // Builds the document with QtXml; an empty leaf list gives a lone <Config> root, which the
    // first check row expects to pass.
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Config"));
    document.appendChild(root);
    // Each leaf walks its path from the root, one element per segment; after
    // "Config_Wifi/Network_Setting/DHCP", the leaf "Config_Wifi/Network_Setting/Local_IP" finds
    // both parents already there and adds only Local_IP beside DHCP.
    for (const auto &[path, text] : leaves) {
        QDomElement parent = root;
        const QStringList names = path.split(QLatin1Char('/'));
        for (const QString &name : names) {
            // An existing child of that name is reused, so leaves sharing a prefix share its
            // elements instead of repeating sections.
            QDomElement child = parent.firstChildElement(name);
            if (child.isNull())
                child = parent.appendChild(document.createElement(name)).toElement();
            parent = child;
        }
        // Only the last element of the path gets text; parents created on the way stay without
        // text of their own.
        parent.appendChild(document.createTextNode(text));
    }
    return document.toByteArray();
}

// Prefixes relative to <Config>, joined to a leaf name in the rows: V + "Server_Port" is
// "Config_Vorlenta/Server_Port".
const QString V = QStringLiteral("Config_Vorlenta/");
const QString Net = QStringLiteral("Config_Wifi/Network_Setting/");
const QString Wep = QStringLiteral("Config_Wifi/Security/WEP_Menu/");
} // namespace

using TLeaves = QList<std::pair<QString, QString>>;

class TestCliCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The FIFO is made once here, before any data function runs, so the "FIFO" row of
        // unreadable_data can name it; mkfifo returns 0 on success.
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("pipe.xml"))).constData(), 0600), 0);
    }

    // Each row gives the leaves to set, the expected exit code (0 passes, 1 a refused value) and
    // the one message expected on standard error, empty when nothing should be printed.
    void check_data()
    {
        QTest::addColumn<TLeaves>("leaves");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        const auto leaf = [](const QString &path, const char *text) {
            return std::pair(path, QString::fromUtf8(text));
        };

        QTest::newRow("empty config passes") << TLeaves{} << 0 << QString();
        QTest::newRow("port 70000 reported, not filtered")
            << TLeaves{leaf(V + "Server_Port", "70000")} << 1 << QStringLiteral("Le port serveur n'est pas valide");
        QTest::newRow("time-out 99999") << TLeaves{leaf(V + "TimeOut_Config", "99999")} << 1
                                        << QStringLiteral("La valeur de Time Out n'est pas valide");
        // With no Password leaf the digest alone is judged: "abc" fails on length, 32 characters
        // still fail on a non-hex "Z", and a plain Password beside it lets the same bad digest
        // pass.
        QTest::newRow("empty Password: the digest is judged")
            << TLeaves{leaf(V + "Password_MD5", "abc")} << 1
            << QStringLiteral("La longueur du mot de passe est incorrecte");
        QTest::newRow("digest not hexadecimal")
            << TLeaves{leaf(V + "Password_MD5", "0123456789abcdef0123456789abcdeZ")} << 1
            << QStringLiteral("Le mot de passe MD5 doit être codé en hexadécimal");
        QTest::newRow("plain Password: the digest is not judged")
            << TLeaves{leaf(V + "Password", "secret"), leaf(V + "Password_MD5", "abc")} << 0 << QString();
        QTest::newRow("server address") << TLeaves{leaf(V + "Server_Address", "10.0.0")} << 1
                                        << QStringLiteral("L'IP du serveur est incorrecte");
        QTest::newRow("local address without DHCP") << TLeaves{leaf(Net + "DHCP", "0"), leaf(Net + "Local_IP", "1.2")}
                                                    << 1 << QStringLiteral("L'IP Locale est incorrecte");
        QTest::newRow("DHCP 1 skips the addresses")
            << TLeaves{leaf(Net + "DHCP", "1"), leaf(Net + "Local_IP", "1.2"), leaf(Net + "SubNet_Mask", "x")} << 0
            << QString();
        // Only DHCP "1" skips the address checks; "2" counts as unticked, so the mask "255.255" is
        // judged and fails.
        QTest::newRow("DHCP 2 is not ticked") << TLeaves{leaf(Net + "DHCP", "2"), leaf(Net + "SubNet_Mask", "255.255")}
                                              << 1 << QStringLiteral("L'IP du masque de sous réseau est incorrect");
        // Without Wep_Setting "1" no key is judged; with it, a 3-character ASCII key 1 fails, but
        // a 10-digit Hexa spelling beside it is judged instead and passes.
        QTest::newRow("WEP off skips keys") << TLeaves{leaf(Wep + "Wep_Key1/Ascii", "abc")} << 0 << QString();
        QTest::newRow("WEP 64 ascii key 1 too short")
            << TLeaves{leaf(Wep + "Wep_Setting", "1"), leaf(Wep + "Wep_Key1/Ascii", "abc")} << 1
            << QStringLiteral("La longueur de la clé WEP 1 est incorrecte");
        QTest::newRow("Hexa wins over Ascii")
            << TLeaves{leaf(Wep + "Wep_Setting", "1"), leaf(Wep + "Wep_Key1/Ascii", "abc"),
                       leaf(Wep + "Wep_Key1/Hexa", "0123456789")}
            << 0 << QString();
        QTest::newRow("WEP 128 hexa key 2 not hexadecimal")
            << TLeaves{leaf(Wep + "Wep_Setting", "1"), leaf(Wep + "Wep_Key_Length", "1"),
                       leaf(Wep + "Wep_Key2/Hexa", "0123456789abcdef012345678x")}
            << 1 << QStringLiteral("La clé WEP 2 doit être codée en hexadécimal");
        // A Wep_Key_Length of "7" is judged like "1", as 128 bits, so a 13-character ASCII key 4
        // passes.
        QTest::newRow("key length out of range counts as 128 bits")
            << TLeaves{leaf(Wep + "Wep_Setting", "1"), leaf(Wep + "Wep_Key_Length", "7"),
                       leaf(Wep + "Wep_Key4/Ascii", "abcdefghijklm")}
            << 0 << QString();
        QTest::newRow("integer element not a number") << TLeaves{leaf(V + "Beep_Config", "fort")} << 1
                                                      << QStringLiteral("'fort' n'est pas une valeur entière correcte");
        // ConfigXml puts Config_Wifi before Config_Vorlenta, yet the message names 'non' from
        // Ardane: check reports the first bad integer in its own reading order, not the
        // document's.
        QTest::newRow("first bad integer in reading order")
            << TLeaves{leaf(Wep + "Wep_Setting", "oui"), leaf(V + "Ardane", "non")} << 1
            << QStringLiteral("'non' n'est pas une valeur entière correcte");
    }
    void check()
    {
        QFETCH(TLeaves, leaves);
        QFETCH(int, exit);
        QFETCH(QString, message);
        // Every row rewrites the same config.xml with Truncate, so nothing from an earlier row
        // remains.
        const QString path = m_dir.filePath(QStringLiteral("config.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ConfigXml(leaves));
        file.close();

        const TCliRun run = RunCli({QStringLiteral("check"), path});
        QCOMPARE(run.Exit, exit);
        // A refusal prints exactly its message plus a newline on standard error; a pass prints
        // nothing, and check never writes to standard output.
        QCOMPARE(run.Err, message.isEmpty() ? QString() : message + QLatin1Char('\n'));
        QCOMPARE(run.Out, QString());
    }

    // A document written by the tool for a new configuration passes.
    void defaultDocumentPasses()
    {
        const QString path = m_dir.filePath(QStringLiteral("default.xml"));
        // A default document saved by the tool must pass its own check, with exit 0 and no
        // message.
        QVERIFY(SaveConfigDocument(NewDefaultConfigDocument(), path));
        const TCliRun run = RunCli({QStringLiteral("check"), path});
        QCOMPARE(run.Exit, 0);
        QCOMPARE(run.Err, QString());
    }

    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<QString>("path");       // empty: a file written with content
        QTest::addColumn<QString>("reason");
        // The reason is only a fragment: unreadable() also requires the program prefix and the
        // path in the same message.
        QTest::newRow("missing file") << QByteArray() << QString() << QStringLiteral("le fichier n'existe pas");
        QTest::newRow("not XML") << QByteArray("<Config><Config_Vorlenta>") << QString()
                                 << QStringLiteral("l'élément « Config_Vorlenta »");
        QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><Settings/>") << QString()
                                    << QStringLiteral("« Settings »");
        // Refused at once: opening a FIFO nobody writes to would block.
        QTest::newRow("FIFO") << QByteArray() << m_dir.filePath(QStringLiteral("pipe.xml"))
                              << QStringLiteral("ce n'est pas un fichier ordinaire");
        // A character device is refused by type, like the FIFO, before any read; reading /dev/zero
        // would never end.
        QTest::newRow("device") << QByteArray() << QStringLiteral("/dev/zero")
                                << QStringLiteral("ce n'est pas un fichier ordinaire");
    }
    void unreadable()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // Rows without a path use unreadable.xml, removed first so a file left by an earlier row
        // cannot satisfy the "missing file" row.
        if (path.isEmpty()) {
            path = m_dir.filePath(QStringLiteral("unreadable.xml"));
            QFile::remove(path);
            if (!content.isNull()) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(content);
            }
        }
        const TCliRun run = RunCli({QStringLiteral("check"), path});
        // An input that cannot be read ends with exit 2, apart from the exit 1 of a refused value
        // in check().
        QCOMPARE(run.Exit, 2);
        QVERIFY2(run.Err.startsWith(QStringLiteral("orvandel-cli: ")) && run.Err.contains(path)
                     && run.Err.contains(reason),
                 qPrintable(run.Err));
    }

    void badUsage()
    {
        // Check takes exactly one path; none or two is a usage error, exit 2.
        QCOMPARE(RunCli({QStringLiteral("check")}).Exit, 2);
        QCOMPARE(RunCli({QStringLiteral("check"), QStringLiteral("a.xml"), QStringLiteral("b.xml")}).Exit, 2);
    }

private:
    // Holds config.xml, default.xml, unreadable.xml and the FIFO; deleted with the test object.
    QTemporaryDir m_dir;
};

ORVANDEL_TEST_MAIN(TestCliCheck)

} // namespace
} // namespace tst_cli_check

#include "tst_cli_check.moc"
