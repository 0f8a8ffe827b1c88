#include "image_reader.h"

#include "error.h"
#include "image_format.h"
#include "md5.h"

namespace {

struct TUndecidable
{};

enum class TParseEnd { Done, SwitchToFormat2, BadVersion };

// Bounded reads over the whole image: nothing past its last byte is ever
// touched, whatever the records claim.
class TImageCursor
{
public:
    explicit TImageCursor(const QByteArray &image) : m_image(image) {}

    qsizetype Position() const { return m_position; }
    quint8 Byte()
    {
        if (m_position >= m_image.size())
            return 0;
        return quint8(m_image.at(m_position++));
    }
    quint16 Word()
    {
        const quint8 low = Byte();
        const quint8 high = Byte();
        return quint16(low | high << 8);
    }
    // Up to count bytes, fewer when the image ends first.
    QByteArray Bytes(qsizetype count)
    {
        const qsizetype taken = qMin(count, m_image.size() - m_position);
        const QByteArray bytes = m_image.mid(m_position, taken);
        m_position += taken;
        return bytes;
    }
    // The bytes up to the next zero byte (consumed) or the end of the image.
    QByteArray Terminated()
    {
        const qsizetype zero = m_image.indexOf('\0', m_position);
        const qsizetype end = zero < 0 ? m_image.size() : zero;
        const QByteArray bytes = m_image.mid(m_position, end - m_position);
        m_position = zero < 0 ? end : end + 1;
        return bytes;
    }

private:
    const QByteArray &m_image;
    qsizetype m_position = 0;
};

QString Chars(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

bool Ver53(const TScannerValues &scanner)
{
    auto number = [&scanner](int index) {
        bool ok = false;
        const int value = index < scanner.AppVersion.size() ? scanner.AppVersion.at(index).toInt(&ok, 10) : 0;
        if (!ok)
            throw TUndecidable{};
        return value;
    };
    return number(0) >= 6 || (number(0) == 5 && number(1) >= 3);
}

void SetKey(const TXMLWep_KeyType &key, const QByteArray &bytes)
{
    key.SetAscii(Chars(bytes));
    key.SetHexa(QString::fromLatin1(bytes.toHex().toUpper()));
}

// Applies one record whose tag is not 0. Values come through the readers
// given, which differ between the two formats.
class TRecordApplier
{
public:
    TRecordApplier(const TXMLConfigType &root, const TScannerValues &scanner)
        : m_root(root), m_v(root.Config_Vorlenta()), m_scanner(scanner)
    {}

    template <typename ReadText, typename ReadDigest>
    void Apply(quint8 tag, TImageCursor &in, ReadText readText, ReadDigest readDigest)
    {
        using namespace ImageTag;
        const TXMLConfig_WifiType wifi = m_root.Config_Wifi();
        switch (TagEncoding(tag)) {
        case TImageEncoding::Text: {
            const QString text = Chars(readText());
            switch (tag) {
            case Server_Address: m_v.SetServer_Address(text); break;
            case Login: m_v.SetLogin(text); break;
            case Agent: m_v.SetAgent(text); break;
            case Zone: m_v.SetZone(text); break;
            case Server_Host: m_v.SetServer_Host(text); break;
            case Server_Preprod: m_v.SetServer_Preprod(text); break;
            case SubNet_Mask: wifi.Network_Setting().SetSubNet_Mask(text); break;
            case Local_IP: wifi.Network_Setting().SetLocal_IP(text); break;
            case Gateway: wifi.Network_Setting().SetGateway(text); break;
            case DNS_Server: wifi.Network_Setting().SetDNS_Server(text); break;
            case Local_Name: wifi.WLAN_Setting().SetLocal_Name(text); break;
            case SSID: wifi.WLAN_Setting().SetSSID(text); break;
            case EAP_ID: wifi.Security().EAP_Menu().SetEAP_ID(text); break;
            case EAP_Password: wifi.Security().EAP_Menu().SetEAP_Password(text); break;
            case Passphrase: wifi.Security().WPA_Menu().SetPassphrase(text); break;
            default: break;
            }
            return;
        }
        case TImageEncoding::Key: SetKey(wifi.Security().WEP_Menu().Wep_Key(tag - Wep_Key1 + 1), readText()); return;
        case TImageEncoding::Digest: {
            const QByteArray digest = readDigest();
            if (tag == Password_MD5)
                m_v.SetPassword_MD5(Chars(digest));
            return;
        }
        case TImageEncoding::Word: {
            const qint32 value = in.Word();
            switch (tag) {
            case Server_Port: m_v.SetServer_Port(value); break;
            case RepCheck_Tolerance: m_v.SetRepCheck_Tolerance(value); break;
            case DoubleScanCheck_Tolerance: m_v.SetDoubleScanCheck_Tolerance(value); break;
            case TimeOut_Config: m_v.SetTimeOut_Config(value); break;
            default: break;
            }
            return;
        }
        case TImageEncoding::Byte: SetByte(tag, in.Byte()); return;
        case TImageEncoding::None: return;
        }
    }

private:
    void SetByte(quint8 tag, qint32 value)
    {
        using namespace ImageTag;
        const TXMLConfig_WifiType wifi = m_root.Config_Wifi();
        switch (tag) {
        case Decompostage_Config: m_v.SetDecompostage_Config(value); break;
        case BilletsJour_Or_Veltrane:
            if (Ver53(m_scanner)) {
                m_v.SetBilletsJour_Config(value);
                m_v.SetVeltrane_Config(0);
            } else {
                m_v.SetBilletsJour_Config(0);
                m_v.SetVeltrane_Config(value);
            }
            break;
        case Asynchro_Config: m_v.SetAsynchro_Config(value); break;
        case Notif_Config: m_v.SetNotif_Config(value); break;
        case Listing_Config: m_v.SetListing_Config(value); break;
        case Phone_Config: m_v.SetPhone_Config(value); break;
        case Place_Config: m_v.SetPlace_Config(value); break;
        case Name_Config: m_v.SetName_Config(value); break;
        case History_Config: m_v.SetHistory_Config(value); break;
        case Offline_Config: m_v.SetOffline_Config(value); break;
        case Agent_Config: m_v.SetAgent_Config(value); break;
        case Zone_Config: m_v.SetZone_Config(value); break;
        case RepCheck_Config: m_v.SetRepCheck_Config(value); break;
        case Http_Version: m_v.SetHttp_Version(value); break;
        case ExternCheck_Config: m_v.SetExternCheck_Config(value); break;
        case Ardane: m_v.SetArdane(value); break;
        case DoubleScanCheck_Config: m_v.SetDoubleScanCheck_Config(value); break;
        case SdCard_Config: m_v.SetSdCard_Config(value); break;
        case Beep_Config: m_v.SetBeep_Config(value); break;
        case Vibreur_Config: m_v.SetVibreur_Config(value); break;
        case Comp_Config: m_v.SetComp_Config(value); break;
        case FullHistory_Config: m_v.SetFullHistory_Config(value); break;
        case ManualCounter_Config: m_v.SetManualCounter_Config(value); break;
        case DHCP: wifi.Network_Setting().SetDHCP(value); break;
        case System_Scale: wifi.WLAN_Setting().SetSystem_Scale(value); break;
        case Power_Saving: wifi.WLAN_Setting().SetPower_Saving(value); break;
        case Preamble: wifi.WLAN_Setting().SetPreamble(value); break;
        case Ad_Hoc: wifi.WLAN_Setting().SetAd_Hoc(value); break;
        case Authentification: wifi.Security().SetAuthentification(value); break;
        case Wep_Setting: wifi.Security().WEP_Menu().SetWep_Setting(value); break;
        case Wep_Key_Length: wifi.Security().WEP_Menu().SetWep_Key_Length(value); break;
        case Default_Key: wifi.Security().WEP_Menu().SetDefault_Key(value); break;
        case EAP_Setting: wifi.Security().EAP_Menu().SetEAP_Setting(value); break;
        case WPA_Setting: wifi.Security().WPA_Menu().SetWPA_Setting(value); break;
        case WPA2_Setting: wifi.Security().WPA_Menu().SetWPA2_Setting(value); break;
        default: break;
        }
    }

    TXMLConfigType m_root;
    TXMLConfig_VorlentaType m_v;
    const TScannerValues &m_scanner;
};

TParseEnd ParseFormat1(const QByteArray &image, qsizetype dataSize, const TXMLConfigType &root,
                       const TScannerValues &scanner)
{
    TImageCursor in(image);
    TRecordApplier applier(root, scanner);
    while (in.Position() < dataSize) {
        const quint8 tag = in.Byte();
        if (tag == ImageTag::Version) {
            const QByteArray version = in.Terminated();
            if (version == "2")
                return TParseEnd::SwitchToFormat2;
            if (version != "1")
                return TParseEnd::BadVersion;
            continue;
        }
        applier.Apply(
            tag, in, [&in] { return in.Terminated(); }, [&in] { return in.Bytes(32); });
    }
    return TParseEnd::Done;
}

TParseEnd ParseFormat2(const QByteArray &image, qsizetype dataSize, const TXMLConfigType &root,
                       const TScannerValues &scanner)
{
    TImageCursor in(image);
    TRecordApplier applier(root, scanner);
    while (in.Position() < dataSize) {
        const quint8 tag = in.Byte();
        if (tag == ImageTag::Version) {
            if (in.Terminated() != "2")
                return TParseEnd::BadVersion;
            continue;
        }
        const quint16 length = in.Word();
        if (TagEncoding(tag) == TImageEncoding::None) {
            in.Bytes(length);
            continue;
        }
        // Text and keys take exactly their length; the writer counts the
        // terminator in it, which is not part of the value.
        auto readText = [&in, length] {
            QByteArray bytes = in.Bytes(length);
            if (!bytes.isEmpty() && bytes.endsWith('\0'))
                bytes.chop(1);
            return bytes;
        };
        applier.Apply(tag, in, readText, [&in] { return in.Bytes(32); });
    }
    return TParseEnd::Done;
}

} // namespace

TImageReadResult ReadConfigImage(const QByteArray &image, const TScannerValues &scanner)
{
    TImageReadResult result;
    result.Root = NewDefaultConfigDocument();

    const qsizetype size = image.size();
    bool trailerOk = false;
    if (size >= kImageTrailerSize && size <= kImageMaxSize) {
        const qsizetype dataSize = size - kImageTrailerSize;
        const QByteArray stored = image.mid(
            dataSize, image.indexOf('\0', dataSize) < 0 ? size - dataSize : image.indexOf('\0', dataSize) - dataSize);
        trailerOk = Md5Hex(image.constData(), std::size_t(dataSize)) == Chars(stored);
    }
    if (!trailerOk) {
        result.Status = TImageReadStatus::BadMd5;
        result.Result = TResult::Failure(ErrorCodes::BadMd5);
        return result;
    }

    const qsizetype dataSize = size - kImageTrailerSize;
    try {
        TParseEnd end = ParseFormat1(image, dataSize, *result.Root, scanner);
        if (end == TParseEnd::SwitchToFormat2) {
            result.Root = NewDefaultConfigDocument();
            end = ParseFormat2(image, dataSize, *result.Root, scanner);
        }
        if (end == TParseEnd::BadVersion) {
            result.Status = TImageReadStatus::UnsupportedVersion;
            result.Result = TResult::Failure(ErrorCodes::ConfigVersion)
                                .ThenLog(QStringLiteral("Taille de la config reçue : %1 octets").arg(size));
        }
    } catch (const TUndecidable &) {
        result.Status = TImageReadStatus::Undecidable;
        result.Root.reset();
        // Tag 8 means "tickets of the day" from 5.3 on and "Veltrane mode"
        // before: guessing would put the value into the wrong setting.
        result.Result = TResult::Failure(
                            QStringLiteral("Config non lue : la version de l'application de la douchette est inconnue, "
                                           "impossible de savoir si la config porte le réglage « Billets du jour » "
                                           "ou le mode Veltrane"))
                            .Unlogged();
    }
    return result;
}
