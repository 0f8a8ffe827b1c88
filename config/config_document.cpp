/*
 * Maps the scanner configuration XML onto typed node handles. Each handle wraps a QDomElement,
 * reads its leaf elements as text or integers, and creates missing child elements on first access,
 * so a child getter can change the tree. Rows of the field table reach their element through
 * FieldNode, and TFieldNodes reuses the last node for consecutive rows of one group. Documents are
 * made empty or from the table's default texts, loaded through a size-limited reader and the
 * parser, and saved only after every text in the tree is checked against XML 1.0, with the
 * declaration written by hand.
 */
#include "config_document.h"

#include "config_parser.h"
#include "error.h"
#include "field_table.h"
#include "file_access.h"

#include <QDomText>
#include <QList>

#include <array>

// ---------------------------------------------------------------- base node

QDomElement TXMLConfigNode::ChildNode(const QString &name) const
{
    // A handle with no element, such as a WEP key number outside 1 to 4, yields a null element
    // here, which makes every write through it a no-op.
    if (m_element.isNull())
        return {};
    QDomElement child = m_element.firstChildElement(name);
    // A missing child is created and appended at the end of its parent, so in a new document the
    // order of first accesses sets the order of elements.
    if (child.isNull()) {
        QDomDocument document = m_document; // handles share the same tree
        QDomElement parent = m_element;
        child = document.createElement(name);
        parent.appendChild(child);
    }
    return child;
}

QString ElementText(const QDomElement &element)
{
    // A leaf holds one text node nearly always: its value is shared as it
    // stands, where text() would copy it into a new string.
    const QDomNode only = element.firstChild();
    // Several children, an element child or a single empty text node fall through to text(), which
    // joins all text below the element. An absent element gives an empty string.
    if (!only.isNull() && only.nextSibling().isNull() && (only.isText() || only.isCDATASection())) {
        QString value = only.nodeValue();
        if (!value.isEmpty())
            return value;
    }
    return element.text();
}

QString TXMLConfigNode::ReadString(const QString &name) const
{
    // Reading never creates anything: firstChildElement on a missing or null element gives a null
    // element, whose text is empty.
    return ElementText(m_element.firstChildElement(name));
}

qint32 TXMLConfigNode::ReadInteger(const QString &name, qint32 readDefault) const
{
    // A missing element therefore reads as readDefault, just like an empty one.
    return IntegerOfText(ReadString(name), readDefault);
}

// Surrounding whitespace is ignored and only base 10 is accepted. " 42 " gives 42, "" or "  "
// gives readDefault, and "4x" or "0x10" throws TConversionError carrying the untrimmed text.
qint32 IntegerOfText(const QString &text, qint32 readDefault)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return readDefault;
    bool ok = false;
    const qint32 value = trimmed.toInt(&ok, 10);
    if (!ok)
        throw TConversionError(text);
    return value;
}

void TXMLConfigNode::WriteString(const QString &name, const QString &value) const
{
    // Writing creates the element if it is missing, so only a handle with no element returns here.
    QDomElement element = ChildNode(name);
    if (element.isNull())
        return;
    // A leaf holding one text node keeps that node with the new text,
    // instead of one node freed and another made for every write.
    QDomNode only = element.firstChild();
    // An empty value never takes this path, and the CDATA test keeps a CDATA child from being
    // rewritten in place.
    if (!value.isEmpty() && !only.isNull() && only.nextSibling().isNull() && only.isText() && !only.isCDATASection()) {
        only.setNodeValue(value);
        return;
    }
    // Any other content, such as several nodes, a CDATA section or a child element, is removed
    // entirely. Writing "" then leaves the element present but with no child at all.
    while (!element.firstChild().isNull())
        element.removeChild(element.firstChild());
    if (!value.isEmpty())
        element.appendChild(element.ownerDocument().createTextNode(value));
}

void TXMLConfigNode::WriteInteger(const QString &name, qint32 value) const
{
    // Plain decimal with a leading minus for negatives, which IntegerOfText reads back to the same
    // value.
    WriteString(name, QString::number(value));
}

// ---------------------------------------------------------------- accessors

