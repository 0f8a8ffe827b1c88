#pragma once
// Everything ConfigToForm takes from a configuration document, read in one
// go before any field changes, so that a faulty element changes nothing at
// all. The window copies it into its fields; the field validation of a file
// (orvandel-cli check, load-config) judges it as the window would.

#include "config_document.h"

#include <QString>

struct TDocumentFields
{
    QString Login, Password, PasswordMD5;
    QString ServerAddress;
    qint32 ServerPort = 0;
    QString Agent;
    qint32 AgentConfig = 0, HttpVersion = 0;
    QString ServerHost;
    qint32 Ardane = 0;
    QString ServerPreprod;
    qint32 TimeOut = 0;
    qint32 Decomp = 0, Veltrane = 0, Asynchro = 0, Notif = 0, Listing = 0, Phone = 0, Place = 0, Name = 0;
    qint32 History = 0, Offline = 0, RepCheck = 0, RepCheckTolerance = 0, ZoneConfig = 0;
    QString Zone;
    qint32 BilletsJour = 0, ExternCheck = 0, DoubleScanCheck = 0, DoubleScanCheckTolerance = 0, Comp = 0;
    qint32 SdCard = 0, Beep = 0, Vibreur = 0, FullHistory = 0, ManualCounter = 0;
    qint32 DHCP = 0;
    QString LocalIp, SubnetMask, DNS, Gateway;
    QString LocalName, SSID;
    qint32 SystemScale = 0, Preamble = 0, PowerSaving = 0, AdHoc = 0, Authentication = 0;
    qint32 DefaultKey = 0, WepKeyLength = 0;
    QString KeyAscii[4], KeyHexa[4];
    QString Passphrase, EapId, EapPassword;
    qint32 WepSetting = 0, WpaSetting = 0, Wpa2Setting = 0, EapSetting = 0;
};

// Reads each element once, in the order the fields take them; the security
// settings only as far as the boxes look at them. Throws TConversionError
// at the first integer element that is not a number.
TDocumentFields ReadDocumentFields(const TXMLConfigType &root);
