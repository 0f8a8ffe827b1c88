/*
 * Tests the configuration document layer end to end. Files are written into one temporary folder
 * with plain QFile helpers, loaded with LoadConfigDocument, and read through the typed element
 * accessors. They are compared as flat snapshots (SnapshotOf) or as exact bytes
 * (ConfigDocumentBytes), and saved back with SaveConfigDocument. The FIFO made in initTestCase is
 * shared by the load and save rows that point at pipe.xml. saveInReadOnlyFolder, declared last and
 * so run last, opens the folder to other users with 0711.
 */
#include "config_document.h"
#include "config_parser.h"
#include "config_snapshot.h"
#include "test_files.h"
#include "test_registry.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace tst_config_document {
namespace {

namespace {
// Uses stat, which follows links; true only when the call succeeds and the node is a FIFO. A
// refused save must leave the pipe as a pipe, not as a regular file.
bool IsFifo(const QString &path)
{
    struct stat st
    {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}
} // namespace

class TestConfigDocument : public QObject
{
    Q_OBJECT
private:
    // Removed with its contents when the test object is destroyed. Path only builds a name inside
    // it; the file need not exist.
    QTemporaryDir m_dir;
    QString Path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        // Every later path lives in this folder, so nothing else can run without it.
        QVERIFY(m_dir.isValid());
        // A FIFO that no one ever writes to: opening it for reading would
        // block for ever, and writing a file over it would destroy it.
        QCOMPARE(::mkfifo(QFile::encodeName(Path("pipe.xml")).constData(), 0600), 0);
    }

    // A bare <Config/> reads every integer as its read default, which is
    // not always the default document's value (Beep 1 vs 3, DHCP 0 vs 1).
    void bareRootReadsReadDefaults()
    {
        // A root with no children at all, so every accessor below reads an absent element.
        WriteFile(Path("bare.xml"), "<?xml version=\"1.0\"?>\n<Config/>\n");
        const auto root = LoadConfigDocument(Path("bare.xml"));
        QVERIFY(root);
        const TConfigSnapshot s = SnapshotOf(*root);
        // The integer leaves whose read default is 1; every other integer leaf reads 0, and
        // TimeOut_Config reads 30.
        const QStringList ones = {QStringLiteral("V/Listing_Config"), QStringLiteral("V/Phone_Config"),
                                  QStringLiteral("V/Place_Config"),   QStringLiteral("V/Name_Config"),
                                  QStringLiteral("V/History_Config"), QStringLiteral("V/Comp_Config"),
                                  QStringLiteral("V/Beep_Config"),    QStringLiteral("V/Vibreur_Config")};
        // Used only to tell integer leaves from text leaves by the default text; its values are
        // not expected here.
        const TConfigSnapshot typed = SnapshotOf(NewDefaultConfigDocument());
        for (auto it = s.cbegin(); it != s.cend(); ++it) {
            // Integer elements are those whose default-document text is a number.
            bool isInteger = false;
            typed.value(it.key()).toInt(&isInteger);
            // Zone's default text "0" looks numeric, but Zone holds text (other tests store "A"
            // and "Zone €" in it), so it is read as an empty string.
            if (it.key() == QLatin1String("V/Zone") || !isInteger) {
                QVERIFY2(it.value().isEmpty(), qPrintable(it.key()));
            } else if (it.key() == QLatin1String("V/TimeOut_Config")) {
                QCOMPARE(it.value(), QStringLiteral("30"));
            } else {
                QCOMPARE(it.value(), ones.contains(it.key()) ? QStringLiteral("1") : QStringLiteral("0"));
            }
        }
        // Reading created no leaf.
        QVERIFY(root->Config_Vorlenta().Element().firstChildElement().isNull());
    }

