#include "document_fields.h"

namespace {
using WepSetting = ORVANDEL_FIELD("Wep_Setting");
using WpaSetting = ORVANDEL_FIELD("WPA_Setting");
using Wpa2Setting = ORVANDEL_FIELD("WPA2_Setting");
using EapSetting = ORVANDEL_FIELD("EAP_Setting");
using Password = ORVANDEL_FIELD("Password");
using PasswordMD5 = ORVANDEL_FIELD("Password_MD5");

// The security settings are read last, each only when the boxes before it
// are unticked: the window ticks the first that is set.
bool IsSecuritySetting(std::size_t index)
{
    return index == WepSetting::Index || index == WpaSetting::Index || index == Wpa2Setting::Index
           || index == EapSetting::Index;
}
} // namespace

TDocumentFields ReadDocumentFields(const TXMLConfigType &root)
{
    TDocumentFields d;
    TFieldNodes nodes(root);
    for (std::size_t i = 0; i < kConfigFieldCount; ++i) {
        const TFieldDef &field = kConfigFields[i];
        if (!field.DocumentText || IsSecuritySetting(i))
            continue;
        // The digest counts only without a plain password.
        if (i == PasswordMD5::Index && !d.TextOf<Password>().isEmpty())
            continue;
        if (const int number = WepKeyNumber(field)) {
            const TXMLConfigNode &key = nodes.Of(field);
            const QString hexa = key.ReadString(QStringLiteral("Hexa"));
            d.KeyHexa[std::size_t(number - 1)] = !hexa.isEmpty();
            d.Text[i] = hexa.isEmpty() ? key.ReadString(QStringLiteral("Ascii")) : hexa;
            continue;
        }
        const QString &name = FieldElementName(field);
        const TXMLConfigNode &node = nodes.Of(field);
        if (IsIntegerKind(field.Kind))
            d.Number[i] = node.ReadInteger(name, field.ReadDefault);
        else
            d.Text[i] = node.ReadString(name);
    }

    auto read = [&](const TFieldDef &field, std::size_t index) {
        d.Number[index] = FieldNode(root, field).ReadInteger(FieldElementName(field), field.ReadDefault);
        return d.Number[index] == 1;
    };
    if (!read(WepSetting::Def, WepSetting::Index) && !read(WpaSetting::Def, WpaSetting::Index)
        && !read(Wpa2Setting::Def, Wpa2Setting::Index))
        read(EapSetting::Def, EapSetting::Index);
    return d;
}
