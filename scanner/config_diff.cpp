#include "config_diff.h"

#include "md5.h"
#include "readback_check.h"

// Named: the library is built as one unity source.
namespace ConfigDiff {
namespace {

enum class TShown { Number, Text, Secret };

using TRead = QString (*)(const TXMLConfigType &);

struct TField
{
    const char *Element;
    const char *KeyElement; // Wep_Key1..4 for a key, else null
    TRead Read;
    TShown Shown;
};

TXMLConfig_VorlentaType Vorlenta(const TXMLConfigType &r)
{
    return r.Config_Vorlenta();
}
TXMLNetwork_SettingType Network(const TXMLConfigType &r)
{
    return r.Config_Wifi().Network_Setting();
}
TXMLWLAN_SettingType Wlan(const TXMLConfigType &r)
{
    return r.Config_Wifi().WLAN_Setting();
}
TXMLSecurityType Security(const TXMLConfigType &r)
{
    return r.Config_Wifi().Security();
}
TXMLWEP_MenuType Wep(const TXMLConfigType &r)
{
    return r.Config_Wifi().Security().WEP_Menu();
}
TXMLWPA_MenuType Wpa(const TXMLConfigType &r)
{
    return r.Config_Wifi().Security().WPA_Menu();
}
TXMLEAP_MenuType Eap(const TXMLConfigType &r)
{
    return r.Config_Wifi().Security().EAP_Menu();
}

template <auto Node, auto Member> QString Number(const TXMLConfigType &root)
{
    return QString::number((Node(root).*Member)());
}

template <auto Node, auto Member> QString Text(const TXMLConfigType &root)
{
    return (Node(root).*Member)();
}

// What the image writer puts into tag 5.
QString DigestOf(const TXMLConfigType &root)
{
    const QString password = root.Config_Vorlenta().Password();
    return password.isEmpty() ? root.Config_Vorlenta().Password_MD5() : PasswordDigest(password);
}

// The key's bytes in hexadecimal: Hexa wins, as in the window and the writer.
template <int N> QString Key(const TXMLConfigType &root)
{
    const TXMLWep_KeyType key = Wep(root).Wep_Key(N);
    const QString hexa = key.Hexa();
    return hexa.isEmpty() ? QString::fromLatin1(LowBytes(key.Ascii()).toHex().toUpper()) : hexa.toUpper();
}

using V = TXMLConfig_VorlentaType;
using Net = TXMLNetwork_SettingType;
using W = TXMLWLAN_SettingType;

const TField kFields[] = {
    {"Login", nullptr, Text<Vorlenta, &V::Login>, TShown::Text},
    {"Password", nullptr, DigestOf, TShown::Secret},
    {"Server_Address", nullptr, Text<Vorlenta, &V::Server_Address>, TShown::Text},
    {"Server_Port", nullptr, Number<Vorlenta, &V::Server_Port>, TShown::Number},
    {"Agent", nullptr, Text<Vorlenta, &V::Agent>, TShown::Text},
    {"Agent_Config", nullptr, Number<Vorlenta, &V::Agent_Config>, TShown::Number},
    {"Http_Version", nullptr, Number<Vorlenta, &V::Http_Version>, TShown::Number},
    {"Server_Host", nullptr, Text<Vorlenta, &V::Server_Host>, TShown::Text},
    {"Ardane", nullptr, Number<Vorlenta, &V::Ardane>, TShown::Number},
    {"Server_Preprod", nullptr, Text<Vorlenta, &V::Server_Preprod>, TShown::Text},
    {"TimeOut_Config", nullptr, Number<Vorlenta, &V::TimeOut_Config>, TShown::Number},
    {"Decompostage_Config", nullptr, Number<Vorlenta, &V::Decompostage_Config>, TShown::Number},
    {"Veltrane_Config", nullptr, Number<Vorlenta, &V::Veltrane_Config>, TShown::Number},
    {"Asynchro_Config", nullptr, Number<Vorlenta, &V::Asynchro_Config>, TShown::Number},
    {"Notif_Config", nullptr, Number<Vorlenta, &V::Notif_Config>, TShown::Number},
    {"Listing_Config", nullptr, Number<Vorlenta, &V::Listing_Config>, TShown::Number},
    {"Phone_Config", nullptr, Number<Vorlenta, &V::Phone_Config>, TShown::Number},
    {"Place_Config", nullptr, Number<Vorlenta, &V::Place_Config>, TShown::Number},
    {"Name_Config", nullptr, Number<Vorlenta, &V::Name_Config>, TShown::Number},
    {"History_Config", nullptr, Number<Vorlenta, &V::History_Config>, TShown::Number},
    {"Offline_Config", nullptr, Number<Vorlenta, &V::Offline_Config>, TShown::Number},
    {"RepCheck_Config", nullptr, Number<Vorlenta, &V::RepCheck_Config>, TShown::Number},
    {"RepCheck_Tolerance", nullptr, Number<Vorlenta, &V::RepCheck_Tolerance>, TShown::Number},
    {"Zone", nullptr, Text<Vorlenta, &V::Zone>, TShown::Text},
    {"Zone_Config", nullptr, Number<Vorlenta, &V::Zone_Config>, TShown::Number},
    {"BilletsJour_Config", nullptr, Number<Vorlenta, &V::BilletsJour_Config>, TShown::Number},
    {"ExternCheck_Config", nullptr, Number<Vorlenta, &V::ExternCheck_Config>, TShown::Number},
    {"DoubleScanCheck_Config", nullptr, Number<Vorlenta, &V::DoubleScanCheck_Config>, TShown::Number},
    {"DoubleScanCheck_Tolerance", nullptr, Number<Vorlenta, &V::DoubleScanCheck_Tolerance>, TShown::Number},
    {"Comp_Config", nullptr, Number<Vorlenta, &V::Comp_Config>, TShown::Number},
    {"SdCard_Config", nullptr, Number<Vorlenta, &V::SdCard_Config>, TShown::Number},
    {"Beep_Config", nullptr, Number<Vorlenta, &V::Beep_Config>, TShown::Number},
    {"Vibreur_Config", nullptr, Number<Vorlenta, &V::Vibreur_Config>, TShown::Number},
    {"FullHistory_Config", nullptr, Number<Vorlenta, &V::FullHistory_Config>, TShown::Number},
    {"ManualCounter_Config", nullptr, Number<Vorlenta, &V::ManualCounter_Config>, TShown::Number},
    {"DHCP", nullptr, Number<Network, &Net::DHCP>, TShown::Number},
    {"Local_IP", nullptr, Text<Network, &Net::Local_IP>, TShown::Text},
    {"SubNet_Mask", nullptr, Text<Network, &Net::SubNet_Mask>, TShown::Text},
    {"DNS_Server", nullptr, Text<Network, &Net::DNS_Server>, TShown::Text},
    {"Gateway", nullptr, Text<Network, &Net::Gateway>, TShown::Text},
    {"Local_Name", nullptr, Text<Wlan, &W::Local_Name>, TShown::Text},
    {"SSID", nullptr, Text<Wlan, &W::SSID>, TShown::Text},
    {"System_Scale", nullptr, Number<Wlan, &W::System_Scale>, TShown::Number},
    {"Preamble", nullptr, Number<Wlan, &W::Preamble>, TShown::Number},
    {"Power_Saving", nullptr, Number<Wlan, &W::Power_Saving>, TShown::Number},
    {"Ad_Hoc", nullptr, Number<Wlan, &W::Ad_Hoc>, TShown::Number},
    {"Authentification", nullptr, Number<Security, &TXMLSecurityType::Authentification>, TShown::Number},
    {"Wep_Setting", nullptr, Number<Wep, &TXMLWEP_MenuType::Wep_Setting>, TShown::Number},
    {"Default_Key", nullptr, Number<Wep, &TXMLWEP_MenuType::Default_Key>, TShown::Number},
    {"Wep_Key_Length", nullptr, Number<Wep, &TXMLWEP_MenuType::Wep_Key_Length>, TShown::Number},
    {"Ascii", "Wep_Key1", Key<1>, TShown::Secret},
    {"Ascii", "Wep_Key2", Key<2>, TShown::Secret},
    {"Ascii", "Wep_Key3", Key<3>, TShown::Secret},
    {"Ascii", "Wep_Key4", Key<4>, TShown::Secret},
    {"WPA_Setting", nullptr, Number<Wpa, &TXMLWPA_MenuType::WPA_Setting>, TShown::Number},
    {"WPA2_Setting", nullptr, Number<Wpa, &TXMLWPA_MenuType::WPA2_Setting>, TShown::Number},
    {"Passphrase", nullptr, Text<Wpa, &TXMLWPA_MenuType::Passphrase>, TShown::Secret},
    {"EAP_Setting", nullptr, Number<Eap, &TXMLEAP_MenuType::EAP_Setting>, TShown::Number},
    {"EAP_ID", nullptr, Text<Eap, &TXMLEAP_MenuType::EAP_ID>, TShown::Text},
    {"EAP_Password", nullptr, Text<Eap, &TXMLEAP_MenuType::EAP_Password>, TShown::Secret},
};

QString Shown(const QString &value, TShown shown)
{
    switch (shown) {
    case TShown::Number: return value;
    case TShown::Text: return QStringLiteral("« ") + value + QStringLiteral(" »");
    case TShown::Secret: break;
    }
    return {};
}

} // namespace
} // namespace ConfigDiff

QList<TFieldDifference> ConfigDifferences(const TXMLConfigType &a, const TXMLConfigType &b)
{
    using namespace ConfigDiff;
    QList<TFieldDifference> differences;
    for (const TField &field : kFields) {
        const QString inA = field.Read(a);
        const QString inB = field.Read(b);
        if (inA == inB)
            continue;
        const QString caption =
            FieldCaption(QLatin1String(field.Element), field.KeyElement ? QLatin1String(field.KeyElement) : QString());
        differences.append({caption, Shown(inA, field.Shown), Shown(inB, field.Shown), field.Shown == TShown::Secret});
    }
    return differences;
}
