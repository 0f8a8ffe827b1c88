#include "image_writer.h"

#include "image_format.h"
#include "md5.h"

namespace {

const QString kRefused = QStringLiteral("Configuration non générée : ");

struct TWriteFailure
{
    QString Text;
};

// The scanner values, turned into numbers one at a time when a condition
// asks: a condition that is decided early never looks at the rest.
class TScannerFacts
{
public:
    explicit TScannerFacts(const TScannerValues &values) : m_values(values) {}

    int Major() const { return Number(0, "majeur"); }
    int Minor() const { return Number(1, "mineur"); }
    int Build() const { return Number(2, "de build"); }

    bool Ver52() const { return Major() >= 6 || (Major() == 5 && Minor() >= 2); }
    bool Ver53() const { return Major() >= 6 || (Major() == 5 && Minor() >= 3); }
    bool Ver6012() const { return Major() >= 6 && (Minor() >= 1 || Build() >= 12); }
    bool Ver625() const { return Major() >= 6 && ((Minor() >= 2 && Build() >= 5) || Minor() >= 3); }
    bool Ver60() const { return Major() >= 6 && Minor() >= 0; }
    bool Ver61() const { return Major() >= 6 && Minor() >= 1; }
    bool Ver62() const { return Major() >= 6 && Minor() >= 2; }
    bool Ver63() const { return Major() >= 6 && Minor() >= 3; }

    bool KernelTest() const
    {
        bool ok = false;
        const int kernel = m_values.KernelCode.toInt(&ok, 10);
        if (!ok)
            throw TWriteFailure{kRefused + QStringLiteral("le code noyau de la douchette (« ") + m_values.KernelCode
                                + QStringLiteral(" ») n'est pas un nombre")};
        return kernel == 84 || kernel == 82;
    }
    bool WifiTest() const { return m_values.DeviceFlag; }

private:
    int Number(int index, const char *which) const
    {
        if (index >= m_values.AppVersion.size())
            throw TWriteFailure{kRefused
                                + QStringLiteral("la version de l'application de la douchette est inconnue (numéro ")
                                + QLatin1String(which) + QStringLiteral(" absent)")};
        bool ok = false;
        const int number = m_values.AppVersion.at(index).toInt(&ok, 10);
        if (!ok)
            throw TWriteFailure{kRefused + QStringLiteral("le numéro ") + QLatin1String(which)
                                + QStringLiteral(" de la version de l'application de la douchette (« ")
                                + m_values.AppVersion.at(index) + QStringLiteral(" ») n'est pas un nombre")};
        return number;
    }

    const TScannerValues &m_values;
};

class TRecordWriter
{
public:
    explicit TRecordWriter(bool format2) : m_format2(format2) {}

