#pragma once
// The configuration document: one scanner configuration as an XML tree
// rooted at <Config>. It is what File Open/Save read and write, what the
// image writer encodes and what the image reader fills.
//
// Node classes are thin views over a QDomElement. They hold no copy of any
// value: every accessor goes to the element's text. Every node also holds
// its QDomDocument: a Qt DOM element alone does not keep its document alive
// (its owner pointer dangles once the last document handle goes), so the
// node does it. Holding any node keeps the whole document alive; copying a
// node copies the view, not the tree.
//
// Accessor rules (the same for every node class):
//   - Child accessors (Config_Vorlenta(), Security(), Wep_Key1(), ...)
//     return the first child element of that name, appending an empty one
//     when there is none yet.
//   - String reads return the element's text; a missing or empty element
//     reads as "".
//   - Integer reads return the text as a 32-bit integer. A missing element,
//     or one whose text is empty or only blanks, gives the element's read
//     default (its row in field_table.h). Surrounding blanks
//     and a leading sign are accepted. Any other text (letters, a number
//     out of the 32-bit range) throws TConversionError (conversion_error.h):
//     the operation that was reading stops there and shows Message().
//   - Reads never change the document (a missing leaf is not created).
//   - Writes create the element when missing, appending it as the last
//     child of its parent, then replace its text. Writing the elements in
//     the order of a new default document therefore keeps that order.
//   - When an element occurs twice under the same parent, the first one is
//     read and written.
//   - A node built over a null element (default-constructed) reads every
//     default and ignores writes.
//
// Documents are used on one thread at a time (the main thread).

#include "conversion_error.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <optional>

// The element's text as QDomElement::text() gives it: its own text and
// that of its descendants, CDATA included; empty for a null element.
QString ElementText(const QDomElement &element);

// An integer element's value from its text, by the rules above: the read
// default for an empty or blank text, TConversionError for one that is
// not a number.
qint32 IntegerOfText(const QString &text, qint32 readDefault);

// Common part of every node class. Not used on its own.
class TXMLConfigNode
{
public:
    TXMLConfigNode() = default;
    // The element's document must still be alive here (held by the caller);
    // from then on the node keeps it alive itself.
    explicit TXMLConfigNode(const QDomElement &element) : m_document(element.ownerDocument()), m_element(element) {}

    bool IsNull() const { return m_element.isNull(); }
    // The element this node views (shares the same tree).
    QDomElement Element() const { return m_element; }

    // A leaf by its name, by the rules above: what the typed accessors do,
    // for code that walks the field table (field_table.h).
    QString ReadString(const QString &name) const;
    qint32 ReadInteger(const QString &name, qint32 readDefault) const;
    void WriteString(const QString &name, const QString &value) const;
    void WriteInteger(const QString &name, qint32 value) const;

protected:
    // First child element called name; appended empty when missing.
    QDomElement ChildNode(const QString &name) const;

    QDomDocument m_document; // declared first: released after the element
    QDomElement m_element;
};

// <Wep_Key1> .. <Wep_Key4>: one WEP key, as characters or as hexadecimal.
// A non-empty Hexa takes precedence over Ascii.
class TXMLWep_KeyType : public TXMLConfigNode
{
public:
    using TXMLConfigNode::TXMLConfigNode;
    QString Ascii() const;
    void SetAscii(const QString &value) const;
    QString Hexa() const;
    void SetHexa(const QString &value) const;
};
// The four key elements have the same leaves; the distinct names keep the
// element tree readable where they are used.
// clang-format off
class TXMLWep_Key1Type : public TXMLWep_KeyType { public: using TXMLWep_KeyType::TXMLWep_KeyType; };
class TXMLWep_Key2Type : public TXMLWep_KeyType { public: using TXMLWep_KeyType::TXMLWep_KeyType; };
class TXMLWep_Key3Type : public TXMLWep_KeyType { public: using TXMLWep_KeyType::TXMLWep_KeyType; };
class TXMLWep_Key4Type : public TXMLWep_KeyType { public: using TXMLWep_KeyType::TXMLWep_KeyType; };
// clang-format on

