// The window's fields as a configuration: defaults (File New), documents
// into the fields (File Open), fields into documents (File Save), and what
// each of them leaves alone when it fails.
#include "checked_edits.h"
#include "control.h"
#include "form_fixture.h"
#include "md5.h"

#include "../common/message_recorder.h"
#include "test_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace tst_form_mapping {
namespace {

namespace {
// Everything a configuration can change in the window, with the enabled
// states, as one comparable text per control.
QStringList Snapshot(TMainForm &form)
{
    // One "Name=value enabled" line per control of the two groups, in findChildren order, which
    // stays the same for one window, so two snapshots compare line by line.
    QStringList state;
    for (QGroupBox *group :
         {Control<QGroupBox>(form.Form(), "GroupVorlenta"), Control<QGroupBox>(form.Form(), "GroupWifi")}) {
        // Only edits whose names start with Edit: an editable list holds a line edit of its own,
        // which would otherwise be counted as well.
        for (QLineEdit *edit : group->findChildren<QLineEdit *>())
            if (edit->objectName().startsWith(QLatin1String("Edit")))
                state << QStringLiteral("%1=%2 %3").arg(edit->objectName(), edit->text()).arg(edit->isEnabled());
        // Lists are recorded by index alone, so typed text that names no item shows only as -1.
        for (QComboBox *combo : group->findChildren<QComboBox *>())
            state << QStringLiteral("%1=%2 %3")
                         .arg(combo->objectName())
                         .arg(combo->currentIndex())
                         .arg(combo->isEnabled());
        for (QCheckBox *box : group->findChildren<QCheckBox *>())
            state << QStringLiteral("%1=%2 %3").arg(box->objectName()).arg(box->isChecked()).arg(box->isEnabled());
    }
    return state;
}

// Puts a text in as the user would leave it: the field's checks run on it.
void Type(QLineEdit *edit, const QString &text)
{
    // Selecting all first makes the typed text replace the field's old text; each key then passes
    // the field's checks.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Types the text one key at a time, letters beyond ASCII included.
void TypeKeys(QWidget *widget, const QString &text)
{
    // An ASCII character goes as its key; anything beyond it needs a key event that carries the
    // character as text with Key_unknown, as for the é of Activé.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Records each message and the log as it stood when the message was shown.
class TLogAtMessage final : public TMessageBox
{
public:
    // Installs itself as the message box for as long as it lives and puts back the previous one
    // when destroyed, so it must be scoped inside the slot, and the fixture it reads must outlive
    // it.
    explicit TLogAtMessage(const TFormFixture &fixture) : m_fixture(fixture), m_previous(&CurrentMessageBox())
    {
        SetMessageBox(this);
    }
    ~TLogAtMessage() override { SetMessageBox(m_previous); }
    void Show(const QString &text) override
    {
        Messages.append(text);
        // The log is copied at the moment the message shows, so a line written after the message
        // is not yet in it.
        LogAtShow.append(m_fixture.LogMessages());
    }
    QStringList Messages;
    QList<QStringList> LogAtShow;

private:
    const TFormFixture &m_fixture;
    TMessageBox *m_previous;
};

// "Name.property" of the window's control.
QString PropertyText(TMainForm &form, const QString &what)
{
    // The text is split at the dot: the control is looked up by object name in the window, then
    // its property read by name through Qt's property system.
    const QStringList parts = what.split(QLatin1Char('.'));
    QObject *control = form.findChild<QObject *>(parts.at(0));
    // A missing control gives a text naming it, so the comparison fails with that name instead of
    // using a null pointer.
    if (!control)
        return QStringLiteral("<no control %1>").arg(parts.at(0));
    // A bool reads as true or false and an int as its digits; a property the control does not have
    // gives an invalid value, read as an empty text.
    return control->property(parts.at(1).toLatin1().constData()).toString();
}
} // namespace

// Most slots build their own fixture; only the File New slots share m_afterNew, built once in
// initTestCase.
class TstFormMapping : public QObject
{
    Q_OBJECT

    // A window whose fields were all moved away from their defaults before
    // File New, read by the File New tests.
    std::unique_ptr<TFormFixture> m_afterNew;

private slots:
    // Every field is moved away from its start before File New, so each fileNewPutsDefaults row
    // shows that File New set the value, not that it was never changed.
    void initTestCase()
    {
        // The log's dates are written the French way.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));

        // Run by hand here, since init is called before each slot but not before initTestCase.
        ClearModes();
        m_afterNew = std::make_unique<TFormFixture>();
        // Started with "log", as fileNewIsLogged reads the fixture's log.
        TMainForm &form = m_afterNew->Start({QStringLiteral("log")});
        TConfigForm &fields = form.Form();
        for (QGroupBox *group :
             {Control<QGroupBox>(fields, "GroupVorlenta"), Control<QGroupBox>(fields, "GroupWifi")}) {
            for (QComboBox *combo : group->findChildren<QComboBox *>())
                combo->setCurrentIndex(combo->currentIndex() == 0 ? combo->count() - 1 : 0);
            for (QCheckBox *box : group->findChildren<QCheckBox *>())
                box->setChecked(!box->isChecked());
            for (QLineEdit *edit : group->findChildren<QLineEdit *>())
                if (edit->objectName().startsWith(QLatin1String("Edit")))
                    edit->setText(QStringLiteral("12"));
        }
        // Disabled by hand, so the EditLocalIp.enabled row shows that File New enables it again.
        Control<QLineEdit>(fields, "EditLocalIp")->setEnabled(false);
        // EAP is ticked last, whatever the flips left, so its edits are enabled and File New has
        // to disable them.
        Control<QCheckBox>(fields, "CheckEap")->setChecked(true);
        // A file name other than New File, so the label row shows that File New resets it.
        Control<QLabel>(form, "LblFileName")->setText(QStringLiteral("/tmp/autre.xml"));
        Control<QAction>(form, "FileNew")->trigger();
        // Cleared again so the File New run here leaves nothing behind for the first slot.
        ClearModes();
    }
    // The shared window is destroyed at the end, while the application still exists.
    void cleanupTestCase() { m_afterNew.reset(); }
    void init() { ClearModes(); }
    void cleanup() { ClearModes(); }

    // --- File New ----------------------------------------------------------------

    void fileNewPutsDefaults_data()
    {
        QTest::addColumn<QString>("what"); // Name.property
        QTest::addColumn<QString>("expected");
        const QString address = QStringLiteral(ORVANDEL_DEFAULT_SERVER_ADDRESS);
        const QString host = QStringLiteral(ORVANDEL_DEFAULT_SERVER_HOST);
        // The text of the off item, shared by most lists.
        const QString off = QStringLiteral("Desactivé");
        // Each row is a "Name.property" and its expected text, {} meaning empty; with WEP, WPA and
        // EAP unticked the security controls are expected disabled, while the local address and
        // gateway stay enabled.
        const std::pair<const char *, QString> rows[] = {{"EditLogin.text", {}},
                                                         {"EditVorlPassword.text", {}},
                                                         {"CheckMD5.checked", "false"},
                                                         {"EditServerIp.text", address},
                                                         {"EditServerPort.text", "80"},
                                                         {"EditAgent.text", {}},
                                                         {"CheckConfAgent.checked", "false"},
                                                         {"ComboHttp.currentText", "1.1"},
                                                         {"EditHost.text", host},
                                                         {"EditPreprod.text", {}},
                                                         {"ComboArdane.currentText", off},
                                                         {"EditTimeOut.text", "30"},
                                                         {"ComboDecomp.currentText", off},
                                                         {"ComboVeltrane.currentText", off},
                                                         {"ComboAsynchro.currentText", off},
                                                         {"ComboNotif.currentText", off},
                                                         {"ComboListing.currentText", "Activé"},
                                                         {"ComboPhone.currentText", "Télécharge"},
                                                         {"ComboPlace.currentText", "Télécharge"},
                                                         {"ComboName.currentText", "Télécharge tout"},
                                                         {"ComboHistory.currentText", "Télécharge tout"},
                                                         {"ComboOffline.currentText", "Activé"},
                                                         {"ComboRepCheck.currentText", off},
                                                         {"EditRepCheckTolerance.text", "0"},
                                                         {"EditZone.text", "0"},
                                                         {"CheckConfZone.checked", "false"},
                                                         {"ComboBilletsJour.currentText", off},
                                                         {"ComboExternCheck.currentText", off},
                                                         {"ComboDoubleScanCheck.currentText", off},
                                                         {"EditDoubleScanCheckTolerance.text", "0"},
                                                         {"ComboComp.currentText", "Compostage"},
                                                         {"ComboSdCard.currentText", off},
                                                         {"ComboBeep.currentText", "Fort"},
                                                         {"ComboVibreur.currentText", "Activé"},
                                                         {"ComboFullHistory.currentText", off},
                                                         {"ComboManualCounter.currentText", off},
                                                         {"CheckDHCP.checked", "false"},
                                                         {"EditLocalIp.text", "0.0.0.0"},
                                                         {"EditLocalIp.enabled", "true"},
                                                         {"EditSubnetMask.text", "0.0.0.0"},
                                                         {"EditDNS.text", "0.0.0.0"},
                                                         {"EditGateway.text", "0.0.0.0"},
                                                         {"EditGateway.enabled", "true"},
                                                         {"EditLocalName.text", {}},
                                                         {"EditSSID.text", {}},
                                                         {"ComboSystemScale.currentText", "Medium"},
                                                         {"ComboPreamble.currentText", "Long"},
                                                         {"CheckPowerSaving.checked", "true"},
                                                         {"CheckAdHoc.checked", "false"},
                                                         {"ComboAuthentication.currentText", "Open System"},
                                                         {"CheckWep.checked", "false"},
                                                         {"ComboDefaultKey.currentText", "Key 1"},
                                                         {"ComboDefaultKey.enabled", "false"},
                                                         {"ComboWepKeyLen.currentText", "64 bits"},
                                                         {"ComboWepKeyLen.enabled", "false"},
                                                         {"EditWepKey1.text", {}},
                                                         {"EditWepKey1.enabled", "false"},
                                                         {"EditWepKey4.text", {}},
                                                         {"EditWepKey4.enabled", "false"},
                                                         {"CheckHexaWepKey1.checked", "false"},
                                                         {"CheckHexaWepKey1.enabled", "false"},
                                                         {"CheckHexaWepKey4.checked", "false"},
                                                         {"CheckHexaWepKey4.enabled", "false"},
                                                         {"CheckWpa.checked", "false"},
                                                         {"CheckWpa2.checked", "false"},
                                                         {"EditWpaPassphrase.text", {}},
                                                         {"EditWpaPassphrase.enabled", "false"},
                                                         {"CheckEap.checked", "false"},
                                                         {"EditEapId.text", {}},
                                                         {"EditEapId.enabled", "false"},
                                                         {"EditEapPassword.text", {}},
                                                         {"EditEapPassword.enabled", "false"},
                                                         {"LblFileName.text", "New File"}};
        // Each row is named by its "Name.property" text, so a failure names the control.
        for (const auto &[what, expected] : rows)
            QTest::newRow(what) << QString::fromLatin1(what) << expected;
    }
    void fileNewPutsDefaults()
    {
        QFETCH(QString, what);
        // Reads the shared window after its File New; nothing here changes it.
        QTEST(PropertyText(*m_afterNew->Form, what), "expected");
    }

    void fileNewIsLogged()
    {
        // Only lines containing New File are kept, and there must be exactly one: File New is
        // logged once.
        QCOMPARE(m_afterNew->LogMessages().filter(QStringLiteral("New File")), QStringList{QStringLiteral("New File")});
    }

    // --- File Open and Save --------------------------------------------------------

    // Every field survives a save and an open, whichever security method.
    void saveThenOpenRestoresEveryField_data()
    {
        // The security box ticked last; empty unticks WEP so none is ticked.
        QTest::addColumn<QString>("method");
        QTest::newRow("WEP") << QStringLiteral("CheckWep");
        QTest::newRow("WPA 2") << QStringLiteral("CheckWpa2");
        QTest::newRow("EAP") << QStringLiteral("CheckEap");
        QTest::newRow("none") << QString();
    }
    void saveThenOpenRestoresEveryField()
    {
        QFETCH(QString, method);
        // A fresh window per row, started with "log" for the Save and Open lines read at the end.
        TFormFixture fixture;
        TMainForm &form = fixture.Start({QStringLiteral("log")});
        QLabel *lblFileName = Control<QLabel>(form, "LblFileName");
        TConfigForm &fields = form.Form();
        QComboBox *comboWepKeyLen = Control<QComboBox>(fields, "ComboWepKeyLen");
        QCheckBox *checkWep = Control<QCheckBox>(fields, "CheckWep");
        TMessageRecorder messages;
        // The stub answers the window's file dialogs: Answer is the file chosen, and it records
        // the suffix, filters, start folder and how often a dialog ran.
        TDialogStub dialog;
        dialog.Install(form);

        // Plain text fields are set from code; fields with live checks go through Type, as the
        // user would leave them.
        Control<QLineEdit>(fields, "EditLogin")->setText(QStringLiteral("salle-organisateur"));
        // MD5 is ticked before the digest is typed, so the field takes it as 32 hexadecimal
        // digits.
        Control<QCheckBox>(fields, "CheckMD5")->setChecked(true);
        Type(Control<QLineEdit>(fields, "EditVorlPassword"), QStringLiteral("0123456789abcdef0123456789ABCDEF"));
        Type(Control<QLineEdit>(fields, "EditServerIp"), QStringLiteral("192.168.10.2"));
        Type(Control<QLineEdit>(fields, "EditServerPort"), QStringLiteral("8443"));
        Control<QLineEdit>(fields, "EditAgent")->setText(QStringLiteral("Agent 7"));
        Control<QCheckBox>(fields, "CheckConfAgent")->setChecked(true);
        Control<QComboBox>(fields, "ComboHttp")->setCurrentIndex(0);
        Control<QLineEdit>(fields, "EditHost")->setText(QStringLiteral("essai.example"));
        Control<QComboBox>(fields, "ComboArdane")->setCurrentIndex(1);
        Control<QLineEdit>(fields, "EditPreprod")->setText(QStringLiteral("recette"));
        Type(Control<QLineEdit>(fields, "EditTimeOut"), QStringLiteral("45"));
        Control<QComboBox>(fields, "ComboDecomp")->setCurrentIndex(2);
        Control<QComboBox>(fields, "ComboBilletsJour")->setCurrentIndex(2);
        Control<QComboBox>(fields, "ComboName")->setCurrentIndex(2);
        Control<QComboBox>(fields, "ComboOffline")->setCurrentIndex(2);
        Control<QComboBox>(fields, "ComboBeep")->setCurrentIndex(1);
        Control<QComboBox>(fields, "ComboVibreur")->setCurrentIndex(2);
        Control<QComboBox>(fields, "ComboManualCounter")->setCurrentIndex(1);
        Control<QComboBox>(fields, "ComboComp")->setCurrentIndex(0);
        Control<QLineEdit>(fields, "EditRepCheckTolerance")->setText(QStringLiteral("15"));
        Control<QLineEdit>(fields, "EditDoubleScanCheckTolerance")->setText(QStringLiteral("3"));
        Control<QLineEdit>(fields, "EditZone")->setText(QStringLiteral("Balcon"));
        Control<QCheckBox>(fields, "CheckConfZone")->setChecked(true);
        Control<QCheckBox>(fields, "CheckDHCP")->setChecked(true);
        Type(Control<QLineEdit>(fields, "EditLocalIp"), QStringLiteral("10.1.2.3"));
        Type(Control<QLineEdit>(fields, "EditSubnetMask"), QStringLiteral("255.255.0.0"));
        Type(Control<QLineEdit>(fields, "EditDNS"), QStringLiteral("10.1.0.1"));
        Type(Control<QLineEdit>(fields, "EditGateway"), QStringLiteral("10.1.0.254"));
        Control<QLineEdit>(fields, "EditLocalName")->setText(QStringLiteral("douchette 3"));
        Control<QLineEdit>(fields, "EditSSID")->setText(QStringLiteral("Salle"));
        Control<QComboBox>(fields, "ComboSystemScale")->setCurrentIndex(2);
        Control<QComboBox>(fields, "ComboPreamble")->setCurrentIndex(2);
        Control<QCheckBox>(fields, "CheckPowerSaving")->setChecked(false);
        Control<QCheckBox>(fields, "CheckAdHoc")->setChecked(true);
        Control<QComboBox>(fields, "ComboAuthentication")->setCurrentIndex(0);
        checkWep->setChecked(true);
        // The length is picked by key, since an index set from code runs no handler and would
        // leave the keys at the 64-bit limits.
        QTest::keyClick(comboWepKeyLen, Qt::Key_Down); // the user's choice: "128 bits"
        QCOMPARE(comboWepKeyLen->currentIndex(), 1);
        Control<QComboBox>(fields, "ComboDefaultKey")->setCurrentIndex(2);
        // Key 2 is made hexadecimal before its 26 digits, the 128-bit hexadecimal length, are
        // typed.
        Control<QCheckBox>(fields, "CheckHexaWepKey2")->setChecked(true);
        // 13 characters, a full 128-bit text key.
        Type(Control<QLineEdit>(fields, "EditWepKey1"), QStringLiteral("abcdefghijklm"));
        Type(Control<QLineEdit>(fields, "EditWepKey2"), QStringLiteral("00112233445566778899AaBbCc"));
        Control<QLineEdit>(fields, "EditWpaPassphrase")->setText(QStringLiteral("phrase secrète"));
        Control<QLineEdit>(fields, "EditEapId")->setText(QStringLiteral("eap-id"));
        Control<QLineEdit>(fields, "EditEapPassword")->setText(QStringLiteral("eap-mdp"));
        // Ticking the method box last unticks the WEP box set above, as the boxes exclude each
        // other; with no method, WEP is unticked instead.
        if (method.isEmpty())
            checkWep->setChecked(false);
        else
            form.findChild<QCheckBox *>(method)->setChecked(true);
        // Every control's value and enabled state, to compare after the round trip.
        const QStringList before = Snapshot(form);

        dialog.Answer = QDir(fixture.AppDir.path()).filePath(QStringLiteral("douchette.xml"));
        Control<QAction>(form, "FileSave")->trigger();
        QCOMPARE(messages.Messages, QStringList());
        // The window asked the Save dialog for the xml suffix and offered an *.xml filter.
        QCOMPARE(dialog.Suffix, QStringLiteral("xml"));
        QVERIFY(dialog.Filters.join(QLatin1Char(';')).contains(QLatin1String("*.xml")));
        QVERIFY(QFile::exists(dialog.Answer));
        const QString shown = QDir::toNativeSeparators(dialog.Answer);
        // After the save the label shows the file with native separators.
        QCOMPARE(lblFileName->text(), shown);

        // File New must change the snapshot, or getting it back would prove nothing.
        Control<QAction>(form, "FileNew")->trigger();
        QVERIFY(Snapshot(form) != before);
        // Open gets the same answer, the file just saved.
        Control<QAction>(form, "FileOpen")->trigger();
        QCOMPARE(messages.Messages, QStringList());
        QCOMPARE(Snapshot(form), before);
        QCOMPARE(lblFileName->text(), shown);
        const QStringList log = fixture.LogMessages();
        QVERIFY(log.contains(QStringLiteral("Save File : ") + shown));
        QVERIFY(log.contains(QStringLiteral("Open File : ") + shown));
        // Save and Open each ran the dialog once; File New runs none.
        QCOMPARE(dialog.Runs, 2);
    }

    // Opening one element's value: what the fields show.
    void openShowsDocument_data()
    {
        QTest::addColumn<QStringList>("changes");  // path=text in the default document
        QTest::addColumn<QStringList>("expected"); // Name.property=text
        const QString v = QStringLiteral("Config_Vorlenta/");
        const QString sec = QStringLiteral("Config_Wifi/Security/");
        // A plain password in the document wins over the digest, and MD5 stays unticked.
        QTest::newRow("plain password wins over the digest")
            << QStringList{v + "Password=secret", v + "Password_MD5=0123456789abcdef0123456789abcdef"}
            << QStringList{"EditVorlPassword.text=secret", "CheckMD5.checked=false"};
        // With the plain password empty the digest is shown; MD5 is ticked after the text is in,
        // so a mixed-case 32-digit digest is judged Normal, 0.
        QTest::newRow("digest, ticked after it is put in")
            << QStringList{v + "Password=", v + "Password_MD5=0123456789abcdef0123456789ABCDEF"}
            << QStringList{"EditVorlPassword.text=0123456789abcdef0123456789ABCDEF", "CheckMD5.checked=true",
                           "EditVorlPassword.FieldLook=0"};
        // With neither, MD5 is still ticked and the empty field flagged, 1.
        QTest::newRow("no password at all: MD5 ticked, field flagged")
            << QStringList{v + "Password=", v + "Password_MD5="}
            << QStringList{"EditVorlPassword.text=", "CheckMD5.checked=true", "EditVorlPassword.FieldLook=1"};
        // Hexa wins for the same key and ticks its Hexa box; 10 digits are right at the default 64
        // bits.
        QTest::newRow("Hexa key wins over Ascii")
            << QStringList{sec + "WEP_Menu/Wep_Key1/Ascii=abcde", sec + "WEP_Menu/Wep_Key1/Hexa=0123456789"}
            << QStringList{"EditWepKey1.text=0123456789", "CheckHexaWepKey1.checked=true", "EditWepKey1.FieldLook=0"};
        // Length 0 is 64 bits, where a text key has 5, so key 3's 8 characters are kept whole and
        // flagged, while the empty key 2 stays Normal.
        QTest::newRow("longer key than its length stays whole, flagged")
            << QStringList{sec + "WEP_Menu/Wep_Key_Length=0", sec + "WEP_Menu/Wep_Key3/Ascii=abcdefgh"}
            << QStringList{"EditWepKey3.text=abcdefgh", "EditWepKey3.FieldLook=1", "EditWepKey2.FieldLook=0"};
        // With both settings at 1, WEP is ticked and WPA left off; the WEP controls are enabled
        // and the passphrase is not.
        QTest::newRow("WEP over WPA") << QStringList{sec + "WEP_Menu/Wep_Setting=1", sec + "WPA_Menu/WPA_Setting=1"}
                                      << QStringList{"CheckWep.checked=true",        "CheckWpa.checked=false",
                                                     "EditWepKey1.enabled=true",     "CheckHexaWepKey4.enabled=true",
                                                     "ComboDefaultKey.enabled=true", "EditWpaPassphrase.enabled=false"};
        // With both WPA settings at 1, WPA wins over WPA 2 and the WEP and EAP controls stay
        // disabled.
        QTest::newRow("WPA over WPA 2") << QStringList{sec + "WPA_Menu/WPA_Setting=1", sec + "WPA_Menu/WPA2_Setting=1"}
                                        << QStringList{"CheckWpa.checked=true", "CheckWpa2.checked=false",
                                                       "EditWpaPassphrase.enabled=true", "EditWepKey1.enabled=false",
                                                       "EditEapId.enabled=false"};
        QTest::newRow("WPA 2") << QStringList{sec + "WPA_Menu/WPA2_Setting=1"}
                               << QStringList{"CheckWpa2.checked=true", "EditWpaPassphrase.enabled=true"};
        QTest::newRow("EAP") << QStringList{sec + "EAP_Menu/EAP_Setting=1", sec + "EAP_Menu/EAP_ID=moi"}
                             << QStringList{"CheckEap.checked=true", "EditEapId.enabled=true",
                                            "EditEapPassword.enabled=true", "EditEapId.text=moi"};
        // Beep 7, scale 0 and HTTP -1 all fall outside their lists, which are left with no item
        // selected.
        QTest::newRow("values outside the lists select nothing")
            << QStringList{v + "Beep_Config=7", "Config_Wifi/WLAN_Setting/System_Scale=0", v + "Http_Version=-1"}
            << QStringList{"ComboBeep.currentIndex=-1", "ComboSystemScale.currentIndex=-1",
                           "ComboHttp.currentIndex=-1"};
        // These two elements store the item's number from 1: scale 3 is the third item, High, and
        // preamble 2 the second, Short.
        QTest::newRow("scale and preamble count from 1")
            << QStringList{"Config_Wifi/WLAN_Setting/System_Scale=3", "Config_Wifi/WLAN_Setting/Preamble=2"}
            << QStringList{"ComboSystemScale.currentText=High", "ComboPreamble.currentText=Short"};
        // Only 1 ticks a box, so 2 leaves the agent box unticked; DHCP ticked still leaves the
        // local address enabled.
        QTest::newRow("only 1 ticks a box")
            << QStringList{v + "Agent_Config=2", v + "Zone_Config=1", "Config_Wifi/Network_Setting/DHCP=1"}
            << QStringList{"CheckConfAgent.checked=false", "CheckConfZone.checked=true", "CheckDHCP.checked=true",
                           "EditLocalIp.enabled=true"};
        // Texts the live checks would never let through are shown unchanged and flagged, while a
        // valid gateway opened the same way is Normal.
        QTest::newRow("address and port no user could type are shown as they are")
            << QStringList{v + "Server_Address=010.0.0.1", v + "Server_Port=70000",
                           "Config_Wifi/Network_Setting/Gateway=10.0.0.1"}
            << QStringList{"EditServerIp.text=010.0.0.1", "EditServerIp.FieldLook=1",  "EditServerPort.text=70000",
                           "EditServerPort.FieldLook=1",  "EditGateway.text=10.0.0.1", "EditGateway.FieldLook=0"};
    }
    void openShowsDocument()
    {
        QFETCH(QStringList, changes);
        QFETCH(QStringList, expected);
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        TConfigForm &fields = form.Form();
        TMessageRecorder messages;
        TDialogStub dialog;
        dialog.Install(form);
        dialog.Answer = QDir(fixture.AppDir.path()).filePath(QStringLiteral("in.xml"));
        // The document file is written before Open runs.
        QVERIFY(WriteConfig(dialog.Answer, changes));
        // A digest in the field before: a plain password opened then must
        // not be judged (and refused) as one.
        Control<QCheckBox>(fields, "CheckMD5")->setChecked(true);

        Control<QAction>(form, "FileOpen")->trigger();
        QCOMPARE(messages.Messages, QStringList());
        // Each line is split at its first =, and the actual value is rebuilt in the same
        // "Name.property=text" form, so a failure shows the whole line.
        for (const QString &line : expected) {
            const qsizetype equal = line.indexOf(QLatin1Char('='));
            QCOMPARE(QString(line.left(equal) + '=' + PropertyText(form, line.left(equal))), line);
        }
        // What the checked fields show is what their live checks start from.
        for (QLineEdit *edit :
             {Control<QLineEdit>(fields, "EditServerIp"), Control<QLineEdit>(fields, "EditServerPort"),
              Control<QLineEdit>(fields, "EditTimeOut"), Control<QLineEdit>(fields, "EditLocalIp"),
              Control<QLineEdit>(fields, "EditSubnetMask"), Control<QLineEdit>(fields, "EditDNS"),
              Control<QLineEdit>(fields, "EditGateway"), Control<QLineEdit>(fields, "EditVorlPassword"),
              Control<QLineEdit>(fields, "EditWepKey1"), Control<QLineEdit>(fields, "EditWepKey2"),
              Control<QLineEdit>(fields, "EditWepKey3"), Control<QLineEdit>(fields, "EditWepKey4")})
            QCOMPARE(edit->objectName() + '=' + fields.CheckedEdits().LastAcceptedText(edit),
                     edit->objectName() + '=' + edit->text());
    }

    // Opening B after A shows B's text as it is, even where no user could
    // have typed it: never A's value. Saving then refuses it with the
    // field's own message, and writes nothing; where the field is not
    // judged, B's text is saved.
    void openAfterAnotherFile_data()
    {
        QTest::addColumn<QStringList>("first");  // path=text in A
        QTest::addColumn<QStringList>("second"); // path=text in B
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text"); // B's text, shown flagged
        QTest::addColumn<uint>("code");    // 0: saved, with `element` holding `text`
        QTest::addColumn<QString>("element");
        // Path prefixes used by the rows below.
        const QString v = QStringLiteral("Config_Vorlenta/");
        const QString net = QStringLiteral("Config_Wifi/Network_Setting/");
        const QString wep = QStringLiteral("Config_Wifi/Security/WEP_Menu/");
        const QString digest = QStringLiteral("0123456789abcdef0123456789abcdef");
        // Adds one row; element stays empty for rows whose save is refused.
        const auto row = [](const char *name, const QStringList &a, const QStringList &b, const char *field,
                            const QString &text, uint code, const QString &element = {}) {
            QTest::newRow(name) << a << b << QString::fromLatin1(field) << text << code << element;
        };
        // The code is the one whose text the save must show; both server address rows share it, as
        // they judge the same field.
        row("server address with a leading zero", {v + "Server_Address=192.168.1.20"}, {v + "Server_Address=010.0.0.1"},
            "EditServerIp", "010.0.0.1", 20218);
        row("server address part 300", {v + "Server_Address=192.168.1.20"}, {v + "Server_Address=300.1.1.1"},
            "EditServerIp", "300.1.1.1", 20218);
        // 70000 is above 65535.
        row("port 70000", {v + "Server_Port=8080"}, {v + "Server_Port=70000"}, "EditServerPort", "70000", 20217);
        row("time-out 99999", {v + "TimeOut_Config=45"}, {v + "TimeOut_Config=99999"}, "EditTimeOut", "99999", 20231);
        // The network addresses are judged only with DHCP at 0; a part written with a leading
        // zero, as 03, 00 or 010, is refused like a part above 255.
        row("local address", {net + "DHCP=0", net + "Local_IP=10.1.2.3"}, {net + "DHCP=0", net + "Local_IP=10.1.2.03"},
            "EditLocalIp", "10.1.2.03", 20219);
        row("DNS", {net + "DHCP=0", net + "DNS_Server=10.1.0.1"}, {net + "DHCP=0", net + "DNS_Server=10.1.0.256"},
            "EditDNS", "10.1.0.256", 20220);
        row("gateway", {net + "DHCP=0", net + "Gateway=10.1.0.254"}, {net + "DHCP=0", net + "Gateway=10.1.00.254"},
            "EditGateway", "10.1.00.254", 20221);
        row("subnet mask", {net + "DHCP=0", net + "SubNet_Mask=255.255.0.0"},
            {net + "DHCP=0", net + "SubNet_Mask=255.255.0.00"}, "EditSubnetMask", "255.255.0.00", 20222);
        // With DHCP at 1 the local address is not judged, so the save goes through (code 0) and
        // writes the opened text into Local_IP.
        row("DHCP: the local address is saved as opened", {net + "DHCP=0", net + "Local_IP=10.1.2.3"},
            {net + "DHCP=1", net + "Local_IP=010.0.0.1"}, "EditLocalIp", "010.0.0.1", 0, net + "Local_IP");
        // 10 characters ending in g, which is not hexadecimal; WEP is on, so key 1 is judged.
        row("hexa key 1 ending with g", {wep + "Wep_Setting=1", wep + "Wep_Key1/Hexa=0123456789"},
            {wep + "Wep_Setting=1", wep + "Wep_Key1/Hexa=012345678g"}, "EditWepKey1", "012345678g", 20224);
        // Length 1 is 128 bits; the z spoils the 26-character key 4.
        row("hexa key 4 of 128 bits ending with z",
            {wep + "Wep_Setting=1", wep + "Wep_Key_Length=1", wep + "Wep_Key4/Hexa=0123456789abcdef0123456789"},
            {wep + "Wep_Setting=1", wep + "Wep_Key_Length=1", wep + "Wep_Key4/Hexa=0123456789abcdef012345678z"},
            "EditWepKey4", "0123456789abcdef012345678z", 20230);
        // With WEP off no key is judged, so the bad key is saved as opened.
        row("WEP off: the key is saved as opened", {wep + "Wep_Key2/Hexa=0123456789"},
            {wep + "Wep_Key2/Hexa=012345678g"}, "EditWepKey2", "012345678g", 0, wep + "Wep_Key2/Hexa");
        // 32 characters ending in Z are no digest; this fault has a code of its own.
        row("digest with a Z", {v + "Password=", v + "Password_MD5=" + digest},
            {v + "Password=", v + "Password_MD5=" + digest.left(31) + "Z"}, "EditVorlPassword", digest.left(31) + "Z",
            20216);
        // 31 characters are one short of a digest, with a code other than the Z row's.
        row("digest of 31", {v + "Password=", v + "Password_MD5=" + digest},
            {v + "Password=", v + "Password_MD5=" + digest.left(31)}, "EditVorlPassword", digest.left(31), 20215);
    }
    // Opens A, then B, then saves, to show that B's text is what the window shows, judges and
    // keeps.
    void openAfterAnotherFile()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(uint, code);
        QFETCH(QString, element);
        TFormFixture fixture;
        TMainForm &form = fixture.Start({QStringLiteral("log")});
        QAction *fileOpen = Control<QAction>(form, "FileOpen");
        TDialogStub dialog;
        dialog.Install(form);
        const QDir dir(fixture.AppDir.path());
        const QString a = dir.filePath(QStringLiteral("a.xml")), b = dir.filePath(QStringLiteral("b.xml"));
        QVERIFY(WriteConfig(a, first));
        QVERIFY(WriteConfig(b, second));
        auto *edit = form.findChild<QLineEdit *>(field);

        TMessageRecorder messages;
        dialog.Answer = a;
        fileOpen->trigger();
        // A's value must differ from B's text, or seeing B's text after the second open would
        // prove nothing.
        const QString fromA = edit->text();
        QVERIFY(fromA != text);
        dialog.Answer = b;
        fileOpen->trigger();
        // Opening B shows no message, however bad its text.
        QCOMPARE(messages.Messages, QStringList());
        QCOMPARE(edit->text(), text);
        QCOMPARE(FieldLook(edit), TFieldLook::Flagged);
        // The last accepted text is now B's, so later typing starts from it and not from A's
        // value.
        QCOMPARE(form.Form().CheckedEdits().LastAcceptedText(edit), text);

        dialog.Answer = dir.filePath(QStringLiteral("saved.xml"));
        Control<QAction>(form, "FileSave")->trigger();
        // A code means a refused save: its message is shown once and is the last log line, and no
        // file is written.
        if (code != 0) {
            const QString message = TError().ErrorText(code);
            QCOMPARE(messages.Messages, QStringList{message});
            QCOMPARE(fixture.LogMessages().constLast(), message);
            QVERIFY(!QFile::exists(dialog.Answer));
        } else {
            QCOMPARE(messages.Messages, QStringList());
            // Otherwise B's text is saved in the named element.
            QCOMPARE(ElementText(dialog.Answer, element), text);
        }
        // Whether saved or refused, the field still shows B's text.
        QCOMPARE(edit->text(), text);
    }

    // After opening, what the user types is judged by the live checks again,
    // starting from the text opened.
    void typingAfterOpening()
    {
        // Opens a file whose address, port and WEP key no user could have typed, then edits each.
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        TConfigForm &fields = form.Form();
        TMessageRecorder messages;
        TDialogStub dialog;
        dialog.Install(form);
        dialog.Answer = QDir(fixture.AppDir.path()).filePath(QStringLiteral("b.xml"));
        const QString wep = QStringLiteral("Config_Wifi/Security/WEP_Menu/");
        QVERIFY(WriteConfig(dialog.Answer, {QStringLiteral("Config_Vorlenta/Server_Address=010.0.0.1"),
                                            QStringLiteral("Config_Vorlenta/Server_Port=70000"), wep + "Wep_Setting=1",
                                            wep + "Wep_Key1/Hexa=012345678g"}));
        Control<QAction>(form, "FileOpen")->trigger();

        QLineEdit *address = Control<QLineEdit>(fields, "EditServerIp");
        // Caret to the end without selecting, so the key adds to the opened text.
        address->end(false);
        // The 5 is refused and the opened text stays.
        QTest::keyClicks(address, QStringLiteral("5"));
        QCOMPARE(address->text(), QStringLiteral("010.0.0.1"));
        // Replacing the whole text with a valid address makes the field Normal.
        Type(address, QStringLiteral("10.0.0.1"));
        QCOMPARE(address->text(), QStringLiteral("10.0.0.1"));
        QCOMPARE(FieldLook(address), TFieldLook::Normal);

        QLineEdit *port = Control<QLineEdit>(fields, "EditServerPort");
        port->end(false);
        QTest::keyClick(port, Qt::Key_1); // past 5 digits
        QCOMPARE(port->text(), QStringLiteral("70000"));
        // Backspace is allowed and leaves 7000, below 65535, so Normal.
        QTest::keyClick(port, Qt::Key_Backspace);
        QCOMPARE(port->text(), QStringLiteral("7000"));
        QCOMPARE(FieldLook(port), TFieldLook::Normal);

        QLineEdit *key = Control<QLineEdit>(fields, "EditWepKey1");
        key->end(false);
        // Backspace removes the g; the x is then refused as not hexadecimal, and the B completes
        // 10 digits.
        QTest::keyClick(key, Qt::Key_Backspace);
        QTest::keyClicks(key, QStringLiteral("x"));
        QCOMPARE(key->text(), QStringLiteral("012345678"));
        QTest::keyClicks(key, QStringLiteral("B"));
        QCOMPARE(key->text(), QStringLiteral("012345678B"));
        QCOMPARE(FieldLook(key), TFieldLook::Normal);

        dialog.Answer = QDir(fixture.AppDir.path()).filePath(QStringLiteral("saved.xml"));
        // The save writes every correction made after opening.
        Control<QAction>(form, "FileSave")->trigger();
        QCOMPARE(messages.Messages, QStringList());
        QCOMPARE(ElementText(dialog.Answer, QStringLiteral("Config_Vorlenta/Server_Address")),
                 QStringLiteral("10.0.0.1"));
        QCOMPARE(ElementText(dialog.Answer, QStringLiteral("Config_Vorlenta/Server_Port")), QStringLiteral("7000"));
        QCOMPARE(ElementText(dialog.Answer, wep + "Wep_Key1/Hexa"), QStringLiteral("012345678B"));
    }

    // An editable list counts by the item its text names: typed text that
    // names none leaves it without selection, saved as -1.
    void editableListTypedText_data()
    {
        QTest::addColumn<QString>("list");
        // Empty means the text is deleted instead of typed.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("shown");
        // 2.0 names no item: the index becomes -1 while the typed text stays shown.
        QTest::newRow("HTTP 2.0 names no item") << "ComboHttp"
                                                << "2.0" << -1 << "2.0";
        QTest::newRow("HTTP 1.0 selects it") << "ComboHttp"
                                             << "1.0" << 0 << "1.0";
        QTest::newRow("Ardane Activé") << "ComboArdane"
                                       << "Activé" << 1 << "Activé";
        // Lower-case activé still selects Activé, and the list shows its own spelling.
        QTest::newRow("case ignored, as the list itself does") << "ComboArdane"
                                                               << "activé" << 1 << "Activé";
        // Oui names no item of this list.
        QTest::newRow("external check Oui") << "ComboExternCheck"
                                            << "Oui" << -1 << "Oui";
        QTest::newRow("counter emptied") << "ComboManualCounter"
                                         << "" << -1 << "";
        // Act is completed to Activé, selecting item 1.
        QTest::newRow("counter completed from Act") << "ComboManualCounter"
                                                    << "Act" << 1 << "Activé";
        // Desactivé typed over the selected Activé selects item 0.
        QTest::newRow("counter Desactivé over Activé") << "ComboManualCounter"
                                                       << "Desactivé" << 0 << "Desactivé";
    }
    void editableListTypedText()
    {
        QFETCH(QString, list);
        QFETCH(QString, typed);
        QFETCH(int, index);
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        TMessageRecorder messages;
        TDialogStub dialog;
        dialog.Install(form);
        dialog.Answer = QDir(fixture.AppDir.path()).filePath(QStringLiteral("listes.xml"));
        auto *combo = form.findChild<QComboBox *>(list);
        combo->setCurrentIndex(1); // typed over an item
        // Focused, as the list's completion only follows a focused edit.
        form.show();
        QApplication::setActiveWindow(&form);
        // Waits up to 30 seconds for the window to become active, as focus needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(&form, 30000));
        combo->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), combo, 30000);
        // The list's text is all selected so the typed text replaces the item's.
        combo->lineEdit()->selectAll();
        // An empty row clears the selection with Delete instead of typing.
        if (typed.isEmpty())
            QTest::keyClick(combo, Qt::Key_Delete);
        else
            TypeKeys(combo, typed);
        QCOMPARE(combo->currentIndex(), index);
        QTEST(combo->currentText(), "shown");