#define CONFIG_STRING(Class, Name)                                                                                     \
    QString Class::Name() const                                                                                        \
    {                                                                                                                  \
        return ReadString(QStringLiteral(#Name));                                                                      \
    }                                                                                                                  \
    void Class::Set##Name(const QString &value) const                                                                  \
    {                                                                                                                  \
        WriteString(QStringLiteral(#Name), value);                                                                     \
    }

// The read default is the field table's.
#define CONFIG_INTEGER(Class, Name)                                                                                    \
    qint32 Class::Name() const                                                                                         \
    {                                                                                                                  \
        return ReadInteger(QStringLiteral(#Name), ORVANDEL_FIELD(#Name)::Def.ReadDefault);                             \
    }                                                                                                                  \
    void Class::Set##Name(qint32 value) const                                                                          \
    {                                                                                                                  \
        WriteInteger(QStringLiteral(#Name), value);                                                                    \
    }

// Child getters go through ChildNode and so create the element when it is missing. The setters
// above are const because they change the shared DOM tree, not the handle.
#define CONFIG_CHILD(Class, ChildClass, Name)                                                                          \
    ChildClass Class::Name() const                                                                                     \
    {                                                                                                                  \
        return ChildClass(ChildNode(QStringLiteral(#Name)));                                                           \
    }

// Each line expands to a getter named after the element and, for leaves, a Set setter; the element
// name is the accessor's name as spelled.
CONFIG_STRING(TXMLWep_KeyType, Ascii)
CONFIG_STRING(TXMLWep_KeyType, Hexa)

CONFIG_INTEGER(TXMLWEP_MenuType, Wep_Setting)
CONFIG_INTEGER(TXMLWEP_MenuType, Default_Key)
CONFIG_INTEGER(TXMLWEP_MenuType, Wep_Key_Length)
CONFIG_CHILD(TXMLWEP_MenuType, TXMLWep_Key1Type, Wep_Key1)
CONFIG_CHILD(TXMLWEP_MenuType, TXMLWep_Key2Type, Wep_Key2)
CONFIG_CHILD(TXMLWEP_MenuType, TXMLWep_Key3Type, Wep_Key3)
CONFIG_CHILD(TXMLWEP_MenuType, TXMLWep_Key4Type, Wep_Key4)

TXMLWep_KeyType TXMLWEP_MenuType::Wep_Key(int number) const
{
    // Numbers other than 1 to 4 give a handle with no element, so reads return empty text and
    // writes are dropped.
    switch (number) {
    case 1: return Wep_Key1();
    case 2: return Wep_Key2();
    case 3: return Wep_Key3();
    case 4: return Wep_Key4();
    default: return TXMLWep_KeyType();
    }
}

CONFIG_INTEGER(TXMLWPA_MenuType, WPA_Setting)
CONFIG_INTEGER(TXMLWPA_MenuType, WPA2_Setting)
CONFIG_STRING(TXMLWPA_MenuType, Passphrase)

CONFIG_INTEGER(TXMLEAP_MenuType, EAP_Setting)
CONFIG_STRING(TXMLEAP_MenuType, EAP_ID)
CONFIG_STRING(TXMLEAP_MenuType, EAP_Password)

CONFIG_INTEGER(TXMLSecurityType, Authentification)
CONFIG_CHILD(TXMLSecurityType, TXMLWEP_MenuType, WEP_Menu)
CONFIG_CHILD(TXMLSecurityType, TXMLEAP_MenuType, EAP_Menu)
CONFIG_CHILD(TXMLSecurityType, TXMLWPA_MenuType, WPA_Menu)

CONFIG_INTEGER(TXMLNetwork_SettingType, DHCP)
CONFIG_STRING(TXMLNetwork_SettingType, Local_IP)
CONFIG_STRING(TXMLNetwork_SettingType, SubNet_Mask)
CONFIG_STRING(TXMLNetwork_SettingType, DNS_Server)
CONFIG_STRING(TXMLNetwork_SettingType, Gateway)
CONFIG_STRING(TXMLNetwork_SettingType, DomainName)

CONFIG_STRING(TXMLWLAN_SettingType, Local_Name)
CONFIG_STRING(TXMLWLAN_SettingType, SSID)
CONFIG_INTEGER(TXMLWLAN_SettingType, System_Scale)
CONFIG_INTEGER(TXMLWLAN_SettingType, Preamble)
CONFIG_INTEGER(TXMLWLAN_SettingType, Power_Saving)
CONFIG_INTEGER(TXMLWLAN_SettingType, Ad_Hoc)

CONFIG_CHILD(TXMLConfig_WifiType, TXMLNetwork_SettingType, Network_Setting)
CONFIG_CHILD(TXMLConfig_WifiType, TXMLWLAN_SettingType, WLAN_Setting)
CONFIG_CHILD(TXMLConfig_WifiType, TXMLSecurityType, Security)

CONFIG_STRING(TXMLConfig_VorlentaType, Login)
CONFIG_STRING(TXMLConfig_VorlentaType, Password)
CONFIG_STRING(TXMLConfig_VorlentaType, Password_MD5)
CONFIG_STRING(TXMLConfig_VorlentaType, Server_Address)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Server_Port)
CONFIG_STRING(TXMLConfig_VorlentaType, Agent)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Agent_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Http_Version)
CONFIG_STRING(TXMLConfig_VorlentaType, Server_Host)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Ardane)
CONFIG_STRING(TXMLConfig_VorlentaType, Server_Preprod)
CONFIG_INTEGER(TXMLConfig_VorlentaType, TimeOut_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Decompostage_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Veltrane_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Asynchro_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Notif_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Listing_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Phone_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Place_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Name_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, History_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Offline_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, RepCheck_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, RepCheck_Tolerance)
CONFIG_STRING(TXMLConfig_VorlentaType, Zone)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Zone_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, BilletsJour_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, ExternCheck_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, DoubleScanCheck_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, DoubleScanCheck_Tolerance)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Comp_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, SdCard_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Beep_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Vibreur_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, FullHistory_Config)
CONFIG_INTEGER(TXMLConfig_VorlentaType, ManualCounter_Config)

CONFIG_CHILD(TXMLConfigType, TXMLConfig_VorlentaType, Config_Vorlenta)
CONFIG_CHILD(TXMLConfigType, TXMLConfig_WifiType, Config_Wifi)

#undef CONFIG_STRING
#undef CONFIG_INTEGER
#undef CONFIG_CHILD

// ---------------------------------------------------------------- documents

TXMLConfigType NewConfigDocument()
{
    // The new document holds only the root element Config; everything below it appears as
    // accessors or writes first touch it.
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Config"));
    document.appendChild(root);
    return TXMLConfigType(root);
}

TXMLConfigNode FieldNode(const TXMLConfigType &root, const TFieldDef &field)
{
    // The Wi-Fi element only for its own fields: touching it creates it, and
    // a new document's elements come in the order they are first touched.
    if (field.Group == TFieldGroup::Vorlenta)
        return root.Config_Vorlenta();
    const TXMLConfig_WifiType wifi = root.Config_Wifi();
    switch (field.Group) {
    case TFieldGroup::Vorlenta: break;
    case TFieldGroup::Network: return wifi.Network_Setting();
    case TFieldGroup::Wlan: return wifi.WLAN_Setting();
    case TFieldGroup::Security: return wifi.Security();
    case TFieldGroup::Wep:
        if (const int number = WepKeyNumber(field))
            return wifi.Security().WEP_Menu().Wep_Key(number);
        return wifi.Security().WEP_Menu();
    case TFieldGroup::Wpa: return wifi.Security().WPA_Menu();
    case TFieldGroup::Eap: return wifi.Security().EAP_Menu();
    }
    return {};
}

const TXMLConfigNode &TFieldNodes::Of(const TFieldDef &field)
{
    // The cached node is reused only when this row follows one of the same group and neither row
    // is a WEP key row, since key rows of one group map to different key elements. Only a pointer
    // to the last row is kept, so rows must come from a table that outlives this object.
    if (!m_last || m_last->Group != field.Group || WepKeyNumber(*m_last) || WepKeyNumber(field))
        m_node = FieldNode(m_root, field);
    m_last = &field;
    return m_node;
}

QString ReadFieldText(const TXMLConfigType &root, const TFieldDef &field)
{
    const TXMLConfigNode node = FieldNode(root, field);
    const QString &name = FieldElementName(field);
    // Integer fields are normalised through the number. " 7" reads back as "7", an empty or
    // missing element gives the row's read default, and non-numeric text throws from
    // IntegerOfText.
    if (IsIntegerKind(field.Kind))
        return QString::number(node.ReadInteger(name, field.ReadDefault));
    return node.ReadString(name);
}

namespace {

// The default document's text of each row, made once.
const QString &DocumentText(const TFieldDef &field)
{
    static const std::array<QString, kConfigFieldCount> texts = [] {
        std::array<QString, kConfigFieldCount> made;
        for (std::size_t i = 0; i < kConfigFieldCount; ++i)
            made[i] = QString::fromUtf8(kConfigFields[i].DocumentText);
        return made;
    }();
    // The index comes from the row's address, so field must be an element of kConfigFields itself,
    // not a copy.
    return texts[std::size_t(&field - kConfigFields)];
}

} // namespace

TXMLConfigType NewDefaultConfigDocument()
{
    const TXMLConfigType root = NewConfigDocument();
    QDomDocument document = root.OwnerDocument();
    // Every leaf is new here: appended at once, as WriteString appends a
    // missing one, without first looking through its parent for it.
    auto appendLeaf = [&document](QDomElement parent, const QString &name, const QString &text) {
        QDomElement leaf = document.createElement(name);
        if (!text.isEmpty())
            leaf.appendChild(document.createTextNode(text));
        parent.appendChild(leaf);
    };
    // Rows are visited in table order. Because group elements are created on first touch, that
    // order also fixes the element order of the written file.
    TFieldNodes nodes(root);
    for (const TFieldDef &field : kConfigFields) {
        // Rows without a document text get no element at all in the default document.
        if (!field.DocumentText)
            continue;
        const QDomElement node = nodes.Of(field).Element();
        const QString &text = DocumentText(field);
        // A WEP key row stands for a key element that holds both an Ascii and a Hexa leaf, each
        // given the same default text.
        if (WepKeyNumber(field)) {
            appendLeaf(node, QStringLiteral("Ascii"), text);
            appendLeaf(node, QStringLiteral("Hexa"), text);
        } else {
            appendLeaf(node, FieldElementName(field), text);
        }
    }
    return root;
}

namespace {

bool IsXmlCharacter(char32_t c)
{
    // The XML 1.0 Char production. Tab, LF and CR are the only characters below 0x20 it allows,
    // and it excludes surrogates, U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// First element (by path) whose text XML 1.0 cannot hold; empty if none.
QString FindUnwritableText(const QDomElement &element, const QString &path)
{
    // The search is depth first in document order, so the first offending element in the written
    // file is reported. Text, CDATA and comment nodes are all checked, and the path names the
    // element that directly holds the character: with a root named Config, a U+0001 in the SSID
    // gives Config/Config_Wifi/WLAN_Setting/SSID.
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement()) {
            const QDomElement child = node.toElement();
            const QString found = FindUnwritableText(child, path + QLatin1Char('/') + child.tagName());
            if (!found.isEmpty())
                return found;
        } else if (node.isCharacterData()) {
            const QString text = node.nodeValue();
            for (char32_t c : text.toUcs4()) {
                if (!IsXmlCharacter(c))
                    return path;
            }
        }
    }
    return QString();
}

} // namespace

std::optional<TXMLConfigType> LoadConfigDocument(const QString &fileName, QString *errorText)
{
    auto fail = [&](const QString &text) -> std::optional<TXMLConfigType> {
        if (errorText)
            *errorText = text;
        return std::nullopt;
    };

    QByteArray bytes;
    QString reason;
    // A file that cannot be read, or is over kMaxConfigFileSize, is refused with the reader's
    // reason before any parsing.
    if (!ReadWholeFile(fileName, kMaxConfigFileSize, bytes, reason))
        return fail(QStringLiteral("Impossible de lire le fichier ") + Quoted(fileName) + QStringLiteral(" : ")
                    + reason);

    const TConfigXml xml = ParseConfigXml(bytes);
    // Syntax faults report the parser's line and column, and a well-formed document that is not a
    // configuration gets its own message.
    switch (xml.Fault) {
    case TConfigXmlFault::None: break;
    case TConfigXmlFault::NotXml:
        return fail(QStringLiteral("Le fichier ") + Quoted(fileName)
                    + QStringLiteral(" n'est pas un document XML correct (ligne %1, colonne %2) : ")
                          .arg(xml.Line)
                          .arg(xml.Column)
                    + xml.Reason);
    case TConfigXmlFault::NotConfig:
        return fail(QStringLiteral("Le fichier ") + Quoted(fileName) + QStringLiteral(" n'est pas une configuration : ")
                    + xml.Reason);
    }
    // The handle wraps the parsed document's root element, so the whole loaded tree stays
    // reachable from it, including anything that stands beside the root.
    return TXMLConfigType(xml.Document.documentElement());
}

QByteArray ConfigDocumentBytes(const TXMLConfigType &root)
{
    // The declaration is written by hand: the output must always say version
    // 1.0 and nothing else. A document that holds the root alone (those the
    // tool makes and those its reader builds) is written as it stands; any
    // other tree (a declaration or a comment beside the root, an element
    // further down) is copied into a bare document first, a copy that costs
    // as much again as the writing.
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n");
    const QDomElement element = root.Element();
    if (!element.isNull()) {
        const QDomDocument owner = element.ownerDocument();
        // True only when the root is the document's first child and nothing follows it.
        if (owner.firstChild() == element && element.nextSibling().isNull()) {
            text += owner.toString(2);
        } else {
            QDomDocument bare;
            // A deep importNode copies the root and everything under it into the bare document,
            // leaving out whatever stood beside the root.
            bare.appendChild(bare.importNode(element, true));
            text += bare.toString(2);
        }
    }
    // A handle with no element yields the declaration line alone.
    return text.toUtf8();
}

bool SaveConfigDocument(const TXMLConfigType &root, const QString &fileName, QString *errorText)
{
    auto fail = [&](const QString &text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    const QDomElement element = root.Element();
    if (element.isNull())
        return fail(QStringLiteral("Impossible d'enregistrer ") + Quoted(fileName)
                    + QStringLiteral(" : aucun document"));
    // Both checks run before ReplaceFile, so a refused save leaves the file on disk untouched.
    const QString badElement = FindUnwritableText(element, element.tagName());
    if (!badElement.isEmpty())
        return fail(QStringLiteral("Impossible d'enregistrer ") + Quoted(fileName) + QStringLiteral(" : l'élément ")
                    + badElement
                    + QStringLiteral(" contient un caractère de contrôle qu'un fichier XML ne peut pas contenir"));

    QString reason;
    if (!ReplaceFile(fileName, ConfigDocumentBytes(root), reason))
        return fail(QStringLiteral("Impossible d'enregistrer ") + Quoted(fileName) + QStringLiteral(" : ") + reason);
    return true;
}

void DropUnsavableAsciiKeys(const TXMLConfigType &root)
{
    // Going through the accessors creates Config_Wifi, Security, WEP_Menu and the four key
    // elements when they are missing, so this call can add empty elements to the tree.
    const TXMLWEP_MenuType wep = root.Config_Wifi().Security().WEP_Menu();
    for (int number = 1; number <= 4; ++number) {
        const TXMLWep_KeyType key = wep.Wep_Key(number);
        // Only keys that also have a hexadecimal value lose their ASCII text. A key with ASCII
        // alone keeps it, and SaveConfigDocument then refuses the document if that text holds such
        // a character.
        if (key.Hexa().isEmpty())
            continue;
        for (QChar c : key.Ascii()) {
            // Tab, LF and CR are kept because XML accepts them. Any other character below 0x20
            // clears the whole ASCII value, so "ab\x01" becomes empty while the Hexa value
            // remains.
            if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') {
                key.SetAscii(QString());
                break;
            }
        }
    }
}