// <WEP_Menu>
class TXMLWEP_MenuType : public TXMLConfigNode
{
public:
    using TXMLConfigNode::TXMLConfigNode;
    qint32 Wep_Setting() const; // 1: WEP in use
    void SetWep_Setting(qint32 value) const;
    qint32 Default_Key() const; // 0..3 for key 1..4
    void SetDefault_Key(qint32 value) const;
    qint32 Wep_Key_Length() const; // 0: 64-bit, 1: 128-bit
    void SetWep_Key_Length(qint32 value) const;
    TXMLWep_Key1Type Wep_Key1() const;
    TXMLWep_Key2Type Wep_Key2() const;
    TXMLWep_Key3Type Wep_Key3() const;
    TXMLWep_Key4Type Wep_Key4() const;
    // Key 1..4 (any other number gives a null node).
    TXMLWep_KeyType Wep_Key(int number) const;
};

// <WPA_Menu>
class TXMLWPA_MenuType : public TXMLConfigNode
{
public:
    using TXMLConfigNode::TXMLConfigNode;
    qint32 WPA_Setting() const;
    void SetWPA_Setting(qint32 value) const;
    qint32 WPA2_Setting() const;
    void SetWPA2_Setting(qint32 value) const;
    QString Passphrase() const;
    void SetPassphrase(const QString &value) const;
};

// <EAP_Menu>
class TXMLEAP_MenuType : public TXMLConfigNode
{
public:
    using TXMLConfigNode::TXMLConfigNode;
    qint32 EAP_Setting() const;
    void SetEAP_Setting(qint32 value) const;
    QString EAP_ID() const;
    void SetEAP_ID(const QString &value) const;
    QString EAP_Password() const;
    void SetEAP_Password(const QString &value) const;
};

// <Security>
class TXMLSecurityType : public TXMLConfigNode
{
public:
    using TXMLConfigNode::TXMLConfigNode;
    qint32 Authentification() const; // 0: shared key, 1: open system
    void SetAuthentification(qint32 value) const;
    TXMLWEP_MenuType WEP_Menu() const;
    TXMLEAP_MenuType EAP_Menu() const;
    TXMLWPA_MenuType WPA_Menu() const;
};

// <Network_Setting>
class TXMLNetwork_SettingType : public TXMLConfigNode
{
public:
    using TXMLConfigNode::TXMLConfigNode;
    qint32 DHCP() const;
    void SetDHCP(qint32 value) const;
    QString Local_IP() const;
    void SetLocal_IP(const QString &value) const;
    QString SubNet_Mask() const;
    void SetSubNet_Mask(const QString &value) const;
    QString DNS_Server() const;
    void SetDNS_Server(const QString &value) const;
    QString Gateway() const;
    void SetGateway(const QString &value) const;
    // Declared for completeness; no operation of the tool uses it.
    QString DomainName() const;
    void SetDomainName(const QString &value) const;
};

// <WLAN_Setting>
class TXMLWLAN_SettingType : public TXMLConfigNode
{
public:
    using TXMLConfigNode::TXMLConfigNode;
    QString Local_Name() const;
    void SetLocal_Name(const QString &value) const;
    QString SSID() const;
    void SetSSID(const QString &value) const;
    qint32 System_Scale() const; // 1 low, 2 medium, 3 high
    void SetSystem_Scale(qint32 value) const;
    qint32 Preamble() const; // 1 long, 2 short, 3 both
    void SetPreamble(qint32 value) const;
    qint32 Power_Saving() const;
    void SetPower_Saving(qint32 value) const;
    qint32 Ad_Hoc() const;
    void SetAd_Hoc(qint32 value) const;
};

