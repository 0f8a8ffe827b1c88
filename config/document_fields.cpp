#include "document_fields.h"

TDocumentFields ReadDocumentFields(const TXMLConfigType &root)
{
    TDocumentFields d;
    const TXMLConfig_VorlentaType v = root.Config_Vorlenta();
    d.Login = v.Login();
    d.Password = v.Password();
    if (d.Password.isEmpty())
        d.PasswordMD5 = v.Password_MD5();
    d.ServerAddress = v.Server_Address();
    d.ServerPort = v.Server_Port();
    d.Agent = v.Agent();
    d.AgentConfig = v.Agent_Config();
    d.HttpVersion = v.Http_Version();
    d.ServerHost = v.Server_Host();
    d.Ardane = v.Ardane();
    d.ServerPreprod = v.Server_Preprod();
    d.TimeOut = v.TimeOut_Config();
    d.Decomp = v.Decompostage_Config();
    d.Veltrane = v.Veltrane_Config();
    d.Asynchro = v.Asynchro_Config();
    d.Notif = v.Notif_Config();
    d.Listing = v.Listing_Config();
    d.Phone = v.Phone_Config();
    d.Place = v.Place_Config();
    d.Name = v.Name_Config();
    d.History = v.History_Config();
    d.Offline = v.Offline_Config();
    d.RepCheck = v.RepCheck_Config();
    d.RepCheckTolerance = v.RepCheck_Tolerance();
    d.ZoneConfig = v.Zone_Config();
    d.Zone = v.Zone();
    d.BilletsJour = v.BilletsJour_Config();
    d.ExternCheck = v.ExternCheck_Config();
    d.DoubleScanCheck = v.DoubleScanCheck_Config();
    d.DoubleScanCheckTolerance = v.DoubleScanCheck_Tolerance();
    d.Comp = v.Comp_Config();
    d.SdCard = v.SdCard_Config();
    d.Beep = v.Beep_Config();
    d.Vibreur = v.Vibreur_Config();
    d.FullHistory = v.FullHistory_Config();
    d.ManualCounter = v.ManualCounter_Config();

    const TXMLConfig_WifiType wifi = root.Config_Wifi();
    const TXMLNetwork_SettingType network = wifi.Network_Setting();
    d.DHCP = network.DHCP();
    d.LocalIp = network.Local_IP();
    d.SubnetMask = network.SubNet_Mask();
    d.DNS = network.DNS_Server();
    d.Gateway = network.Gateway();

    const TXMLWLAN_SettingType wlan = wifi.WLAN_Setting();
    d.LocalName = wlan.Local_Name();
    d.SSID = wlan.SSID();
    d.SystemScale = wlan.System_Scale();
    d.Preamble = wlan.Preamble();
    d.PowerSaving = wlan.Power_Saving();
    d.AdHoc = wlan.Ad_Hoc();
    const TXMLSecurityType security = wifi.Security();
    d.Authentication = security.Authentification();

    const TXMLWEP_MenuType wep = security.WEP_Menu();
    d.DefaultKey = wep.Default_Key();
    d.WepKeyLength = wep.Wep_Key_Length();
    for (int n = 0; n < 4; ++n) {
        const TXMLWep_KeyType key = wep.Wep_Key(n + 1);
        d.KeyHexa[n] = key.Hexa();
        if (d.KeyHexa[n].isEmpty())
            d.KeyAscii[n] = key.Ascii();
    }
    const TXMLWPA_MenuType wpa = security.WPA_Menu();
    const TXMLEAP_MenuType eap = security.EAP_Menu();
    d.Passphrase = wpa.Passphrase();
    d.EapId = eap.EAP_ID();
    d.EapPassword = eap.EAP_Password();

    d.WepSetting = wep.Wep_Setting();
    if (d.WepSetting != 1) {
        d.WpaSetting = wpa.WPA_Setting();
        if (d.WpaSetting != 1) {
            d.Wpa2Setting = wpa.WPA2_Setting();
            if (d.Wpa2Setting != 1)
                d.EapSetting = eap.EAP_Setting();
        }
    }
    return d;
}
