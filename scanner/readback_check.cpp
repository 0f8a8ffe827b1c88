#include "readback_check.h"

#include <QStringList>

namespace {

struct TCaption
{
    const char *Element;
    const char *Caption;
};

// The labels of the window's fields, without their colon; a check box by
// its own text, and a field whose label another field shares by the words
// that tell them apart.
constexpr TCaption kCaptions[] = {
    {"Login", "Login"},
    {"Password", "Mot de passe"},
    {"Password_MD5", "Mot de passe"},
    {"Agent", "Agent"},
    {"Agent_Config", "Agent au démarrage"},
    {"Server_Address", "IP"},
    {"Server_Port", "Port"},
    {"Http_Version", "Version HTTP"},
    {"Server_Host", "Host"},
    {"Ardane", "Ardane"},
    {"TimeOut_Config", "Time Out"},
    {"Server_Preprod", "Preprod"},
    {"Phone_Config", "Tél"},
    {"Place_Config", "Place"},
    {"Name_Config", "Noms"},
    {"History_Config", "Hist (Niveau Détails)"},
    {"Listing_Config", "Listing"},
    {"Offline_Config", "Offline"},
    {"BilletsJour_Config", "Jour"},
    {"ExternCheck_Config", "Vérif Externe"},
    {"Asynchro_Config", "Asynchro"},
    {"Decompostage_Config", "Decomp"},
    {"Beep_Config", "Beep"},
    {"Zone", "Zone"},
    {"Zone_Config", "Zone au démarrage"},
    {"Veltrane_Config", "Veltrane"},
    {"Comp_Config", "Comp"},
    {"SdCard_Config", "SD"},
    {"ManualCounter_Config", "Compteur"},
    {"Notif_Config", "Notification"},
    {"Vibreur_Config", "Vibreur"},
    {"FullHistory_Config", "Hist (Utilisation)"},
    {"RepCheck_Config", "Vérif Rep"},
    {"RepCheck_Tolerance", "Vérif Rep à + ou -"},
    {"DoubleScanCheck_Config", "Double Scan"},
    {"DoubleScanCheck_Tolerance", "Double Scan à + ou -"},
    {"DHCP", "DHCP"},
    {"Local_IP", "Local IP"},
    {"SubNet_Mask", "Subnet Mask"},
    {"DNS_Server", "DNS"},
    {"Gateway", "Gateway"},
    {"Local_Name", "Local Name"},
    {"SSID", "SSID"},
    {"Power_Saving", "Power Saving"},
    {"System_Scale", "System Scale"},
    {"Preamble", "Preamble"},
    {"Ad_Hoc", "Ad-Hoc"},
    {"Authentification", "Authentication"},
    {"Wep_Setting", "WEP"},
    {"Wep_Key_Length", "Key Length"},
    {"Default_Key", "Default Key"},
    {"EAP_Setting", "EAP"},
    {"EAP_ID", "EAP ID"},
    {"EAP_Password", "EAP Password"},
    {"WPA_Setting", "WPA"},
    {"WPA2_Setting", "WPA 2"},
    {"Passphrase", "Passphrase"},
};

struct TLeaf
{
    QStringList Path; // element names below the root
    QString Text;
};

void CollectLeaves(const QDomElement &element, QStringList &path, QList<TLeaf> &leaves)
{
    QDomElement child = element.firstChildElement();
    if (child.isNull()) {
        leaves.append({path, element.text()});
        return;
    }
    for (; !child.isNull(); child = child.nextSiblingElement()) {
        path.append(child.tagName());
        CollectLeaves(child, path, leaves);
        path.removeLast();
    }
}

QList<TLeaf> Leaves(const TXMLConfigType &root)
{
    QList<TLeaf> leaves;
    QStringList path;
    if (!root.IsNull()) {
        // The root itself is no field, even when it has no children.
        for (QDomElement child = root.Element().firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            path.append(child.tagName());
            CollectLeaves(child, path, leaves);
            path.removeLast();
        }
    }
    return leaves;
}

// The text at path below root, as the document's readers take it: the
// first element of each name; empty when one is missing.
QString TextAt(const TXMLConfigType &root, const QStringList &path)
{
    QDomElement element = root.Element();
    for (const QString &name : path) {
        if (element.isNull())
            return {};
        element = element.firstChildElement(name);
    }
    return element.isNull() ? QString() : element.text();
}

QString CaptionOf(const QStringList &path)
{
    if (path.isEmpty())
        return {};
    const QString parent = path.size() >= 2 ? path.at(path.size() - 2) : QString();
    return FieldCaption(path.last(), parent.startsWith(QLatin1String("Wep_Key")) ? parent : QString());
}

} // namespace

QString FieldCaption(const QString &element, const QString &keyElement)
{
    if (!keyElement.isEmpty()) {
        // Wep_Key1..Wep_Key4: "Key 1 :".."Key 4 :".
        const QString number = keyElement.mid(QStringLiteral("Wep_Key").size());
        if (number.size() == 1 && number.at(0) >= QLatin1Char('1') && number.at(0) <= QLatin1Char('4'))
            return QStringLiteral("Key ") + number;
        return keyElement + QLatin1Char('/') + element;
    }
    for (const TCaption &caption : kCaptions)
        if (element == QLatin1String(caption.Element))
            return QString::fromUtf8(caption.Caption);
    return element;
}

QString FirstDifferingField(const TXMLConfigType &sent, const TXMLConfigType &received)
{
    for (const TLeaf &leaf : Leaves(sent))
        if (leaf.Text != TextAt(received, leaf.Path))
            return CaptionOf(leaf.Path);
    for (const TLeaf &leaf : Leaves(received))
        if (leaf.Text != TextAt(sent, leaf.Path))
            return CaptionOf(leaf.Path);
    return {};
}