        Control<QAction>(form, "FileSave")->trigger();
        QCOMPARE(messages.Messages, QStringList());
        // Each list and the Config_Vorlenta element it is saved to; the element holds the index,
        // -1 when no item is selected.
        const std::pair<const char *, const char *> elements[] = {{"ComboHttp", "Http_Version"},
                                                                  {"ComboArdane", "Ardane"},
                                                                  {"ComboExternCheck", "ExternCheck_Config"},
                                                                  {"ComboManualCounter", "ManualCounter_Config"}};
        for (const auto &[name, element] : elements)
            if (list == QLatin1String(name))
                QCOMPARE(ElementText(dialog.Answer, QStringLiteral("Config_Vorlenta/") + element),
                         QString::number(index));
    }

    // A file that cannot become the fields changes nothing: no field, no
    // label, no log line.
    void openFailureChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<QString>("message");    // empty: any one message
        // Bytes of a document that parses but fails late.
        QByteArray late;
        {
            // A faulty element read late: the fields read before it would
            // otherwise already hold the new configuration.
            const TXMLConfigType root = NewDefaultConfigDocument();
            // The login is read early, so an Open that stopped halfway would show nouveau in
            // EditLogin.
            SetElementText(root, QStringLiteral("Config_Vorlenta/Login"), QStringLiteral("nouveau"));
            // Default_Key is an integer element, and deux is no number.
            SetElementText(root, QStringLiteral("Config_Wifi/Security/WEP_Menu/Default_Key"), QStringLiteral("deux"));
            late = ConfigDocumentBytes(root);
        }
        QTest::newRow("integer element not a number")
            << late << QStringLiteral("'deux' n'est pas une valeur entière correcte");
        // Cut-off XML that does not parse.
        QTest::newRow("not XML") << QByteArray("<Config><Config_Vorlenta>") << QString();
        // Well-formed XML whose root is not a configuration.
        QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><Autre/>") << QString();
        // Empty content: no file is written, so the dialog answers a missing file.
        QTest::newRow("missing file") << QByteArray() << QString();
    }
    void openFailureChangesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TFormFixture fixture;
        TMainForm &form = fixture.Start({QStringLiteral("log")});
        TConfigForm &fields = form.Form();
        TDialogStub dialog;
        dialog.Install(form);
        dialog.Answer = QDir(fixture.AppDir.path()).filePath(QStringLiteral("faulty.xml"));
        if (!content.isEmpty()) {
            QFile file(dialog.Answer);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Fields moved from their defaults, so an Open that reset them would change the snapshot.
        Control<QLineEdit>(fields, "EditLogin")->setText(QStringLiteral("ancien"));
        Control<QComboBox>(fields, "ComboBeep")->setCurrentIndex(0);
        Control<QCheckBox>(fields, "CheckWpa")->setChecked(true);
        const QStringList before = Snapshot(form);
        // The log is read before Open; a failed Open must add no line.
        const QStringList logBefore = fixture.LogMessages();

        TMessageRecorder messages;
        Control<QAction>(form, "FileOpen")->trigger();
        // Exactly one message, the given one where a row names it.
        QCOMPARE(messages.Messages.size(), 1);
        if (!message.isEmpty())
            QCOMPARE(messages.Messages.constFirst(), message);
        QCOMPARE(Snapshot(form), before);
        // The label still shows New File, the name the window starts with.
        QCOMPARE(Control<QLabel>(form, "LblFileName")->text(), QStringLiteral("New File"));
        QCOMPARE(fixture.LogMessages(), logBefore);
    }

    // Cancelling Open and then Save changes nothing and writes nothing.
    void cancelledDialogsDoNothing()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start({QStringLiteral("log")});
        TMessageRecorder messages;
        TDialogStub dialog; // answers nothing: cancelled
        dialog.Install(form);
        Control<QLineEdit>(form.Form(), "EditLogin")->setText(QStringLiteral("gardé"));
        const QStringList before = Snapshot(form);
        const QStringList logBefore = fixture.LogMessages();
        Control<QAction>(form, "FileOpen")->trigger();
        Control<QAction>(form, "FileSave")->trigger();
        // Both dialogs ran, yet no field, label, log line, message or file changed.
        QCOMPARE(dialog.Runs, 2);
        QCOMPARE(Snapshot(form), before);
        QCOMPARE(Control<QLabel>(form, "LblFileName")->text(), QStringLiteral("New File"));
        QCOMPARE(fixture.LogMessages(), logBefore);
        QCOMPARE(messages.Messages, QStringList());
        QCOMPARE(QDir(fixture.AppDir.path()).entryList({QStringLiteral("*.xml")}), QStringList());
    }

    // Open and Save start in the folder of the last file chosen in either,
    // also when that file could not be read; a cancel moves nothing.
    void dialogsStartInTheLastFolder()
    {
        // Two empty folders, apart from wherever the dialogs start.
        QTemporaryDir first, second;
        QVERIFY(first.isValid() && second.isValid());
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        QAction *fileOpen = Control<QAction>(form, "FileOpen");
        QAction *fileSave = Control<QAction>(form, "FileSave");
        TMessageRecorder messages;
        TDialogStub dialog;
        dialog.Install(form);
        // A cancelled Save, only to read the folder the dialogs start in, which is neither
        // temporary folder.
        fileSave->trigger();
        QVERIFY(dialog.Folder != first.path() && dialog.Folder != second.path());

        // Opening a missing file fails with one message, but its folder is remembered.
        dialog.Answer = QDir(first.path()).filePath(QStringLiteral("absent.xml"));
        fileOpen->trigger();
        QCOMPARE(messages.Messages.size(), 1); // the file is missing
        // An empty Answer cancels.
        dialog.Answer.clear();
        fileSave->trigger();
        // Save now starts in the folder of the file Open could not read.
        QCOMPARE(dialog.Folder, first.path());
        fileOpen->trigger(); // the cancel left it there
        QCOMPARE(dialog.Folder, first.path());

        // A successful Save in the second folder moves the start there for Open too.
        dialog.Answer = QDir(second.path()).filePath(QStringLiteral("douchette.xml"));
        fileSave->trigger();
        QVERIFY(QFile::exists(dialog.Answer));
        fileOpen->trigger();
        QCOMPARE(dialog.Folder, second.path());
        // Open read that file, and the label shows it with native separators.
        QCOMPARE(Control<QLabel>(form, "LblFileName")->text(), QDir::toNativeSeparators(dialog.Answer));
    }

    // The password element never holds the plain password; the digest is
    // taken over one byte per character.
    void savePasswordForms_data()
    {
        // Whether MD5 is ticked before the password is set.
        QTest::addColumn<bool>("md5");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("digest");
        // The digest of the plain password, written in its place.
        QTest::newRow("plain password") << false << QStringLiteral("secret") << Md5Hex(QByteArray("secret"));
        // à counts as one byte, so the digest is of 5 bytes, not of the 6 that UTF-8 would give.
        QTest::newRow("accented: one byte per character")
            << false << QStringLiteral("pàsse") << Md5Hex(QByteArray("p\xe0sse"));
        // With MD5 ticked the text is already a digest and is written as typed, mixed case kept.
        QTest::newRow("digest kept as typed") << true << QStringLiteral("0123456789ABCDEF0123456789abcdef")
                                              << QStringLiteral("0123456789ABCDEF0123456789abcdef");
        // An empty password writes an empty digest element, not the digest of nothing.
        QTest::newRow("empty") << false << QString() << QString();
    }
    void savePasswordForms()
    {
        QFETCH(bool, md5);
        QFETCH(QString, typed);
        QFETCH(QString, digest);
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        TConfigForm &fields = form.Form();
        QLineEdit *editVorlPassword = Control<QLineEdit>(fields, "EditVorlPassword");
        QCheckBox *checkMD5 = Control<QCheckBox>(fields, "CheckMD5");
        TMessageRecorder messages;
        TDialogStub dialog;
        dialog.Install(form);
        dialog.Answer = QDir(fixture.AppDir.path()).filePath(QStringLiteral("pw.xml"));
        // MD5 is set before the text, so a digest is judged as one.
        checkMD5->setChecked(md5);
        editVorlPassword->setText(typed);
        Control<QAction>(form, "FileSave")->trigger();
        QCOMPARE(messages.Messages, QStringList());
        // The plain password element is written empty in every row.
        QCOMPARE(ElementText(dialog.Answer, QStringLiteral("Config_Vorlenta/Password")), QString());
        QCOMPARE(ElementText(dialog.Answer, QStringLiteral("Config_Vorlenta/Password_MD5")), digest);

        // Opened again, the field holds the digest, judged as one.
        Control<QAction>(form, "FileNew")->trigger();
        Control<QAction>(form, "FileOpen")->trigger();
        QCOMPARE(editVorlPassword->text(), digest);
        // MD5 comes back ticked even for the empty password, as for any document with neither
        // form.
        QVERIFY(checkMD5->isChecked());
    }

    // Empty numeric fields and lists without selection have their own
    // values in the document.
    void saveEmptyFieldsAndUnselectedLists()
    {
        // Empties the numeric fields and unselects lists, then saves.
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        TConfigForm &fields = form.Form();
        TMessageRecorder messages;
        TDialogStub dialog;
        dialog.Install(form);
        dialog.Answer = QDir(fixture.AppDir.path()).filePath(QStringLiteral("vide.xml"));
        for (QLineEdit *edit :
             {Control<QLineEdit>(fields, "EditServerPort"), Control<QLineEdit>(fields, "EditTimeOut"),
              Control<QLineEdit>(fields, "EditZone"), Control<QLineEdit>(fields, "EditRepCheckTolerance"),
              Control<QLineEdit>(fields, "EditDoubleScanCheckTolerance")})
            edit->clear();
        for (QComboBox *combo :
             {Control<QComboBox>(fields, "ComboBeep"), Control<QComboBox>(fields, "ComboHttp"),
              Control<QComboBox>(fields, "ComboArdane"), Control<QComboBox>(fields, "ComboExternCheck"),
              Control<QComboBox>(fields, "ComboManualCounter"), Control<QComboBox>(fields, "ComboSystemScale"),
              Control<QComboBox>(fields, "ComboPreamble")})
            combo->setCurrentIndex(-1);
        Control<QAction>(form, "FileSave")->trigger();
        QCOMPARE(messages.Messages, QStringList());
        // Empty port, zone and tolerances are saved as 0 but an empty time-out as 30; unselected
        // lists as -1, while scale and preamble, which count from 1, give -1 + 1 = 0.
        const std::pair<const char *, const char *> expected[] = {
            {"Config_Vorlenta/Server_Port", "0"},
            {"Config_Vorlenta/TimeOut_Config", "30"},
            {"Config_Vorlenta/Zone", "0"},
            {"Config_Vorlenta/RepCheck_Tolerance", "0"},
            {"Config_Vorlenta/DoubleScanCheck_Tolerance", "0"},
            {"Config_Vorlenta/Beep_Config", "-1"},
            {"Config_Vorlenta/Http_Version", "-1"},
            {"Config_Vorlenta/Ardane", "-1"},
            {"Config_Vorlenta/ExternCheck_Config", "-1"},
            {"Config_Vorlenta/ManualCounter_Config", "-1"},
            {"Config_Wifi/WLAN_Setting/System_Scale", "0"},
            {"Config_Wifi/WLAN_Setting/Preamble", "0"},
            // Controls that are disabled are written all the same.
            {"Config_Wifi/Security/WEP_Menu/Wep_Key_Length", "0"},
            {"Config_Wifi/Security/WPA_Menu/Passphrase", ""}};
        // Compared as "path=text", so a failing line names its element.
        for (const auto &[path, text] : expected)
            QCOMPARE(QString(QLatin1String(path) + '=' + ElementText(dialog.Answer, QLatin1String(path))),
                     QString(QLatin1String(path) + '=' + QString::fromUtf8(text)));
    }

    // A field that fails stops the save: its message is shown, then logged;
    // no file, no new label.
    void saveRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("logged");
        // The expected messages are looked up by their codes.
        const TError error;
        // A three-part address is refused.
        QTest::newRow("server address") << "EditServerIp"
                                        << "1.2.3" << error.ErrorText(20218) << true;
        // 3 characters are short of the 5 of a 64-bit text key.
        QTest::newRow("WEP key length") << "EditWepKey1"
                                        << "abc" << error.ErrorText(20223) << true;
        // A tolerance set from code as 1a fails the integer conversion; that message is shown but
        // not logged.
        QTest::newRow("pasted tolerance")
            << "EditRepCheckTolerance"
            << "1a" << QStringLiteral("'1a' n'est pas une valeur entière correcte") << false;
    }
    void saveRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(bool, logged);
        TFormFixture fixture;
        TMainForm &form = fixture.Start({QStringLiteral("log")});
        TDialogStub dialog;
        dialog.Install(form);
        dialog.Answer = QDir(fixture.AppDir.path()).filePath(QStringLiteral("refus.xml"));
        // WEP is ticked for every row, so the key edit is judged at save.
        Control<QCheckBox>(form.Form(), "CheckWep")->setChecked(true);
        auto *edit = form.findChild<QLineEdit *>(field);
        // Set from code, each text is kept in the field as given.
        edit->setText(text);
        QCOMPARE(edit->text(), text);
        const QStringList logBefore = fixture.LogMessages();

        // The message box comes first, the log line after it.
        TLogAtMessage messages(fixture);
        Control<QAction>(form, "FileSave")->trigger();
        QCOMPARE(messages.Messages, QStringList{message});
        // When the message showed, the log still held only the earlier lines.
        QCOMPARE(messages.LogAtShow, QList<QStringList>{logBefore});
        // Afterwards the message is appended as one log line, unless the row says it is not
        // logged.
        QCOMPARE(fixture.LogMessages(), logged ? logBefore + QStringList{message} : logBefore);
        QVERIFY(!QFile::exists(dialog.Answer));
        // The refused save leaves the label at New File.
        QCOMPARE(Control<QLabel>(form, "LblFileName")->text(), QStringLiteral("New File"));
        // The refused text stays in the field for the user to correct.
        QCOMPARE(edit->text(), text);
    }

    // A failed write shows why and keeps the old file, the label and the log.
    void failedWriteKeepsEverything()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start({QStringLiteral("log")});
        TDialogStub dialog;
        dialog.Install(form);
        // A file in folders that do not exist cannot be written.
        dialog.Answer = QDir(fixture.AppDir.path()).filePath(QStringLiteral("absent/sous/dossier.xml"));
        const QStringList logBefore = fixture.LogMessages();
        TMessageRecorder messages;
        Control<QAction>(form, "FileSave")->trigger();
        // One message tells why.
        QCOMPARE(messages.Messages.size(), 1);
        QVERIFY(!QFile::exists(dialog.Answer));
        QCOMPARE(Control<QLabel>(form, "LblFileName")->text(), QStringLiteral("New File"));
        // A failed save adds no log line.
        QCOMPARE(fixture.LogMessages(), logBefore);
    }
};

ORVANDEL_TEST_MAIN(TstFormMapping)

} // namespace
} // namespace tst_form_mapping

#include "tst_form_mapping.moc"
