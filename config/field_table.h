#pragma once
// Every field of a scanner configuration, declared once. The default
// document, the window's start values and its copies to and from a
// document, the image writer and reader, the comparison of two
// configurations and the read-back check all walk this table; a new field
// is one row here, plus code only where its behaviour is its own.
//
// What stays special, each in one place: the plain password and its digest
// (one edit, the MD5 box; TConfigForm and the image writer), the WEP keys
// and their two forms (rows with the Key encoding), the four security
// settings whose boxes exclude each other (TConfigForm), and the scanner
// application versions a record needs (TImageWhen, decided by the writer).
//
// Qt Core only: the window's caption and control name are plain strings,
// which the window resolves to its controls.

#include "error.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

// The inner element that holds a field.
enum class TFieldGroup : quint8 { Vorlenta, Network, Wlan, Security, Wep, Wpa, Eap };

// What a field holds, and so how the window shows it and a comparison
// names its values: Number, List and Flag are integer elements (an edit of
// digits, a drop-down list's index, a box ticked for 1); Text, Address and
// Secret are strings (an address has the live address check, a secret is
// never shown in a comparison).
enum class TFieldKind : quint8 { Text, Number, List, Flag, Address, Secret };

constexpr bool IsIntegerKind(TFieldKind kind)
{
    return kind == TFieldKind::Number || kind == TFieldKind::List || kind == TFieldKind::Flag;
}

// A record value's encoding in the scanner configuration image.
enum class TImageEncoding { None, Byte, Word, Text, Digest, Key };

// Which scanner application takes a field's record. The image writer alone
// knows what each means in version numbers (and the kernel code); a Wi-Fi
// field's record also needs the scanner's Wi-Fi.
enum class TImageWhen : quint8 {
    Always,
    Ver52,
    Ver53,
    Before53, // the same tag means another field from 5.3 on
    Ver6012,
    Ver625,
    Ver60,
    Ver61,
    Ver62,
    Ver62Kernel, // 6.2 and a kernel code of 84 or 82
    Ver63,
};

struct TFieldDef
{
    std::string_view Element; // leaf element (for a WEP key, its inner element)
    TFieldGroup Group;
    TFieldKind Kind;
    qint32 ReadDefault;       // integer elements: what a missing or empty one reads
    const char *DocumentText; // the default document's text; null: not created
    // The window's start value as a document holds it (a list's value, not
    // its index); null where the window starts otherwise (see TConfigForm).
    const char *FormText;
    // The window's name for the field: the label without its colon, a box's
    // own text, or a few words more where two fields share a label.
    const char *Caption;
    const char *Control; // the control's object name; null: none
    quint8 Tag;          // image record, 0 for none
    TImageEncoding Encoding;
    TImageWhen When;
    // Rank of the record in a written image (the writer's order is not
    // the tag order); records of equal rank share a tag. The Wi-Fi records,
    // last in an image, start at 100.
    int WriteRank;
    bool WriteEmpty;        // a text record written even when the text is empty
    TErrorCode Check;       // the field validation's first code for it, 0 for none
    qint32 ListBase;        // a list: the value of its first item
    bool SavesDocumentText; // an empty edit saves the default document's text
    // A list's items, separated by "|", the first one for ListBase.
    const char *Items;
};

namespace FieldTableDetail {
using K = TFieldKind;
using G = TFieldGroup;
using E = TImageEncoding;
using W = TImageWhen;
namespace C = ErrorCodes;
constexpr const char *kHost = ORVANDEL_DEFAULT_SERVER_HOST;
constexpr const char *kAddress = ORVANDEL_DEFAULT_SERVER_ADDRESS;
} // namespace FieldTableDetail

