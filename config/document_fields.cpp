#include "document_fields.h"

#include <QHash>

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

// The row of an element name of the table; kConfigFieldCount for none.
std::size_t RowOfName(const QString &name)
{
    static const QHash<QString, std::size_t> rows = [] {
        QHash<QString, std::size_t> made;
        for (std::size_t i = 0; i < kConfigFieldCount; ++i)
            made.insert(FieldElementName(kConfigFields[i]), i);
        return made;
    }();
    return rows.value(name, kConfigFieldCount);
}

// The texts of the rows' leaves, each group's element looked through once:
// for every row, the first child element of the row's name, as ReadString
// finds it, without a walk through the group's children for each row.
// Not for a WEP key row (its leaves are Ascii and Hexa).
class TLeafTexts
{
public:
    explicit TLeafTexts(TFieldNodes &nodes) : m_nodes(nodes) {}

    QString Of(const TFieldDef &field)
    {
        const QDomElement parent = m_nodes.Of(field).Element();
        if (parent != m_parent) {
            m_parent = parent;
            for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
                const std::size_t row = RowOfName(child.tagName());
                if (row < kConfigFieldCount && kConfigFields[row].Group == field.Group && m_leaves[row].isNull())
                    m_leaves[row] = child;
            }
        }
        return ElementText(m_leaves[std::size_t(&field - kConfigFields)]);
    }

private:
    TFieldNodes &m_nodes;
    QDomElement m_parent;
    std::array<QDomElement, kConfigFieldCount> m_leaves;
};

} // namespace

TDocumentFields ReadDocumentFields(const TXMLConfigType &root)
{
    TDocumentFields d;
    TFieldNodes nodes(root);
    TLeafTexts leaves(nodes);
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
        if (IsIntegerKind(field.Kind))
            d.Number[i] = IntegerOfText(leaves.Of(field), field.ReadDefault);
        else
            d.Text[i] = leaves.Of(field);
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
