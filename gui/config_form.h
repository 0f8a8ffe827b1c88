#pragma once
// The configuration form: the groups "Configuration Vorlenta" and
// "Configuration Wifi" with their six inner groups and every field of one
// scanner configuration; the choice lists and default values, the copies
// between the fields and a configuration document, and the Wi-Fi security
// boxes. Its checked edits carry the live checks.
//
// The form covers the window's client area behind the bars, so that its
// groups stand in the client area's own coordinates, where the window's
// layout puts them; it draws nothing of its own.

#include "config_document.h"
#include "field_table.h"
#include "field_validation.h"

#include <QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TCheckedEdits;
struct TGroupFlags;
struct TWindowLayout;

// The form's collapsible groups: each outer group, then its inner ones.
enum class TFormGroup { Vorlenta, VorlNet, Details, Douchette, Wifi, Network, WLAN, Security };

class TConfigForm final : public QWidget
{
    Q_OBJECT

public:
    explicit TConfigForm(QWidget *parent = nullptr);

    // --- the fields as a configuration (form_mapping.cpp) -------------------
    // Fills the drop-down lists with their items; only lists still empty.
    void FillChoiceLists();
    // Puts the default values into the fields (start-up and File New).
    void InitFormValues();
    // Copies a configuration document into the fields. Every element is read
    // before any field changes: a faulty one (an integer element that is not
    // a number) is shown with ShowMessage, leaves every field as it was and
    // answers false.
    bool ConfigToForm(const TXMLConfigType &root);
    // Validates the fields (a faulty field is shown and logged) and builds a
    // new document from them. No document when a field fails, or when a
    // numeric field holds something else than a number (shown as well).
    std::optional<TXMLConfigType> FormToConfig();

    TCheckedEdits &CheckedEdits() const { return *m_checks; }

    // --- the groups in the window's layout -----------------------------------
    // Which of the form's groups are open; the other flags stay as given.
    void ReadExpanded(TGroupFlags &flags) const;
    // Puts the groups where the layout says. A closed outer group takes its
    // inner groups out of sight (and out of the tab order), a closed group
    // its fields, which would otherwise peek out below its caption line;
    // their own flags are kept for when it reopens.
    void PlaceGroups(const TWindowLayout &placed);
    // Closes an open group, opens a closed one; the window lays out again.
    void FlipGroup(TFormGroup group);

signals:
    // A press on a group's own surface: one that a child (a label, an inner
    // group) let through belongs to the child.
    void GroupClicked(TFormGroup group);

public slots:
    // The security boxes, the key length and the key form.
    void CheckDHCPClick();
    void CheckWepClick();
    void CheckWpaClick();
    void CheckWpa2Click();
    void CheckEapClick();
    void CheckHexaWepKey1Click();
    void CheckHexaWepKey2Click();
    void CheckHexaWepKey3Click();
    void CheckHexaWepKey4Click();
    void ComboWepKeyLenChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QGroupBox *Group(TFormGroup group) const;

    // --- groups -------------------------------------------------------------
    QGroupBox *GroupVorlenta, *GroupVorlNet, *GroupDetails, *GroupDouchette;
    QGroupBox *GroupWifi, *GroupNetwork, *GroupWLAN, *GroupSecurity;

    // --- GroupVorlNet -----------------------------------------------------------
    QLabel *LblLogin, *LblVorlPassword, *LblAgent, *LblServeur, *LblServerIp, *LblPort, *LblHttp, *LblHost;
    QLabel *LblArdane, *LblTimeOut, *LblSecondes, *LblPreprod;
    QLineEdit *EditLogin, *EditVorlPassword, *EditAgent, *EditServerIp, *EditServerPort, *EditHost;
    QLineEdit *EditTimeOut, *EditPreprod;
    QCheckBox *CheckMD5, *CheckConfAgent;
    QComboBox *ComboHttp, *ComboArdane;

    // --- GroupDetails -------------------------------------------------------------
    QLabel *LblPhone, *LblPlace, *LblName, *LblHistory;
    QComboBox *ComboPhone, *ComboPlace, *ComboName, *ComboHistory;