// In the document's order: the default document and a saved file list the
// elements in it.
// clang-format off
inline constexpr TFieldDef kConfigFields[] = {
#define F FieldTableDetail
    // Element                    Group          Kind              Read  Document  Form         Caption                  Control                          Tag  Encoding          When                  Rank Empty  Check                     Base Empty-saves  Items
    {"Login",                     F::G::Vorlenta, F::K::Text,      0,    "",        "",          "Login",                 "EditLogin",                      4,  F::E::Text,   F::W::Always,      7,  false, 0,                          0, false, nullptr},
    {"Password",                  F::G::Vorlenta, F::K::Secret,    0,    "",        nullptr,     "Mot de passe",          nullptr,                          0,  F::E::None,   F::W::Always,      0,  false, 0,                          0, false, nullptr},
    {"Password_MD5",              F::G::Vorlenta, F::K::Secret,    0,    "",        nullptr,     "Mot de passe",          "EditVorlPassword",               5,  F::E::Digest, F::W::Always,      8,  false, F::C::PasswordLength,       0, false, nullptr},
    {"Server_Address",            F::G::Vorlenta, F::K::Address,   0,    "0.0.0.0", F::kAddress, "IP",                    "EditServerIp",                   2,  F::E::Text,   F::W::Always,      1,  false, F::C::ServerIp,             0, false, nullptr},
    {"Server_Port",               F::G::Vorlenta, F::K::Number,    0,    "80",      "80",        "Port",                  "EditServerPort",                 3,  F::E::Word,   F::W::Always,      2,  false, F::C::ServerPort,           0, false, nullptr},
    {"Agent",                     F::G::Vorlenta, F::K::Text,      0,    "",        "",          "Agent",                 "EditAgent",                      6,  F::E::Text,   F::W::Always,      9,  false, 0,                          0, false, nullptr},
    {"Agent_Config",              F::G::Vorlenta, F::K::Flag,      0,    "0",       "0",         "Agent au démarrage",    "CheckConfAgent",                41,  F::E::Byte,   F::W::Ver53,      20,  false, 0,                          0, false, nullptr},
    {"Http_Version",              F::G::Vorlenta, F::K::List,      0,    "0",       "1",         "Version HTTP",          "ComboHttp",                     46,  F::E::Byte,   F::W::Ver53,       3,  false, 0,                          0, false, "1.0|1.1"},
    {"Server_Host",               F::G::Vorlenta, F::K::Text,      0,    F::kHost,  F::kHost,    "Host",                  "EditHost",                      47,  F::E::Text,   F::W::Ver53,       4,  false, 0,                          0, false, nullptr},
    {"Ardane",                    F::G::Vorlenta, F::K::List,      0,    "0",       "0",         "Ardane",                "ComboArdane",                   51,  F::E::Byte,   F::W::Ver6012,     5,  false, 0,                          0, false, "Desactivé|Activé"},
    {"Server_Preprod",            F::G::Vorlenta, F::K::Text,      0,    "",        "",          "Preprod",               "EditPreprod",                   50,  F::E::Text,   F::W::Ver6012,     6,  true,  0,                          0, false, nullptr},
    {"TimeOut_Config",            F::G::Vorlenta, F::K::Number,   30,    "30",      "30",        "Time Out",              "EditTimeOut",                   59,  F::E::Word,   F::W::Ver625,     10,  false, F::C::TimeOut,              0, false, nullptr},
    {"Decompostage_Config",       F::G::Vorlenta, F::K::List,      0,    "0",       "0",         "Decomp",                "ComboDecomp",                    7,  F::E::Byte,   F::W::Always,     11,  false, 0,                          0, false, "Desactivé|Ponctuellement|Tout le temps"},
    {"Veltrane_Config",           F::G::Vorlenta, F::K::List,      0,    "0",       "0",         "Veltrane",              "ComboVeltrane",                  8,  F::E::Byte,   F::W::Before53,   12,  false, 0,                          0, false, "Desactivé|Activé"},
    {"Asynchro_Config",           F::G::Vorlenta, F::K::List,      0,    "0",       "0",         "Asynchro",              "ComboAsynchro",                  9,  F::E::Byte,   F::W::Always,     13,  false, 0,                          0, false, "Desactivé|Activé"},
    {"Notif_Config",              F::G::Vorlenta, F::K::List,      0,    "0",       "0",         "Notification",          "ComboNotif",                    34,  F::E::Byte,   F::W::Always,     14,  false, 0,                          0, false, "Desactivé|Activé"},
    {"Listing_Config",            F::G::Vorlenta, F::K::List,      1,    "1",       "1",         "Listing",               "ComboListing",                  35,  F::E::Byte,   F::W::Always,     15,  false, 0,                          0, false, "Desactivé|Activé"},
    {"Phone_Config",              F::G::Vorlenta, F::K::List,      1,    "1",       "1",         "Tél",                   "ComboPhone",                    36,  F::E::Byte,   F::W::Ver52,      16,  false, 0,                          0, false, "Ignore|Télécharge"},
    {"Place_Config",              F::G::Vorlenta, F::K::List,      1,    "1",       "1",         "Place",                 "ComboPlace",                    37,  F::E::Byte,   F::W::Ver52,      17,  false, 0,                          0, false, "Ignore|Télécharge"},
    {"Name_Config",               F::G::Vorlenta, F::K::List,      1,    "1",       "1",         "Noms",                  "ComboName",                     38,  F::E::Byte,   F::W::Ver52,      18,  false, 0,                          0, false, "Ignore tout|Télécharge tout|Ignore Prénoms"},
    {"History_Config",            F::G::Vorlenta, F::K::List,      1,    "1",       "1",         "Hist (Niveau Détails)", "ComboHistory",                  39,  F::E::Byte,   F::W::Ver52,      19,  false, 0,                          0, false, "Ignore Date/Modif|Télécharge tout|Ignore Modif"},
    {"Offline_Config",            F::G::Vorlenta, F::K::List,      0,    "0",       "1",         "Offline",               "ComboOffline",                  40,  F::E::Byte,   F::W::Ver53,      21,  false, 0,                          0, false, "Desactivé|Activé|Clé seulement"},
    {"RepCheck_Config",           F::G::Vorlenta, F::K::List,      0,    "0",       "0",         "Vérif Rep",             "ComboRepCheck",                 44,  F::E::Byte,   F::W::Ver53,      24,  false, 0,                          0, false, "Desactivé|Activé"},
    {"RepCheck_Tolerance",        F::G::Vorlenta, F::K::Number,    0,    "0",       "0",         "Vérif Rep à + ou -",    "EditRepCheckTolerance",         45,  F::E::Word,   F::W::Ver53,      25,  false, 0,                          0, false, nullptr},
    {"Zone",                      F::G::Vorlenta, F::K::Text,      0,    "0",       "0",         "Zone",                  "EditZone",                      43,  F::E::Text,   F::W::Ver53,      23,  false, 0,                          0, true, nullptr},
    {"Zone_Config",               F::G::Vorlenta, F::K::Flag,      0,    "0",       "0",         "Zone au démarrage",     "CheckConfZone",                 42,  F::E::Byte,   F::W::Ver53,      22,  false, 0,                          0, false, nullptr},
    {"BilletsJour_Config",        F::G::Vorlenta, F::K::List,      0,    "0",       "0",         "Jour",                  "ComboBilletsJour",               8,  F::E::Byte,   F::W::Ver53,      12,  false, 0,                          0, false, "Desactivé|Vente du jour|Rep du jour"},
    {"ExternCheck_Config",        F::G::Vorlenta, F::K::List,      0,    "0",       "0",         "Vérif Externe",         "ComboExternCheck",              49,  F::E::Byte,   F::W::Ver60,      26,  false, 0,                          0, false, "Desactivé|Activé"},
    {"DoubleScanCheck_Config",    F::G::Vorlenta, F::K::List,      0,    "0",       "0",         "Double Scan",           "ComboDoubleScanCheck",          52,  F::E::Byte,   F::W::Ver61,      27,  false, 0,                          0, false, "Desactivé|Activé"},
    {"DoubleScanCheck_Tolerance", F::G::Vorlenta, F::K::Number,    0,    "0",       "0",         "Double Scan à + ou -",  "EditDoubleScanCheckTolerance",  53,  F::E::Word,   F::W::Ver61,      28,  false, 0,                          0, false, nullptr},
    {"Comp_Config",               F::G::Vorlenta, F::K::List,      1,    "1",       "1",         "Comp",                  "ComboComp",                     58,  F::E::Byte,   F::W::Ver62,      29,  false, 0,                          0, false, "Lecture|Compostage"},
    {"SdCard_Config",             F::G::Vorlenta, F::K::List,      0,    "0",       "0",         "SD",                    "ComboSdCard",                   55,  F::E::Byte,   F::W::Ver62Kernel, 30,  false, 0,                          0, false, "Desactivé|Activé"},
    {"Beep_Config",               F::G::Vorlenta, F::K::List,      1,    "3",       "3",         "Beep",                  "ComboBeep",                     56,  F::E::Byte,   F::W::Ver62Kernel, 31,  false, 0,                          0, false, "Desactivé|Bas|Moyen|Fort"},
    {"Vibreur_Config",            F::G::Vorlenta, F::K::List,      1,    "1",       "1",         "Vibreur",               "ComboVibreur",                  57,  F::E::Byte,   F::W::Ver62Kernel, 32,  false, 0,                          0, false, "Desactivé|Activé|A chaque scan"},
    {"FullHistory_Config",        F::G::Vorlenta, F::K::List,      0,    "0",       "0",         "Hist (Utilisation)",    "ComboFullHistory",              60,  F::E::Byte,   F::W::Ver63,      33,  false, 0,                          0, false, "Desactivé|Activé"},
    {"ManualCounter_Config",      F::G::Vorlenta, F::K::List,      0,    "0",       "0",         "Compteur",              "ComboManualCounter",            61,  F::E::Byte,   F::W::Ver63,      34,  false, 0,                          0, false, "Desactivé|Activé"},
    {"DHCP",                      F::G::Network,  F::K::Flag,      0,    "1",       "0",         "DHCP",                  "CheckDHCP",                     10,  F::E::Byte,   F::W::Always,    100,  false, 0,                          0, false, nullptr},
    {"Local_IP",                  F::G::Network,  F::K::Address,   0,    "0.0.0.0", "0.0.0.0",   "Local IP",              "EditLocalIp",                   12,  F::E::Text,   F::W::Always,    102,  false, F::C::LocalIp,              0, false, nullptr},
    {"SubNet_Mask",               F::G::Network,  F::K::Address,   0,    "0.0.0.0", "0.0.0.0",   "Subnet Mask",           "EditSubnetMask",                11,  F::E::Text,   F::W::Always,    101,  false, F::C::SubnetMask,           0, false, nullptr},
    {"DNS_Server",                F::G::Network,  F::K::Address,   0,    "0.0.0.0", "0.0.0.0",   "DNS",                   "EditDNS",                       14,  F::E::Text,   F::W::Always,    104,  false, F::C::DnsIp,                0, false, nullptr},
    {"Gateway",                   F::G::Network,  F::K::Address,   0,    "0.0.0.0", "0.0.0.0",   "Gateway",               "EditGateway",                   13,  F::E::Text,   F::W::Always,    103,  false, F::C::GatewayIp,            0, false, nullptr},
    {"DomainName",                F::G::Network,  F::K::Text,      0,    nullptr,   nullptr,     nullptr,                 nullptr,                          0,  F::E::None,   F::W::Always,      0,  false, 0,                          0, false, nullptr},
    {"Local_Name",                F::G::Wlan,     F::K::Text,      0,    "",        "",          "Local Name",            "EditLocalName",                 15,  F::E::Text,   F::W::Always,    105,  false, 0,                          0, false, nullptr},
    {"SSID",                      F::G::Wlan,     F::K::Text,      0,    "",        "",          "SSID",                  "EditSSID",                      16,  F::E::Text,   F::W::Always,    106,  false, 0,                          0, false, nullptr},
    {"System_Scale",              F::G::Wlan,     F::K::List,      0,    "1",       "2",         "System Scale",          "ComboSystemScale",              17,  F::E::Byte,   F::W::Always,    107,  false, 0,                          1, false, "Low|Medium|High"},
    {"Preamble",                  F::G::Wlan,     F::K::List,      0,    "1",       "1",         "Preamble",              "ComboPreamble",                 19,  F::E::Byte,   F::W::Always,    108,  false, 0,                          1, false, "Long|Short|Both"},
    {"Power_Saving",              F::G::Wlan,     F::K::Flag,      0,    "1",       "1",         "Power Saving",          "CheckPowerSaving",              18,  F::E::Byte,   F::W::Always,    109,  false, 0,                          0, false, nullptr},
    {"Ad_Hoc",                    F::G::Wlan,     F::K::Flag,      0,    "0",       "0",         "Ad-Hoc",                "CheckAdHoc",                    20,  F::E::Byte,   F::W::Always,    110,  false, 0,                          0, false, nullptr},
    {"Authentification",          F::G::Security, F::K::List,      0,    "1",       "1",         "Authentication",        "ComboAuthentication",           21,  F::E::Byte,   F::W::Always,    111,  false, 0,                          0, false, "Shared Key|Open System"},
    {"Wep_Setting",               F::G::Wep,      F::K::Flag,      0,    "0",       nullptr,     "WEP",                   "CheckWep",                      22,  F::E::Byte,   F::W::Always,    112,  false, 0,                          0, false, nullptr},
    {"Default_Key",               F::G::Wep,      F::K::List,      0,    "0",       "0",         "Default Key",           "ComboDefaultKey",               24,  F::E::Byte,   F::W::Always,    114,  false, 0,                          0, false, "Key 1|Key 2|Key 3|Key 4"},
    {"Wep_Key_Length",            F::G::Wep,      F::K::List,      0,    "0",       "0",         "Key Length",            "ComboWepKeyLen",                23,  F::E::Byte,   F::W::Always,    113,  false, 0,                          0, false, "64 bits|128 bits"},
    {"Wep_Key1",                  F::G::Wep,      F::K::Secret,    0,    "",        nullptr,     "Key 1",                 "EditWepKey1",                   25,  F::E::Key,    F::W::Always,    115,  false, F::C::WepKey1Length,        0, false, nullptr},
    {"Wep_Key2",                  F::G::Wep,      F::K::Secret,    0,    "",        nullptr,     "Key 2",                 "EditWepKey2",                   26,  F::E::Key,    F::W::Always,    116,  false, F::C::WepKey1Length + 2,    0, false, nullptr},
    {"Wep_Key3",                  F::G::Wep,      F::K::Secret,    0,    "",        nullptr,     "Key 3",                 "EditWepKey3",                   27,  F::E::Key,    F::W::Always,    117,  false, F::C::WepKey1Length + 4,    0, false, nullptr},
    {"Wep_Key4",                  F::G::Wep,      F::K::Secret,    0,    "",        nullptr,     "Key 4",                 "EditWepKey4",                   28,  F::E::Key,    F::W::Always,    118,  false, F::C::WepKey1Length + 6,    0, false, nullptr},
    {"WPA_Setting",               F::G::Wpa,      F::K::Flag,      0,    "0",       nullptr,     "WPA",                   "CheckWpa",                      32,  F::E::Byte,   F::W::Always,    119,  false, 0,                          0, false, nullptr},
    {"WPA2_Setting",              F::G::Wpa,      F::K::Flag,      0,    "0",       nullptr,     "WPA 2",                 "CheckWpa2",                     54,  F::E::Byte,   F::W::Ver62Kernel,120,  false, 0,                          0, false, nullptr},
    {"Passphrase",                F::G::Wpa,      F::K::Secret,    0,    "",        "",          "Passphrase",            "EditWpaPassphrase",             33,  F::E::Text,   F::W::Always,    121,  false, 0,                          0, false, nullptr},
    {"EAP_Setting",               F::G::Eap,      F::K::Flag,      0,    "0",       nullptr,     "EAP",                   "CheckEap",                      29,  F::E::Byte,   F::W::Always,    122,  false, 0,                          0, false, nullptr},
    {"EAP_ID",                    F::G::Eap,      F::K::Text,      0,    "",        "",          "EAP ID",                "EditEapId",                     30,  F::E::Text,   F::W::Always,    123,  false, 0,                          0, false, nullptr},
    {"EAP_Password",              F::G::Eap,      F::K::Secret,    0,    "",        "",          "EAP Password",          "EditEapPassword",               31,  F::E::Text,   F::W::Always,    124,  false, 0,                          0, false, nullptr},
#undef F
};
// clang-format on

