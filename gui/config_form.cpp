/*
 * Builds the configuration window by hand. Two outer group boxes hold six inner ones, each filled
 * with labels, edits, drop-down lists and check boxes at fixed pixel positions and with fixed
 * object names. The constructor then pairs labels with fields, connects the box and list handlers,
 * and hands the twelve checked edits and their controls to TCheckedEdits. It also resolves each
 * configuration field's control by object name into m_fieldControls. The group boxes filter their
 * own mouse presses, so a left click on an empty part of a group emits GroupClicked. PlaceGroups
 * applies a computed layout and hides what collapsed groups contain.
 */
#include "config_form.h"

#include "checked_edits.h"
#include "window_layout.h"
#include "window_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <utility>

namespace {
// Every Make helper uses this as the control height, so labels, edits, lists and boxes placed at
// the same y line up on one row.
constexpr int kRow = 22; // height of a field row's controls

// The caption is left-aligned and vertically centred within the row height, so it sits level with
// the field beside it. The hint is handed to SetHelp only when it is not empty.
QLabel *MakeLabel(QWidget *parent, const char *name, const QString &caption, int x, int y, int width,
                  const QString &hint = {})
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(WindowFont(11));
    label->setGeometry(x, y, width, kRow);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (!hint.isEmpty())
        SetHelp(label, hint);
    return label;
}

// The given text becomes the edit's initial text. The address and number edits get their design
// texts this way, and TCheckedEdits later takes those texts as the first last accepted ones.
QLineEdit *MakeEdit(QWidget *parent, const char *name, int x, int y, int width, const QString &hint = {},
                    const QString &text = {})
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFont(WindowFont(11));
    edit->setGeometry(x, y, width, kRow);
    if (!hint.isEmpty())
        SetHelp(edit, hint);
    return edit;
}

// The limit goes through SetTypingLimit rather than QLineEdit::setMaxLength, so a longer text put
// in from code stays whole. Both calls share the one typing validator that the first of them
// installs. For example, with a limit of 5 the user can type at most five digits, and any other
// character is refused.
QLineEdit *MakeNumberEdit(QWidget *parent, const char *name, int x, int y, int width, int maxLength,
                          const QString &hint = {}, const QString &text = {})
{
    QLineEdit *edit = MakeEdit(parent, name, x, y, width, hint, text);
    SetTypingLimit(edit, maxLength);
    SetDigitsOnly(edit);
    return edit;
}

// Only lists built with editable set to true have a line edit. FollowTypedText relies on that
// edit, so it must be used only on those lists.
QComboBox *MakeCombo(QWidget *parent, const char *name, int x, int y, int width, const QString &hint = {},
                     bool editable = false)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setFont(WindowFont(11));
    combo->setEditable(editable);
    combo->setGeometry(x, y, width, kRow);
    if (!hint.isEmpty())
        SetHelp(combo, hint);
    return combo;
}

QCheckBox *MakeCheck(QWidget *parent, const char *name, const QString &caption, int x, int y, int width,
                     const QString &hint = {})
{
    auto *check = new QCheckBox(caption, parent);
    check->setObjectName(QLatin1String(name));
    check->setFont(WindowFont(11));
    check->setGeometry(x, y, width, kRow);
    if (!hint.isEmpty())
        SetHelp(check, hint);
    return check;
}

// An editable list counts by its selected item: a typed text that names an
// item (as QComboBox compares them, ignoring case) selects it, any other
// text leaves the list without selection, while the text stays as typed.
// QComboBox itself keeps its previous item until the edit is left.
void FollowTypedText(QComboBox *combo)
{
    QLineEdit *edit = combo->lineEdit();
    QObject::connect(edit, &QLineEdit::textChanged, combo, [combo, edit](const QString &text) {
        // Qt::MatchFixedString compares the whole text regardless of case: typing "oui" finds an
        // item spelled "Oui".
        const int index = combo->findText(text, Qt::MatchFixedString);
        // Setting the index below replaces the edit's text with the item's spelling, which emits
        // textChanged again. That second call finds the index already current and stops here,
        // which ends the recursion.
        if (index == combo->currentIndex())
            return;
        if (index >= 0) {
            combo->setCurrentIndex(index); // the item's own spelling
            return;
        }
        // Selecting nothing empties the edit: the typed text goes back, unseen.
        const int cursor = edit->cursorPosition();
        const QSignalBlocker quiet(edit);
        combo->setCurrentIndex(-1);
        edit->setText(text);
        edit->setCursorPosition(cursor);
    });
}
} // namespace

