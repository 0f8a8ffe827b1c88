// The field table against the real form: every row's control is found by
// its name, starts at the row's start value, and carries a document value
// into the field and back into a new document unchanged.
#include "config_document.h"
#include "config_form.h"
#include "field_table.h"

#include "../common/message_recorder.h"
#include "test_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace tst_field_controls {
namespace {

namespace {
// The rows the form copies by their kind alone; the password, the WEP keys
// and the security boxes have tests of their own (tst_form_mapping).
bool IsPlainRow(const TFieldDef &field)
{
    return field.Control && field.FormText;
}

// A value other than both the default document's and the start value, as
// the document holds it.
QString OtherValue(const TFieldDef &field)
{
    switch (field.Kind) {
    case TFieldKind::List: {
        const qsizetype items = QString::fromUtf8(field.Items).split(QLatin1Char('|')).size();
        const qint32 last = field.ListBase + qint32(items) - 1;
        const qint32 start = QString::fromUtf8(field.FormText).toInt();
        return QString::number(last != start ? last : field.ListBase);
    }
    case TFieldKind::Flag:
        return QString::fromUtf8(field.FormText) == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
    case TFieldKind::Number: return QStringLiteral("1234");
    case TFieldKind::Address: return QStringLiteral("10.1.2.3");
    case TFieldKind::Text:
    case TFieldKind::Secret: break;
    }
    return QStringLiteral("abc");
}

QString ElementOf(const TXMLConfigType &root, const TFieldDef &field)
{
    return FieldNode(root, field).Element().firstChildElement(FieldElementName(field)).text();
}
} // namespace

class TstFieldControls : public QObject
{
    Q_OBJECT

private slots:
    void EveryRowHasItsControl()
    {
        TConfigForm form;
        for (const TFieldDef &field : kConfigFields) {
            if (!field.Control)
                continue;
            QWidget *control = form.findChild<QWidget *>(QLatin1String(field.Control));
            QVERIFY2(control, field.Control);
            const bool fits = field.Kind == TFieldKind::List   ? qobject_cast<QComboBox *>(control) != nullptr
                              : field.Kind == TFieldKind::Flag ? qobject_cast<QCheckBox *>(control) != nullptr
                                                               : qobject_cast<QLineEdit *>(control) != nullptr;
            QVERIFY2(fits, field.Control);
        }
    }

    // After File New, saving writes each row's start value.
    void StartValuesAreSaved()
    {
        TMessageRecorder messages;
        TConfigForm form;
        form.FillChoiceLists();
        form.InitFormValues();
        const std::optional<TXMLConfigType> root = form.FormToConfig();
        QVERIFY2(root, qPrintable(messages.Messages.join(QLatin1Char('\n'))));
        for (const TFieldDef &field : kConfigFields)
            if (IsPlainRow(field))
                QCOMPARE(ElementOf(*root, field), QString::fromUtf8(field.FormText));
    }

    void ValueTravelsThroughItsControl_data()
    {
        QTest::addColumn<int>("row");
        for (std::size_t i = 0; i < kConfigFieldCount; ++i)
            if (IsPlainRow(kConfigFields[i]))
                QTest::newRow(kConfigFields[i].Control) << int(i);
    }
    void ValueTravelsThroughItsControl()
    {
        QFETCH(int, row);
        const TFieldDef &field = kConfigFields[row];
        TMessageRecorder messages;
        TConfigForm form;
        form.FillChoiceLists();
        form.InitFormValues();

        const QString value = OtherValue(field);
        const TXMLConfigType document = NewDefaultConfigDocument();
        FieldNode(document, field).WriteString(FieldElementName(field), value);
        QVERIFY(form.ConfigToForm(document));

        // The control shows it in its own way...
        QWidget *control = form.findChild<QWidget *>(QLatin1String(field.Control));
        if (auto *combo = qobject_cast<QComboBox *>(control))
            QCOMPARE(combo->currentIndex(), value.toInt() - field.ListBase);
        else if (auto *box = qobject_cast<QCheckBox *>(control))
            QCOMPARE(box->isChecked(), value == QLatin1String("1"));
        else
            QCOMPARE(qobject_cast<QLineEdit *>(control)->text(), value);

        // ...and gives it back to a saved document, the others untouched.
        const std::optional<TXMLConfigType> saved = form.FormToConfig();
        QVERIFY2(saved, qPrintable(messages.Messages.join(QLatin1Char('\n'))));
        for (const TFieldDef &other : kConfigFields) {
            if (!IsPlainRow(other))
                continue;
            const QString expected = &other == &field ? value : ReadFieldText(document, other);
            QCOMPARE(ElementOf(*saved, other), expected);
        }
    }
};

ORVANDEL_TEST_MAIN(TstFieldControls)

} // namespace
} // namespace tst_field_controls

#include "tst_field_controls.moc"
