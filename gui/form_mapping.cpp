// The form's fields as one scanner configuration: the choice lists, the
// default values, the copies between the fields and a configuration
// document, and the Wi-Fi security boxes.

#include "checked_edits.h"
#include "config_form.h"
#include "conversion_error.h"
#include "document_fields.h"
#include "field_table.h"

#include "md5.h"
#include "message_box.h"
#include "result.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {
// A value of the document for a drop-down list: outside the list it leaves
// the list without selection.
void SetListIndex(QComboBox *combo, qint32 index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// "empty text: <empty>; else the text as a decimal number". The numeric
// edits only take digits from the keyboard; anything else got in by a
// paste and stops the operation as a conversion error.
qint32 NumberOf(const QLineEdit *edit, qint32 empty)
{
    const QString text = edit->text();
    if (text.isEmpty())
        return empty;
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw TConversionError(text);
    return value;
}
} // namespace

// ---------------------------------------------------------------------------
// Choice lists and default values

void TConfigForm::FillChoiceLists()
{
    for (std::size_t i = 0; i < kConfigFieldCount; ++i) {
        if (!kConfigFields[i].Items)
            continue;
        auto *combo = static_cast<QComboBox *>(m_fieldControls[i]);
        if (combo->count() != 0)
            continue;
        combo->addItems(QString::fromUtf8(kConfigFields[i].Items).split(QLatin1Char('|')));
        // What counts is the selected item: a text typed into an editable
        // list must not become an item of its own.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCurrentIndex(-1); // a filled list starts without selection
    }
}

void TConfigForm::InitFormValues()
{
    // The password, empty, as a plain one.
    m_checks->PutAcceptedText(EditVorlPassword, QString());
    CheckMD5->setChecked(false);
    for (QLineEdit *edit : {EditLocalIp, EditSubnetMask, EditDNS, EditGateway})
        edit->setEnabled(true);
    for (std::size_t i = 0; i < kConfigFieldCount; ++i) {
        const TFieldDef &field = kConfigFields[i];
        if (!field.FormText || !m_fieldControls[i])
            continue;
        const QString text = QString::fromUtf8(field.FormText);
        PutField(i, text, IsIntegerKind(field.Kind) ? text.toInt() : 0);
    }
    // The security settings, all off, and the controls they enable.
    CheckWep->setChecked(false);
    SetWepControlsEnabled(false);
    for (int n = 1; n <= 4; ++n)
        m_checks->PutAcceptedText(WepKeyEdit(n), QString());
    for (int n = 1; n <= 4; ++n)
        HexaBox(n)->setChecked(false);
    CheckWpa->setChecked(false);
    CheckWpa2->setChecked(false);
    EditWpaPassphrase->setEnabled(false);
    CheckEap->setChecked(false);
    EditEapId->setEnabled(false);
    EditEapPassword->setEnabled(false);
}

void TConfigForm::PutField(std::size_t index, const QString &text, qint32 number)
{
    const TFieldDef &field = kConfigFields[index];
    QWidget *control = m_fieldControls[index];
    switch (field.Kind) {
    case TFieldKind::List: SetListIndex(static_cast<QComboBox *>(control), number - field.ListBase); return;
    case TFieldKind::Flag: static_cast<QCheckBox *>(control)->setChecked(number == 1); return;
    case TFieldKind::Number:
    case TFieldKind::Text:
    case TFieldKind::Address:
    case TFieldKind::Secret: break;
    }
    auto *edit = static_cast<QLineEdit *>(control);
    const QString shown = field.Kind == TFieldKind::Number ? QString::number(number) : text;
    // A field with a live check takes the text whole (PutAcceptedText): a
    // text no user could type is shown flagged and refused on saving, never
    // replaced by what the field held before.
    if (field.Check != 0)
        m_checks->PutAcceptedText(edit, shown);
    else
        edit->setText(shown);
}

void TConfigForm::TakeField(std::size_t index, const TXMLConfigType &root) const
{
    const TFieldDef &field = kConfigFields[index];
    const QWidget *control = m_fieldControls[index];
    const TXMLConfigNode node = FieldNode(root, field);
    const QString &name = FieldElementName(field);
    switch (field.Kind) {
    case TFieldKind::List:
        node.WriteInteger(name, static_cast<const QComboBox *>(control)->currentIndex() + field.ListBase);
        return;
    case TFieldKind::Flag:
        node.WriteInteger(name, static_cast<const QCheckBox *>(control)->isChecked() ? 1 : 0);
        return;
    case TFieldKind::Number:
        node.WriteInteger(name, NumberOf(static_cast<const QLineEdit *>(control), field.ReadDefault));
        return;
    case TFieldKind::Text:
    case TFieldKind::Address:
    case TFieldKind::Secret: break;
    }
    const QString text = static_cast<const QLineEdit *>(control)->text();
    node.WriteString(name, text.isEmpty() && field.SavesDocumentText ? QString::fromUtf8(field.DocumentText) : text);
}

