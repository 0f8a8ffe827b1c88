#include "config_document.h"

#include "config_parser.h"
#include "file_access.h"

#include <QDomText>
#include <QList>

// ---------------------------------------------------------------- base node

QDomElement TXMLConfigNode::ChildNode(const QString &name) const
{
    if (m_element.isNull())
        return {};
    QDomElement child = m_element.firstChildElement(name);
    if (child.isNull()) {
        QDomDocument document = m_document; // handles share the same tree
        QDomElement parent = m_element;
        child = document.createElement(name);
        parent.appendChild(child);
    }
    return child;
}

QString TXMLConfigNode::ReadString(const QString &name) const
{
    return m_element.firstChildElement(name).text();
}

qint32 TXMLConfigNode::ReadInteger(const QString &name, qint32 readDefault) const
{
    const QString text = ReadString(name);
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
    QDomElement element = ChildNode(name);
    if (element.isNull())
        return;
    while (!element.firstChild().isNull())
        element.removeChild(element.firstChild());
    if (!value.isEmpty())
        element.appendChild(element.ownerDocument().createTextNode(value));
}

void TXMLConfigNode::WriteInteger(const QString &name, qint32 value) const
{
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

#define CONFIG_INTEGER(Class, Name, ReadDefault)                                                                       \
    qint32 Class::Name() const                                                                                         \
    {                                                                                                                  \
        return ReadInteger(QStringLiteral(#Name), ReadDefault);                                                        \
    }                                                                                                                  \
    void Class::Set##Name(qint32 value) const                                                                          \
    {                                                                                                                  \
        WriteInteger(QStringLiteral(#Name), value);                                                                    \
    }

#define CONFIG_CHILD(Class, ChildClass, Name)                                                                          \
    ChildClass Class::Name() const                                                                                     \
    {                                                                                                                  \
        return ChildClass(ChildNode(QStringLiteral(#Name)));                                                           \
    }

CONFIG_STRING(TXMLWep_KeyType, Ascii)
CONFIG_STRING(TXMLWep_KeyType, Hexa)

CONFIG_INTEGER(TXMLWEP_MenuType, Wep_Setting, 0)
CONFIG_INTEGER(TXMLWEP_MenuType, Default_Key, 0)
CONFIG_INTEGER(TXMLWEP_MenuType, Wep_Key_Length, 0)
CONFIG_CHILD(TXMLWEP_MenuType, TXMLWep_Key1Type, Wep_Key1)
CONFIG_CHILD(TXMLWEP_MenuType, TXMLWep_Key2Type, Wep_Key2)
CONFIG_CHILD(TXMLWEP_MenuType, TXMLWep_Key3Type, Wep_Key3)
CONFIG_CHILD(TXMLWEP_MenuType, TXMLWep_Key4Type, Wep_Key4)

TXMLWep_KeyType TXMLWEP_MenuType::Wep_Key(int number) const
{
    switch (number) {
    case 1: return Wep_Key1();
    case 2: return Wep_Key2();
    case 3: return Wep_Key3();
    case 4: return Wep_Key4();
    default: return TXMLWep_KeyType();
    }
}

CONFIG_INTEGER(TXMLWPA_MenuType, WPA_Setting, 0)
CONFIG_INTEGER(TXMLWPA_MenuType, WPA2_Setting, 0)
CONFIG_STRING(TXMLWPA_MenuType, Passphrase)

CONFIG_INTEGER(TXMLEAP_MenuType, EAP_Setting, 0)
CONFIG_STRING(TXMLEAP_MenuType, EAP_ID)
CONFIG_STRING(TXMLEAP_MenuType, EAP_Password)

CONFIG_INTEGER(TXMLSecurityType, Authentification, 0)
CONFIG_CHILD(TXMLSecurityType, TXMLWEP_MenuType, WEP_Menu)
CONFIG_CHILD(TXMLSecurityType, TXMLEAP_MenuType, EAP_Menu)
CONFIG_CHILD(TXMLSecurityType, TXMLWPA_MenuType, WPA_Menu)

CONFIG_INTEGER(TXMLNetwork_SettingType, DHCP, 0)
CONFIG_STRING(TXMLNetwork_SettingType, Local_IP)
CONFIG_STRING(TXMLNetwork_SettingType, SubNet_Mask)
CONFIG_STRING(TXMLNetwork_SettingType, DNS_Server)
CONFIG_STRING(TXMLNetwork_SettingType, Gateway)
CONFIG_STRING(TXMLNetwork_SettingType, DomainName)

CONFIG_STRING(TXMLWLAN_SettingType, Local_Name)
CONFIG_STRING(TXMLWLAN_SettingType, SSID)
CONFIG_INTEGER(TXMLWLAN_SettingType, System_Scale, 0)
CONFIG_INTEGER(TXMLWLAN_SettingType, Preamble, 0)
CONFIG_INTEGER(TXMLWLAN_SettingType, Power_Saving, 0)
CONFIG_INTEGER(TXMLWLAN_SettingType, Ad_Hoc, 0)

CONFIG_CHILD(TXMLConfig_WifiType, TXMLNetwork_SettingType, Network_Setting)
CONFIG_CHILD(TXMLConfig_WifiType, TXMLWLAN_SettingType, WLAN_Setting)
CONFIG_CHILD(TXMLConfig_WifiType, TXMLSecurityType, Security)

CONFIG_STRING(TXMLConfig_VorlentaType, Login)
CONFIG_STRING(TXMLConfig_VorlentaType, Password)
CONFIG_STRING(TXMLConfig_VorlentaType, Password_MD5)
CONFIG_STRING(TXMLConfig_VorlentaType, Server_Address)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Server_Port, 0)
CONFIG_STRING(TXMLConfig_VorlentaType, Agent)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Agent_Config, 0)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Http_Version, 0)
CONFIG_STRING(TXMLConfig_VorlentaType, Server_Host)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Ardane, 0)
CONFIG_STRING(TXMLConfig_VorlentaType, Server_Preprod)
CONFIG_INTEGER(TXMLConfig_VorlentaType, TimeOut_Config, 30)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Decompostage_Config, 0)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Veltrane_Config, 0)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Asynchro_Config, 0)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Notif_Config, 0)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Listing_Config, 1)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Phone_Config, 1)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Place_Config, 1)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Name_Config, 1)
CONFIG_INTEGER(TXMLConfig_VorlentaType, History_Config, 1)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Offline_Config, 0)
CONFIG_INTEGER(TXMLConfig_VorlentaType, RepCheck_Config, 0)
CONFIG_INTEGER(TXMLConfig_VorlentaType, RepCheck_Tolerance, 0)
CONFIG_STRING(TXMLConfig_VorlentaType, Zone)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Zone_Config, 0)
CONFIG_INTEGER(TXMLConfig_VorlentaType, BilletsJour_Config, 0)
CONFIG_INTEGER(TXMLConfig_VorlentaType, ExternCheck_Config, 0)
CONFIG_INTEGER(TXMLConfig_VorlentaType, DoubleScanCheck_Config, 0)
CONFIG_INTEGER(TXMLConfig_VorlentaType, DoubleScanCheck_Tolerance, 0)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Comp_Config, 1)
CONFIG_INTEGER(TXMLConfig_VorlentaType, SdCard_Config, 0)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Beep_Config, 1)
CONFIG_INTEGER(TXMLConfig_VorlentaType, Vibreur_Config, 1)
CONFIG_INTEGER(TXMLConfig_VorlentaType, FullHistory_Config, 0)
CONFIG_INTEGER(TXMLConfig_VorlentaType, ManualCounter_Config, 0)