// The outer groups are created before the inner ones because each inner group takes its outer
// group as parent.
TConfigForm::TConfigForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConfigForm"));
    namespace D = WindowDesign;
    GroupVorlenta = MakeGroup(this, "GroupVorlenta", QStringLiteral(" Configuration Vorlenta "), D::GroupVorlenta);
    GroupVorlNet = MakeGroup(GroupVorlenta, "GroupVorlNet", QStringLiteral(" Connexion "), D::GroupVorlNet);
    GroupDetails = MakeGroup(GroupVorlenta, "GroupDetails", QStringLiteral(" Niveau Détails "), D::GroupDetails);
    GroupDouchette = MakeGroup(GroupVorlenta, "GroupDouchette", QStringLiteral(" Utilisation "), D::GroupDouchette);
    GroupWifi = MakeGroup(this, "GroupWifi", QStringLiteral(" Configuration Wifi "), D::GroupWifi);
    GroupNetwork = MakeGroup(GroupWifi, "GroupNetwork", QStringLiteral(" Network Settings "), D::GroupNetwork);
    GroupWLAN = MakeGroup(GroupWifi, "GroupWLAN", QStringLiteral(" WLAN Setting "), D::GroupWLAN);
    GroupSecurity = MakeGroup(GroupWifi, "GroupSecurity", QStringLiteral(" Security "), D::GroupSecurity);

    // The Build steps must run before LabelFields and ConnectHandlers, which read the widget
    // pointers those steps assign.
    BuildVorlNet();
    BuildDetails();
    BuildDouchette();
    BuildWifi();
    LabelFields();
    ConnectHandlers();
    // Each group routes its events through eventFilter below, which turns a click on the group
    // itself into GroupClicked.
    for (QGroupBox *group :
         {GroupVorlenta, GroupWifi, GroupVorlNet, GroupDouchette, GroupDetails, GroupNetwork, GroupWLAN, GroupSecurity})
        group->installEventFilter(this);
    // TCheckedEdits takes the texts the edits hold at this point as their first last accepted
    // texts. It therefore has to be created after the Build steps have set the design texts, and
    // before any configuration is put in.
    TCheckedControls checked;
    checked.EditServerIp = EditServerIp;
    checked.EditServerPort = EditServerPort;
    checked.EditTimeOut = EditTimeOut;
    checked.EditVorlPassword = EditVorlPassword;
    checked.CheckMD5 = CheckMD5;
    checked.CheckConfAgent = CheckConfAgent;
    checked.EditLocalIp = EditLocalIp;
    checked.EditSubnetMask = EditSubnetMask;
    checked.EditDNS = EditDNS;
    checked.EditGateway = EditGateway;
    checked.ComboWepKeyLen = ComboWepKeyLen;
    for (int n = 1; n <= 4; ++n) {
        checked.EditWepKey[n - 1] = WepKeyEdit(n);
        checked.CheckHexaWepKey[n - 1] = HexaBox(n);
    }
    // The checks object is parented to the form, so it lives exactly as long as the widgets it
    // drives.
    m_checks = new TCheckedEdits(this, checked);
    // Entries without a control name are skipped and keep their slot as it was. findChild searches
    // every level below the form, so fields inside nested groups are found. The assertion, active
    // only in debug builds, reports a name that no widget carries.
    for (std::size_t i = 0; i < kConfigFieldCount; ++i) {
        if (const char *name = kConfigFields[i].Control) {
            m_fieldControls[i] = findChild<QWidget *>(QLatin1String(name));
            Q_ASSERT_X(m_fieldControls[i], "TConfigForm", name);
        }
    }
}