// <Config_Wifi>: no leaves of its own.
class TXMLConfig_WifiType : public TXMLConfigNode
{
public:
    using TXMLConfigNode::TXMLConfigNode;
    TXMLNetwork_SettingType Network_Setting() const;
    TXMLWLAN_SettingType WLAN_Setting() const;
    TXMLSecurityType Security() const;
};

// <Config_Vorlenta>: server connection and usage options.
class TXMLConfig_VorlentaType : public TXMLConfigNode
{
public:
    using TXMLConfigNode::TXMLConfigNode;
    QString Login() const;
    void SetLogin(const QString &value) const;
    // Plain password; the form writes it empty and keeps Password_MD5.
    QString Password() const;
    void SetPassword(const QString &value) const;
    QString Password_MD5() const;
    void SetPassword_MD5(const QString &value) const;
    QString Server_Address() const;
    void SetServer_Address(const QString &value) const;
    qint32 Server_Port() const;
    void SetServer_Port(qint32 value) const;
    QString Agent() const;
    void SetAgent(const QString &value) const;
    qint32 Agent_Config() const;
    void SetAgent_Config(qint32 value) const;
    qint32 Http_Version() const; // 0: HTTP 1.0, 1: HTTP 1.1
    void SetHttp_Version(qint32 value) const;
    QString Server_Host() const;
    void SetServer_Host(const QString &value) const;
    qint32 Ardane() const;
    void SetArdane(qint32 value) const;
    QString Server_Preprod() const;
    void SetServer_Preprod(const QString &value) const;
    qint32 TimeOut_Config() const;
    void SetTimeOut_Config(qint32 value) const;
    qint32 Decompostage_Config() const;
    void SetDecompostage_Config(qint32 value) const;
    qint32 Veltrane_Config() const;
    void SetVeltrane_Config(qint32 value) const;
    qint32 Asynchro_Config() const;
    void SetAsynchro_Config(qint32 value) const;
    qint32 Notif_Config() const;
    void SetNotif_Config(qint32 value) const;
    qint32 Listing_Config() const;
    void SetListing_Config(qint32 value) const;
    qint32 Phone_Config() const;
    void SetPhone_Config(qint32 value) const;
    qint32 Place_Config() const;
    void SetPlace_Config(qint32 value) const;
    qint32 Name_Config() const;
    void SetName_Config(qint32 value) const;
    qint32 History_Config() const;
    void SetHistory_Config(qint32 value) const;
    qint32 Offline_Config() const;
    void SetOffline_Config(qint32 value) const;
    qint32 RepCheck_Config() const;
    void SetRepCheck_Config(qint32 value) const;
    qint32 RepCheck_Tolerance() const;
    void SetRepCheck_Tolerance(qint32 value) const;
    QString Zone() const;
    void SetZone(const QString &value) const;
    qint32 Zone_Config() const;
    void SetZone_Config(qint32 value) const;
    qint32 BilletsJour_Config() const;
    void SetBilletsJour_Config(qint32 value) const;
    qint32 ExternCheck_Config() const;
    void SetExternCheck_Config(qint32 value) const;
    qint32 DoubleScanCheck_Config() const;
    void SetDoubleScanCheck_Config(qint32 value) const;
    qint32 DoubleScanCheck_Tolerance() const;
    void SetDoubleScanCheck_Tolerance(qint32 value) const;
    qint32 Comp_Config() const;
    void SetComp_Config(qint32 value) const;
    qint32 SdCard_Config() const;
    void SetSdCard_Config(qint32 value) const;
    qint32 Beep_Config() const;
    void SetBeep_Config(qint32 value) const;
    qint32 Vibreur_Config() const;
    void SetVibreur_Config(qint32 value) const;
    qint32 FullHistory_Config() const;
    void SetFullHistory_Config(qint32 value) const;
    qint32 ManualCounter_Config() const;
    void SetManualCounter_Config(qint32 value) const;
};