inline constexpr std::size_t kConfigFieldCount = std::size(kConfigFields);

// The row of an element; kConfigFieldCount when there is none. Leaf names
// are unique across the groups, so the name alone finds the row.
constexpr std::size_t FieldIndex(std::string_view element)
{
    for (std::size_t i = 0; i < kConfigFieldCount; ++i)
        if (kConfigFields[i].Element == element)
            return i;
    return kConfigFieldCount;
}

// The row of an element that must be in the table (checked when compiled).
template <std::size_t N> struct TFieldRow
{
    static_assert(N < kConfigFieldCount, "no such field in kConfigFields");
    static constexpr std::size_t Index = N;
    static constexpr const TFieldDef &Def = kConfigFields[N];
};
#define ORVANDEL_FIELD(element) TFieldRow<FieldIndex(element)>

namespace FieldTableDetail {
// The rows of every tag, worked out when compiled: the image reader looks
// up the tag of every record it reads, and a walk through the table each
// time cost it a third of its time.
struct TTagRows
{
    std::array<const TFieldDef *, 256> Ver53{};    // the row from 5.3 on, or the only one
    std::array<const TFieldDef *, 256> Before53{}; // the row before 5.3, or the only one
    std::array<bool, 256> Shared{};                // two rows, by the version
};

constexpr TTagRows TagRows()
{
    TTagRows rows;
    for (const TFieldDef &field : kConfigFields) {
        if (field.Tag == 0)
            continue;
        if (field.When == TImageWhen::Before53) {
            if (!rows.Before53[field.Tag])
                rows.Before53[field.Tag] = &field;
            rows.Shared[field.Tag] = true;
        } else if (!rows.Ver53[field.Tag]) {
            rows.Ver53[field.Tag] = &field;
        }
    }
    for (std::size_t tag = 0; tag < 256; ++tag) {
        if (!rows.Before53[tag])
            rows.Before53[tag] = rows.Ver53[tag];
    }
    return rows;
}

inline constexpr TTagRows kTagRows = TagRows();
} // namespace FieldTableDetail

