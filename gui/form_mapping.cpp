// The form's fields as one scanner configuration: the choice lists, the
// default values, the copies between the fields and a configuration
// document, and the Wi-Fi security boxes.

#include "checked_edits.h"
#include "config_form.h"
#include "conversion_error.h"
#include "document_fields.h"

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
    const QString off = QStringLiteral("Desactivé");
    const QString on = QStringLiteral("Activé");
    const QString ignore = QStringLiteral("Ignore");
    const QString download = QStringLiteral("Télécharge");
    const std::pair<QComboBox *, QStringList> lists[] = {
        {ComboDecomp, {off, QStringLiteral("Ponctuellement"), QStringLiteral("Tout le temps")}},
        {ComboVeltrane, {off, on}},
        {ComboBilletsJour, {off, QStringLiteral("Vente du jour"), QStringLiteral("Rep du jour")}},
        {ComboAsynchro, {off, on}},
        {ComboNotif, {off, on}},
        {ComboListing, {off, on}},
        {ComboPhone, {ignore, download}},
        {ComboPlace, {ignore, download}},
        {ComboName,
         {QStringLiteral("Ignore tout"), QStringLiteral("Télécharge tout"), QStringLiteral("Ignore Prénoms")}},
        {ComboHistory,
         {QStringLiteral("Ignore Date/Modif"), QStringLiteral("Télécharge tout"), QStringLiteral("Ignore Modif")}},
        {ComboOffline, {off, on, QStringLiteral("Clé seulement")}},
        {ComboRepCheck, {off, on}},
        {ComboSystemScale, {QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")}},
        {ComboPreamble, {QStringLiteral("Long"), QStringLiteral("Short"), QStringLiteral("Both")}},
        {ComboWepKeyLen, {QStringLiteral("64 bits"), QStringLiteral("128 bits")}},
        {ComboAuthentication, {QStringLiteral("Shared Key"), QStringLiteral("Open System")}},
        {ComboDefaultKey,
         {QStringLiteral("Key 1"), QStringLiteral("Key 2"), QStringLiteral("Key 3"), QStringLiteral("Key 4")}},
        {ComboHttp, {QStringLiteral("1.0"), QStringLiteral("1.1")}},
        {ComboExternCheck, {off, on}},
        {ComboArdane, {off, on}},
        {ComboDoubleScanCheck, {off, on}},
        {ComboComp, {QStringLiteral("Lecture"), QStringLiteral("Compostage")}},
        {ComboSdCard, {off, on}},
        {ComboBeep, {off, QStringLiteral("Bas"), QStringLiteral("Moyen"), QStringLiteral("Fort")}},
        {ComboVibreur, {off, on, QStringLiteral("A chaque scan")}},
        {ComboFullHistory, {off, on}},
        {ComboManualCounter, {off, on}},
    };
    for (const auto &[combo, items] : lists) {
        if (combo->count() != 0)
            continue;
        combo->addItems(items);
        // What counts is the selected item: a text typed into an editable
        // list must not become an item of its own.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCurrentIndex(-1); // a filled list starts without selection
    }
}

void TConfigForm::InitFormValues()
{
    // 1
    EditLogin->clear();
    m_checks->PutAcceptedText(EditVorlPassword, QString());
    CheckMD5->setChecked(false);
    // 2
    m_checks->PutAcceptedText(EditServerIp, QStringLiteral(ORVANDEL_DEFAULT_SERVER_ADDRESS));
    m_checks->PutAcceptedText(EditServerPort, QStringLiteral("80"));
    // 3
    EditAgent->clear();
    CheckConfAgent->setChecked(false);
    ComboHttp->setCurrentIndex(1);
    EditHost->setText(QStringLiteral(ORVANDEL_DEFAULT_SERVER_HOST));
    EditPreprod->clear();
    ComboArdane->setCurrentIndex(0);
    // 4
    m_checks->PutAcceptedText(EditTimeOut, QStringLiteral("30"));
    // 5
    ComboDecomp->setCurrentIndex(0);
    ComboVeltrane->setCurrentIndex(0);
    ComboAsynchro->setCurrentIndex(0);
    ComboNotif->setCurrentIndex(0);
    ComboListing->setCurrentIndex(1);
    ComboPhone->setCurrentIndex(1);
    ComboPlace->setCurrentIndex(1);
    ComboName->setCurrentIndex(1);
    ComboHistory->setCurrentIndex(1);
    ComboOffline->setCurrentIndex(1);
    ComboRepCheck->setCurrentIndex(0);
    EditRepCheckTolerance->setText(QStringLiteral("0"));
    EditZone->setText(QStringLiteral("0"));
    CheckConfZone->setChecked(false);
    ComboBilletsJour->setCurrentIndex(0);
    ComboExternCheck->setCurrentIndex(0);
    ComboDoubleScanCheck->setCurrentIndex(0);
    EditDoubleScanCheckTolerance->setText(QStringLiteral("0"));
    ComboComp->setCurrentIndex(1);
    ComboSdCard->setCurrentIndex(0);
    ComboBeep->setCurrentIndex(3);
    ComboVibreur->setCurrentIndex(1);
    ComboFullHistory->setCurrentIndex(0);
    ComboManualCounter->setCurrentIndex(0);
    // 6
    CheckDHCP->setChecked(false);
    for (QLineEdit *edit : {EditLocalIp, EditSubnetMask, EditDNS, EditGateway}) {
        edit->setEnabled(true);
        m_checks->PutAcceptedText(edit, QStringLiteral("0.0.0.0"));
    }
    // 7
    EditLocalName->clear();
    EditSSID->clear();
    ComboSystemScale->setCurrentIndex(1);
    ComboPreamble->setCurrentIndex(0);
    CheckPowerSaving->setChecked(true);
    CheckAdHoc->setChecked(false);
    ComboAuthentication->setCurrentIndex(1);
    // 8
    CheckWep->setChecked(false);
    SetWepControlsEnabled(false);
    ComboDefaultKey->setCurrentIndex(0);
    ComboWepKeyLen->setCurrentIndex(0);
    for (int n = 1; n <= 4; ++n)
        m_checks->PutAcceptedText(WepKeyEdit(n), QString());
    for (int n = 1; n <= 4; ++n)
        HexaBox(n)->setChecked(false);
    // 9
    CheckWpa->setChecked(false);
    CheckWpa2->setChecked(false);
    EditWpaPassphrase->setEnabled(false);
    EditWpaPassphrase->clear();
    CheckEap->setChecked(false);
    EditEapId->setEnabled(false);
    EditEapPassword->setEnabled(false);
    EditEapId->clear();
    EditEapPassword->clear();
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

    // The checked edits take the document's texts whole (PutAcceptedText):
    // a text no user could type is shown flagged and refused on saving,
    // never replaced by what the field held before.

    // 1. The password: unticked first, so that a plain password is not
    // judged as a digest; a digest is put in unticked, then ticked, whose
    // handler gives the look of a digest.
    EditLogin->setText(d.Login);
    CheckMD5->setChecked(false);
    if (!d.Password.isEmpty()) {
        m_checks->PutAcceptedText(EditVorlPassword, d.Password);
    } else {
        m_checks->PutAcceptedText(EditVorlPassword, d.PasswordMD5);
        CheckMD5->setChecked(true);
    }
    // 2
    m_checks->PutAcceptedText(EditServerIp, d.ServerAddress);
    m_checks->PutAcceptedText(EditServerPort, QString::number(d.ServerPort));
    EditAgent->setText(d.Agent);
    CheckConfAgent->setChecked(d.AgentConfig == 1);
    SetListIndex(ComboHttp, d.HttpVersion);
    EditHost->setText(d.ServerHost);
    SetListIndex(ComboArdane, d.Ardane);
    EditPreprod->setText(d.ServerPreprod);
    m_checks->PutAcceptedText(EditTimeOut, QString::number(d.TimeOut));
    // 3
    SetListIndex(ComboDecomp, d.Decomp);
    SetListIndex(ComboVeltrane, d.Veltrane);
    SetListIndex(ComboAsynchro, d.Asynchro);
    SetListIndex(ComboNotif, d.Notif);
    SetListIndex(ComboListing, d.Listing);
    SetListIndex(ComboPhone, d.Phone);
    SetListIndex(ComboPlace, d.Place);
    SetListIndex(ComboName, d.Name);
    SetListIndex(ComboHistory, d.History);
    SetListIndex(ComboOffline, d.Offline);
    SetListIndex(ComboRepCheck, d.RepCheck);
    EditRepCheckTolerance->setText(QString::number(d.RepCheckTolerance));
    CheckConfZone->setChecked(d.ZoneConfig == 1);
    EditZone->setText(d.Zone);
    SetListIndex(ComboBilletsJour, d.BilletsJour);
    SetListIndex(ComboExternCheck, d.ExternCheck);
    SetListIndex(ComboDoubleScanCheck, d.DoubleScanCheck);
    EditDoubleScanCheckTolerance->setText(QString::number(d.DoubleScanCheckTolerance));
    SetListIndex(ComboComp, d.Comp);
    SetListIndex(ComboSdCard, d.SdCard);
    SetListIndex(ComboBeep, d.Beep);
    SetListIndex(ComboVibreur, d.Vibreur);
    SetListIndex(ComboFullHistory, d.FullHistory);
    SetListIndex(ComboManualCounter, d.ManualCounter);
    // 4
    CheckDHCP->setChecked(d.DHCP == 1);
    for (QLineEdit *edit : {EditLocalIp, EditSubnetMask, EditDNS, EditGateway})
        edit->setEnabled(true);
    m_checks->PutAcceptedText(EditLocalIp, d.LocalIp);
    m_checks->PutAcceptedText(EditSubnetMask, d.SubnetMask);
    m_checks->PutAcceptedText(EditDNS, d.DNS);
    m_checks->PutAcceptedText(EditGateway, d.Gateway);
    // 5
    EditLocalName->setText(d.LocalName);
    EditSSID->setText(d.SSID);
    SetListIndex(ComboSystemScale, d.SystemScale - 1);
    SetListIndex(ComboPreamble, d.Preamble - 1);
    CheckPowerSaving->setChecked(d.PowerSaving == 1);
    CheckAdHoc->setChecked(d.AdHoc == 1);
    SetListIndex(ComboAuthentication, d.Authentication);
    // 6
    SetListIndex(ComboDefaultKey, d.DefaultKey);
    SetListIndex(ComboWepKeyLen, d.WepKeyLength);
    ComboWepKeyLenChange();
    // 7: the box first (it sets the key's length), then the text
    for (int n = 1; n <= 4; ++n) {
        const bool hexa = !d.KeyHexa[n - 1].isEmpty();
        HexaBox(n)->setChecked(hexa);
        m_checks->PutAcceptedText(WepKeyEdit(n), hexa ? d.KeyHexa[n - 1] : d.KeyAscii[n - 1]);
    }
    // 8
    EditWpaPassphrase->setText(d.Passphrase);
    EditEapId->setText(d.EapId);
    EditEapPassword->setText(d.EapPassword);
    // 9
    if (d.WepSetting == 1) {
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
        if (d.WpaSetting == 1 || d.Wpa2Setting == 1) {
            const bool wpa = d.WpaSetting == 1;
            CheckWpa->setChecked(wpa);
            CheckWpa2->setChecked(!wpa);
            EditWpaPassphrase->setEnabled(true);
            EditEapId->setEnabled(false);
            EditEapPassword->setEnabled(false);
        } else {
            CheckWpa->setChecked(false);
            CheckWpa2->setChecked(false);
            EditWpaPassphrase->setEnabled(false);
            const bool eap = d.EapSetting == 1;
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
        const TXMLConfig_VorlentaType v = root.Config_Vorlenta();
        v.SetLogin(EditLogin->text());
        // The plain password never reaches the document, only its digest,
        // taken over one byte per character.
        const QString password = EditVorlPassword->text();
        v.SetPassword(QString());
        if (CheckMD5->isChecked() || password.isEmpty()) {
            v.SetPassword_MD5(password);
        } else {
            QByteArray bytes;
            bytes.reserve(password.size());
            for (QChar c : password)
                bytes.append(static_cast<char>(c.unicode() & 0xFF));
            v.SetPassword_MD5(Md5Hex(bytes));
        }
        v.SetServer_Address(EditServerIp->text());
        v.SetServer_Port(NumberOf(EditServerPort, 0));
        v.SetAgent(EditAgent->text());
        v.SetAgent_Config(CheckConfAgent->isChecked() ? 1 : 0);
        v.SetHttp_Version(ComboHttp->currentIndex());
        v.SetServer_Host(EditHost->text());
        v.SetArdane(ComboArdane->currentIndex());
        v.SetServer_Preprod(EditPreprod->text());
        v.SetTimeOut_Config(NumberOf(EditTimeOut, 30));
        v.SetDecompostage_Config(ComboDecomp->currentIndex());
        v.SetVeltrane_Config(ComboVeltrane->currentIndex());
        v.SetAsynchro_Config(ComboAsynchro->currentIndex());
        v.SetNotif_Config(ComboNotif->currentIndex());
        v.SetListing_Config(ComboListing->currentIndex());
        v.SetPhone_Config(ComboPhone->currentIndex());
        v.SetPlace_Config(ComboPlace->currentIndex());
        v.SetName_Config(ComboName->currentIndex());
        v.SetHistory_Config(ComboHistory->currentIndex());
        v.SetOffline_Config(ComboOffline->currentIndex());
        v.SetRepCheck_Config(ComboRepCheck->currentIndex());
        v.SetRepCheck_Tolerance(NumberOf(EditRepCheckTolerance, 0));
        v.SetZone(EditZone->text().isEmpty() ? QStringLiteral("0") : EditZone->text());
        v.SetZone_Config(CheckConfZone->isChecked() ? 1 : 0);
        v.SetBilletsJour_Config(ComboBilletsJour->currentIndex());
        v.SetExternCheck_Config(ComboExternCheck->currentIndex());
        v.SetDoubleScanCheck_Config(ComboDoubleScanCheck->currentIndex());
        v.SetDoubleScanCheck_Tolerance(NumberOf(EditDoubleScanCheckTolerance, 0));
        v.SetComp_Config(ComboComp->currentIndex());
        v.SetSdCard_Config(ComboSdCard->currentIndex());
        v.SetBeep_Config(ComboBeep->currentIndex());
        v.SetVibreur_Config(ComboVibreur->currentIndex());
        v.SetFullHistory_Config(ComboFullHistory->currentIndex());
        v.SetManualCounter_Config(ComboManualCounter->currentIndex());

        const TXMLConfig_WifiType wifi = root.Config_Wifi();
        const TXMLNetwork_SettingType network = wifi.Network_Setting();
        network.SetDHCP(CheckDHCP->isChecked() ? 1 : 0);
        network.SetLocal_IP(EditLocalIp->text());
        network.SetSubNet_Mask(EditSubnetMask->text());
        network.SetDNS_Server(EditDNS->text());
        network.SetGateway(EditGateway->text());
        const TXMLWLAN_SettingType wlan = wifi.WLAN_Setting();
        wlan.SetLocal_Name(EditLocalName->text());
        wlan.SetSSID(EditSSID->text());
        wlan.SetSystem_Scale(ComboSystemScale->currentIndex() + 1);
        wlan.SetPreamble(ComboPreamble->currentIndex() + 1);
        wlan.SetPower_Saving(CheckPowerSaving->isChecked() ? 1 : 0);
        wlan.SetAd_Hoc(CheckAdHoc->isChecked() ? 1 : 0);
        const TXMLSecurityType security = wifi.Security();
        security.SetAuthentification(ComboAuthentication->currentIndex());
        const TXMLWEP_MenuType wep = security.WEP_Menu();
        wep.SetWep_Setting(CheckWep->isChecked() ? 1 : 0);
        wep.SetDefault_Key(ComboDefaultKey->currentIndex());
        wep.SetWep_Key_Length(ComboWepKeyLen->currentIndex());
        for (int n = 1; n <= 4; ++n) {
            const TXMLWep_KeyType key = wep.Wep_Key(n);
            const bool hexa = HexaBox(n)->isChecked();
            const QString text = WepKeyEdit(n)->text();
            key.SetAscii(hexa ? QString() : text);
            key.SetHexa(hexa ? text : QString());
        }
        const TXMLWPA_MenuType wpa = security.WPA_Menu();
        wpa.SetWPA_Setting(CheckWpa->isChecked() ? 1 : 0);
        wpa.SetWPA2_Setting(CheckWpa2->isChecked() ? 1 : 0);
        wpa.SetPassphrase(EditWpaPassphrase->text());
        const TXMLEAP_MenuType eap = security.EAP_Menu();
        eap.SetEAP_Setting(CheckEap->isChecked() ? 1 : 0);
        eap.SetEAP_ID(EditEapId->text());
        eap.SetEAP_Password(EditEapPassword->text());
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