CONFIG_CHILD(TXMLConfigType, TXMLConfig_VorlentaType, Config_Vorlenta)
CONFIG_CHILD(TXMLConfigType, TXMLConfig_WifiType, Config_Wifi)

#undef CONFIG_STRING
#undef CONFIG_INTEGER
#undef CONFIG_CHILD

// ---------------------------------------------------------------- documents

TXMLConfigType NewConfigDocument()
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Config"));
    document.appendChild(root);
    return TXMLConfigType(root);
}

TXMLConfigType NewDefaultConfigDocument()
{
    const TXMLConfigType root = NewConfigDocument();

    const TXMLConfig_VorlentaType v = root.Config_Vorlenta();
    v.SetLogin(QString());
    v.SetPassword(QString());
    v.SetPassword_MD5(QString());
    v.SetServer_Address(QStringLiteral("0.0.0.0"));
    v.SetServer_Port(80);
    v.SetAgent(QString());
    v.SetAgent_Config(0);
    v.SetHttp_Version(0);
    v.SetServer_Host(QStringLiteral(ORVANDEL_DEFAULT_SERVER_HOST));
    v.SetArdane(0);
    v.SetServer_Preprod(QString());
    v.SetTimeOut_Config(30);
    v.SetDecompostage_Config(0);
    v.SetVeltrane_Config(0);
    v.SetAsynchro_Config(0);
    v.SetNotif_Config(0);
    v.SetListing_Config(1);
    v.SetPhone_Config(1);
    v.SetPlace_Config(1);
    v.SetName_Config(1);
    v.SetHistory_Config(1);
    v.SetOffline_Config(0);
    v.SetRepCheck_Config(0);
    v.SetRepCheck_Tolerance(0);
    v.SetZone(QStringLiteral("0"));
    v.SetZone_Config(0);
    v.SetBilletsJour_Config(0);
    v.SetExternCheck_Config(0);
    v.SetDoubleScanCheck_Config(0);
    v.SetDoubleScanCheck_Tolerance(0);
    v.SetComp_Config(1);
    v.SetSdCard_Config(0);
    v.SetBeep_Config(3);
    v.SetVibreur_Config(1);
    v.SetFullHistory_Config(0);
    v.SetManualCounter_Config(0);

    const TXMLConfig_WifiType wifi = root.Config_Wifi();
    const TXMLNetwork_SettingType network = wifi.Network_Setting();
    network.SetDHCP(1);
    network.SetLocal_IP(QStringLiteral("0.0.0.0"));
    network.SetSubNet_Mask(QStringLiteral("0.0.0.0"));
    network.SetDNS_Server(QStringLiteral("0.0.0.0"));
    network.SetGateway(QStringLiteral("0.0.0.0"));

    const TXMLWLAN_SettingType wlan = wifi.WLAN_Setting();
    wlan.SetLocal_Name(QString());
    wlan.SetSSID(QString());
    wlan.SetSystem_Scale(1);
    wlan.SetPreamble(1);
    wlan.SetPower_Saving(1);
    wlan.SetAd_Hoc(0);

    const TXMLSecurityType security = wifi.Security();
    security.SetAuthentification(1);
    const TXMLWEP_MenuType wep = security.WEP_Menu();
    wep.SetWep_Setting(0);
    wep.SetDefault_Key(0);
    wep.SetWep_Key_Length(0);
    for (int number = 1; number <= 4; ++number) {
        const TXMLWep_KeyType key = wep.Wep_Key(number);
        key.SetAscii(QString());
        key.SetHexa(QString());
    }
    const TXMLWPA_MenuType wpa = security.WPA_Menu();
    wpa.SetWPA_Setting(0);
    wpa.SetWPA2_Setting(0);
    wpa.SetPassphrase(QString());
    const TXMLEAP_MenuType eap = security.EAP_Menu();
    eap.SetEAP_Setting(0);
    eap.SetEAP_ID(QString());
    eap.SetEAP_Password(QString());
    return root;
}