// The row whose record carries tag (for tag 8, the field from 5.3 on when
// ver53, else the older one); null for a tag no field has.
constexpr const TFieldDef *FieldOfTag(quint8 tag, bool ver53 = true)
{
    return ver53 ? FieldTableDetail::kTagRows.Ver53[tag] : FieldTableDetail::kTagRows.Before53[tag];
}

// True for a tag whose field depends on the scanner application's version.
constexpr bool IsSharedTag(quint8 tag)
{
    return FieldTableDetail::kTagRows.Shared[tag];
}

// The element name of a row of kConfigFields as the document spells it.
// Each is made once: every read and write of a document looks elements up
// by these names, and making them anew cost an allocation each time.
inline const QString &FieldElementName(const TFieldDef &field)
{
    static const std::array<QString, kConfigFieldCount> names = [] {
        std::array<QString, kConfigFieldCount> made;
        for (std::size_t i = 0; i < kConfigFieldCount; ++i)
            made[i] = QString::fromLatin1(kConfigFields[i].Element.data(), qsizetype(kConfigFields[i].Element.size()));
        return made;
    }();
    return names[std::size_t(&field - kConfigFields)];
}

// The key number (1..4) of a WEP key row, 0 for any other row.
constexpr int WepKeyNumber(const TFieldDef &field)
{
    return field.Encoding == TImageEncoding::Key ? field.Element.back() - '0' : 0;
}
