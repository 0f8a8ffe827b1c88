#pragma once
// Layout of the scanner configuration image ("TempCfg" on the scanner):
//
//   data part   3..1024 bytes   records, the version record first
//   trailer     33 bytes        Md5Hex of the data part (32 lower-case
//                               characters, one byte each), then 0x00
//
// Record, format 1:  tag (1 byte), value
// Record, format 2:  tag (1 byte), length (2 bytes, little-endian), value
// The version record (tag 0, text "1" or "2") has no length in either
// format. Values:
//   byte    low 8 bits of the integer
//   word    low 16 bits, little-endian
//   text    one byte per UTF-16 unit (its low 8 bits), then 0x00;
//           format 2 length = characters + 1
//   digest  exactly 32 bytes, no terminator
//   key     key bytes (ASCII form: one per character; hexadecimal form: two
//           hex characters per byte, high nibble first), then 0x00
// Tags 1 and 62..255 carry nothing in format 1 and are passed over by their
// length in format 2.

#include <QtGlobal>

constexpr qsizetype kImageDataMax = 1024;
constexpr qsizetype kImageTrailerSize = 33;
constexpr qsizetype kImageMaxSize = kImageDataMax + kImageTrailerSize;

enum class TImageEncoding { None, Byte, Word, Text, Digest, Key };

namespace ImageTag {
enum : quint8 {
    Version = 0,
    Server_Address = 2,
    Server_Port = 3,
    Login = 4,
    Password_MD5 = 5,
    Agent = 6,
    Decompostage_Config = 7,
    BilletsJour_Or_Veltrane = 8, // BilletsJour_Config from 5.3 on, Veltrane_Config before
    Asynchro_Config = 9,
    DHCP = 10,
    SubNet_Mask = 11,
    Local_IP = 12,
    Gateway = 13,
    DNS_Server = 14,
    Local_Name = 15,
    SSID = 16,
    System_Scale = 17,
    Power_Saving = 18,
    Preamble = 19,
    Ad_Hoc = 20,
    Authentification = 21,
    Wep_Setting = 22,
    Wep_Key_Length = 23,
    Default_Key = 24,
    Wep_Key1 = 25, // keys 1..4: tags 25..28
    EAP_Setting = 29,
    EAP_ID = 30,
    EAP_Password = 31,
    WPA_Setting = 32,
    Passphrase = 33,
    Notif_Config = 34,
    Listing_Config = 35,
    Phone_Config = 36,
    Place_Config = 37,
    Name_Config = 38,
    History_Config = 39,
    Offline_Config = 40,
    Agent_Config = 41,
    Zone_Config = 42,
    Zone = 43,
    RepCheck_Config = 44,
    RepCheck_Tolerance = 45,
    Http_Version = 46,
    Server_Host = 47,
    Reserved48 = 48, // 32 bytes never written, passed over by readers
    ExternCheck_Config = 49,
    Server_Preprod = 50,
    Ardane = 51,
    DoubleScanCheck_Config = 52,
    DoubleScanCheck_Tolerance = 53,
    WPA2_Setting = 54,
    SdCard_Config = 55,
    Beep_Config = 56,
    Vibreur_Config = 57,
    Comp_Config = 58,
    TimeOut_Config = 59,
    FullHistory_Config = 60,
    ManualCounter_Config = 61,
};
} // namespace ImageTag

// The value encoding of a tag; None for tags 1 and 62..255.
constexpr TImageEncoding TagEncoding(quint8 tag)
{
    switch (tag) {
    case 0:
    case 2:
    case 4:
    case 6:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 30:
    case 31:
    case 33:
    case 43:
    case 47:
    case 50: return TImageEncoding::Text;
    case 3:
    case 45:
    case 53:
    case 59: return TImageEncoding::Word;
    case 5:
    case 48: return TImageEncoding::Digest;
    case 25:
    case 26:
    case 27:
    case 28: return TImageEncoding::Key;
    default: return (tag == 1 || tag > 61) ? TImageEncoding::None : TImageEncoding::Byte;
    }
}