// Three rows at y 26, 56 and 86, filled left to right. Each label shares its hint with the field
// beside it, so hovering either one shows the same help.
void TConfigForm::BuildVorlNet()
{
    QWidget *g = GroupVorlNet;
    const int r1 = 26, r2 = 56, r3 = 86;

    QString hint = QStringLiteral("Login Organisateur | Login de l'organisateur ou de la salle-organisateur");
    LblLogin = MakeLabel(g, "LblLogin", QStringLiteral("Login :"), 10, r1, 44, hint);
    EditLogin = MakeEdit(g, "EditLogin", 56, r1, 150, hint);
    hint = QStringLiteral("Mot de passe douchette organisateur | Mot de passe douchette de l'organisateur ou de la "
                          "salle-organisateur");
    LblVorlPassword = MakeLabel(g, "LblVorlPassword", QStringLiteral("Mot de passe :"), 220, r1, 78, hint);
    EditVorlPassword = MakeEdit(g, "EditVorlPassword", 300, r1, 160, hint);
    // Toggling this box reruns the password's live check through TCheckedEdits, because the
    // password is judged as a digest while it is ticked.
    CheckMD5 = MakeCheck(g, "CheckMD5", QStringLiteral("MD5"), 468, r1, 56,
                         QStringLiteral("Mot de passe en MD5 | Cocher cette case si le mot de passe ci-contre est "
                                        "codé en MD5"));
    hint = QStringLiteral("Agent | Agent de la douchette");
    LblAgent = MakeLabel(g, "LblAgent", QStringLiteral("Agent :"), 536, r1, 44, hint);
    EditAgent = MakeEdit(g, "EditAgent", 582, r1, 150, hint);
    CheckConfAgent = MakeCheck(g, "CheckConfAgent", QStringLiteral("au démarrage"), 740, r1, 110,
                               QStringLiteral("Agent | Cocher cette case s'il faut saisir l'agent à chaque "
                                              "démarrage de la douchette"));

    LblServeur = MakeLabel(g, "LblServeur", QStringLiteral("Serveur :"), 10, r2, 56,
                           QStringLiteral("Serveur vorlenta | Paramètres du serveur vorlenta"));
    hint = QStringLiteral("IP Serveur vorlenta | Adresse IP du serveur vorlenta");
    LblServerIp = MakeLabel(g, "LblServerIp", QStringLiteral("IP :"), 70, r2, 24, hint);
    EditServerIp = MakeEdit(g, "EditServerIp", 96, r2, 110, hint, QStringLiteral("0.0.0.0"));
    hint = QStringLiteral("Port Serveur vorlenta | Numéro du port pour la connexion au serveur vorlenta");
    LblPort = MakeLabel(g, "LblPort", QStringLiteral("Port :"), 220, r2, 34, hint);
    EditServerPort = MakeNumberEdit(g, "EditServerPort", 256, r2, 52, 5, hint, QStringLiteral("80"));
    hint = QStringLiteral("Version HTTP | Version du protocole HTTP (1.0 ou 1.1)");
    LblHttp = MakeLabel(g, "LblHttp", QStringLiteral("Version HTTP :"), 322, r2, 78, hint);
    // This list is editable, so ConnectHandlers gives it FollowTypedText and a typed version
    // selects the matching item.
    ComboHttp = MakeCombo(g, "ComboHttp", 402, r2, 64, hint, true);
    hint = QStringLiteral("Host Serveur vorlenta | Host du serveur vorlenta");
    LblHost = MakeLabel(g, "LblHost", QStringLiteral("Host :"), 480, r2, 36, hint);
    EditHost = MakeEdit(g, "EditHost", 518, r2, 252, hint);

    hint = QStringLiteral("Paramétrage Ardane | A activer pour les douchettes utilisant un serveur Ardane");
    LblArdane = MakeLabel(g, "LblArdane", QStringLiteral("Ardane :"), 10, r3, 50, hint);
    ComboArdane = MakeCombo(g, "ComboArdane", 62, r3, 96, hint, true);
    hint = QStringLiteral("Time Out Serveur vorlenta | Time Out pour la connexion au serveur vorlenta");
    LblTimeOut = MakeLabel(g, "LblTimeOut", QStringLiteral("Time Out :"), 172, r3, 58, hint);
    EditTimeOut = MakeNumberEdit(g, "EditTimeOut", 232, r3, 52, 5, hint, QStringLiteral("20"));
    // The unit label reuses the time-out hint; LabelFields pairs it with no field.
    LblSecondes = MakeLabel(g, "LblSecondes", QStringLiteral("secondes"), 290, r3, 56, hint);
    hint = QStringLiteral("Paramétrage préprod | Entrer le nom de l'environnement de dev à utiliser (vide pour "
                          "torvan et la prod)");
    LblPreprod = MakeLabel(g, "LblPreprod", QStringLiteral("Preprod :"), 360, r3, 54, hint);
    EditPreprod = MakeEdit(g, "EditPreprod", 416, r3, 200, hint);
}

// Four label-and-list rows 36 pixels apart: the labels sit at x 8 with width 40, the lists at x 50
// with width 127.
void TConfigForm::BuildDetails()
{
    QWidget *g = GroupDetails;
    const int x = 8, fx = 50, fw = 127;
    QString hint = QStringLiteral("Téléchargement téléphones | Activer pour télécharger les numéros de téléphones "
                                  "dans la douchette");
    LblPhone = MakeLabel(g, "LblPhone", QStringLiteral("Tél :"), x, 26, 40, hint);
    ComboPhone = MakeCombo(g, "ComboPhone", fx, 26, fw, hint);
    hint = QStringLiteral("Téléchargement places | Activer pour télécharger les places dans la douchette");
    LblPlace = MakeLabel(g, "LblPlace", QStringLiteral("Place :"), x, 62, 40, hint);
    ComboPlace = MakeCombo(g, "ComboPlace", fx, 62, fw, hint);
    hint = QStringLiteral("Téléchargement noms | Régler pour télécharger les noms/prénoms dans la douchette");
    LblName = MakeLabel(g, "LblName", QStringLiteral("Noms :"), x, 98, 40, hint);
    ComboName = MakeCombo(g, "ComboName", fx, 98, fw, hint);
    hint = QStringLiteral("Téléchargement historique | Régler pour télécharger les modifications de billets dans "
                          "la douchette");
    LblHistory = MakeLabel(g, "LblHistory", QStringLiteral("Hist :"), x, 134, 40, hint);
    ComboHistory = MakeCombo(g, "ComboHistory", fx, 134, fw, hint);
}