    // The default document, byte for byte: values, element order and the
    // declaration without encoding.
    void defaultDocumentBytes()
    {
        // Assembled in three parts so that the server host comes from the build-time macro. The
        // rest fixes the layout: two spaces per level, one element per line, empty leaves as <X/>.
        const QByteArray expected =
            QByteArray(
                "<?xml version=\"1.0\"?>\n<Config>\n  <Config_Vorlenta>\n    <Login/>\n    <Password/>\n"
                "    <Password_MD5/>\n    <Server_Address>0.0.0.0</Server_Address>\n    <Server_Port>80</Server_Port>\n"
                "    <Agent/>\n    <Agent_Config>0</Agent_Config>\n    <Http_Version>0</Http_Version>\n"
                "    <Server_Host>")
            + ORVANDEL_DEFAULT_SERVER_HOST
            + QByteArray(
                "</Server_Host>\n"
                "    <Ardane>0</Ardane>\n    <Server_Preprod/>\n    <TimeOut_Config>30</TimeOut_Config>\n"
                "    <Decompostage_Config>0</Decompostage_Config>\n    <Veltrane_Config>0</Veltrane_Config>\n"
                "    <Asynchro_Config>0</Asynchro_Config>\n    <Notif_Config>0</Notif_Config>\n"
                "    <Listing_Config>1</Listing_Config>\n    <Phone_Config>1</Phone_Config>\n"
                "    <Place_Config>1</Place_Config>\n    <Name_Config>1</Name_Config>\n"
                "    <History_Config>1</History_Config>\n    <Offline_Config>0</Offline_Config>\n"
                "    <RepCheck_Config>0</RepCheck_Config>\n    <RepCheck_Tolerance>0</RepCheck_Tolerance>\n"
                "    <Zone>0</Zone>\n    <Zone_Config>0</Zone_Config>\n    <BilletsJour_Config>0</BilletsJour_Config>\n"
                "    <ExternCheck_Config>0</ExternCheck_Config>\n    "
                "<DoubleScanCheck_Config>0</DoubleScanCheck_Config>\n"
                "    <DoubleScanCheck_Tolerance>0</DoubleScanCheck_Tolerance>\n    <Comp_Config>1</Comp_Config>\n"
                "    <SdCard_Config>0</SdCard_Config>\n    <Beep_Config>3</Beep_Config>\n"
                "    <Vibreur_Config>1</Vibreur_Config>\n    <FullHistory_Config>0</FullHistory_Config>\n"
                "    <ManualCounter_Config>0</ManualCounter_Config>\n  </Config_Vorlenta>\n  <Config_Wifi>\n"
                "    <Network_Setting>\n      <DHCP>1</DHCP>\n      <Local_IP>0.0.0.0</Local_IP>\n"
                "      <SubNet_Mask>0.0.0.0</SubNet_Mask>\n      <DNS_Server>0.0.0.0</DNS_Server>\n"
                "      <Gateway>0.0.0.0</Gateway>\n    </Network_Setting>\n    <WLAN_Setting>\n      <Local_Name/>\n"
                "      <SSID/>\n      <System_Scale>1</System_Scale>\n      <Preamble>1</Preamble>\n"
                "      <Power_Saving>1</Power_Saving>\n      <Ad_Hoc>0</Ad_Hoc>\n    </WLAN_Setting>\n    <Security>\n"
                "      <Authentification>1</Authentification>\n      <WEP_Menu>\n        <Wep_Setting>0</Wep_Setting>\n"
                "        <Default_Key>0</Default_Key>\n        <Wep_Key_Length>0</Wep_Key_Length>\n"
                "        <Wep_Key1>\n          <Ascii/>\n          <Hexa/>\n        </Wep_Key1>\n"
                "        <Wep_Key2>\n          <Ascii/>\n          <Hexa/>\n        </Wep_Key2>\n"
                "        <Wep_Key3>\n          <Ascii/>\n          <Hexa/>\n        </Wep_Key3>\n"
                "        <Wep_Key4>\n          <Ascii/>\n          <Hexa/>\n        </Wep_Key4>\n      </WEP_Menu>\n"
                "      <WPA_Menu>\n        <WPA_Setting>0</WPA_Setting>\n        <WPA2_Setting>0</WPA2_Setting>\n"
                "        <Passphrase/>\n      </WPA_Menu>\n      <EAP_Menu>\n        <EAP_Setting>0</EAP_Setting>\n"
                "        <EAP_ID/>\n        <EAP_Password/>\n      </EAP_Menu>\n    </Security>\n  </Config_Wifi>\n"
                "</Config>\n");
        // Compared as bytes, so any change in order, indentation or declaration fails here.
        QCOMPARE(ConfigDocumentBytes(NewDefaultConfigDocument()), expected);
    }

