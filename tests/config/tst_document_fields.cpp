// What the window takes from a document (ReadDocumentFields): which
// element each field is read from when a file holds more, fewer or other
// elements than a saved configuration.

#include "config_document.h"
#include "document_fields.h"
#include "test_registry.h"

#include <QDomDocument>
#include <QTest>

namespace tst_document_fields {
namespace {

namespace {
// An unparsable string gives a default-constructed root, which the test rejects through IsNull
// before reading. Otherwise the root is the top element (<Config>), and every field lookup starts
// from it.
TXMLConfigType Parse(const QString &xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return {};
    return TXMLConfigType(document.documentElement());
}

// A field's value as text (an integer field's number), by element name.
QString ValueOf(const TDocumentFields &d, const QString &element)
{
    // This is a linear search of kConfigFields by element name. Index i into the table is also the
    // index into d.Number and d.Text. An integer kind answers with its number as text (Beep_Config
    // read as 2 gives "2"); any other kind answers with its text.
    for (std::size_t i = 0; i < kConfigFieldCount; ++i) {
        if (FieldElementName(kConfigFields[i]) == element)
            return IsIntegerKind(kConfigFields[i].Kind) ? QString::number(d.Number[i]) : d.Text[i];
    }
    // No expected value in the rows equals this text, not even the empty one. A misspelt element
    // name in a row therefore fails the comparison instead of passing as an empty field.
    return QStringLiteral("no such field");
}
} // namespace

class TestDocumentFields : public QObject
{
    Q_OBJECT

private slots:
    // Each row is a document plus expected values for some of its fields. Fields not listed in a
    // row are not checked.
    void fieldsReadFromTheirElements_data()
    {
        QTest::addColumn<QString>("xml");
        // An entry is split at its first '='. An empty right side ("Login=") means the field reads
        // as empty text.
        QTest::addColumn<QStringList>("values"); // element=value
        QTest::newRow("first of two same-named leaves")
            << "<Config><Config_Vorlenta><Login>a</Login><Server_Port>1</Server_Port><Login>b</Login>"
               "<Server_Port>2</Server_Port></Config_Vorlenta></Config>"
            << QStringList{"Login=a", "Server_Port=1"};
        // Vibreur_Config is absent from this document, so it reads as its read default, 1. The
        // comment and the stray text around the leaves change nothing.
        QTest::newRow("in any order, between comments and text")
            << "<Config><Config_Vorlenta>x<!-- c --><Zone>z</Zone> y <Beep_Config>2</Beep_Config><Login>l</Login>"
               "</Config_Vorlenta></Config>"
            << QStringList{"Zone=z", "Beep_Config=2", "Login=l", "Vibreur_Config=1"};
        // DHCP and SSID placed under Config_Vorlenta read as 0 and empty, and Login placed under
        // WLAN_Setting reads as empty. Each field is looked up only under its own group path.
        QTest::newRow("a leaf under another group's element is not that field")
            << "<Config><Config_Vorlenta><DHCP>1</DHCP><SSID>s</SSID></Config_Vorlenta>"
               "<Config_Wifi><WLAN_Setting><Login>w</Login></WLAN_Setting></Config_Wifi></Config>"
            << QStringList{"DHCP=0", "SSID=", "Login="};
        QTest::newRow("only the first group element of its name")
            << "<Config><Config_Vorlenta><Login>a</Login></Config_Vorlenta>"
               "<Config_Vorlenta><Login>b</Login><Agent>g</Agent></Config_Vorlenta></Config>"
            << QStringList{"Login=a", "Agent="};
        // The nested Login's text is joined to Agent's own text ("a" + "x" = "ax"), and Login is
        // not taken from inside Agent.
        QTest::newRow("a leaf's own children are part of its text, not fields")
            << "<Config><Config_Vorlenta><Agent>a<Login>x</Login></Agent></Config_Vorlenta></Config>"
            << QStringList{"Agent=ax", "Login="};
        // The comment is dropped, and CDATA content is taken literally: "a", "b" and "<c>" give
        // "ab<c>".
        QTest::newRow("text in pieces, or in CDATA")
            << "<Config><Config_Vorlenta><Login>a<!-- c -->b<![CDATA[<c>]]></Login><Agent><![CDATA[&]]></Agent>"
               "</Config_Vorlenta></Config>"
            << QStringList{"Login=ab<c>", "Agent=&"};
        QTest::newRow("every group of the Wi-Fi part")
            << "<Config><Config_Wifi><Security><Authentification>0</Authentification><WPA_Menu>"
               "<Passphrase>p</Passphrase></WPA_Menu><WEP_Menu><Default_Key>3</Default_Key><Wep_Key2><Ascii>k</Ascii>"
               "</Wep_Key2></WEP_Menu></Security><Network_Setting><Gateway>g</Gateway></Network_Setting>"
               "<WLAN_Setting><Preamble>2</Preamble></WLAN_Setting></Config_Wifi></Config>"
            << QStringList{"Authentification=0", "Passphrase=p", "Default_Key=3", "Wep_Key2=k",
                           "Gateway=g",          "Preamble=2",   "Local_IP="};
        // An integer field reads as its read default (Beep_Config 1, TimeOut_Config 30, DHCP 0),
        // and a text field reads as empty.
        QTest::newRow("nothing but the root: read defaults")
            << "<Config/>" << QStringList{"Beep_Config=1", "TimeOut_Config=30", "DHCP=0", "Login="};
    }
    void fieldsReadFromTheirElements()
    {
        QFETCH(QString, xml);
        QFETCH(QStringList, values);
        const TXMLConfigType root = Parse(xml);
        QVERIFY(!root.IsNull());
        const TDocumentFields d = ReadDocumentFields(root);
        for (const QString &pair : values) {
            // section(sep, 1) takes everything after the first '='. A value may therefore itself
            // contain '='.
            const QString element = pair.section(QLatin1Char('='), 0, 0);
            QCOMPARE(ValueOf(d, element), pair.section(QLatin1Char('='), 1));
        }
    }