void TConfigForm::BuildDouchette()
{
    QWidget *g = GroupDouchette;
    // Four columns of label + drop-down; rows 29 pixels apart.
    const int l1 = 8, c1 = 80, w1 = 82;
    const int l2 = 172, c2 = 226, w2 = 104;
    const int l3 = 340, c3 = 376, w3 = 102;
    const int l4 = 488, c4 = 568, w4 = 90;
    const int r1 = 24, r2 = 53, r3 = 82, r4 = 111, r5 = 140;

    QString hint = QStringLiteral("Affichage listing | Activer pour afficher la liste des noms dans la douchette");
    // Label widths are the column's list x minus its label x minus 2, leaving a 2-pixel gap. For
    // column 1 that is 80 − 8 − 2 = 70.
    LblListing = MakeLabel(g, "LblListing", QStringLiteral("Listing :"), l1, r1, c1 - l1 - 2, hint);
    ComboListing = MakeCombo(g, "ComboListing", c1, r1, w1, hint);
    hint = QStringLiteral("Mode offline | Activer pour pouvoir scanner les codes barres offlines (code barre "
                          "vorlenta à 26 chiffres)");
    LblOffline = MakeLabel(g, "LblOffline", QStringLiteral("Offline :"), l2, r1, c2 - l2 - 2, hint);
    ComboOffline = MakeCombo(g, "ComboOffline", c2, r1, w2, hint);
    hint = QStringLiteral("Billet du jour | Régler pour ne récupérer que les billets du jour");
    LblBilletsJour = MakeLabel(g, "LblBilletsJour", QStringLiteral("Jour :"), l3, r1, c3 - l3 - 2, hint);
    ComboBilletsJour = MakeCombo(g, "ComboBilletsJour", c3, r1, w3, hint);
    hint = QStringLiteral("Vérification Externe | Activer pour rechercher les billets inconnus dans la douchette "
                          "directement sur le serveur (A paramétrer également sur le serveur vorlenta)");
    LblExternCheck = MakeLabel(g, "LblExternCheck", QStringLiteral("Vérif Externe :"), l4, r1, c4 - l4 - 2, hint);
    // One of the four editable lists that ConnectHandlers makes follow typed text.
    ComboExternCheck = MakeCombo(g, "ComboExternCheck", c4, r1, w4, hint, true);

    hint = QStringLiteral("Asynchronisation | Activer pour désactiver le wifi et utiliser vorlenta synchro");
    LblAsynchro = MakeLabel(g, "LblAsynchro", QStringLiteral("Asynchro :"), l1, r2, c1 - l1 - 2, hint);
    ComboAsynchro = MakeCombo(g, "ComboAsynchro", c1, r2, w1, hint);
    hint = QStringLiteral("Décompostage | Régler pour pouvoir décomposter ou dénotifier les billets");
    LblDecomp = MakeLabel(g, "LblDecomp", QStringLiteral("Decomp :"), l2, r2, c2 - l2 - 2, hint);
    ComboDecomp = MakeCombo(g, "ComboDecomp", c2, r2, w2, hint);
    hint = QStringLiteral("Volume du buzzer | Régler pour ajuster le volume du buzzer");
    LblBeep = MakeLabel(g, "LblBeep", QStringLiteral("Beep :"), l3, r2, c3 - l3 - 2, hint);
    ComboBeep = MakeCombo(g, "ComboBeep", c3, r2, w3, hint);
    // The zone cell breaks the column grid. A 36-pixel label is followed by the edit at l4 + 38 =
    // 526, 44 wide, and the box at l4 + 90 = 578.
    LblZone = MakeLabel(g, "LblZone", QStringLiteral("Zone :"), l4, r2, 36,
                        QStringLiteral("Zone | Entrer la zone d'acces du scan"));
    EditZone = MakeEdit(g, "EditZone", l4 + 38, r2, 44, QStringLiteral("Zone | Entrer la zone d'acces du scan"));
    CheckConfZone = MakeCheck(g, "CheckConfZone", QStringLiteral("démarrage"), l4 + 90, r2, 84,
                              QStringLiteral("Zone | Cocher cette case s'il faut saisir la zone à chaque "
                                             "démarrage de la douchette"));

    hint = QStringLiteral("Config Veltrane| Activer pour utiliser la configuration Veltrane (chaque douchette peut "
                          "scanner indépendamment des autres,  uniquement sur douchette V5)");
    LblVeltrane = MakeLabel(g, "LblVeltrane", QStringLiteral("Veltrane :"), l1, r3, c1 - l1 - 2, hint);
    ComboVeltrane = MakeCombo(g, "ComboVeltrane", c1, r3, w1, hint);
    hint = QStringLiteral("Compostage | Régler pour pouvoir composter ou seulement vérifier les billets");
    LblComp = MakeLabel(g, "LblComp", QStringLiteral("Comp :"), l2, r3, c2 - l2 - 2, hint);
    ComboComp = MakeCombo(g, "ComboComp", c2, r3, w2, hint);
    hint = QStringLiteral("Carte SD | Régler pour pouvoir utiliser ou non la carte SD");
    LblSdCard = MakeLabel(g, "LblSdCard", QStringLiteral("SD :"), l3, r3, c3 - l3 - 2, hint);
    ComboSdCard = MakeCombo(g, "ComboSdCard", c3, r3, w3, hint);
    hint = QStringLiteral("Compteur Manuel | Activer pour afficher et gérer le compteur manuel");
    LblManualCounter = MakeLabel(g, "LblManualCounter", QStringLiteral("Compteur :"), l4, r3, c4 - l4 - 2, hint);
    ComboManualCounter = MakeCombo(g, "ComboManualCounter", c4, r3, w4, hint, true);

    hint = QStringLiteral("Notification | Activer pour remplacer le compostage par une notification sans griller le "
                          "billet (uniquement sur douchette V5)");
    LblNotif = MakeLabel(g, "LblNotif", QStringLiteral("Notification :"), l1, r4, c1 - l1 - 2, hint);
    ComboNotif = MakeCombo(g, "ComboNotif", c1, r4, w1, hint);
    hint = QStringLiteral("Vibreur | Régler pour utiliser le vibreur");
    LblVibreur = MakeLabel(g, "LblVibreur", QStringLiteral("Vibreur :"), l2, r4, c2 - l2 - 2, hint);
    ComboVibreur = MakeCombo(g, "ComboVibreur", c2, r4, w2, hint);
    hint = QStringLiteral("Full History | Régler pour pouvoir conserver tout l'historique de compostage de la "
                          "douchette");
    LblFullHistory = MakeLabel(g, "LblFullHistory", QStringLiteral("Hist :"), l3, r4, c3 - l3 - 2, hint);
    ComboFullHistory = MakeCombo(g, "ComboFullHistory", c3, r4, w3, hint);

    // The last row holds two checks, each with its tolerance in minutes.
    hint = QStringLiteral("Vérification horaire représentation | Activer pour pouvoir vérifier l'horaire de la "
                          "représentation du billet");
    LblRepCheck = MakeLabel(g, "LblRepCheck", QStringLiteral("Vérif Rep :"), l1, r5, c1 - l1 - 2, hint);
    ComboRepCheck = MakeCombo(g, "ComboRepCheck", c1, r5, w1, hint);
    hint = QStringLiteral("Tolérance vérification horaire représentation | Entrer la marge de tolérance pour "
                          "affichage du message d'alerte");
    LblTolerance = MakeLabel(g, "LblTolerance", QStringLiteral("à + ou - :"), l2, r5, 52, hint);
    // A number edit of at most four digits, at l2 + 54 = 226 and 38 wide. Its "minutes" label
    // follows at l2 + 96 = 268.
    EditRepCheckTolerance = MakeNumberEdit(g, "EditRepCheckTolerance", l2 + 54, r5, 38, 4, hint);
    LblMinutes = MakeLabel(g, "LblMinutes", QStringLiteral("minutes"), l2 + 96, r5, 44, hint);
    hint = QStringLiteral("Vérification Double Scan | Activer pour éviter les doubles compostages intempestifs du "
                          "billet");
    // The double-scan pair starts at fixed x positions (316, 390, 482, 536, 578) rather than at
    // the column positions, because the tolerance pair before it widens the second column.
    LblDoubleScanChk = MakeLabel(g, "LblDoubleScanChk", QStringLiteral("Double Scan :"), 316, r5, 72, hint);
    ComboDoubleScanCheck = MakeCombo(g, "ComboDoubleScanCheck", 390, r5, w1, hint);
    hint = QStringLiteral("Tolérance Double Scan | Entrer la limite entre deux compostages intempestifs pour "
                          "affichage du message d'alerte");
    LblToleranceDoubleScan = MakeLabel(g, "LblToleranceDoubleScan", QStringLiteral("à + ou - :"), 482, r5, 52, hint);
    EditDoubleScanCheckTolerance = MakeNumberEdit(g, "EditDoubleScanCheckTolerance", 536, r5, 38, 4, hint);
    LblMinutes2 = MakeLabel(g, "LblMinutes2", QStringLiteral("minutes"), 578, r5, 44, hint);
}