// <Config>, the root.
class TXMLConfigType : public TXMLConfigNode
{
public:
    using TXMLConfigNode::TXMLConfigNode;
    TXMLConfig_VorlentaType Config_Vorlenta() const;
    TXMLConfig_WifiType Config_Wifi() const;
    // The document that owns this root.
    QDomDocument OwnerDocument() const { return m_document; }
};

struct TFieldDef;

// The element that holds a field of the table (for a WEP key, the key's
// own element), created when missing as the child accessors do.
TXMLConfigNode FieldNode(const TXMLConfigType &root, const TFieldDef &field);
// FieldNode for rows taken one after the other, as code that walks the
// table does: a row of the same group as the row before (WEP keys aside)
// gets the same element again without a new look through the tree. What
// it found holds while no group element is added or removed but by it.
class TFieldNodes
{
public:
    explicit TFieldNodes(const TXMLConfigType &root) : m_root(root) {}
    const TXMLConfigNode &Of(const TFieldDef &field);

private:
    TXMLConfigType m_root;
    const TFieldDef *m_last = nullptr;
    TXMLConfigNode m_node;
};
// A field's text as the document reads it: an integer field gives its
// number (its read default when missing or empty; TConversionError when
// not a number), a string field its text. Not for a WEP key row.
QString ReadFieldText(const TXMLConfigType &root, const TFieldDef &field);

// A new empty document: <Config/> and nothing else.
TXMLConfigType NewConfigDocument();

// A new document holding every element (except DomainName) with the values
// of a new configuration; Server_Host gets the build setting
// ORVANDEL_DEFAULT_SERVER_HOST.
TXMLConfigType NewDefaultConfigDocument();

// What LoadConfigDocument refuses before building anything, so that a
// hostile file can hold neither memory nor time: a configuration is a few
// kilobytes, about eighty elements four levels deep and no attribute. The
// limits stand far above that and far below what would cost.
constexpr qint64 kMaxConfigFileSize = 4 * 1024 * 1024;
constexpr int kMaxConfigDepth = 64;
constexpr qsizetype kMaxConfigElements = 4096;
constexpr qsizetype kMaxConfigAttributes = 1024; // in the whole file

// Parses an XML file whose root element is <Config>. Nothing else is
// checked: missing, extra or reordered elements are accepted and only looked
// at when read, and the text of an element is kept as it stands, blanks
// included. On failure returns no document and, when errorText is given, a
// French sentence for the user naming the file and the reason (with line
// and column for an XML fault). It fails for a path that is missing or not
// a regular file (a FIFO or a device is never opened, so nothing blocks),
// a file above kMaxConfigFileSize, XML that is not well-formed, a DOCTYPE,
// a tree past the limits above, or a root other than <Config>.
std::optional<TXMLConfigType> LoadConfigDocument(const QString &fileName, QString *errorText = nullptr);

// Writes the document that owns root to fileName as UTF-8, with the
// declaration <?xml version="1.0"?> (no encoding attribute), indented.
// The file is replaced atomically where its folder allows a temporary file
// beside it, and written in place otherwise (a writable file in a read-only
// folder). Refused before anything is touched, with false and a French
// sentence in errorText (when given): a path that exists and is not a
// regular file (a FIFO or a device stays what it is), a read-only file (also
// for root), and a text that XML 1.0 cannot hold (control characters other
// than tab, line feed and carriage return), since the file written would
// not open again. Other failures give the file system's reason; where the
// file was being replaced atomically the previous one is left intact.
bool SaveConfigDocument(const TXMLConfigType &root, const QString &fileName, QString *errorText = nullptr);

// A decoded image gives every WEP key both forms. Hexa carries the same
// bytes and wins when the document is shown, so an Ascii form that XML
// cannot hold (control bytes, common in hexadecimal keys) is emptied rather
// than making the whole document unsavable.
void DropUnsavableAsciiKeys(const TXMLConfigType &root);

// The whole document as SaveConfigDocument writes it (UTF-8 bytes).
QByteArray ConfigDocumentBytes(const TXMLConfigType &root);