// ---------------------------------------------------------------------------
// Document <-> fields

bool TConfigForm::ConfigToForm(const TXMLConfigType &root)
{
    TDocumentFields d;
    try {
        d = ReadDocumentFields(root);
    } catch (const TConversionError &error) {
        ShowMessage(error.Message());
        return false;
    }

    using Password = ORVANDEL_FIELD("Password");
    using PasswordMD5 = ORVANDEL_FIELD("Password_MD5");
    using WepKeyLength = ORVANDEL_FIELD("Wep_Key_Length");
    for (QLineEdit *edit : {EditLocalIp, EditSubnetMask, EditDNS, EditGateway})
        edit->setEnabled(true);
    for (std::size_t i = 0; i < kConfigFieldCount; ++i) {
        const TFieldDef &field = kConfigFields[i];
        if (i == Password::Index) {
            // The password: unticked first, so that a plain password is not
            // judged as a digest; a digest is put in unticked, then ticked,
            // whose handler gives the look of a digest.
            CheckMD5->setChecked(false);
            const QString &password = d.TextOf<Password>();
            if (!password.isEmpty()) {
                m_checks->PutAcceptedText(EditVorlPassword, password);
            } else {
                m_checks->PutAcceptedText(EditVorlPassword, d.TextOf<PasswordMD5>());
                CheckMD5->setChecked(true);
            }
        } else if (const int number = ::WepKeyNumber(field)) {
            // The box first (it sets the key's length), then the text.
            const bool hexa = d.KeyHexa[std::size_t(number - 1)];
            HexaBox(number)->setChecked(hexa);
            m_checks->PutAcceptedText(WepKeyEdit(number), d.Text[i]);
        } else if (field.FormText && m_fieldControls[i]) {
            // The security settings (no start value) are the boxes below.
            PutField(i, d.Text[i], d.Number[i]);
            if (i == WepKeyLength::Index)
                ComboWepKeyLenChange();
        }
    }
    const qint32 wepSetting = d.NumberOf<ORVANDEL_FIELD("Wep_Setting")>();
    const qint32 wpaSetting = d.NumberOf<ORVANDEL_FIELD("WPA_Setting")>();
    const qint32 wpa2Setting = d.NumberOf<ORVANDEL_FIELD("WPA2_Setting")>();
    const qint32 eapSetting = d.NumberOf<ORVANDEL_FIELD("EAP_Setting")>();
    if (wepSetting == 1) {
        CheckWep->setChecked(true);
        SetWepControlsEnabled(true);
        CheckWpa->setChecked(false);
        CheckWpa2->setChecked(false);
        EditWpaPassphrase->setEnabled(false);
        EditEapId->setEnabled(false);
        EditEapPassword->setEnabled(false);
    } else {
        CheckWep->setChecked(false);
        SetWepControlsEnabled(false);
        if (wpaSetting == 1 || wpa2Setting == 1) {
            const bool wpa = wpaSetting == 1;
            CheckWpa->setChecked(wpa);
            CheckWpa2->setChecked(!wpa);
            EditWpaPassphrase->setEnabled(true);
            EditEapId->setEnabled(false);
            EditEapPassword->setEnabled(false);
        } else {
            CheckWpa->setChecked(false);
            CheckWpa2->setChecked(false);
            EditWpaPassphrase->setEnabled(false);
            const bool eap = eapSetting == 1;
            CheckEap->setChecked(eap);
            EditEapId->setEnabled(eap);
            EditEapPassword->setEnabled(eap);
        }
    }
    return true;
}

TFieldValues TConfigForm::FormFieldValues() const
{
    TFieldValues values;
    values.CheckMD5 = CheckMD5->isChecked();
    values.EditVorlPassword = EditVorlPassword->text();
    values.EditServerPort = EditServerPort->text();
    values.EditTimeOut = EditTimeOut->text();
    values.EditServerIp = EditServerIp->text();
    values.CheckDHCP = CheckDHCP->isChecked();
    values.EditLocalIp = EditLocalIp->text();
    values.EditSubnetMask = EditSubnetMask->text();
    values.EditDNS = EditDNS->text();
    values.EditGateway = EditGateway->text();
    values.CheckWep = CheckWep->isChecked();
    values.ComboWepKeyLen = ComboWepKeyLen->currentIndex();
    for (int n = 1; n <= 4; ++n) {
        values.EditWepKey[n - 1] = WepKeyEdit(n)->text();
        values.CheckHexaWepKey[n - 1] = HexaBox(n)->isChecked();
    }
    return values;
}

