#include "config_document.h"
#include "field_table.h"
#include "test_registry.h"

#include <QSet>
#include <QTest>

#include <map>

namespace tst_field_table {
namespace {

namespace {
QString Name(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}
} // namespace

class TstFieldTable : public QObject
{
    Q_OBJECT

private slots:
    // Everything that finds a field by one of its names relies on these
    // being unique; two rows may share a tag only when the application's
    // version picks one of them.
    void NamesAndTagsAreUnique()
    {
        QSet<QString> elements, controls;
        std::map<int, QList<const TFieldDef *>> byTag;
        std::map<int, QList<const TFieldDef *>> byRank;
        for (const TFieldDef &field : kConfigFields) {
            QVERIFY2(!elements.contains(Name(field.Element)), field.Element.data());
            elements.insert(Name(field.Element));
            if (field.Control) {
                QVERIFY2(!controls.contains(QLatin1String(field.Control)), field.Control);
                controls.insert(QLatin1String(field.Control));
            }
            if (field.Tag != 0) {
                byTag[field.Tag].append(&field);
                byRank[field.WriteRank].append(&field);
            }
        }
        for (const auto &[tag, fields] : byTag) {
            if (fields.size() == 1)
                continue;
            QCOMPARE(fields.size(), 2);
            const bool complementary =
                (fields[0]->When == TImageWhen::Before53 && fields[1]->When == TImageWhen::Ver53)
                || (fields[1]->When == TImageWhen::Before53 && fields[0]->When == TImageWhen::Ver53);
            QVERIFY2(complementary, qPrintable(QStringLiteral("tag %1").arg(tag)));
            QVERIFY(IsSharedTag(quint8(tag)));
            QCOMPARE(FieldOfTag(quint8(tag), true)->When, TImageWhen::Ver53);
            QCOMPARE(FieldOfTag(quint8(tag), false)->When, TImageWhen::Before53);
        }
        // One record per place in a written image, apart from a shared tag.
        for (const auto &[rank, fields] : byRank) {
            QVERIFY2(rank > 0, fields[0]->Element.data());
            QVERIFY2(fields.size() == 1 || byTag[fields[0]->Tag].size() == fields.size(), fields[0]->Element.data());
        }
        QVERIFY(!IsSharedTag(57));
        QCOMPARE(Name(FieldOfTag(57, false)->Element), QStringLiteral("Vibreur_Config"));
        QCOMPARE(FieldOfTag(62), nullptr);
        QCOMPARE(FieldOfTag(0), nullptr);
    }

    // A row's columns must agree with each other, or the code that walks
    // the table would write, show or compare the field wrongly.
    void RowsAreConsistent()
    {
        for (const TFieldDef &field : kConfigFields) {
            const QByteArray what = QByteArray(field.Element.data(), qsizetype(field.Element.size()));
            const bool integer = IsIntegerKind(field.Kind);
            switch (field.Encoding) {
            case TImageEncoding::Byte:
            case TImageEncoding::Word: QVERIFY2(integer, what); break;
            case TImageEncoding::Text:
            case TImageEncoding::Digest:
            case TImageEncoding::Key: QVERIFY2(!integer, what); break;
            case TImageEncoding::None: QVERIFY2(field.Tag == 0, what); break;
            }
            QVERIFY2((field.Tag == 0) == (field.Encoding == TImageEncoding::None), what);
            if (integer) {
                bool ok = false;
                QString::fromLatin1(field.DocumentText).toInt(&ok);
                QVERIFY2(ok, what);
                if (field.FormText) {
                    QString::fromLatin1(field.FormText).toInt(&ok);
                    QVERIFY2(ok, what);
                }
            } else {
                QVERIFY2(field.ReadDefault == 0, what);
            }
            if (field.Control) {
                // The window finds the control by its name and handles it by its kind.
                const QString control = QLatin1String(field.Control);
                const char *prefix = field.Kind == TFieldKind::List   ? "Combo"
                                     : field.Kind == TFieldKind::Flag ? "Check"
                                                                      : "Edit";
                QVERIFY2(control.startsWith(QLatin1String(prefix)), field.Control);
                QVERIFY2(field.Caption, what);
            }
            QVERIFY2((field.Items != nullptr) == (field.Kind == TFieldKind::List), what);
            if (field.ListBase != 0)
                QVERIFY2(field.Kind == TFieldKind::List, what);
            if (field.Kind == TFieldKind::Address)
                QVERIFY2(field.Check != 0, what);
        }
    }

    // The default document holds every row's document value under the
    // row's group, and reads back through the typed accessors.
    void DefaultDocumentFollowsTheTable()
    {
        const TXMLConfigType root = NewDefaultConfigDocument();
        for (const TFieldDef &field : kConfigFields) {
            const QByteArray what = QByteArray(field.Element.data(), qsizetype(field.Element.size()));
            if (!field.DocumentText) {
                QVERIFY2(FieldNode(root, field).Element().firstChildElement(Name(field.Element)).isNull(), what);
                continue;
            }
            if (WepKeyNumber(field))
                continue;
            QCOMPARE(ReadFieldText(root, field), QString::fromUtf8(field.DocumentText));
        }
        QCOMPARE(root.Config_Vorlenta().Vibreur_Config(), 1);
        QCOMPARE(root.Config_Vorlenta().Beep_Config(), 3);
        QCOMPARE(root.Config_Wifi().WLAN_Setting().System_Scale(), 1);
        // An empty document reads every integer's read default.
        const TXMLConfigType empty = NewConfigDocument();
        QCOMPARE(ReadFieldText(empty, ORVANDEL_FIELD("Beep_Config")::Def), QStringLiteral("1"));
        QCOMPARE(ReadFieldText(empty, ORVANDEL_FIELD("TimeOut_Config")::Def), QStringLiteral("30"));
        QCOMPARE(ReadFieldText(empty, ORVANDEL_FIELD("DHCP")::Def), QStringLiteral("0"));
    }
};

ORVANDEL_TEST_MAIN(TstFieldTable)

} // namespace
} // namespace tst_field_table

#include "tst_field_table.moc"
