/*
 * Flattens a configuration document into a map of texts, one per leaf value read through the
 * document's accessors, so two documents can be compared key by key. Each key is a short parent
 * prefix (V, N, W, S, WEP, WPA, EAP) and the element name. Integer leaves are stored as their
 * decimal text, so 8443 is held as "8443". Since values come from the accessors, an empty or
 * absent element holds whatever its accessor returns.
 */
#pragma once
// Every leaf value of a configuration document read through its accessors,
// keyed "Parent/Element". Comparing two snapshots compares two documents the
// way every user of the document sees them.

#include "config_document.h"

#include <QMap>
#include <QString>

using TConfigSnapshot = QMap<QString, QString>;

// QMap keeps its keys sorted. Two snapshots taken by this function have the same key set, so they
// can be walked side by side.
inline TConfigSnapshot SnapshotOf(const TXMLConfigType &root)
{
    TConfigSnapshot s;
    // put stores text as read. num turns qint32 values into decimal text, so both kinds compare as
    // strings. QLatin1String needs the literal keys to be plain ASCII.
    auto put = [&s](const char *key, const QString &value) { s.insert(QLatin1String(key), value); };
    auto num = [&s](const char *key, qint32 value) { s.insert(QLatin1String(key), QString::number(value)); };

    const TXMLConfig_VorlentaType v = root.Config_Vorlenta();
    put("V/Login", v.Login());
    put("V/Password", v.Password());
    put("V/Password_MD5", v.Password_MD5());
    put("V/Server_Address", v.Server_Address());
    num("V/Server_Port", v.Server_Port());
    put("V/Agent", v.Agent());
    num("V/Agent_Config", v.Agent_Config());
    num("V/Http_Version", v.Http_Version());
    put("V/Server_Host", v.Server_Host());
    num("V/Ardane", v.Ardane());
    put("V/Server_Preprod", v.Server_Preprod());
    num("V/TimeOut_Config", v.TimeOut_Config());
    num("V/Decompostage_Config", v.Decompostage_Config());
    num("V/Veltrane_Config", v.Veltrane_Config());
    num("V/Asynchro_Config", v.Asynchro_Config());
    num("V/Notif_Config", v.Notif_Config());
    num("V/Listing_Config", v.Listing_Config());
    num("V/Phone_Config", v.Phone_Config());
    num("V/Place_Config", v.Place_Config());
    num("V/Name_Config", v.Name_Config());
    num("V/History_Config", v.History_Config());
    num("V/Offline_Config", v.Offline_Config());
    num("V/RepCheck_Config", v.RepCheck_Config());
    num("V/RepCheck_Tolerance", v.RepCheck_Tolerance());
    put("V/Zone", v.Zone());
    num("V/Zone_Config", v.Zone_Config());
    num("V/BilletsJour_Config", v.BilletsJour_Config());
    num("V/ExternCheck_Config", v.ExternCheck_Config());
    num("V/DoubleScanCheck_Config", v.DoubleScanCheck_Config());
    num("V/DoubleScanCheck_Tolerance", v.DoubleScanCheck_Tolerance());
    num("V/Comp_Config", v.Comp_Config());
    num("V/SdCard_Config", v.SdCard_Config());
    num("V/Beep_Config", v.Beep_Config());
    num("V/Vibreur_Config", v.Vibreur_Config());
    num("V/FullHistory_Config", v.FullHistory_Config());
    num("V/ManualCounter_Config", v.ManualCounter_Config());

    const TXMLConfig_WifiType wifi = root.Config_Wifi();
    const TXMLNetwork_SettingType n = wifi.Network_Setting();
    num("N/DHCP", n.DHCP());
    put("N/Local_IP", n.Local_IP());
    put("N/SubNet_Mask", n.SubNet_Mask());
    put("N/DNS_Server", n.DNS_Server());
    put("N/Gateway", n.Gateway());
    put("N/DomainName", n.DomainName());
    const TXMLWLAN_SettingType w = wifi.WLAN_Setting();
    put("W/Local_Name", w.Local_Name());
    put("W/SSID", w.SSID());
    num("W/System_Scale", w.System_Scale());
    num("W/Preamble", w.Preamble());
    num("W/Power_Saving", w.Power_Saving());
    num("W/Ad_Hoc", w.Ad_Hoc());
    const TXMLSecurityType sec = wifi.Security();
    num("S/Authentification", sec.Authentification());
    const TXMLWEP_MenuType wep = sec.WEP_Menu();
    num("WEP/Wep_Setting", wep.Wep_Setting());
    num("WEP/Default_Key", wep.Default_Key());
    num("WEP/Wep_Key_Length", wep.Wep_Key_Length());
    // Keys 1 to 4 each store both their Ascii and Hexa forms under separate keys, for example
    // WEP/Wep_Key1/Ascii and WEP/Wep_Key1/Hexa.
    for (int k = 1; k <= 4; ++k) {
        s.insert(QStringLiteral("WEP/Wep_Key%1/Ascii").arg(k), wep.Wep_Key(k).Ascii());
        s.insert(QStringLiteral("WEP/Wep_Key%1/Hexa").arg(k), wep.Wep_Key(k).Hexa());
    }
    const TXMLWPA_MenuType wpa = sec.WPA_Menu();
    num("WPA/WPA_Setting", wpa.WPA_Setting());
    num("WPA/WPA2_Setting", wpa.WPA2_Setting());
    put("WPA/Passphrase", wpa.Passphrase());
    const TXMLEAP_MenuType eap = sec.EAP_Menu();
    num("EAP/EAP_Setting", eap.EAP_Setting());
    put("EAP/EAP_ID", eap.EAP_ID());
    put("EAP/EAP_Password", eap.EAP_Password());
    return s;
}