bool TConfigForm::ValidateFields() const
{
    const TResult result = ::ValidateFields(FormFieldValues());
    ReportFailure(result);
    return result.Ok();
}

std::optional<TXMLConfigType> TConfigForm::FormToConfig()
{
    try {
        if (!ValidateFields())
            return std::nullopt;

        const TXMLConfigType root = NewConfigDocument();
        for (std::size_t i = 0; i < kConfigFieldCount; ++i) {
            const TFieldDef &field = kConfigFields[i];
            if (i == ORVANDEL_FIELD("Password")::Index) {
                // The plain password never reaches the document, only its
                // digest.
                const TXMLConfig_VorlentaType v = root.Config_Vorlenta();
                const QString password = EditVorlPassword->text();
                v.SetPassword(QString());
                v.SetPassword_MD5(CheckMD5->isChecked() || password.isEmpty() ? password : PasswordDigest(password));
            } else if (const int number = ::WepKeyNumber(field)) {
                const TXMLWep_KeyType key = root.Config_Wifi().Security().WEP_Menu().Wep_Key(number);
                const bool hexa = HexaBox(number)->isChecked();
                const QString text = WepKeyEdit(number)->text();
                key.SetAscii(hexa ? QString() : text);
                key.SetHexa(hexa ? text : QString());
            } else if (i != ORVANDEL_FIELD("Password_MD5")::Index && m_fieldControls[i]) {
                TakeField(i, root);
            }
        }
        return root;
    } catch (const TConversionError &error) {
        ShowMessage(error.Message());
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------
// Security boxes, key length and key form. Unticking a box from code runs
// its own handler (toggled), as the exclusions below rely on.

void TConfigForm::SetWepControlsEnabled(bool enabled)
{
    ComboDefaultKey->setEnabled(enabled);
    ComboWepKeyLen->setEnabled(enabled);
    for (int n = 1; n <= 4; ++n) {
        WepKeyEdit(n)->setEnabled(enabled);
        HexaBox(n)->setEnabled(enabled);
    }
}

void TConfigForm::CheckDHCPClick()
{
    // DHCP leaves the four address edits as they are: enabled and editable.
}

void TConfigForm::CheckWepClick()
{
    if (!CheckWep->isChecked()) {
        SetWepControlsEnabled(false);
        return;
    }
    SetWepControlsEnabled(true);
    CheckWpa->setChecked(false);
    CheckWpa2->setChecked(false);
    EditWpaPassphrase->setEnabled(false);
    CheckEap->setChecked(false);
    EditEapId->setEnabled(false);
    EditEapPassword->setEnabled(false);
    ComboWepKeyLenChange();
}

void TConfigForm::CheckWpaClick()
{
    if (!CheckWpa->isChecked()) {
        EditWpaPassphrase->setEnabled(false);
        return;
    }
    CheckWep->setChecked(false);
    SetWepControlsEnabled(false);
    CheckWpa2->setChecked(false);        // its handler disables the passphrase...
    EditWpaPassphrase->setEnabled(true); // ...so it is enabled after
    CheckEap->setChecked(false);
    EditEapId->setEnabled(false);
    EditEapPassword->setEnabled(false);
}

void TConfigForm::CheckWpa2Click()
{
    if (!CheckWpa2->isChecked()) {
        EditWpaPassphrase->setEnabled(false);
        return;
    }
    CheckWep->setChecked(false);
    SetWepControlsEnabled(false);
    CheckWpa->setChecked(false);
    EditWpaPassphrase->setEnabled(true);
    CheckEap->setChecked(false);
    EditEapId->setEnabled(false);
    EditEapPassword->setEnabled(false);
}

void TConfigForm::CheckEapClick()
{
    if (!CheckEap->isChecked()) {
        EditEapId->setEnabled(false);
        EditEapPassword->setEnabled(false);
        return;
    }
    CheckWep->setChecked(false);
    SetWepControlsEnabled(false);
    CheckWpa->setChecked(false);
    CheckWpa2->setChecked(false);
    EditWpaPassphrase->setEnabled(false);
    EditEapId->setEnabled(true);
    EditEapPassword->setEnabled(true);
}

void TConfigForm::ComboWepKeyLenChange()
{
    m_checks->ApplyWepKeyLengths();
}

void TConfigForm::CheckHexaWepKeyClick(int number)
{
    m_checks->ApplyWepKeyLength(number);
}

void TConfigForm::CheckHexaWepKey1Click()
{
    CheckHexaWepKeyClick(1);
}
void TConfigForm::CheckHexaWepKey2Click()
{
    CheckHexaWepKeyClick(2);
}
void TConfigForm::CheckHexaWepKey3Click()
{
    CheckHexaWepKeyClick(3);
}
void TConfigForm::CheckHexaWepKey4Click()
{
    CheckHexaWepKeyClick(4);
}