    // --- GroupDouchette -----------------------------------------------------------
    QLabel *LblListing, *LblOffline, *LblBilletsJour, *LblExternCheck;
    QLabel *LblAsynchro, *LblDecomp, *LblBeep, *LblZone;
    QLabel *LblVeltrane, *LblComp, *LblSdCard, *LblManualCounter;
    QLabel *LblNotif, *LblVibreur, *LblFullHistory;
    QLabel *LblRepCheck, *LblTolerance, *LblMinutes, *LblDoubleScanChk, *LblToleranceDoubleScan, *LblMinutes2;
    QComboBox *ComboListing, *ComboOffline, *ComboBilletsJour, *ComboExternCheck;
    QComboBox *ComboAsynchro, *ComboDecomp, *ComboBeep;
    QComboBox *ComboVeltrane, *ComboComp, *ComboSdCard, *ComboManualCounter;
    QComboBox *ComboNotif, *ComboVibreur, *ComboFullHistory;
    QComboBox *ComboRepCheck, *ComboDoubleScanCheck;
    QLineEdit *EditZone, *EditRepCheckTolerance, *EditDoubleScanCheckTolerance;
    QCheckBox *CheckConfZone;

    // --- GroupNetwork, GroupWLAN, GroupSecurity -------------------------------------
    QCheckBox *CheckDHCP;
    QLabel *LblLocalIp, *LblSubnetMask, *LblDNS, *LblGateway;
    QLineEdit *EditLocalIp, *EditSubnetMask, *EditDNS, *EditGateway;
    QLabel *LblLocalName, *LblSSID, *LblSystemScale, *LblPreamble;
    QLineEdit *EditLocalName, *EditSSID;
    QCheckBox *CheckPowerSaving, *CheckAdHoc;
    QComboBox *ComboSystemScale, *ComboPreamble;
    QLabel *LblAuthentication, *LblWepKeyLen, *LblDefaultKey;
    QComboBox *ComboAuthentication, *ComboWepKeyLen, *ComboDefaultKey;
    QCheckBox *CheckWep, *CheckEap, *CheckWpa, *CheckWpa2;
    QLabel *LblWepKey1, *LblWepKey2, *LblWepKey3, *LblWepKey4;
    QLineEdit *EditWepKey1, *EditWepKey2, *EditWepKey3, *EditWepKey4;
    QCheckBox *CheckHexaWepKey1, *CheckHexaWepKey2, *CheckHexaWepKey3, *CheckHexaWepKey4;
    QLabel *LblEapId, *LblEapPassword, *LblWpaPassphrase;
    QLineEdit *EditEapId, *EditEapPassword, *EditWpaPassphrase;

    // The field and the "Hexa" box of WEP key 1..4.
    QLineEdit *WepKeyEdit(int number) const;
    QCheckBox *HexaBox(int number) const;

    void BuildVorlNet();
    void BuildDetails();
    void BuildDouchette();
    void BuildWifi();
    // Each label names the field beside it (buddy, accessible name).
    void LabelFields();
    // The handlers of the boxes and lists, connected so that the toolkit's
    // events follow the three control-event rules.
    void ConnectHandlers();
    // What the field validation looks at, read from the controls.
    TFieldValues FormFieldValues() const;
    // The field validation over the current fields: shows and logs the
    // first faulty field, shows a port or time-out that is no number.
    bool ValidateFields() const;
    void SetWepControlsEnabled(bool enabled);
    void CheckHexaWepKeyClick(int number);
    // One field of the table shown from a document value (a string field's
    // text, an integer field's number), by the kind of its control.
    void PutField(std::size_t index, const QString &text, qint32 number);
    // One field of the table written into a new document.
    void TakeField(std::size_t index, const TXMLConfigType &root) const;

    TCheckedEdits *m_checks = nullptr;
    // Each row's control, found by its name once the groups are built.
    std::array<QWidget *, kConfigFieldCount> m_fieldControls{};
};