namespace {

QString Quoted(const QString &fileName)
{
    return QStringLiteral("« ") + fileName + QStringLiteral(" »");
}

bool IsXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// First element (by path) whose text XML 1.0 cannot hold; empty if none.
QString FindUnwritableText(const QDomElement &element, const QString &path)
{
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
    if (!ReadWholeFile(fileName, kMaxConfigFileSize, bytes, reason))
        return fail(QStringLiteral("Impossible de lire le fichier ") + Quoted(fileName) + QStringLiteral(" : ")
                    + reason);

    const TConfigXml xml = ParseConfigXml(bytes);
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
    return TXMLConfigType(xml.Document.documentElement());
}

QByteArray ConfigDocumentBytes(const TXMLConfigType &root)
{
    // The tree is copied into a bare document and the declaration written by
    // hand: a document loaded from a file keeps that file's declaration,
    // encoding attribute included, and the output must always say version
    // 1.0 and nothing else.
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n");
    const QDomElement element = root.Element();
    if (!element.isNull()) {
        QDomDocument bare;
        bare.appendChild(bare.importNode(element, true));
        text += bare.toString(2);
    }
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
    const TXMLWEP_MenuType wep = root.Config_Wifi().Security().WEP_Menu();
    for (int number = 1; number <= 4; ++number) {
        const TXMLWep_KeyType key = wep.Wep_Key(number);
        if (key.Hexa().isEmpty())
            continue;
        for (QChar c : key.Ascii()) {
            if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') {
                key.SetAscii(QString());
                break;
            }
        }
    }
}