    void integerText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        // Both an absent text node and blanks only fall back to TimeOut_Config's read default of
        // 30.
        QTest::newRow("empty gives read default") << QString() << true << 30;
        QTest::newRow("blanks give read default") << QStringLiteral("  ") << true << 30;
        QTest::newRow("negative") << QStringLiteral("-1") << true << -1;
        // Blanks around digits are dropped before conversion.
        QTest::newRow("surrounding blanks") << QStringLiteral(" 42 ") << true << 42;
        // Written as -2147483647 - 1 because 2147483648 alone does not fit an int, so its negation
        // would not be an int literal.
        QTest::newRow("lowest") << QStringLiteral("-2147483648") << true << int(-2147483647 - 1);
        // Invalid rows carry a value of 0 that integerText never reads.
        QTest::newRow("letters") << QStringLiteral("abc") << false << 0;
        QTest::newRow("trailing letters") << QStringLiteral("12abc") << false << 0;
        QTest::newRow("decimal point") << QStringLiteral("1.5") << false << 0;
        // One past INT_MAX is refused rather than wrapped to a negative value.
        QTest::newRow("beyond 32 bits") << QStringLiteral("2147483648") << false << 0;
    }
    void integerText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        // Starts from an empty document rather than the default one, so no TimeOut_Config element
        // is there before the test adds one.
        const TXMLConfig_VorlentaType v = NewConfigDocument().Config_Vorlenta();
        v.SetServer_Host(QStringLiteral("x")); // a neighbour, so the element is not alone
        // The element is built by hand so that it can hold text the setter would never write, such
        // as letters.
        QDomElement e = v.Element().ownerDocument().createElement(QStringLiteral("TimeOut_Config"));
        // The empty row gets no text node at all, giving <TimeOut_Config/>; the blank row gets a
        // node of two spaces.
        if (!text.isEmpty())
            e.appendChild(e.ownerDocument().createTextNode(text));
        v.Element().appendChild(e);
        if (valid) {
            QCOMPARE(v.TimeOut_Config(), value);
        } else {
            // The getter throws instead of returning a value; QFAIL is reached only when it does
            // not.
            try {
                v.TimeOut_Config();
                QFAIL("no conversion error");
            } catch (const TConversionError &error) {
                // The message must quote the offending text, for example "12abc".
                QVERIFY(error.Message().contains(text));
            }
        }
    }

    // A node held alone keeps its document: no other handle survives here.
    void nodeKeepsDocumentAlive()
    {
        // The root returned by NewDefaultConfigDocument is a temporary that ends with this
        // statement, so wep is the only handle left. QDom nodes share their document, so it stays
        // alive through that handle.
        const TXMLWEP_MenuType wep = NewDefaultConfigDocument().Config_Wifi().Security().WEP_Menu();
        wep.SetDefault_Key(2);
        wep.Wep_Key4().SetHexa(QStringLiteral("0A0B0C0D0E"));
        QCOMPARE(wep.Default_Key(), 2);
        QCOMPARE(wep.Wep_Key4().Hexa(), QStringLiteral("0A0B0C0D0E"));
        // Loaded once and dropped, then loaded again with only a child kept, so that nothing but v
        // refers to the second document.
        WriteFile(Path("alone.xml"), "<Config/>");
        QVERIFY(LoadConfigDocument(Path("alone.xml")));
        const TXMLConfig_VorlentaType v = LoadConfigDocument(Path("alone.xml"))->Config_Vorlenta();
        v.SetLogin(QStringLiteral("seul"));
        // Climbing from v to its parent and wrapping that as a root shows the rest of the document
        // is still there.
        QVERIFY(
            ConfigDocumentBytes(TXMLConfigType(v.Element().parentNode().toElement())).contains("<Login>seul</Login>"));
    }

    // Reads and writes both go to the first of two same-named elements, and
    // a write appends a missing element after those already present.
    void duplicatesAndWriteOrder()
    {
        // Two Config_Vorlenta elements, and two Zone elements in the first one. Only the first of
        // each may be read or changed.
        WriteFile(Path("dup.xml"), "<Config><Config_Vorlenta><Zone>A</Zone><Zone>B</Zone></Config_Vorlenta>"
                                   "<Config_Vorlenta><Zone>C</Zone></Config_Vorlenta></Config>");
        const auto root = LoadConfigDocument(Path("dup.xml"));
        QVERIFY(root);
        const TXMLConfig_VorlentaType v = root->Config_Vorlenta();
        // The first Zone in document order is read, not the last.
        QCOMPARE(v.Zone(), QStringLiteral("A"));
        // Replaces the text of A's element in place; B stays next to it unchanged.
        v.SetZone(QStringLiteral("Z"));
        // Login is missing, so it is appended after the existing Zones, not moved to its place in
        // the default order.
        v.SetLogin(QStringLiteral("L"));
        // The output is re-indented, and the second Config_Vorlenta comes out untouched.
        QCOMPARE(ConfigDocumentBytes(*root),
                 QByteArray("<?xml version=\"1.0\"?>\n<Config>\n  <Config_Vorlenta>\n    <Zone>Z</Zone>\n"
                            "    <Zone>B</Zone>\n    <Login>L</Login>\n  </Config_Vorlenta>\n"
                            "  <Config_Vorlenta>\n    <Zone>C</Zone>\n  </Config_Vorlenta>\n</Config>\n"));
    }

    // The bytes hold the given element's tree and nothing else of its
    // document, whether the root stands alone in it (written as it stands)
    // or beside a declaration and comments (copied out first).
    void bytesOfTheGivenTree_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("inner"); // the root's first child instead of the root
        QTest::addColumn<QByteArray>("bytes");
        // Single quotes become double quotes, and the declaration carries only the version.
        const QByteArray whole = "<?xml version=\"1.0\"?>\n<Config>\n  <A x=\"1\">t</A>\n  <B/>\n</Config>\n";
        QTest::newRow("root alone") << "<Config><A x='1'>t</A><B/></Config>" << false << whole;
        // The ISO-8859-1 declaration and both comments are left out of the bytes; only the element
        // tree remains.
        QTest::newRow("declaration and comments beside the root")
            << "<?xml version='1.0' encoding='ISO-8859-1'?><!-- a --><Config><A x='1'>t</A><B/></Config><!-- b -->"
            << false << whole;
        // With the inner flag, A is written as a document of its own, under its own declaration.
        QTest::newRow("element further down") << "<Config><A x='1'>t</A><B/></Config>" << true
                                              << QByteArray("<?xml version=\"1.0\"?>\n<A x=\"1\">t</A>\n");
    }
    void bytesOfTheGivenTree()
    {
        QFETCH(QString, content);
        QFETCH(bool, inner);
        QFETCH(QByteArray, bytes);
        // Built with QDomDocument directly, so the loader's limits and checks play no part here.
        QDomDocument document;
        QVERIFY(document.setContent(content));
        const QDomElement root = document.documentElement();
        // TXMLConfigType wraps any element, even one that is not Config.
        QCOMPARE(ConfigDocumentBytes(TXMLConfigType(inner ? root.firstChildElement() : root)), bytes);
    }

    // A write leaves the leaf holding its new text alone, whatever the leaf
    // held before.
    void writeReplacesLeafContent_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("leaf");
        // The ampersand is escaped on output and read back as a plain character.
        QTest::newRow("text") << "<Login>old</Login>"
                              << "x&y" << QByteArray("<Login>x&amp;y</Login>");
        // The CDATA section is replaced by ordinary escaped text.
        QTest::newRow("CDATA") << "<Login><![CDATA[old]]></Login>"
                               << "x&y" << QByteArray("<Login>x&amp;y</Login>");
        // Mixed text and comment children all go, not only the first text node.
        QTest::newRow("text and comment") << "<Login>a<!-- c -->b</Login>"
                                          << "n" << QByteArray("<Login>n</Login>");
        // An element inside the leaf is removed too, so the leaf ends up holding text only.
        QTest::newRow("element inside") << "<Login><A>a</A></Login>"
                                        << "n" << QByteArray("<Login>n</Login>");
        QTest::newRow("nothing") << "<Login/>"
                                 << "n" << QByteArray("<Login>n</Login>");
        // An empty value leaves no text node, so the leaf is written as <Login/>.
        QTest::newRow("text emptied") << "<Login>old</Login>"
                                      << "" << QByteArray("<Login/>");
        // No Login before; the setter creates it after Zone.
        QTest::newRow("missing") << ""
                                 << "n" << QByteArray("<Login>n</Login>");
    }
    // Zone follows the placeholder so that the Login leaf has a sibling in every row.
    void writeReplacesLeafContent()
    {
        QFETCH(QString, before);
        QFETCH(QString, value);
        QFETCH(QByteArray, leaf);
        QDomDocument document;
        QVERIFY(document.setContent(
            QStringLiteral("<Config><Config_Vorlenta>%1<Zone>z</Zone></Config_Vorlenta></Config>").arg(before)));
        const TXMLConfigType root(document.documentElement());
        root.Config_Vorlenta().SetLogin(value);
        // The getter returns exactly what was set, even where the old content was CDATA or an
        // element.
        QCOMPARE(root.Config_Vorlenta().Login(), value);
        const QByteArray bytes = ConfigDocumentBytes(root);
        // Four spaces, because Login sits two levels below the root.
        QVERIFY2(bytes.contains(QByteArray("    " + leaf + "\n")), bytes.constData());
        // Exactly one Login tag, so no old element is left beside the new one.
        QCOMPARE(bytes.count("<Login"), 1);
    }

    // Every accessor gives back what was saved, including negative numbers,
    // markup characters and text beyond Latin-1.
    void saveAndLoadRoundTrip()
    {
        const TXMLConfigType root = NewDefaultConfigDocument();
        const TXMLConfig_VorlentaType v = root.Config_Vorlenta();
        // Markup characters, quotes and accented letters in one value.
        v.SetLogin(QStringLiteral("Élodie <&> \"ï\""));
        // Covers a negative number, INT_MAX and INT_MIN across integer leaves.
        v.SetServer_Port(-1);
        v.SetTimeOut_Config(2147483647);
        // The euro sign lies outside Latin-1, so a Latin-1 encoding would lose it.
        v.SetZone(QStringLiteral("Zone €"));
        v.SetBeep_Config(-2147483647 - 1);
        // DomainName is not in the default document, so this setter must create the element.
        root.Config_Wifi().Network_Setting().SetDomainName(QStringLiteral("exemple.fr"));
        root.Config_Wifi().Security().WEP_Menu().Wep_Key3().SetHexa(QStringLiteral("0A1B2C3D4E"));
        // Tab, line feed and the blanks around them must survive as part of the value.
        root.Config_Wifi().Security().EAP_Menu().SetEAP_Password(QStringLiteral(" a\tb\nc "));
        QVERIFY(SaveConfigDocument(root, Path("round.xml")));

        const QByteArray bytes = ReadFileBytes(Path("round.xml"));
        // The saved declaration has no encoding attribute, as in the default document.
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\"?>\n<Config>"));
        QVERIFY(bytes.contains("\xc3\x89lodie")); // UTF-8
        const auto loaded = LoadConfigDocument(Path("round.xml"));
        QVERIFY(loaded);
        // Snapshots cover every accessor, so one comparison checks all the values at once.
        QCOMPARE(SnapshotOf(*loaded), SnapshotOf(root));
    }

    // Text made only of blanks is a value like any other: saved and read
    // back unchanged, while the indentation between elements stays layout.
    void blankTextsRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("three spaces") << QStringLiteral("   ");
        QTest::newRow("eight spaces") << QStringLiteral("        ");
        QTest::newRow("one tab") << QStringLiteral("\t");
        QTest::newRow("one space") << QStringLiteral(" ");
        QTest::newRow("line feed and blanks") << QStringLiteral(" \n\t ");
    }
    // The same blank text goes into four leaves at different depths.
    void blankTextsRoundTrip()
    {
        QFETCH(QString, text);
        const TXMLConfigType root = NewDefaultConfigDocument();
        root.Config_Wifi().WLAN_Setting().SetSSID(text);
        root.Config_Wifi().Security().WPA_Menu().SetPassphrase(text);
        root.Config_Vorlenta().SetLogin(text);
        root.Config_Vorlenta().SetZone(text);
        QVERIFY(SaveConfigDocument(root, Path("blank.xml")));

        const auto loaded = LoadConfigDocument(Path("blank.xml"));
        QVERIFY(loaded);
        QCOMPARE(loaded->Config_Wifi().WLAN_Setting().SSID(), text);
        QCOMPARE(loaded->Config_Wifi().Security().WPA_Menu().Passphrase(), text);
        QCOMPARE(loaded->Config_Vorlenta().Login(), text);
        QCOMPARE(loaded->Config_Vorlenta().Zone(), text);
        // Besides the four leaves above, no other value changed on the way.
        QCOMPARE(SnapshotOf(*loaded), SnapshotOf(root));
        // Read back and written again, the file is the same to the byte: no
        // layout blank became a value and no value lost a blank.
        QCOMPARE(ConfigDocumentBytes(*loaded), ReadFileBytes(Path("blank.xml")));
    }

    // A file in another encoding is read in that encoding and saved as
    // UTF-8 under a declaration without encoding.
    void latin1FileSavedAsUtf8()
    {
        // \xe9 is a single byte here, valid only under the ISO-8859-1 declaration.
        WriteFile(Path("latin1.xml"),
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Config><Config_Vorlenta><Agent>\xe9t\xe9</Agent>"
                  "</Config_Vorlenta></Config>");
        const auto root = LoadConfigDocument(Path("latin1.xml"));
        QVERIFY(root);
        // Decoded according to the file's declaration, not as UTF-8.
        QCOMPARE(root->Config_Vorlenta().Agent(), QStringLiteral("été"));
        // Saved over the same file it was read from.
        QVERIFY(SaveConfigDocument(*root, Path("latin1.xml")));
        const QByteArray bytes = ReadFileBytes(Path("latin1.xml"));
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\"?>\n"));
        // Each é now takes two bytes, as UTF-8 requires.
        QVERIFY(bytes.contains("<Agent>\xc3\xa9t\xc3\xa9</Agent>"));
    }

    // The attributes are counted before the reading, with what is not
    // inside a tag left out: a file may hold any number of "=" in comments,
    // CDATA, processing instructions, quoted values and text. Each row is
    // read as it stands and in UTF-16 and UTF-32 of both byte orders.
    void attributesCountedInTagsOnly_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("refused"); // for more than 1024 attributes
        // One '=' more than the 1024 that are allowed.
        const QByteArray many(1025, '=');
        // Every '=' here is inside a PI, a quoted value (the single-quoted one also hides '>'), a
        // comment, CDATA or text. Only a= and b= count, which makes 2.
        QTest::newRow("= outside tags") << "<?xml version=\"1.0\"?><?pi " + many + "?><Config a=\"" + many + "\" b='>"
                                               + many + "'><!-- " + many + " --><A><![CDATA[" + many + "]]></A><B>"
                                               + many + "</B></Config>"
                                        << false;
        // 1025 bare '=' inside a tag are refused, even though this is not well-formed XML, because
        // the count runs before parsing.
        QTest::newRow("= in a tag") << "<Config " + many + "/>" << true;
        // a= plus 1024 more makes 1025. This is refused only if the quoted '>' did not end the
        // tag.
        QTest::newRow("> in a quoted value does not end the tag") << "<Config a='>'" + many.left(1024) + "/>" << true;
        // The comment holds "->", "--", "?>" and "]]>" and ends only at "-->"; the PI ends only at
        // "?>"; the CDATA ends only at "]]>". The 1025 inside <B must still be counted after all
        // three.
        QTest::newRow("after a comment, a PI and CDATA") << "<!-- -> -- ?> ]]> --><?pi ?<!-- ?><Config><A><![CDATA[ ]] "
                                                            "]]><B "
                                                                + many + "/></A></Config>"
                                                         << true;
        QTest::newRow("empty comment, PI and CDATA") << "<!----><?"
                                                        "?><Config><![CDATA[]]><A "
                                                            + many + "/></Config>"
                                                     << true;
        // An unterminated quote hides all 2050 '=' from the count, so this row fails, if at all,
        // for another reason.
        QTest::newRow("quote left open") << "<Config a=\"" + many + many << false;
        QTest::newRow("comment left open") << "<Config><!-- " + many + many << false;
    }
    void attributesCountedInTagsOnly()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, refused);
        const QString text = QString::fromLatin1(content);
        // The content is ASCII only, so every form holds the same characters, one or more bytes
        // each.
        const QList<QByteArray> forms = {
            content,
            QStringEncoder(QStringConverter::Utf16LE)(text),
            QStringEncoder(QStringConverter::Utf16BE)(text),
            QStringEncoder(QStringConverter::Utf32LE)(text),
            QStringEncoder(QStringConverter::Utf32BE)(text),
        };
        for (const QByteArray &bytes : forms) {
            const TConfigXml xml = ParseConfigXml(bytes);
            // Only whether the attribute reason was given is compared; a parse failure for another
            // reason counts as not refused.
            QCOMPARE(xml.Reason == QStringLiteral("ses balises portent plus de 1024 attributs"), refused);
        }
    }

    void loadFailures_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("path");       // empty: a file written with content
        QTest::addColumn<QString>("reason");
        // Empty content and an empty path together mean no file is written.
        QTest::newRow("missing file") << QByteArray() << QString() << QStringLiteral(": le fichier n'existe pas");
        // Must be refused without being opened, since opening it for reading would block.
        QTest::newRow("FIFO without writer")
            << QByteArray() << Path("pipe.xml") << QStringLiteral(": ce n'est pas un fichier ordinaire");
        // A device with endless content, refused by its file type.
        QTest::newRow("device") << QByteArray() << QStringLiteral("/dev/zero")
                                << QStringLiteral(": ce n'est pas un fichier ordinaire");
        QTest::newRow("folder") << QByteArray() << m_dir.path() << QStringLiteral(": c'est un dossier");
        // One blank, because empty content would mean no file at all.
        QTest::newRow("empty file") << QByteArray(" ") << QString()
                                    << QStringLiteral("n'est pas un document XML correct");
        // "<Config/>" is 9 characters, so the junk starts at column 10.
        QTest::newRow("text after root") << QByteArray("<Config/>junk") << QString()
                                         << QStringLiteral(
                                                "(ligne 1, colonne 10) : du contenu suit la fin de l'élément racine");
        // Only a root named Config is accepted, even when a Config element lies inside.
        QTest::newRow("other root") << QByteArray("<Konfig><Config/></Konfig>") << QString()
                                    << QStringLiteral("son élément racine est « Konfig »");
        // 100000 open elements, never closed; the refusal must come from the depth past 64, not
        // from reaching the end.
        QByteArray deep = "<Config>";
        for (int i = 0; i < 100000; ++i)
            deep += "<a>";
        QTest::newRow("deep nesting") << deep << QString() << QStringLiteral("imbriqués sur plus de 64 niveaux");
        // Tags plus kMaxConfigFileSize bytes of text, so the file is over the limit by the tag
        // bytes.
        QTest::newRow("too large") << QByteArray("<Config>") + QByteArray(kMaxConfigFileSize, 'x') + "</Config>"
                                   << QString() << QStringLiteral("trop gros");
        // Each entity from b to j holds ten references to the previous one. Starting from ten
        // characters in a, j would expand to 10^10 characters. The file is refused for its DOCTYPE
        // before any expansion happens.
        QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE Config [<!ENTITY a \"aaaaaaaaaa\">";
        for (int i = 1; i < 10; ++i)
            laughs += QStringLiteral("<!ENTITY %1 \"&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;\">")
                          .arg(QChar(u'a' + i))
                          .arg(QChar(u'a' + i - 1))
                          .toLatin1();
        laughs += "]><Config><Config_Vorlenta><Zone>&j;</Zone></Config_Vorlenta></Config>";
        QTest::newRow("entity expansion") << laughs << QString() << QStringLiteral("DOCTYPE");

        // Trees no configuration comes near, refused before they cost
        // minutes or gigabytes.
        QByteArray attributes = "<Config";
        // 80000 attributes on the root, far over the 1024 limit.
        for (int i = 0; i < 80000; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"\"";
        attributes += "/>";
        QTest::newRow("80000 attributes on one tag")
            << attributes << QString() << QStringLiteral("ses balises portent plus de 1024 attributs");
        // The same characters as UTF-16 in host byte order: two bytes each, because all of them
        // are ASCII.
        QTest::newRow("same, in UTF-16") << QByteArray(
            reinterpret_cast<const char *>(QString::fromLatin1(attributes).utf16()), attributes.size() * 2)
                                         << QString() << QStringLiteral("plus de 1024 attributs");
        // 2000 elements with one attribute each, so the limit applies to the whole file, not to
        // each tag.
        QByteArray spread = "<Config>";
        for (int i = 0; i < 2000; ++i)
            spread += "<e a=\"1\"/>";
        spread += "</Config>";
        QTest::newRow("attributes spread over elements")
            << spread << QString() << QStringLiteral("plus de 1024 attributs");
        // One million empty elements against a limit of 4096.
        QTest::newRow("1000000 elements") << QByteArray("<Config>") + QByteArray("<a/>").repeated(1000000) + "</Config>"
                                          << QString() << QStringLiteral("il contient plus de 4096 éléments");
    }
    void loadFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // Rows with no path of their own use bad.xml. It is removed first so that an earlier row's
        // file cannot turn "missing file" into something else.
        if (path.isEmpty()) {
            path = Path("bad.xml");
            QFile::remove(path);
            if (!content.isEmpty())
                WriteFile(path, content);
        }
        QString error;
        const auto root = LoadConfigDocument(path, &error);
        QVERIFY(!root);
        // Both the reason and the path must appear in the message.
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY2(error.contains(path), qPrintable(error));
    }

    // The parser's faults in French, with where they stand.
    void xmlFaultMessages_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message"); // after "Le fichier « path » "
        QTest::newRow("truncated") << QByteArray(
            "<?xml version=\"1.0\"?>\n<Config>\n  <Config_Vorlenta>\n    <Login>ab")
                                   << QStringLiteral("n'est pas un document XML correct (ligne 4, colonne 13) : "
                                                     "le fichier s'arrête avant la fin de l'élément « Login »");
        // 8 + 6 + 1 + 9 characters: the fault is reported at 24, after the whole wrong end tag.
        QTest::newRow("mismatched tag") << QByteArray("<Config><Zone>1</Config>")
                                        << QStringLiteral(
                                               "n'est pas un document XML correct (ligne 1, colonne 24) : "
                                               "la balise de fin ne correspond pas à l'élément ouvert « Zone »");
        // <Config> and <Zone> make 14, and "&zz;" ends at 18.
        QTest::newRow("undeclared entity")
            << QByteArray("<Config><Zone>&zz;</Zone></Config>")
            << QStringLiteral("n'est pas un document XML correct (ligne 1, colonne 18) : "
                              "l'entité « zz » n'est pas déclarée");
        QTest::newRow("only blanks") << QByteArray("  \n")
                                     << QStringLiteral("n'est pas un document XML correct (ligne 1, colonne 0) : "
                                                       "le fichier s'arrête avant son premier élément");
    }
    void xmlFaultMessages()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = Path("fault.xml");
        WriteFile(path, content);
        QString error;
        QVERIFY(!LoadConfigDocument(path, &error));
        // The whole message is checked: the quoted path, then the parser's fault in French.
        QCOMPARE(error, QStringLiteral("Le fichier « ") + path + QStringLiteral(" » ") + message);
    }

    void hugeTextLoads()
    {
        // 3 MiB, that is 3145728 bytes, in a single leaf. A large text value is not refused by
        // itself.
        const QByteArray text(3 * 1024 * 1024, 'x');
        WriteFile(Path("huge.xml"), "<Config><Config_Vorlenta><Agent>" + text + "</Agent></Config_Vorlenta></Config>");
        const auto root = LoadConfigDocument(Path("huge.xml"));
        QVERIFY(root);
        QCOMPARE(root->Config_Vorlenta().Agent().size(), text.size());
    }

    // A refused save leaves the previous file exactly as it was.
    void failedSaveKeepsPreviousFile_data()
    {
        QTest::addColumn<QString>("target"); // relative to the test folder
        QTest::addColumn<QString>("badText");
        QTest::addColumn<QString>("reason");
        // U+0001 cannot appear in XML 1.0. The reason names the leaf by its path from the root.
        QTest::newRow("control character")
            << QStringLiteral("keep.xml") << QStringLiteral("a\x01z") << QStringLiteral("Config/Config_Vorlenta/Agent");
        // The folder does not exist and nothing is written beforehand. An empty reason matches any
        // message.
        QTest::newRow("missing folder") << QStringLiteral("nowhere/keep.xml") << QString() << QString();
        // A folder stands where the file should be.
        QTest::newRow("target is a folder") << QStringLiteral("folder.xml") << QString() << QString();
    }
    void failedSaveKeepsPreviousFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, badText);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(target);
        const QByteArray previous = "<Config/>\n";
        // Only the keep.xml row has a previous file to protect; the folder row makes a directory
        // under the target name instead.
        if (target == QLatin1String("folder.xml"))
            QVERIFY(QDir(m_dir.path()).mkpath(target));
        else if (!target.contains(QLatin1Char('/')))
            WriteFile(path, previous);

        const TXMLConfigType root = NewDefaultConfigDocument();
        // In the rows without a bad text, Agent is simply set to empty text.
        root.Config_Vorlenta().SetAgent(badText);
        QString error;
        QVERIFY(!SaveConfigDocument(root, path, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Impossible d'enregistrer « ") + path), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // Only keep.xml had previous bytes, and they must still be there to the byte.
        if (!target.contains(QLatin1Char('/')) && target != QLatin1String("folder.xml"))
            QCOMPARE(ReadFileBytes(path), previous);
        // QStringList::filter matches substrings, so any "keep.xml." file found here is a
        // temporary left behind. A missing folder lists nothing.
        QCOMPARE(QDir(QFileInfo(path).absolutePath())
                     .entryList(QDir::Files | QDir::Hidden)
                     .filter(QStringLiteral("keep.xml.")),
                 QStringList()); // no temporary left behind
    }

    // Save never turns a FIFO or a device into a regular file, and a file
    // made read-only is refused even to root.
    void saveRefusesTarget_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << Path("pipe.xml") << QStringLiteral("ce n'est pas un fichier ordinaire");
        QTest::newRow("device") << QStringLiteral("/dev/null") << QStringLiteral("ce n'est pas un fichier ordinaire");
        // Root could write this file, but the save must still refuse it.
        QTest::newRow("read-only file") << Path("read-only.xml") << QStringLiteral("le fichier est en lecture seule");
    }
    void saveRefusesTarget()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // Only the read-only row creates its target; the FIFO exists from initTestCase, and
        // /dev/null exists on the system.
        const bool regular = path == Path("read-only.xml");
        if (regular) {
            WriteFile(path, "<Config/>\n");
            // r--r-----, with no write bit for anyone.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        }
        const QFileInfo before(path);
        QString error;
        QVERIFY(!SaveConfigDocument(NewDefaultConfigDocument(), path, &error));
        // The exact message: the quoted path followed by the reason.
        QCOMPARE(error, QStringLiteral("Impossible d'enregistrer « ") + path + QStringLiteral(" » : ") + reason);
        // The FIFO is still a FIFO; /dev/null did not become a regular file; the read-only file
        // kept its bytes.
        if (path == Path("pipe.xml"))
            QVERIFY(IsFifo(path));
        else if (regular)
            QCOMPARE(ReadFileBytes(path), QByteArray("<Config/>\n"));
        else
            QVERIFY(!QFileInfo(path).isFile());
    }

    // A writable configuration in a folder where no temporary file can be
    // made (a shared folder) is saved in place.
    void saveInReadOnlyFolder()
    {
        // On Windows the test skips here; on POSIX the macro does nothing.
        ORVANDEL_NEEDS_SECOND_USER();
        const QString folder = Path("shared");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/config.xml");
        WriteFile(path, "<Config/>\n");
        // Lets "nobody" reach the file when the tests run as root.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ExeOwner | QFileDevice::ExeOther));
        // After the chown, "nobody" owns both folder and file when running as root; otherwise the
        // test user keeps them.
        GiveToUnprivileged(folder);
        GiveToUnprivileged(path);
        // r-x for the owner as well, so no one can create a temporary file in the folder, while
        // the file itself stays writable by its owner.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                  | QFileDevice::ExeOther));
        const TXMLConfigType root = NewDefaultConfigDocument();
        root.Config_Vorlenta().SetLogin(QStringLiteral("partagé"));
        // The save runs in a child as "nobody" when running as root; root is copied with the rest
        // of the process memory at fork.
        QVERIFY(RunUnprivileged([&] { return SaveConfigDocument(root, path); }));
        // Write access is restored so that the checks below and the removal of the temporary
        // folder can proceed.
        QVERIFY(
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // The file now holds exactly the document's bytes, written in place.
        QCOMPARE(ReadFileBytes(path), ConfigDocumentBytes(root));
        // Only config.xml is there, with no temporary file created and left behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("config.xml")});
    }
};

// Registered under the name config_document, taken from this file's name.
ORVANDEL_TEST_MAIN(TestConfigDocument)

} // namespace
} // namespace tst_config_document

#include "tst_config_document.moc"