    void Version()
    {
        m_data.append('\0');
        m_data.append(m_format2 ? '2' : '1');
        m_data.append('\0');
    }
    void Byte(quint8 tag, qint32 value)
    {
        Head(tag, 1);
        m_data.append(char(value & 0xFF));
    }
    void Word(quint8 tag, qint32 value)
    {
        Head(tag, 2);
        m_data.append(char(value & 0xFF));
        m_data.append(char((value >> 8) & 0xFF));
    }
    void Text(quint8 tag, const QString &text, const char *element) { Terminated(tag, LowBytes(text, element)); }
    void Digest(quint8 tag, const QString &digest)
    {
        Head(tag, 32);
        m_data.append(LowBytes(digest, nullptr));
    }
    void Terminated(quint8 tag, const QByteArray &bytes)
    {
        Head(tag, bytes.size() + 1);
        m_data.append(bytes);
        m_data.append('\0');
    }
    // A hexadecimal key's bytes. In format 1 a zero byte would end the key
    // early and the bytes after it would be read as other records, so the
    // scanner would get a configuration other than the one shown.
    void Key(quint8 tag, const QByteArray &bytes, int number)
    {
        if (!m_format2 && bytes.contains('\0'))
            throw TWriteFailure{
                kRefused
                + QStringLiteral("la clé WEP %1 hexadécimale contient l'octet 00, que la douchette ne peut "
                                 "recevoir qu'à partir de la version 6.3 de son application")
                      .arg(number)};
        Terminated(tag, bytes);
    }
    // One byte per UTF-16 unit, its low 8 bits. In format 1 a zero byte
    // would end the value early, so a named text refuses it.
    QByteArray LowBytes(const QString &text, const char *element) const
    {
        QByteArray bytes;
        bytes.reserve(text.size());
        for (QChar c : text) {
            const char byte = char(c.unicode() & 0xFF);
            if (byte == '\0' && !m_format2 && element)
                throw TWriteFailure{
                    kRefused + QStringLiteral("le texte de l'élément ") + QLatin1String(element)
                    + QStringLiteral(" contient un caractère que la douchette ne peut pas recevoir (U+%1)")
                          .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')))};
            bytes.append(byte);
        }
        return bytes;
    }
    const QByteArray &Data() const { return m_data; }

private:
    void Head(quint8 tag, qsizetype length)
    {
        m_data.append(char(tag));
        if (m_format2) {
            m_data.append(char(length & 0xFF));
            m_data.append(char((length >> 8) & 0xFF));
        }
    }

    bool m_format2;
    QByteArray m_data;
};

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QByteArray HexKeyBytes(const QString &hexa, int number)
{
    if (hexa.size() % 2 != 0)
        throw TWriteFailure{
            kRefused + QStringLiteral("la clé WEP %1 hexadécimale a un nombre impair de caractères").arg(number)};
    QByteArray bytes;
    for (qsizetype i = 0; i < hexa.size(); i += 2) {
        const int high = HexValue(hexa.at(i));
        const int low = HexValue(hexa.at(i + 1));
        if (high < 0 || low < 0) {
            const QChar bad = high < 0 ? hexa.at(i) : hexa.at(i + 1);
            throw TWriteFailure{
                kRefused
                + QStringLiteral("la clé WEP %1 hexadécimale contient un caractère non hexadécimal (« ").arg(number)
                + bad + QStringLiteral(" »)")};
        }
        bytes.append(char(high << 4 | low));
    }
    return bytes;
}

// The digest for tag 5: of the plain password when there is one, otherwise
// Password_MD5 as it stands.
QString DigestOf(const TXMLConfig_VorlentaType &v)
{
    const QString password = v.Password();
    if (password.isEmpty())
        return v.Password_MD5();
    // The scanner application holds the password in 64 bytes; a longer one
    // is refused rather than digested differently from what it expects.
    if (password.size() > 64)
        throw TWriteFailure{kRefused + QStringLiteral("le mot de passe dépasse 64 caractères")};
    return PasswordDigest(password);
}

QByteArray WriteRecords(const TXMLConfigType &root, const TScannerFacts &facts)
{
    using namespace ImageTag;
    TRecordWriter w(facts.Ver63());
    const TXMLConfig_VorlentaType v = root.Config_Vorlenta();

    w.Version();
    if (const QString t = v.Server_Address(); !t.isEmpty())
        w.Text(Server_Address, t, "Server_Address");
    w.Word(Server_Port, v.Server_Port());
    if (facts.Ver53())
        w.Byte(Http_Version, v.Http_Version());
    if (facts.Ver53()) {
        if (const QString t = v.Server_Host(); !t.isEmpty())
            w.Text(Server_Host, t, "Server_Host");
    }
    if (facts.Ver6012())
        w.Byte(Ardane, v.Ardane());
    if (facts.Ver6012())
        w.Text(Server_Preprod, v.Server_Preprod(), "Server_Preprod");
    if (const QString t = v.Login(); !t.isEmpty())
        w.Text(Login, t, "Login");
    if (const QString digest = DigestOf(v); digest.size() == 32)
        w.Digest(Password_MD5, digest);
    if (const QString t = v.Agent(); !t.isEmpty())
        w.Text(Agent, t, "Agent");
    if (facts.Ver625())
        w.Word(TimeOut_Config, v.TimeOut_Config());
    w.Byte(Decompostage_Config, v.Decompostage_Config());
    w.Byte(BilletsJour_Or_Veltrane, facts.Ver53() ? v.BilletsJour_Config() : v.Veltrane_Config());
    w.Byte(Asynchro_Config, v.Asynchro_Config());
    w.Byte(Notif_Config, v.Notif_Config());
    w.Byte(Listing_Config, v.Listing_Config());
    if (facts.Ver52()) {
        w.Byte(Phone_Config, v.Phone_Config());
        w.Byte(Place_Config, v.Place_Config());
        w.Byte(Name_Config, v.Name_Config());
        w.Byte(History_Config, v.History_Config());
    }
    if (facts.Ver53()) {
        w.Byte(Agent_Config, v.Agent_Config());
        w.Byte(Offline_Config, v.Offline_Config());
        w.Byte(Zone_Config, v.Zone_Config());
    }
    if (facts.Ver53()) {
        if (const QString t = v.Zone(); !t.isEmpty())
            w.Text(Zone, t, "Zone");
    }
    if (facts.Ver53()) {
        w.Byte(RepCheck_Config, v.RepCheck_Config());
        w.Word(RepCheck_Tolerance, v.RepCheck_Tolerance());
    }
    if (facts.Ver60())
        w.Byte(ExternCheck_Config, v.ExternCheck_Config());
    if (facts.Ver61()) {
        w.Byte(DoubleScanCheck_Config, v.DoubleScanCheck_Config());
        w.Word(DoubleScanCheck_Tolerance, v.DoubleScanCheck_Tolerance());
    }
    if (facts.Ver62())
        w.Byte(Comp_Config, v.Comp_Config());
    if (facts.Ver62() && facts.KernelTest()) {
        w.Byte(SdCard_Config, v.SdCard_Config());
        w.Byte(Beep_Config, v.Beep_Config());
        w.Byte(Vibreur_Config, v.Vibreur_Config());
    }
    if (facts.Ver63()) {
        w.Byte(FullHistory_Config, v.FullHistory_Config());
        w.Byte(ManualCounter_Config, v.ManualCounter_Config());
    }

    if (facts.WifiTest()) {
        const TXMLConfig_WifiType wifi = root.Config_Wifi();
        const TXMLNetwork_SettingType n = wifi.Network_Setting();
        w.Byte(DHCP, n.DHCP());
        if (const QString t = n.SubNet_Mask(); !t.isEmpty())
            w.Text(SubNet_Mask, t, "SubNet_Mask");
        if (const QString t = n.Local_IP(); !t.isEmpty())
            w.Text(Local_IP, t, "Local_IP");
        if (const QString t = n.Gateway(); !t.isEmpty())
            w.Text(Gateway, t, "Gateway");
        if (const QString t = n.DNS_Server(); !t.isEmpty())
            w.Text(DNS_Server, t, "DNS_Server");
        const TXMLWLAN_SettingType wlan = wifi.WLAN_Setting();
        if (const QString t = wlan.Local_Name(); !t.isEmpty())
            w.Text(Local_Name, t, "Local_Name");
        if (const QString t = wlan.SSID(); !t.isEmpty())
            w.Text(SSID, t, "SSID");
        w.Byte(System_Scale, wlan.System_Scale());
        w.Byte(Preamble, wlan.Preamble());
        w.Byte(Power_Saving, wlan.Power_Saving());
        w.Byte(Ad_Hoc, wlan.Ad_Hoc());
        const TXMLSecurityType security = wifi.Security();
        w.Byte(Authentification, security.Authentification());
        const TXMLWEP_MenuType wep = security.WEP_Menu();
        w.Byte(Wep_Setting, wep.Wep_Setting());
        w.Byte(Wep_Key_Length, wep.Wep_Key_Length());
        w.Byte(Default_Key, wep.Default_Key());
        for (int number = 1; number <= 4; ++number) {
            const TXMLWep_KeyType key = wep.Wep_Key(number);
            const quint8 tag = quint8(Wep_Key1 + number - 1);
            if (const QString hexa = key.Hexa(); !hexa.isEmpty())
                w.Key(tag, HexKeyBytes(hexa, number), number);
            else if (const QString ascii = key.Ascii(); !ascii.isEmpty())
                w.Terminated(tag, w.LowBytes(ascii, "Ascii"));
        }
        const TXMLWPA_MenuType wpa = security.WPA_Menu();
        w.Byte(WPA_Setting, wpa.WPA_Setting());
        if (facts.Ver62() && facts.KernelTest())
            w.Byte(WPA2_Setting, wpa.WPA2_Setting());
        if (const QString t = wpa.Passphrase(); !t.isEmpty())
            w.Text(Passphrase, t, "Passphrase");
        const TXMLEAP_MenuType eap = security.EAP_Menu();
        w.Byte(EAP_Setting, eap.EAP_Setting());
        if (const QString t = eap.EAP_ID(); !t.isEmpty())
            w.Text(EAP_ID, t, "EAP_ID");
        if (const QString t = eap.EAP_Password(); !t.isEmpty())
            w.Text(EAP_Password, t, "EAP_Password");
    }
    return w.Data();
}

} // namespace

TImageWriteResult WriteConfigImage(const TXMLConfigType &root, const TScannerValues &scanner)
{
    TImageWriteResult result;
    QByteArray data;
    try {
        data = WriteRecords(root, TScannerFacts(scanner));
    } catch (const TWriteFailure &failure) {
        result.Result = TResult::Failure(failure.Text);
        return result;
    } catch (const TConversionError &error) {
        result.Result = TResult::Failure(error.Message());
        return result;
    }
    if (data.size() > kImageDataMax) {
        result.Result = TResult::Failure(kRefused
                                         + QStringLiteral("elle occupe %1 octets et la douchette en accepte %2 au plus")
                                               .arg(data.size())
                                               .arg(kImageDataMax));
        return result;
    }
    result.Image = data + Md5Hex(data).toLatin1();
    result.Image.append('\0');
    return result;
}