void TConfigForm::BuildWifi()
{
    const QString ip = QStringLiteral("0.0.0.0");
    QWidget *g = GroupNetwork;
    const int rn = 36;
    CheckDHCP = MakeCheck(g, "CheckDHCP", QStringLiteral("DHCP"), 12, rn, 64);
    LblLocalIp = MakeLabel(g, "LblLocalIp", QStringLiteral("Local IP :"), 96, rn, 54);
    EditLocalIp = MakeEdit(g, "EditLocalIp", 152, rn, 110, {}, ip);
    LblSubnetMask = MakeLabel(g, "LblSubnetMask", QStringLiteral("Subnet Mask :"), 280, rn, 74);
    EditSubnetMask = MakeEdit(g, "EditSubnetMask", 356, rn, 110, {}, ip);
    LblDNS = MakeLabel(g, "LblDNS", QStringLiteral("DNS :"), 484, rn, 34);
    EditDNS = MakeEdit(g, "EditDNS", 520, rn, 110, {}, ip);
    LblGateway = MakeLabel(g, "LblGateway", QStringLiteral("Gateway :"), 648, rn, 56);
    EditGateway = MakeEdit(g, "EditGateway", 706, rn, 110, {}, ip);

    g = GroupWLAN;
    LblLocalName = MakeLabel(g, "LblLocalName", QStringLiteral("Local Name :"), 12, 24, 72);
    EditLocalName = MakeEdit(g, "EditLocalName", 86, 24, 200);
    LblSSID = MakeLabel(g, "LblSSID", QStringLiteral("SSID :"), 304, 24, 36);
    EditSSID = MakeEdit(g, "EditSSID", 342, 24, 200);
    CheckPowerSaving = MakeCheck(g, "CheckPowerSaving", QStringLiteral("Power Saving"), 562, 24, 110);
    LblSystemScale = MakeLabel(g, "LblSystemScale", QStringLiteral("System Scale :"), 12, 52, 80);
    ComboSystemScale = MakeCombo(g, "ComboSystemScale", 94, 52, 90);
    LblPreamble = MakeLabel(g, "LblPreamble", QStringLiteral("Preamble :"), 304, 52, 60);
    ComboPreamble = MakeCombo(g, "ComboPreamble", 366, 52, 90);
    CheckAdHoc = MakeCheck(g, "CheckAdHoc", QStringLiteral("Ad-Hoc"), 562, 52, 80);

    g = GroupSecurity;
    LblAuthentication = MakeLabel(g, "LblAuthentication", QStringLiteral("Authentication :"), 12, 26, 84);
    ComboAuthentication = MakeCombo(g, "ComboAuthentication", 98, 26, 110);

    CheckWep = MakeCheck(g, "CheckWep", QStringLiteral("WEP"), 12, 58, 60);
    LblWepKeyLen = MakeLabel(g, "LblWepKeyLen", QStringLiteral("Key Length :"), 84, 58, 66);
    ComboWepKeyLen = MakeCombo(g, "ComboWepKeyLen", 152, 58, 86);
    LblDefaultKey = MakeLabel(g, "LblDefaultKey", QStringLiteral("Default Key :"), 256, 58, 70);
    ComboDefaultKey = MakeCombo(g, "ComboDefaultKey", 328, 58, 74);
    // Arrays of pointers to the named members let one loop assign all four key rows. The rows sit
    // at y 86, 112, 138 and 164.
    QLabel **keyLabels[] = {&LblWepKey1, &LblWepKey2, &LblWepKey3, &LblWepKey4};
    QLineEdit **keyEdits[] = {&EditWepKey1, &EditWepKey2, &EditWepKey3, &EditWepKey4};
    QCheckBox **keyHexa[] = {&CheckHexaWepKey1, &CheckHexaWepKey2, &CheckHexaWepKey3, &CheckHexaWepKey4};
    for (int i = 0; i < 4; ++i) {
        const int y = 86 + 26 * i;
        // The number is appended to each prefix to form names such as "EditWepKey1". The temporary
        // array lives until MakeLabel, MakeEdit or MakeCheck returns, which is long enough for
        // setObjectName to take the name.
        const QByteArray n = QByteArray::number(i + 1);
        *keyLabels[i] =
            MakeLabel(g, QByteArray("LblWepKey" + n).constData(), QStringLiteral("Key %1 :").arg(i + 1), 84, y, 44);
        *keyEdits[i] = MakeEdit(g, QByteArray("EditWepKey" + n).constData(), 130, y, 300);
        *keyHexa[i] = MakeCheck(g, QByteArray("CheckHexaWepKey" + n).constData(), QStringLiteral("Hexa"), 440, y, 64);
    }

    CheckEap = MakeCheck(g, "CheckEap", QStringLiteral("EAP"), 12, 198, 60);
    LblEapId = MakeLabel(g, "LblEapId", QStringLiteral("EAP ID :"), 84, 198, 48);
    EditEapId = MakeEdit(g, "EditEapId", 134, 198, 180);
    LblEapPassword = MakeLabel(g, "LblEapPassword", QStringLiteral("EAP Password :"), 330, 198, 82);
    EditEapPassword = MakeEdit(g, "EditEapPassword", 414, 198, 180);

    CheckWpa = MakeCheck(g, "CheckWpa", QStringLiteral("WPA"), 12, 230, 60);
    CheckWpa2 = MakeCheck(g, "CheckWpa2", QStringLiteral("WPA 2"), 84, 230, 70);
    LblWpaPassphrase = MakeLabel(g, "LblWpaPassphrase", QStringLiteral("Passphrase :"), 166, 230, 68);
    EditWpaPassphrase = MakeEdit(g, "EditWpaPassphrase", 236, 230, 300);
}

