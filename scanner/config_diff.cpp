#include "config_diff.h"

#include "field_table.h"
#include "md5.h"

// Named: the library is built as one unity source.
namespace ConfigDiff {
namespace {

enum class TShown { Number, Text, Secret };

// What the image writer puts into tag 5.
QString DigestOf(const TXMLConfigType &root)
{
    const QString password = root.Config_Vorlenta().Password();
    return password.isEmpty() ? root.Config_Vorlenta().Password_MD5() : PasswordDigest(password);
}

// The field as the scanner would take it: the password by its digest, a
// WEP key by its bytes in hexadecimal (Hexa wins, as in the window and the
// writer), any other field as the document reads it.
QString ValueOf(const TXMLConfigType &root, const TFieldDef &field)
{
    if (field.Encoding == TImageEncoding::Digest)
        return DigestOf(root);
    if (WepKeyNumber(field)) {
        const TXMLConfigNode key = FieldNode(root, field);
        const QString hexa = key.ReadString(QStringLiteral("Hexa"));
        return hexa.isEmpty() ? QString::fromLatin1(LowBytes(key.ReadString(QStringLiteral("Ascii"))).toHex().toUpper())
                              : hexa.toUpper();
    }
    return ReadFieldText(root, field);
}

TShown ShownAs(const TFieldDef &field)
{
    if (field.Kind == TFieldKind::Secret)
        return TShown::Secret;
    return IsIntegerKind(field.Kind) ? TShown::Number : TShown::Text;
}

QString Shown(const QString &value, TShown shown)
{
    switch (shown) {
    case TShown::Number: return value;
    case TShown::Text: return QStringLiteral("« ") + value + QStringLiteral(" »");
    case TShown::Secret: break;
    }
    return {};
}

} // namespace
} // namespace ConfigDiff

QList<TFieldDifference> ConfigDifferences(const TXMLConfigType &a, const TXMLConfigType &b)
{
    using namespace ConfigDiff;
    QList<TFieldDifference> differences;
    // Every field the scanner receives; the plain password through the
    // digest's row.
    for (const TFieldDef &field : kConfigFields) {
        if (field.Tag == 0)
            continue;
        const QString inA = ValueOf(a, field);
        const QString inB = ValueOf(b, field);
        if (inA == inB)
            continue;
        const TShown shown = ShownAs(field);
        differences.append(
            {QString::fromUtf8(field.Caption), Shown(inA, shown), Shown(inB, shown), shown == TShown::Secret});
    }
    return differences;
}
