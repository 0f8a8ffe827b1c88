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

void SetKey(const TXMLConfigNode &key, const QByteArray &bytes)
{
    key.WriteString(QStringLiteral("Ascii"), Chars(bytes));
    key.WriteString(QStringLiteral("Hexa"), QString::fromLatin1(bytes.toHex().toUpper()));
}

// Applies one record whose tag is not 0. Values come through the readers
// given, which differ between the two formats.
class TRecordApplier
{
public:
    TRecordApplier(const TXMLConfigType &root, const TScannerValues &scanner) : m_root(root), m_scanner(scanner) {}

    template <typename ReadText, typename ReadDigest>
    void Apply(quint8 tag, TImageCursor &in, ReadText readText, ReadDigest readDigest)
    {
        const TFieldDef *field = FieldOfTag(tag);
        switch (TagEncoding(tag)) {
        case TImageEncoding::Text: {
            const QString text = Chars(readText());
            if (field)
                FieldNode(m_root, *field).WriteString(FieldElementName(*field), text);
            return;
        }
        case TImageEncoding::Key: SetKey(FieldNode(m_root, *field), readText()); return;
        case TImageEncoding::Digest: {
            // Tag 48 has no field: its bytes are only passed over.
            const QByteArray digest = readDigest();
            if (field)
                FieldNode(m_root, *field).WriteString(FieldElementName(*field), Chars(digest));
            return;
        }
        case TImageEncoding::Word: SetNumber(*field, in.Word()); return;
        case TImageEncoding::Byte: {
            const qint32 value = in.Byte();
            if (IsSharedTag(tag)) {
                // Tag 8 means "tickets of the day" from 5.3 on and "Veltrane
                // mode" before: the one it means takes the value, the other 0.
                const bool ver53 = Ver53(m_scanner);
                SetNumber(*FieldOfTag(tag, ver53), value);
                SetNumber(*FieldOfTag(tag, !ver53), 0);
            } else {
                SetNumber(*field, value);
            }
            return;
        }
        case TImageEncoding::None: return;
        }
    }

private:
    void SetNumber(const TFieldDef &field, qint32 value)
    {
        FieldNode(m_root, field).WriteInteger(FieldElementName(field), value);
    }

    TXMLConfigType m_root;
    const TScannerValues &m_scanner;
};

// `applied` tells whether a record reached the document (before a version
// record that switches to format 2, or one that is refused).
TParseEnd ParseFormat1(const QByteArray &image, qsizetype dataSize, const TXMLConfigType &root,
                       const TScannerValues &scanner, bool &applied)
{
    TImageCursor in(image);
    TRecordApplier applier(root, scanner);
    applied = false;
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
        applied = true;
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
        bool applied = false;
        TParseEnd end = ParseFormat1(image, dataSize, *result.Root, scanner, applied);
        if (end == TParseEnd::SwitchToFormat2) {
            // Format 2 starts again from a new document; one that no record
            // reached (the version record first, as the writer puts it) is
            // still that.
            if (applied)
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