void TConfigForm::LabelFields()
{
    // Each field with the label on its left; the unit labels after the
    // fields ("secondes", "minutes") and "Serveur :" over its row label none.
    const std::pair<QLabel *, QWidget *> pairs[] = {
        {LblLogin, EditLogin},
        {LblVorlPassword, EditVorlPassword},
        {LblAgent, EditAgent},
        {LblServerIp, EditServerIp},
        {LblPort, EditServerPort},
        {LblHttp, ComboHttp},
        {LblHost, EditHost},
        {LblArdane, ComboArdane},
        {LblTimeOut, EditTimeOut},
        {LblPreprod, EditPreprod},
        {LblPhone, ComboPhone},
        {LblPlace, ComboPlace},
        {LblName, ComboName},
        {LblHistory, ComboHistory},
        {LblListing, ComboListing},
        {LblOffline, ComboOffline},
        {LblBilletsJour, ComboBilletsJour},
        {LblExternCheck, ComboExternCheck},
        {LblAsynchro, ComboAsynchro},
        {LblDecomp, ComboDecomp},
        {LblBeep, ComboBeep},
        {LblZone, EditZone},
        {LblVeltrane, ComboVeltrane},
        {LblComp, ComboComp},
        {LblSdCard, ComboSdCard},
        {LblManualCounter, ComboManualCounter},
        {LblNotif, ComboNotif},
        {LblVibreur, ComboVibreur},
        {LblFullHistory, ComboFullHistory},
        {LblRepCheck, ComboRepCheck},
        {LblTolerance, EditRepCheckTolerance},
        {LblDoubleScanChk, ComboDoubleScanCheck},
        {LblToleranceDoubleScan, EditDoubleScanCheckTolerance},
        {LblLocalIp, EditLocalIp},
        {LblSubnetMask, EditSubnetMask},
        {LblDNS, EditDNS},
        {LblGateway, EditGateway},
        {LblLocalName, EditLocalName},
        {LblSSID, EditSSID},
        {LblSystemScale, ComboSystemScale},
        {LblPreamble, ComboPreamble},
        {LblAuthentication, ComboAuthentication},
        {LblWepKeyLen, ComboWepKeyLen},
        {LblDefaultKey, ComboDefaultKey},
        {LblWepKey1, EditWepKey1},
        {LblWepKey2, EditWepKey2},
        {LblWepKey3, EditWepKey3},
        {LblWepKey4, EditWepKey4},
        {LblEapId, EditEapId},
        {LblEapPassword, EditEapPassword},
        {LblWpaPassphrase, EditWpaPassphrase},
    };
    for (const auto &[label, field] : pairs)
        LabelField(label, field);
}