    // The reading stops at the first integer element, in the table's order,
    // that is not a number; the group elements it went through so far are
    // created on the way, as the typed accessors create them.
    void firstBadIntegerStops()
    {
        // Three integer leaves hold non-numbers, but the error names '8 0'. Server_Port therefore
        // comes before TimeOut_Config and Preamble in the table's order.
        const TXMLConfigType root = Parse(
            QStringLiteral("<Config><Config_Wifi><WLAN_Setting><Preamble>p</Preamble></WLAN_Setting></Config_Wifi>"
                           "<Config_Vorlenta><TimeOut_Config>t</TimeOut_Config><Server_Port>8 0</Server_Port>"
                           "</Config_Vorlenta></Config>"));
        try {
            ReadDocumentFields(root);
            QFAIL("no conversion error");
        } catch (const TConversionError &error) {
            QCOMPARE(error.Message(), QStringLiteral("'8 0' n'est pas une valeur entière correcte"));
        }
        // Network_Setting is missing from the written bytes. The read stopped before reaching that
        // group's fields, so it never created the group.
        const QByteArray bytes = ConfigDocumentBytes(root);
        QVERIFY2(!bytes.contains("Network_Setting"), bytes.constData());

        // With Preamble as the only bad leaf, the read gets further. Network_Setting and
        // Config_Vorlenta are created before Preamble's error, and each is appended after the
        // elements already present.
        const TXMLConfigType wifi = Parse(QStringLiteral(
            "<Config><Config_Wifi><WLAN_Setting><Preamble>p</Preamble></WLAN_Setting></Config_Wifi></Config>"));
        QVERIFY_THROWS_EXCEPTION(TConversionError, ReadDocumentFields(wifi));
        // The written form puts the declaration on its own line, indents by two spaces, and writes
        // a group created empty as a self-closing element.
        QCOMPARE(ConfigDocumentBytes(wifi),
                 QByteArray("<?xml version=\"1.0\"?>\n<Config>\n  <Config_Wifi>\n    <WLAN_Setting>\n"
                            "      <Preamble>p</Preamble>\n    </WLAN_Setting>\n    <Network_Setting/>\n"
                            "  </Config_Wifi>\n  <Config_Vorlenta/>\n</Config>\n"));
    }
};

ORVANDEL_TEST_MAIN(TestDocumentFields)

} // namespace
} // namespace tst_document_fields

#include "tst_document_fields.moc"
