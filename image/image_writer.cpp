/*
 * Turns a configuration document into the data part of an image and appends the trailer: the hex
 * MD5 of that data and a zero byte. WriteConfigImage wraps the scanner values in TScannerFacts.
 * WriteRecords picks format 2 or 1 from Ver63, writes the version record, then walks the fields in
 * WriteRank order, asking Takes whether the scanner gets each one and WriteRecord how to encode it
 * into a TRecordWriter. Any refusal deep in that walk is thrown and caught only in
 * WriteConfigImage, so one refusal drops every byte already written. The size limit is checked
 * only once all records are written.
 */
#include "image_writer.h"

#include "image_format.h"
#include "md5.h"

#include <algorithm>
#include <vector>

namespace {

const QString kRefused = QStringLiteral("Configuration non générée : ");

// Thrown rather than returned so that a helper at any depth stops the whole write;
// WriteConfigImage turns it into a failure carrying Text.
struct TWriteFailure
{
    QString Text;
};

// The scanner values, turned into numbers one at a time when a condition
// asks: a condition that is decided early never looks at the rest.
class TScannerFacts
{
public:
    explicit TScannerFacts(const TScannerValues &values) : m_values(values) {}

    // Each call parses again and may throw; nothing is cached, so a condition reads only the
    // numbers it reaches.
    int Major() const { return Number(0, "majeur"); }
    int Minor() const { return Number(1, "mineur"); }
    int Build() const { return Number(2, "de build"); }

    // "5.2" gives Major 5, not >= 6, then Minor 2 >= 2, so true; for "7" the first test succeeds
    // and the minor is never read, so a one-item version passes.
    bool Ver52() const { return Major() >= 6 || (Major() == 5 && Minor() >= 2); }
    bool Ver53() const { return Major() >= 6 || (Major() == 5 && Minor() >= 3); }
    // 6.0.12 passes and 6.0.11 does not; for 6.1 the build is not read because the minor test
    // decides first.
    bool Ver6012() const { return Major() >= 6 && (Minor() >= 1 || Build() >= 12); }
    // 6.2.5 passes, 6.2.4 does not, 6.4.0 passes; because the minor >= 2 test comes first, the
    // build is read for any minor of 2 or more.
    bool Ver625() const { return Major() >= 6 && ((Minor() >= 2 && Build() >= 5) || Minor() >= 3); }
    // Minor() >= 0 still needs a minor item that parses, so a version of just "6" throws here.
    bool Ver60() const { return Major() >= 6 && Minor() >= 0; }
    bool Ver61() const { return Major() >= 6 && Minor() >= 1; }
    bool Ver62() const { return Major() >= 6 && Minor() >= 2; }
    bool Ver63() const { return Major() >= 6 && Minor() >= 3; }

    // The kernel code is parsed only when a condition asks for it; a code that is not decimal
    // throws, otherwise only 84 and 82 pass.
    bool KernelTest() const
    {
        bool ok = false;
        const int kernel = m_values.KernelCode.toInt(&ok, 10);
        if (!ok)
            throw TWriteFailure{kRefused + QStringLiteral("le code noyau de la douchette (« ") + m_values.KernelCode
                                + QStringLiteral(" ») n'est pas un nombre")};
        return kernel == 84 || kernel == 82;
    }
    bool WifiTest() const { return m_values.DeviceFlag; }

private:
    // Throws when the list has no item at index or the item is not a decimal integer; which only
    // names the number in the message.
    int Number(int index, const char *which) const
    {
        if (index >= m_values.AppVersion.size())
            throw TWriteFailure{kRefused
                                + QStringLiteral("la version de l'application de la douchette est inconnue (numéro ")
                                + QLatin1String(which) + QStringLiteral(" absent)")};
        bool ok = false;
        const int number = m_values.AppVersion.at(index).toInt(&ok, 10);
        if (!ok)
            throw TWriteFailure{kRefused + QStringLiteral("le numéro ") + QLatin1String(which)
                                + QStringLiteral(" de la version de l'application de la douchette (« ")
                                + m_values.AppVersion.at(index) + QStringLiteral(" ») n'est pas un nombre")};
        return number;
    }

    // Held by reference, so these facts must not outlive the values they were built from;
    // WriteConfigImage uses them only within one call.
    const TScannerValues &m_values;
};

// Collects records into m_data. In format 1 a record is its tag byte then its value; in format 2 a
// little-endian 16-bit length sits between the two.
class TRecordWriter
{
public:
    explicit TRecordWriter(bool format2) : m_format2(format2) {}