// ---------------------------------------------------------------------------

void TConfigForm::ConnectHandlers()
{
    // The handlers are connected to toggled, not clicked. A state set from code therefore runs its
    // handler only when it actually changes the box, and setting the same state again runs
    // nothing.
    const std::pair<QCheckBox *, void (TConfigForm::*)()> boxes[] = {
        {CheckDHCP, &TConfigForm::CheckDHCPClick},
        {CheckWep, &TConfigForm::CheckWepClick},
        {CheckWpa, &TConfigForm::CheckWpaClick},
        {CheckWpa2, &TConfigForm::CheckWpa2Click},
        {CheckEap, &TConfigForm::CheckEapClick},
        {CheckHexaWepKey1, &TConfigForm::CheckHexaWepKey1Click},
        {CheckHexaWepKey2, &TConfigForm::CheckHexaWepKey2Click},
        {CheckHexaWepKey3, &TConfigForm::CheckHexaWepKey3Click},
        {CheckHexaWepKey4, &TConfigForm::CheckHexaWepKey4Click}};
    for (const auto &[box, handler] : boxes)
        connect(box, &QCheckBox::toggled, this, handler);

    // activated is emitted only by the user's choice, so an index set from code while loading a
    // configuration runs no key-length handler.
    connect(ComboWepKeyLen, &QComboBox::activated, this, &TConfigForm::ComboWepKeyLenChange);

    // These are the four lists built as editable; the others have no line edit to follow.
    for (QComboBox *combo : {ComboHttp, ComboArdane, ComboExternCheck, ComboManualCounter})
        FollowTypedText(combo);
}