    // Written without Head: the bytes 0, '1' or '2', 0. WriteRecords writes it before any other
    // record.
    void Version()
    {
        m_data.append('\0');
        m_data.append(m_format2 ? '2' : '1');
        m_data.append('\0');
    }
    // Only the low 8 bits are kept: 300 (0x12C) is written as 0x2C.
    void Byte(quint8 tag, qint32 value)
    {
        Head(tag, 1);
        m_data.append(char(value & 0xFF));
    }
    // Low byte first: 0x1234 is written as 34 12.
    void Word(quint8 tag, qint32 value)
    {
        Head(tag, 2);
        m_data.append(char(value & 0xFF));
        m_data.append(char((value >> 8) & 0xFF));
    }
    void Text(quint8 tag, const QString &text, const QString &element) { Terminated(tag, LowBytes(text, element)); }
    // Fixed length 32 and no terminator; WriteRecord only calls it with a 32-character digest. The
    // empty element name turns off the zero-byte check.
    void Digest(quint8 tag, const QString &digest)
    {
        Head(tag, 32);
        m_data.append(LowBytes(digest, QString()));
    }
    // The length counts the terminator: "abc" in format 2 becomes the tag, 04 00, 'a', 'b', 'c',
    // 0.
    void Terminated(quint8 tag, const QByteArray &bytes)
    {
        Head(tag, bytes.size() + 1);
        m_data.append(bytes);
        m_data.append('\0');
    }
    // A hexadecimal key's bytes. In format 1 a zero byte would end the key
    // early and the bytes after it would be read as other records, so the
    // scanner would get a configuration other than the one shown.
    void Key(quint8 tag, const QByteArray &bytes, int number)
    {
        if (!m_format2 && bytes.contains('\0'))
            throw TWriteFailure{
                kRefused
                + QStringLiteral("la clé WEP %1 hexadécimale contient l'octet 00, que la douchette ne peut "
                                 "recevoir qu'à partir de la version 6.3 de son application")
                      .arg(number)};
        Terminated(tag, bytes);
    }
    // One byte per UTF-16 unit, its low 8 bits. In format 1 a zero byte
    // would end the value early, so a named text refuses it.
    QByteArray LowBytes(const QString &text, const QString &element) const
    {
        QByteArray bytes;
        bytes.reserve(text.size());
        for (QChar c : text) {
            const char byte = char(c.unicode() & 0xFF);
            // U+00E9 gives 0xE9, while U+0100 gives 0x00 and is refused in format 1, reported as
            // "0100". An empty element name turns the check off.
            if (byte == '\0' && !m_format2 && !element.isEmpty())
                throw TWriteFailure{
                    kRefused + QStringLiteral("le texte de l'élément ") + element
                    + QStringLiteral(" contient un caractère que la douchette ne peut pas recevoir (U+%1)")
                          .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')))};
            bytes.append(byte);
        }
        return bytes;
    }
    const QByteArray &Data() const { return m_data; }

private:
    // In format 1 no length is written; a reader relies on the record's fixed size or its
    // terminating zero.
    void Head(quint8 tag, qsizetype length)
    {
        m_data.append(char(tag));
        if (m_format2) {
            m_data.append(char(length & 0xFF));
            m_data.append(char((length >> 8) & 0xFF));
        }
    }

    bool m_format2;
    QByteArray m_data;
};

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Two characters per byte, high half first: "1A" gives 0x1A. An odd length is refused before any
// character is read.
QByteArray HexKeyBytes(const QString &hexa, int number)
{
    if (hexa.size() % 2 != 0)
        throw TWriteFailure{
            kRefused + QStringLiteral("la clé WEP %1 hexadécimale a un nombre impair de caractères").arg(number)};
    QByteArray bytes;
    for (qsizetype i = 0; i < hexa.size(); i += 2) {
        const int high = HexValue(hexa.at(i));
        const int low = HexValue(hexa.at(i + 1));
        if (high < 0 || low < 0) {
            // Of a bad pair, the first bad character is reported.
            const QChar bad = high < 0 ? hexa.at(i) : hexa.at(i + 1);
            throw TWriteFailure{
                kRefused
                + QStringLiteral("la clé WEP %1 hexadécimale contient un caractère non hexadécimal (« ").arg(number)
                + bad + QStringLiteral(" »)")};
        }
        bytes.append(char(high << 4 | low));
    }
    return bytes;
}

// The digest for tag 5: of the plain password when there is one, otherwise
// Password_MD5 as it stands.
QString DigestOf(const TXMLConfig_VorlentaType &v)
{
    const QString password = v.Password();
    if (password.isEmpty())
        return v.Password_MD5();
    // The scanner application holds the password in 64 bytes; a longer one
    // is refused rather than digested differently from what it expects.
    if (password.size() > 64)
        throw TWriteFailure{kRefused + QStringLiteral("le mot de passe dépasse 64 caractères")};
    return PasswordDigest(password);
}

// Whether the scanner described by facts takes the field's record.
bool Takes(const TFieldDef &field, const TScannerFacts &facts)
{
    // Records outside the Vorlenta group need the Wi-Fi flag. It is tested first, so their version
    // conditions are never parsed when the flag is off.
    if (field.Group != TFieldGroup::Vorlenta && !facts.WifiTest())
        return false;
    switch (field.When) {
    case TImageWhen::Always: return true;
    case TImageWhen::Ver52: return facts.Ver52();
    case TImageWhen::Ver53: return facts.Ver53();
    case TImageWhen::Before53: return !facts.Ver53();
    case TImageWhen::Ver6012: return facts.Ver6012();
    case TImageWhen::Ver625: return facts.Ver625();
    case TImageWhen::Ver60: return facts.Ver60();
    case TImageWhen::Ver61: return facts.Ver61();
    case TImageWhen::Ver62: return facts.Ver62();
    // Ver62 comes first, so the kernel code is parsed only for 6.2 and later.
    case TImageWhen::Ver62Kernel: return facts.Ver62() && facts.KernelTest();
    case TImageWhen::Ver63: return facts.Ver63();
    }
    // Reached only for a value outside the listed cases.
    return false;
}

// The fields with a record, in the order a written image holds them.
std::vector<const TFieldDef *> RecordOrder()
{
    // Fields with tag 0 get no record; the stable sort keeps table order among fields of equal
    // WriteRank.
    std::vector<const TFieldDef *> fields;
    for (const TFieldDef &field : kConfigFields)
        if (field.Tag != 0)
            fields.push_back(&field);
    std::stable_sort(fields.begin(), fields.end(),
                     [](const TFieldDef *a, const TFieldDef *b) { return a->WriteRank < b->WriteRank; });
    return fields;
}

void WriteRecord(TRecordWriter &w, const TXMLConfigType &root, const TXMLConfigNode &node, const TFieldDef &field)
{
    const QString &name = FieldElementName(field);
    switch (field.Encoding) {
    // ReadInteger throws TConversionError for text that is not an integer; WriteConfigImage
    // catches it.
    case TImageEncoding::Byte: w.Byte(field.Tag, node.ReadInteger(name, field.ReadDefault)); return;
    case TImageEncoding::Word: w.Word(field.Tag, node.ReadInteger(name, field.ReadDefault)); return;
    // An empty text gives no record unless the field sets WriteEmpty.
    case TImageEncoding::Text:
        if (const QString t = node.ReadString(name); !t.isEmpty() || field.WriteEmpty)
            w.Text(field.Tag, t, name);
        return;
    case TImageEncoding::Digest:
        // The digest comes from the Vorlenta part of root, not from node; a digest that is not
        // exactly 32 characters long gives no record and no failure.
        if (const QString digest = DigestOf(root.Config_Vorlenta()); digest.size() == 32)
            w.Digest(field.Tag, digest);
        return;
    // Hexa wins over Ascii; with neither, no record. The Ascii text gets the same zero-byte check
    // as named texts.
    case TImageEncoding::Key: {
        const int number = WepKeyNumber(field);
        if (const QString hexa = node.ReadString(QStringLiteral("Hexa")); !hexa.isEmpty())
            w.Key(field.Tag, HexKeyBytes(hexa, number), number);
        else if (const QString ascii = node.ReadString(QStringLiteral("Ascii")); !ascii.isEmpty())
            w.Terminated(field.Tag, w.LowBytes(ascii, QStringLiteral("Ascii")));
        return;
    }
    case TImageEncoding::None: return;
    }
}

QByteArray WriteRecords(const TXMLConfigType &root, const TScannerFacts &facts)
{
    // Built once, on the first call, and reused afterwards.
    static const std::vector<const TFieldDef *> order = RecordOrder();
    // The format is settled first, so the major number, and the minor when the major is 6 or more,
    // must parse before any record is written.
    TRecordWriter w(facts.Ver63());
    w.Version();
    TFieldNodes nodes(root);
    for (const TFieldDef *field : order)
        if (Takes(*field, facts))
            WriteRecord(w, root, nodes.Of(*field), *field);
    return w.Data();
}

} // namespace

TImageWriteResult WriteConfigImage(const TXMLConfigType &root, const TScannerValues &scanner)
{
    TImageWriteResult result;
    QByteArray data;
    // Only these two exception types become failures; any other passes to the caller.
    try {
        data = WriteRecords(root, TScannerFacts(scanner));
    } catch (const TWriteFailure &failure) {
        result.Result = TResult::Failure(failure.Text);
        return result;
    } catch (const TConversionError &error) {
        result.Result = TResult::Failure(error.Message());
        return result;
    }
    // The limit covers the data part, version record included; the trailer is added after the
    // check.
    if (data.size() > kImageDataMax) {
        result.Result = TResult::Failure(kRefused
                                         + QStringLiteral("elle occupe %1 octets et la douchette en accepte %2 au plus")
                                               .arg(data.size())
                                               .arg(kImageDataMax));
        return result;
    }
    result.Image = data + Md5Hex(data).toLatin1();
    result.Image.append('\0');
    return result;
}