// number must be 1 to 4. Key 1 maps to index 0.
QLineEdit *TConfigForm::WepKeyEdit(int number) const
{
    QLineEdit *const keys[] = {EditWepKey1, EditWepKey2, EditWepKey3, EditWepKey4};
    return keys[number - 1];
}

// Takes the same 1 to 4 numbering as WepKeyEdit, so key n's edit and its "Hexa" box go together.
QCheckBox *TConfigForm::HexaBox(int number) const
{
    QCheckBox *const boxes[] = {CheckHexaWepKey1, CheckHexaWepKey2, CheckHexaWepKey3, CheckHexaWepKey4};
    return boxes[number - 1];
}

// ---------------------------------------------------------------------------
// The groups in the window's layout

QGroupBox *TConfigForm::Group(TFormGroup group) const
{
    // Every enumerator returns its group box.
    switch (group) {
    case TFormGroup::Vorlenta: return GroupVorlenta;
    case TFormGroup::VorlNet: return GroupVorlNet;
    case TFormGroup::Details: return GroupDetails;
    case TFormGroup::Douchette: return GroupDouchette;
    case TFormGroup::Wifi: return GroupWifi;
    case TFormGroup::Network: return GroupNetwork;
    case TFormGroup::WLAN: return GroupWLAN;
    case TFormGroup::Security: return GroupSecurity;
    }
    // Reached only for a value outside the enumeration.
    return nullptr;
}

void TConfigForm::ReadExpanded(TGroupFlags &flags) const
{
    // Each flag records whether its group is shown expanded now, as IsExpanded reads it from the
    // group box.
    flags.Vorlenta = IsExpanded(GroupVorlenta);
    flags.VorlNet = IsExpanded(GroupVorlNet);
    flags.Details = IsExpanded(GroupDetails);
    flags.Douchette = IsExpanded(GroupDouchette);
    flags.Wifi = IsExpanded(GroupWifi);
    flags.Network = IsExpanded(GroupNetwork);
    flags.WLAN = IsExpanded(GroupWLAN);
    flags.Security = IsExpanded(GroupSecurity);
}

// The geometries come first. Visibility is then set in two stages: inner groups follow their outer
// group, and each inner group's direct children follow that inner group. A field in an expanded
// inner group under a collapsed outer group is marked visible, but stays unseen because its group
// is hidden.
void TConfigForm::PlaceGroups(const TWindowLayout &placed)
{
    GroupVorlNet->setGeometry(placed.VorlNet);
    GroupDouchette->setGeometry(placed.Douchette);
    GroupDetails->setGeometry(placed.Details);
    GroupVorlenta->setGeometry(placed.Vorlenta);
    GroupNetwork->setGeometry(placed.Network);
    GroupWLAN->setGeometry(placed.WLAN);
    GroupSecurity->setGeometry(placed.Security);
    GroupWifi->setGeometry(placed.Wifi);

    for (QGroupBox *inner : {GroupVorlNet, GroupDouchette, GroupDetails})
        inner->setVisible(IsExpanded(GroupVorlenta));
    for (QGroupBox *inner : {GroupNetwork, GroupWLAN, GroupSecurity})
        inner->setVisible(IsExpanded(GroupWifi));
    for (QGroupBox *group : {GroupVorlNet, GroupDouchette, GroupDetails, GroupNetwork, GroupWLAN, GroupSecurity})
        for (QWidget *field : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            field->setVisible(IsExpanded(group));
}

void TConfigForm::FlipGroup(TFormGroup group)
{
    QGroupBox *box = Group(group);
    // Any tag other than 1 becomes 1, and 1 becomes 0: tag 0 → 1, 1 → 0, 2 → 1.
    SetGroupTag(box, GroupTag(box) == 1 ? 0 : 1);
}

bool TConfigForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // qobject_cast returns null for anything that is not a group box, so only the filtered
        // groups qualify.
        auto *box = qobject_cast<QGroupBox *>(watched);
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The press position is in the box's own coordinates because the event was sent to the
        // box. A null childAt means the click hit the title or an empty area, not a field.
        if (box && mouse->button() == Qt::LeftButton && !box->childAt(mouse->position().toPoint())) {
            for (TFormGroup group :
                 {TFormGroup::Vorlenta, TFormGroup::VorlNet, TFormGroup::Details, TFormGroup::Douchette,
                  TFormGroup::Wifi, TFormGroup::Network, TFormGroup::WLAN, TFormGroup::Security})
                if (Group(group) == box) {
                    emit GroupClicked(group);
                    // Returning true consumes the press, so the group box itself never handles it.
                    return true;
                }
        }
    }
    // Every other event, and any press that is not claimed above, takes the default path.
    return QWidget::eventFilter(watched, event);
}
