/*
 * Drives the main window through start-up, its controls and help texts, its layout and group
 * folding, the blinking prompt and shutdown, checking each against fixed French texts, object
 * names and pixel geometry. A test either builds its own window through TFormFixture::Start,
 * passing mode words, hooks or an executable path, or reads the shared window made once in
 * initTestCase. The fixture's LogMessages reads the program's log back, usually after the form is
 * destroyed so the closing line is there. TMainFormHooks lets a test record and check the order of
 * the start-up and shutdown steps owned by other parts of the program. Each *_data table feeds the
 * test of the same name through QFETCH and QTEST.
 */
#include "about_box.h"
#include "control.h"
#include "gui_fixture.h"
#include "message_recorder.h"
#include "quit_requests.h"
#include "test_registry.h"
#include "translations.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <memory>
#include <signal.h>

namespace tst_main_window {
namespace {

// QtTest runs each private slot as a test. initTestCase and cleanupTestCase run once around the
// whole run, and init and cleanup run around each test. A slot ending in _data supplies the rows
// for the slot of the same name, which then runs once per row.
class TstMainWindow : public QObject
{
    Q_OBJECT

private:
    // Set once in initTestCase from InstallQtFrenchTranslation. qtTextsInFrench fails at once with
    // a message when it is false.
    bool m_qtFrench = false;
    // One window as start-up leaves it, for the tests that only read it.
    std::unique_ptr<TFormFixture> m_untouched;

    // Creates the file at path, or empties an existing one, stamps moment on it as its
    // modification time and returns moment unchanged. titles uses it to give the executable file a
    // known date. If the file cannot be created, qFatal stops the whole run, because no dated row
    // could be checked without it.
    static QDateTime SetFileDate(const QString &path, const QDateTime &moment)
    {
        QFile file(path);
        // WriteOnly creates a missing file and truncates an existing one. The file has to be open
        // for setFileTime to apply.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(path));
        file.setFileTime(moment, QFileDevice::FileModificationTime);
        return moment;
    }

    // A left click on a group's own surface, clear of its children.
    static void ClickGroup(QGroupBox *group)
    {
        // (3, 3) lies just inside the group's top-left corner. The QVERIFY2 proves that no child
        // sits at that point and names the group if one does, so the click lands on the group
        // itself and not on a field.
        const QPoint spot(3, 3);
        QVERIFY2(!group->childAt(spot), qPrintable(group->objectName()));
        // An empty modifier set and the explicit spot send a press and a release at that point, in
        // the group's own coordinates.
        QTest::mouseClick(group, Qt::LeftButton, {}, spot);
    }

private slots:
    void initTestCase()
    {
        // French is the default locale, so dates and numbers format the French way. titles expects
        // the day-first date with slashes that this gives.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        // Loads Qt's own French catalogue into the application, as the program does, and keeps
        // whether it succeeded for qtTextsInFrench.
        m_qtFrench = InstallQtFrenchTranslation(*qApp);
        // Modes are cleared before the shared window starts, so it starts with none of the mode
        // words, like a plain start-up.
        ClearModes();
        m_untouched = std::make_unique<TFormFixture>();
        // Starts with no arguments, hooks or executable path. Every test shares this one window,
        // so the tests that use m_untouched only read it.
        m_untouched->Start();
    }
    // Destroys the shared window at the end of the run, while the application object still exists.
    void cleanupTestCase() { m_untouched.reset(); }
    // Modes set by one test's start-up arguments are cleared before and after each test. logLines
    // relies on this when it expects MiniMode to be off for rows without the mini word.
    void init() { ClearModes(); }
    void cleanup() { ClearModes(); }

    // --- start-up and shutdown ------------------------------------------------

    void titles_data()
    {
        QTest::addColumn<QDateTime>("fileDate"); // invalid: no executable file
        QTest::addColumn<QString>("buildPart");
        // The build part is the executable's modification time in the French day-first form, after
        // a dash and the word Build.
        QTest::newRow("date and time") << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))
                                       << QStringLiteral(" - Build du 05/03/2024 14:07:09");
        // When the time is exactly midnight, only the date remains in the build part.
        QTest::newRow("midnight shows the date alone")
            << QDateTime(QDate(2023, 11, 28), QTime(0, 0, 0)) << QStringLiteral(" - Build du 28/11/2023");
        // With no file to take a date from, the build part is empty and the title ends right after
        // the version.
        QTest::newRow("executable not found") << QDateTime() << QString();
    }
    void titles()
    {
        QFETCH(QDateTime, fileDate);
        QFETCH(QString, buildPart);
        TFormFixture fixture;
        // This path points into a folder that does not exist, so the row without a date finds no
        // executable.
        QString executable = fixture.AppDir.filePath(QStringLiteral("missing/orvandel"));
        // For dated rows, the executable sits directly in the fixture's application folder,
        // created empty and carrying the row's date.
        if (fileDate.isValid()) {
            executable = fixture.AppDir.filePath(QStringLiteral("orvandel.exe"));
            SetFileDate(executable, fileDate);
        }
        // Start's third argument is the executable path whose date the title reports. The empty
        // argument list and default hooks keep start-up otherwise plain.
        TMainForm &form = fixture.Start({}, {}, executable);

        // The start-up title is the fixed program name, the version from BuiltVersion and the
        // build part, in that order.
        const QString startup = QStringLiteral("Orvandel -  Ver ") + BuiltVersion() + buildPart;
        QCOMPARE(form.StartupTitle(), startup);
        // Until the connection test reports, the window title carries the connecting suffix after
        // the start-up title.
        QCOMPARE(form.windowTitle(), startup + QStringLiteral(" -  Connexion en cours..."));
        // The form is destroyed before the log is read. The log's first line must name the same
        // start-up title that the window showed.
        fixture.Form.reset();
        QCOMPARE(fixture.LogMessages().constFirst(), QStringLiteral("Démarrage appli : ") + startup);
    }

    void logLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("between"); // lines between the start and closing lines
        QTest::addColumn<bool>("mini");
        QTest::addColumn<bool>("preprod");
        QTest::newRow("no words") << QStringList() << QStringList() << false << false;
        // Mode words match without regard to case: LOG here and Log in the next row both start
        // logging. Each word from the log word on is then logged in its own spelling, and a line
        // saying the config file was loaded follows them.
        QTest::newRow("x LOG mini") << QStringList{"x", "LOG", "mini"}
                                    << QStringList{"Mode LOG activé", "Mode mini activé", "Fichier config chargé"}
                                    << true << false;
        // Words before the log word still set their modes, PreProd turning on Preprod, but they
        // get no log line. debug sets neither of the two flags checked here.
        QTest::newRow("words before log are not logged")
            << QStringList{"PreProd", "debug", "Log", "autre"}
            << QStringList{"Mode Log activé", "Mode autre activé", "Fichier config chargé"} << false << true;
        // Without the log word, nothing is written between the start and closing lines, while mini
        // still turns on MiniMode.
        QTest::newRow("words without log") << QStringList{"mini", "debug"} << QStringList() << true << false;
    }
    void logLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, between);
        QFETCH(bool, mini);
        QFETCH(bool, preprod);
        TFormFixture fixture;
        TMainForm &form = fixture.Start(arguments);
        // MiniMode is a global flag, read here as bool. The form's own Modes must agree with it.
        QCOMPARE(bool(MiniMode), mini);
        QCOMPARE(form.Modes().Mini, mini);
        QCOMPARE(form.Modes().Preprod, preprod);
        const QString startLine = QStringLiteral("Démarrage appli : ") + form.StartupTitle();
        // Destroying the form writes the closing line, so the log is read only afterwards.
        fixture.Form.reset();

        QStringList expected{startLine};
        expected += between;
        // The closing line carries the fixed name and the version only, without the build part
        // that the start line may have.
        expected += QStringLiteral("Fermeture appli : Orvandel -  Ver ") + BuiltVersion();
        QCOMPARE(fixture.LogMessages(), expected);
    }

    // The steps owned by other parts of the program run in their place in
    // the sequence, and the steps after them undo what they must not keep.
    void startupAndShutdownOrder()
    {
        QStringList steps;
        // Each hook records its name and, where it can, checks what start-up has already done by
        // the time it runs.
        TMainFormHooks hooks;
        hooks.CreateWebSession = [&](TMainForm &f) {
            steps << QStringLiteral("settings");
            QVERIFY(MiniMode); // mode words were read before
            // config.txt was read, the kept password taken from the store.
            QCOMPARE(f.Settings().WebLogin, QStringLiteral("orga"));
            QCOMPARE(f.Settings().WebPassword, QStringLiteral("secret"));
            // The DEFAULTCOM line of config.txt fills DefaultCom.
            QCOMPARE(f.Settings().DefaultCom, QStringLiteral("COM4"));
            // The connecting suffix is not yet in the title when the settings are read. It is
            // there by the time the connection test starts.
            QVERIFY(!f.windowTitle().contains(QStringLiteral("Connexion")));
        };
        hooks.FillChoiceLists = [&](TMainForm &) { steps << QStringLiteral("lists"); };
        hooks.InitFormValues = [&](TMainForm &) { steps << QStringLiteral("values"); };
        // The port hook leaves traces that start-up must undo afterwards: a port in the list, the
        // auto-connect box checked, an enabled action and a message.
        hooks.SearchValidePortCom = [&](TMainForm &f) {
            steps << QStringLiteral("ports");
            Control<QComboBox>(f, "ComboComPort")->addItem(QStringLiteral("COM3"));
            // Start-up resets these after the port search.
            Control<QCheckBox>(f, "CheckAutoConnect")->setChecked(true);
            Control<QAction>(f, "ScanGetInfos")->setEnabled(true);
            Control<QLabel>(f, "LabelMessage")->setText(QStringLiteral("reste"));
        };
        // When the connection thread starts, the title already ends with the connecting suffix and
        // the port list is still hidden. The list shows only after Start returns, as checked
        // below.
        hooks.StartConnectionTest = [&](TMainForm &f) {
            steps << QStringLiteral("thread");
            QVERIFY(f.windowTitle().endsWith(QStringLiteral(" -  Connexion en cours...")));
            QVERIFY(!Control<QComboBox>(f, "ComboComPort")->isVisibleTo(&f));
        };
        hooks.StopConnectionTest = [&](TMainForm &) { steps << QStringLiteral("stop thread"); };
        hooks.EndScannerLink = [&](TMainForm &) { steps << QStringLiteral("end link"); };
        hooks.ReleaseObjects = [&](TMainForm &f) {
            steps << QStringLiteral("release");
            // The error translator still exists when objects are released, so the release step
            // comes before it goes.
            QVERIFY(f.ErrorTranslator());
        };

        TFormFixture fixture;
        // The config file is written before Start so the settings step can read it. Its lines end
        // with CR LF.
        QFile settings(fixture.AppDir.filePath(QStringLiteral("config.txt")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // The LOG line of this file supplies the web login and DEFAULTCOM the default port, as the
        // settings hook checks.
        settings.write("ORVANDEL\r\nVERSION 1\r\nLOG orga\r\nDEFAULTCOM COM4\r\n");
        settings.close();
        // The kept password is stored under that same login, so the settings step can take it from
        // the store.
        fixture.Store.Entries.insert(QStringLiteral("orga"), QStringLiteral("secret"));
        // mini is given on the command line, so the settings hook can check that mode words were
        // read before it ran.
        TMainForm &form = fixture.Start({QStringLiteral("mini")}, hooks);
        // Start-up runs settings, choice lists, form values, the port search and the connection
        // thread in this order, and calls none of the shutdown hooks.
        QCOMPARE(steps, (QStringList{"settings", "lists", "values", "ports", "thread"}));
        // The port hook's traces are gone: after the search, start-up clears the check box,
        // disables the action and empties the message.
        QVERIFY(!Control<QCheckBox>(form, "CheckAutoConnect")->isChecked());
        QVERIFY(!Control<QAction>(form, "ScanGetInfos")->isEnabled());
        QVERIFY(Control<QLabel>(form, "LabelMessage")->text().isEmpty());
        // The port list is visible once Start returns, although it was hidden when the thread
        // started.
        QVERIFY(Control<QComboBox>(form, "ComboComPort")->isVisibleTo(&form));
        QVERIFY(form.ErrorTranslator());

        // A second port search from the button runs the same hook.
        QTest::mouseClick(Control<QPushButton>(form, "btnSearchCOM"), Qt::LeftButton);
        // Only the last step is compared, because the earlier ones are unchanged.
        QCOMPARE(steps.constLast(), QStringLiteral("ports"));

        // Steps are cleared so that the next comparison sees only the shutdown hooks, which run
        // when the form is destroyed.
        steps.clear();
        fixture.Form.reset();
        // Shutdown stops the connection thread first, then ends the scanner link, then releases
        // objects.
        QCOMPARE(steps, (QStringList{"stop thread", "end link", "release"}));
        QCOMPARE(fixture.LogMessages().constLast(),
                 QStringLiteral("Fermeture appli : Orvandel -  Ver ") + BuiltVersion());
    }

    void stateAfterStartup()
    {
        // Reads the shared window and changes nothing in it.
        TMainForm &form = *m_untouched->Form;
        QTimer *timerBlinkMessage = Control<QTimer>(form, "TimerBlinkMessage");
        QLabel *labelLogin = Control<QLabel>(form, "LabelLogin");
        QCOMPARE(Control<QLabel>(form, "LblFileName")->text(), QStringLiteral("New File"));
        QCOMPARE(labelLogin->text(), QStringLiteral("Cliquer ici pour se logger"));
        // The login label has its text but stays hidden at start-up.
        QVERIFY(!labelLogin->isVisibleTo(&form));
        // CloseRequested starts false. closeSetsCloseRequested shows it turning true when the
        // window closes.
        QVERIFY(!form.Scanner().Controller().CloseRequested());
        QVERIFY(!timerBlinkMessage->isActive());
        // The blink timer is set to 500 ms but does not run until a prompt is shown.
        QCOMPARE(timerBlinkMessage->interval(), 500);
        // These twelve actions start disabled. QVERIFY2 names the first one found enabled.
        for (QAction *off : {Control<QAction>(form, "ScanGetConfig"), Control<QAction>(form, "ScanLoadConfig"),
                             Control<QAction>(form, "ScanGetInfos"), Control<QAction>(form, "FileDownload"),
                             Control<QAction>(form, "FileUpload"), Control<QAction>(form, "FileDownloadItem"),
                             Control<QAction>(form, "FileUploadItem"), Control<QAction>(form, "GetConfig1"),
                             Control<QAction>(form, "LoadConfig1"), Control<QAction>(form, "InfosDouchette1"),
                             Control<QAction>(form, "EditCut1"), Control<QAction>(form, "EditCopy1")})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
        // These nine actions start enabled.
        for (QAction *on :
             {Control<QAction>(form, "FileNew"), Control<QAction>(form, "FileOpen"), Control<QAction>(form, "FileSave"),
              Control<QAction>(form, "FileExit"), Control<QAction>(form, "HelpAbout"),
              Control<QAction>(form, "ScanConnect"), Control<QAction>(form, "Connect1"),
              Control<QAction>(form, "FileOpenItem"), Control<QAction>(form, "FileWebLoginItem")})
            QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
        // The status bar: nothing yet on the scanner's side; the web
        // service's field as the title's ending says it.
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("LabelScanStatus"))->text(), QString());
        QCOMPARE(Control<QLabel>(form, "LabelWebStatus")->text(),
                 QStringLiteral("Service web : Connexion en cours..."));
        QVERIFY(form.windowTitle().endsWith(QStringLiteral(" -  Connexion en cours...")));
        // A GroupTag of 1 is the expanded flag: every group of the client area, outer and inner,
        // starts expanded.
        for (QGroupBox *group : Control<QWidget>(form, "ClientArea")->findChildren<QGroupBox *>())
            QVERIFY2(GroupTag(group) == 1, qPrintable(group->objectName()));
    }

    // --- controls -------------------------------------------------------------

    void namedObjects()
    {
        // Each name must match exactly one object among all descendants of the form. The search
        // covers widgets, actions, the timer and the dialogs alike.
        const QStringList names{"MainMenu1",
                                "FileNewItem",
                                "FileOpenItem",
                                "FileSaveItem",
                                "FileDownloadItem",
                                "FileUploadItem",
                                "FileWebLoginItem",
                                "FileExitItem",
                                "Connect1",
                                "LoadConfig1",
                                "GetConfig1",
                                "InfosDouchette1",
                                "HelpAboutItem",
                                "FileNew",
                                "FileOpen",
                                "FileSave",
                                "FileDownload",
                                "FileUpload",
                                "FileExit",
                                "EditCut1",
                                "EditCopy1",
                                "EditPaste1",
                                "HelpAbout",
                                "ScanConnect",
                                "ScanGetConfig",
                                "ScanLoadConfig",
                                "ScanGetInfos",
                                "ToolBar1",
                                "ToolBtnNew",
                                "ToolBtnOpen",
                                "ToolBtnSave",
                                "ToolBtnDownload",
                                "ToolBtnUpload",
                                "ToolBtnConnect",
                                "ToolBtnGetConfig",
                                "ToolBtnLoadConfig",
                                "ToolBtnGetInfos",
                                "LabelMessage",
                                "Panel1",
                                "LblFileName",
                                "LabelLogin",
                                "btnSearchCOM",
                                "ComboComPort",
                                "CheckAutoConnect",
                                "CheckCraddle",
                                "StatusBar",
                                "LabelScanStatus",
                                "LabelWebStatus",
                                "TimerBlinkMessage",
                                "OpenDialog",
                                "SaveDialog",
                                "GroupVorlenta",
                                "GroupVorlNet",
                                "GroupDetails",
                                "GroupDouchette",
                                "GroupWifi",
                                "GroupNetwork",
                                "GroupWLAN",
                                "GroupSecurity",
                                "GroupInfos",
                                "ListInfos",
                                "LblLogin",
                                "EditLogin",
                                "LblVorlPassword",
                                "EditVorlPassword",
                                "CheckMD5",
                                "LblAgent",
                                "EditAgent",
                                "CheckConfAgent",
                                "LblServeur",
                                "LblServerIp",
                                "EditServerIp",
                                "LblPort",
                                "EditServerPort",
                                "LblHttp",
                                "ComboHttp",
                                "LblHost",
                                "EditHost",
                                "LblArdane",
                                "ComboArdane",
                                "LblTimeOut",
                                "EditTimeOut",
                                "LblSecondes",
                                "LblPreprod",
                                "EditPreprod",
                                "LblPhone",
                                "ComboPhone",
                                "LblPlace",
                                "ComboPlace",
                                "LblName",
                                "ComboName",
                                "LblHistory",
                                "ComboHistory",
                                "LblListing",
                                "ComboListing",
                                "LblOffline",
                                "ComboOffline",
                                "LblBilletsJour",
                                "ComboBilletsJour",
                                "LblExternCheck",
                                "ComboExternCheck",
                                "LblAsynchro",
                                "ComboAsynchro",
                                "LblDecomp",
                                "ComboDecomp",
                                "LblBeep",
                                "ComboBeep",
                                "LblZone",
                                "EditZone",
                                "CheckConfZone",
                                "LblVeltrane",
                                "ComboVeltrane",
                                "LblComp",
                                "ComboComp",
                                "LblSdCard",
                                "ComboSdCard",
                                "LblManualCounter",
                                "ComboManualCounter",
                                "LblNotif",
                                "ComboNotif",
                                "LblVibreur",
                                "ComboVibreur",
                                "LblFullHistory",
                                "ComboFullHistory",
                                "LblRepCheck",
                                "ComboRepCheck",
                                "LblTolerance",
                                "EditRepCheckTolerance",
                                "LblMinutes",
                                "LblDoubleScanChk",
                                "ComboDoubleScanCheck",
                                "LblToleranceDoubleScan",
                                "EditDoubleScanCheckTolerance",
                                "LblMinutes2",
                                "CheckDHCP",
                                "LblLocalIp",
                                "EditLocalIp",
                                "LblSubnetMask",
                                "EditSubnetMask",
                                "LblDNS",
                                "EditDNS",
                                "LblGateway",
                                "EditGateway",
                                "LblLocalName",
                                "EditLocalName",
                                "LblSSID",
                                "EditSSID",
                                "CheckPowerSaving",
                                "LblSystemScale",
                                "ComboSystemScale",
                                "LblPreamble",
                                "ComboPreamble",
                                "CheckAdHoc",
                                "LblAuthentication",
                                "ComboAuthentication",
                                "CheckWep",
                                "LblWepKeyLen",
                                "ComboWepKeyLen",
                                "LblDefaultKey",
                                "ComboDefaultKey",
                                "LblWepKey1",
                                "EditWepKey1",
                                "CheckHexaWepKey1",
                                "LblWepKey2",
                                "EditWepKey2",
                                "CheckHexaWepKey2",
                                "LblWepKey3",
                                "EditWepKey3",
                                "CheckHexaWepKey3",
                                "LblWepKey4",
                                "EditWepKey4",
                                "CheckHexaWepKey4",
                                "CheckEap",
                                "LblEapId",
                                "EditEapId",
                                "LblEapPassword",
                                "EditEapPassword",
                                "CheckWpa",
                                "CheckWpa2",
                                "LblWpaPassphrase",
                                "EditWpaPassphrase"};
        TMainForm &form = *m_untouched->Form;
        for (const QString &name : names) {
            // The About box has a Panel1 of its own.
            QList<QObject *> found = form.findChildren<QObject *>(name);
            // Objects inside the About box are dropped before counting. A non-widget such as an
            // action or the timer casts to null, which isAncestorOf does not count as a
            // descendant, so it stays in the list.
            found.removeIf([&](QObject *o) { return form.AboutBox()->isAncestorOf(qobject_cast<QWidget *>(o)); });
            // A count of zero means the object is missing, and two or more mean the name is used
            // again; either case fails with the name.
            QVERIFY2(found.size() == 1, qPrintable(name));
        }
    }

    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("statusTip");
        QTest::addColumn<QKeySequence>("shortcut");
        // row converts each C string to a QString as UTF-8, so accented texts compare correctly.
        // The shortcut defaults to an empty sequence for actions that have none.
        auto row = [](const char *name, const char *category, const char *caption, const char *tip, const char *status,
                      QKeySequence keys = {}) {
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(category) << QString::fromUtf8(caption)
                                << QString::fromUtf8(tip) << QString::fromUtf8(status) << keys;
        };
        row("FileNew", "Fichier", "&Nouveau", "Nouveau", "Créer un nouveau fichier", QKeySequence("Ctrl+N"));
        row("FileOpen", "Fichier", "&Ouvrir", "Ouvrir", "Ouvrir un fichier", QKeySequence("Ctrl+O"));
        row("FileSave", "Fichier", "&Enregistrer", "Enregistrer", "Enregistrer le fichier en cours",
            QKeySequence("Ctrl+S"));
        row("FileDownload", "Fichier", "&Download...", "Dowload", "Download le fichier de la base de données",
            QKeySequence("Ctrl+D"));
        row("FileUpload", "Fichier", "&Upload...", "Upload", "Upload le fichier dans la base de données",
            QKeySequence("Ctrl+U"));
        row("FileExit", "Fichier", "&Quitter", "Quitter", "Quitter l'application", QKeySequence("Ctrl+Q"));
        row("EditCut1", "Edition", "Cou&per", "Couper", "Couper la sélection et la mettre dans le Presse-papiers",
            QKeySequence("Ctrl+X"));
        row("EditCopy1", "Edition", "&Copier", "Copier", "Copier la sélection et la mettre dans le Presse-papiers",
            QKeySequence("Ctrl+C"));
        row("EditPaste1", "Edition", "Co&ller", "Coller", "Insérer le contenu du Presse-papiers",
            QKeySequence("Ctrl+V"));
        // HelpAbout and the four scanner actions below have no shortcut, so the empty sequence is
        // expected for them.
        row("HelpAbout", "Aide", "&A propos...", "A propos",
            "Afficher des informations sur le programme, le numéro de version et le copyright");
        row("ScanConnect", "Douchette", "Connec&ter", "Connecter", "Connecter la douchette");
        row("ScanGetConfig", "Douchette", "&Récupérer Config", "Récupérer config",
            "Récupérer la config de la douchette");
        row("ScanLoadConfig", "Douchette", "&Charger Config", "Charger config", "Charger la config dans la douchette ");
        row("ScanGetInfos", "Douchette", "Infos Douchette", "Infos Douchette", "Récupérer les infos de la douchette");
    }
    void actions()
    {
        QFETCH(QString, name);
        TMainForm &form = *m_untouched->Form;
        auto *action = form.findChild<QAction *>(name);
        QVERIFY(action);
        // The category lives in a dynamic property named Category on the action and is read as a
        // string.
        QTEST(action->property("Category").toString(), "category");
        QTEST(action->text(), "caption");
        QTEST(action->toolTip(), "toolTip");
        QTEST(action->statusTip(), "statusTip");
        // QTEST compares each value with the column of the same name in the current row.
        QTEST(action->shortcut(), "shortcut");
    }

    // Help texts with blanks around the bar, without them and without a
    // trailing blank are split where the bar stands; labels carry the help
    // text of their field.
    void fieldHelp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("statusTip");
        // The tool tip keeps the blank before the bar and the status tip keeps the blank after it,
        // so both texts carry a space at the joint.
        QTest::newRow("edit") << "EditLogin"
                              << "Login Organisateur "
                              << " Login de l'organisateur ou de la salle-organisateur";
        // A label shows the same two texts as the field it belongs to.
        QTest::newRow("its label") << "LblLogin"
                                   << "Login Organisateur "
                                   << " Login de l'organisateur ou de la salle-organisateur";
        QTest::newRow("no blank before the bar")
            << "ComboVeltrane"
            << "Config Veltrane"
            << " Activer pour utiliser la configuration Veltrane (chaque douchette peut scanner indépendamment des "
               "autres,  uniquement sur douchette V5)";
        QTest::newRow("unit label") << "LblMinutes2"
                                    << "Tolérance Double Scan "
                                    << " Entrer la limite entre deux compostages intempestifs pour affichage du "
                                       "message d'alerte";
        QTest::newRow("check box") << "CheckConfZone"
                                   << "Zone "
                                   << " Cocher cette case s'il faut saisir la zone à chaque démarrage de la douchette";
        // A label with no field of its own still carries a split help text.
        QTest::newRow("label without field") << "LblServeur"
                                             << "Serveur vorlenta "
                                             << " Paramètres du serveur vorlenta";
    }
    void fieldHelp()
    {
        QFETCH(QString, name);
        TMainForm &form = *m_untouched->Form;
        // The lookup is done as QWidget so that labels, edits, drop-downs and check boxes all go
        // through the same check.
        auto *widget = form.findChild<QWidget *>(name);
        QVERIFY(widget);
        QTEST(widget->toolTip(), "toolTip");
        QTEST(widget->statusTip(), "statusTip");
    }

    // Pointing at a control shows its long help text in the status bar;
    // leaving it clears the bar.
    void statusBarFollowsTheMouse()
    {
        // The test uses a window of its own, because the status bar's message changes.
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        QLabel *lblHost = Control<QLabel>(form.Form(), "LblHost");
        QStatusBar *statusBar = Control<QStatusBar>(form, "StatusBar");
        // A hand-made enter event, with the same point as its local, scene and global position,
        // reaches the label without moving the real pointer or showing the window.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(lblHost, &enter);
        QCOMPARE(statusBar->currentMessage(), QStringLiteral(" Host du serveur vorlenta"));
        // A plain Leave event ends the help text and empties the bar.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(lblHost, &leave);
        QCOMPARE(statusBar->currentMessage(), QString());
        // A tool button puts its action's status tip in the bar.
        QApplication::sendEvent(Control<QToolButton>(form, "ToolBtnSave"), &enter);
        QCOMPARE(statusBar->currentMessage(), QStringLiteral("Enregistrer le fichier en cours"));
        // A menu item under the pointer reports to the menu bar.
        Control<QAction>(form, "FileOpenItem")->showStatusText(Control<QMenuBar>(form, "MainMenu1"));
        // The menu item's status tip reaches the window's status bar through the menu bar.
        QCOMPARE(statusBar->currentMessage(), QStringLiteral("Ouvrir un fichier"));
    }

    // What a scanner action came to stays in the status bar: a help text
    // covers it only while the pointer is on its control. The web
    // service's field stays in view throughout.
    void statusOutcomeOutlivesHelpTexts()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        QToolButton *toolBtnSave = Control<QToolButton>(form, "ToolBtnSave");
        QLabel *labelWebStatus = Control<QLabel>(form, "LabelWebStatus");
        QStatusBar *statusBar = Control<QStatusBar>(form, "StatusBar");
        form.show();
        // The window is shown and exposed, because isVisible below is true only for widgets of a
        // shown window.
        QVERIFY(QTest::qWaitForWindowExposed(&form, 30000));
        // ShowScanStatus puts the outcome of a scanner action into LabelScanStatus, which is then
        // looked up directly.
        form.ShowScanStatus(QStringLiteral("Configuration vérifiée"));
        const QLabel *scanStatus = form.findChild<QLabel *>(QStringLiteral("LabelScanStatus"));
        QVERIFY(scanStatus && scanStatus->isVisible());

        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(toolBtnSave, &enter);
        // QStatusBar hides its ordinary widgets while a temporary message shows and keeps its
        // permanent ones. The checks expect the scan field to behave like the former and the web
        // field like the latter.
        QCOMPARE(statusBar->currentMessage(), QStringLiteral("Enregistrer le fichier en cours"));
        QVERIFY(!scanStatus->isVisible());
        QVERIFY(labelWebStatus->isVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(toolBtnSave, &leave);
        // Once the help message is cleared, the scan field comes back with its text.
        QCOMPARE(statusBar->currentMessage(), QString());
        QVERIFY(scanStatus->isVisible());
        QCOMPARE(scanStatus->text(), QStringLiteral("Configuration vérifiée"));
        QTest::qWait(50); // no timer takes it away either
        QVERIFY(scanStatus->isVisible());
        // Left of the web service's field, which ends the bar.
        QVERIFY(scanStatus->geometry().right() < labelWebStatus->geometry().left());
        // The web field's right edge lies within 30 px of the bar's right end.
        QVERIFY(labelWebStatus->geometry().right() >= statusBar->width() - 30);
    }

    void menuAndToolBar()
    {
        TMainForm &form = *m_untouched->Form;
        QToolButton *toolBtnConnect = Control<QToolButton>(form, "ToolBtnConnect");
        QAction *infosDouchette1 = Control<QAction>(form, "InfosDouchette1");
        QToolBar *toolBar1 = Control<QToolBar>(form, "ToolBar1");
        QAction *verifyAfterLoad1 = Control<QAction>(form, "VerifyAfterLoad1");

        const QList<QAction *> menus = Control<QMenuBar>(form, "MainMenu1")->actions();
        // Exactly three top-level menus, in this order. The middle menu's status tip is not
        // checked.
        QCOMPARE(menus.size(), 3);
        QCOMPARE(menus[0]->text(), QStringLiteral("&Fichier"));
        QCOMPARE(menus[0]->statusTip(), QStringLiteral("Commandes liées aux fichiers"));
        QCOMPARE(menus[1]->text(), QStringLiteral("&Douchette"));
        QCOMPARE(menus[2]->text(), QStringLiteral("&Aide"));
        QCOMPARE(menus[2]->statusTip(), QStringLiteral("Rubriques d'aide"));

        QStringList fileMenu;
        // Separators become a dash, so the whole sequence, separators included, is compared as one
        // list.
        for (QAction *item : menus[0]->menu()->actions())
            fileMenu << (item->isSeparator() ? QStringLiteral("-") : item->text());
        // Menu item texts carry their shortcut after a tab. The open and save items end with an
        // ellipsis that the FileOpen and FileSave captions lack, so they are separate actions.
        QCOMPARE(fileMenu, (QStringList{"&Nouveau\tCtrl+N", "-", "&Ouvrir...\tCtrl+O", "&Enregistrer...\tCtrl+S", "-",
                                        "Connexion au service web...", "&Download...\tCtrl+D", "&Upload...\tCtrl+U",
                                        "-", "&Quitter\tCtrl+Q"}));
        QCOMPARE(Control<QAction>(form, "FileWebLoginItem")->statusTip(),
                 QStringLiteral("Saisir le login et le mot de passe du service web"));
        const QList<QAction *> scannerMenu = menus[1]->menu()->actions();
        // The scanner menu holds four commands, a separator, the checkable option, a separator and
        // the staging item.
        QCOMPARE(scannerMenu.size(), 8);
        QCOMPARE(scannerMenu.mid(0, 4),
                 (QList<QAction *>{Control<QAction>(form, "Connect1"), Control<QAction>(form, "LoadConfig1"),
                                   Control<QAction>(form, "GetConfig1"), infosDouchette1}));
        QVERIFY(scannerMenu.at(4)->isSeparator());
        QCOMPARE(scannerMenu.at(5), verifyAfterLoad1);
        QVERIFY(scannerMenu.at(6)->isSeparator());
        QCOMPARE(scannerMenu.at(7), Control<QAction>(form, "Staging1"));
        QCOMPARE(scannerMenu.at(7)->text(), QStringLiteral("Préparation en série..."));
        QCOMPARE(verifyAfterLoad1->text(), QStringLiteral("Vérifier après chargement"));
        QVERIFY(verifyAfterLoad1->isCheckable());
        // The verify option starts checked.
        QVERIFY(verifyAfterLoad1->isChecked());
        QCOMPARE(infosDouchette1->statusTip(), QStringLiteral("Récupérer les infos de la douchette"));

        QStringList bar;
        // Each toolbar action maps to the widget the toolbar made for it. Named tool buttons are
        // listed by their own name, and any other widget, here only LabelMessage at the end, by
        // its object name.
        for (QAction *item : toolBar1->actions()) {
            if (item->isSeparator())
                bar << QStringLiteral("-");
            else if (auto *button = qobject_cast<QToolButton *>(toolBar1->widgetForAction(item)))
                bar << button->objectName();
            else
                bar << toolBar1->widgetForAction(item)->objectName();
        }
        QCOMPARE(bar, (QStringList{"ToolBtnNew", "-", "ToolBtnOpen", "ToolBtnSave", "-", "ToolBtnDownload",
                                   "ToolBtnUpload", "-", "ToolBtnConnect", "ToolBtnGetConfig", "ToolBtnLoadConfig",
                                   "ToolBtnGetInfos", "-", "LabelMessage"}));
        // The connect button runs ScanConnect and takes its tool tip from that action.
        QCOMPARE(toolBtnConnect->defaultAction(), Control<QAction>(form, "ScanConnect"));
        QCOMPARE(toolBtnConnect->toolTip(), QStringLiteral("Connecter"));
    }

    // A menu item follows its action when the scanner part changes it, and
    // choosing the item runs the action.
    void menuItemsFollowTheirAction()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        QAction *connect1 = Control<QAction>(form, "Connect1");
        QAction *scanConnect = Control<QAction>(form, "ScanConnect");
        QAction *getConfig1 = Control<QAction>(form, "GetConfig1");
        QAction *scanGetConfig = Control<QAction>(form, "ScanGetConfig");
        // Only the Scan actions are changed. The Connect1 and GetConfig1 menu items must follow
        // them without being touched themselves.
        scanConnect->setText(QStringLiteral("Déconnec&ter"));
        scanConnect->setStatusTip(QStringLiteral("Déconnecter la douchette"));
        scanGetConfig->setEnabled(true);
        QCOMPARE(connect1->text(), QStringLiteral("Déconnec&ter"));
        QCOMPARE(connect1->statusTip(), QStringLiteral("Déconnecter la douchette"));
        QVERIFY(getConfig1->isEnabled());

        int runs = 0;
        // The runs counted are those of the Scan action, not of the menu item, which proves that
        // the item passes its trigger on.
        connect(scanGetConfig, &QAction::triggered, this, [&] { ++runs; });
        TMessageRecorder shown; // Get Config on a port that is not open
        getConfig1->trigger();
        QCOMPARE(runs, 1);
        scanGetConfig->setEnabled(false);
        getConfig1->trigger(); // disabled items do nothing
        QCOMPARE(runs, 1);
    }

    void numericEdits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // The port's own check then refuses the fifth digit of 80801 (above 65535).
        QTest::newRow("port: digits only, 5 at most") << "EditServerPort"
                                                      << "8a0-8 0.12"
                                                      << "8080";
        // The digits of 1x234567 are 1234567. The fifth digit fills the field, so 12345 stays and
        // 6 and 7 are refused.
        QTest::newRow("time-out") << "EditTimeOut"
                                  << "1x234567"
                                  << "12345";
        // Blanks and the comma are dropped. 9, 8, 7 and 6 fill the four places, and the final 5
        // and 4 are refused.
        QTest::newRow("tolerance: 4 at most") << "EditRepCheckTolerance"
                                              << "9 8,7654"
                                              << "9876";
        // The minus sign is refused like any other non-digit, leaving 12.
        QTest::newRow("double-scan tolerance") << "EditDoubleScanCheckTolerance"
                                               << "-12"
                                               << "12";
    }
    void numericEdits()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        auto *edit = form.findChild<QLineEdit *>(name);
        QVERIFY(edit);
        // The field is cleared first, so its start-up value does not count against the length
        // limit.
        edit->clear();
        // keyClicks sends one key event per character, so each character is filtered as it is
        // typed.
        QTest::keyClicks(edit, typed);
        QTEST(edit->text(), "kept");
    }

    // The limits bind typing only: a longer or non-numeric text put in from
    // a document stays whole, can be shortened, but not lengthened.
    void numericEditKeepsTextSetFromCode()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        // A tolerance field: the port fields' own check would refuse a
        // text above 65535 anyway.
        QLineEdit *edit = Control<QLineEdit>(form.Form(), "EditRepCheckTolerance");
        // TypingMaxLength gives the limit on typed length: 5 for the port and 4 for the tolerance.
        QCOMPARE(TypingMaxLength(Control<QLineEdit>(form.Form(), "EditServerPort")), 5);
        QCOMPARE(TypingMaxLength(edit), 4);
        // Text set from code bypasses the limits, so seven digits stay.
        edit->setText(QStringLiteral("1234567"));
        QCOMPARE(edit->text(), QStringLiteral("1234567"));
        edit->setCursorPosition(7);
        // Typing at the end would make eight characters, above the limit of 4, so the key is
        // refused.
        QTest::keyClick(edit, Qt::Key_8);
        QCOMPARE(edit->text(), QStringLiteral("1234567"));
        // Deleting still works while the text is above the limit.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("123456"));

        // 8O holds a letter O. Set from code, it is kept.
        edit->setText(QStringLiteral("8O"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Backspace removes the letter and leaves the digit.
        QCOMPARE(edit->text(), QStringLiteral("8"));
        // The zero is taken and the x refused.
        QTest::keyClicks(edit, QStringLiteral("0x"));
        QCOMPARE(edit->text(), QStringLiteral("80"));

        // Ctrl+V goes by the same rule.
        QGuiApplication::clipboard()->setText(QStringLiteral("4x"));
        // A paste that contains a non-digit is refused as a whole, not filtered down to its
        // digits.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("80"));
        QGuiApplication::clipboard()->setText(QStringLiteral("44"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // 44 fits: 80 followed by 44 makes four digits.
        QCOMPARE(edit->text(), QStringLiteral("8044"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // A second paste would make six digits, over the limit, so nothing changes.
        QCOMPARE(edit->text(), QStringLiteral("8044"));
    }

    void editableDropDowns()
    {
        TMainForm &form = *m_untouched->Form;
        TConfigForm &fields = form.Form();
        // Exactly these five drop-downs take typed text. Every other drop-down of the client area
        // only offers its fixed list.
        const QList<QComboBox *> editable{
            Control<QComboBox>(fields, "ComboHttp"), Control<QComboBox>(fields, "ComboArdane"),
            Control<QComboBox>(fields, "ComboExternCheck"), Control<QComboBox>(fields, "ComboManualCounter"),
            Control<QComboBox>(form, "ComboComPort")};
        // ClientArea holds both the config fields and the top panel, which is why ComboComPort is
        // looked up on the form rather than in the fields.
        for (QComboBox *combo : Control<QWidget>(form, "ClientArea")->findChildren<QComboBox *>())
            QVERIFY2(combo->isEditable() == editable.contains(combo), qPrintable(combo->objectName()));
    }

    // No caption is cut: every label, check box and button is at least as
    // wide as its text needs in the font in use.
    void captionsFit()
    {
        // The last loop checks each group's direct children against that group's own rectangle, so
        // every level of nesting is checked by its own parent group.
        TMainForm &form = *m_untouched->Form;
        QWidget *clientArea = Control<QWidget>(form, "ClientArea");
        for (QLabel *label : clientArea->findChildren<QLabel *>()) {
            // Empty labels and the toolbar's message label are left out of the size check.
            if (label->text().isEmpty() || label == Control<QLabel>(form, "LabelMessage"))
                continue;
            // sizeHint is the size the text needs in the current font. The label's actual size
            // must reach it both across and down.
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));
            QVERIFY2(label->sizeHint().height() <= label->height(), qPrintable(label->objectName()));
        }
        for (QAbstractButton *button : clientArea->findChildren<QAbstractButton *>()) {
            // Tool buttons are left out. For the other buttons, only the width is checked.
            if (qobject_cast<QToolButton *>(button))
                continue;
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->objectName()));
        }
        // Fields stay inside their group.
        for (QGroupBox *group : clientArea->findChildren<QGroupBox *>())
            for (QWidget *child : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                QVERIFY2(group->rect().contains(child->geometry()), qPrintable(child->objectName()));
    }

    // Cut and copy follow the selection of the focused edit field.
    void editActionsFollowTheFocusedField()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        QAction *editPaste1 = Control<QAction>(form, "EditPaste1");
        QAction *editCopy1 = Control<QAction>(form, "EditCopy1");
        QAction *editCut1 = Control<QAction>(form, "EditCut1");
        TConfigForm &fields = form.Form();
        QLineEdit *editHost = Control<QLineEdit>(fields, "EditHost");
        // The window must be active so that the focus reaches the edit and the edit actions follow
        // it.
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form, 30000));
        editHost->setText(QStringLiteral("serveur"));
        editHost->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), editHost, 30000);
        // With the focus but no selection there is nothing to copy.
        QVERIFY(!editCopy1->isEnabled());
        editHost->selectAll();
        // Selecting all enables copy and cut at the same moment.
        QVERIFY(editCopy1->isEnabled());
        QVERIFY(editCut1->isEnabled());
        // Cutting empties the field and puts the text on the clipboard. With no selection left,
        // cut is disabled again.
        editCut1->trigger();
        QCOMPARE(editHost->text(), QString());
        QVERIFY(!editCut1->isEnabled());
        // Paste is enabled because the clipboard now holds the cut text.
        QVERIFY(editPaste1->isEnabled());
        editPaste1->trigger();
        QCOMPARE(editHost->text(), QStringLiteral("serveur"));
    }

    // --- layout ---------------------------------------------------------------

    void layoutWithEveryGroupExpanded()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        QMenuBar *mainMenu1 = Control<QMenuBar>(form, "MainMenu1");
        QGroupBox *groupInfos = Control<QGroupBox>(form, "GroupInfos");
        QFrame *panel1 = Control<QFrame>(form, "Panel1");
        QToolBar *toolBar1 = Control<QToolBar>(form, "ToolBar1");
        QTreeWidget *listInfos = Control<QTreeWidget>(form, "ListInfos");
        QWidget *clientArea = Control<QWidget>(form, "ClientArea");
        QStatusBar *statusBar = Control<QStatusBar>(form, "StatusBar");
        TConfigForm &fields = form.Form();
        QGroupBox *groupWifi = Control<QGroupBox>(fields, "GroupWifi");
        QGroupBox *groupVorlenta = Control<QGroupBox>(fields, "GroupVorlenta");
        // top is where the groups begin: 30 for the toolbar, plus 26 for the panel, plus 5, which
        // makes 61.
        const int top = toolBar1->height() + panel1->height() + 5;
        QCOMPARE(toolBar1->height(), 30);
        QCOMPARE(panel1->height(), 26);
        // The upper outer group is 120 + 175 + 35 = 330 high, taking in its two inner rows.
        QCOMPARE(groupVorlenta->geometry(), QRect(8, top, 889, 120 + 175 + 35));
        QCOMPARE(Control<QGroupBox>(fields, "GroupVorlNet")->geometry(), QRect(20, 25, 861, 120));
        QCOMPARE(Control<QGroupBox>(fields, "GroupDetails")->geometry(), QRect(20, 150, 185, 175));
        QCOMPARE(Control<QGroupBox>(fields, "GroupDouchette")->geometry(), QRect(211, 150, 670, 175));
        // The lower outer group starts 10 below it, at 61 + 330 + 10 = 401, and is 80 + 82 + 265 +
        // 45 = 472 high.
        QCOMPARE(groupWifi->geometry(), QRect(8, top + 330 + 10, 889, 80 + 82 + 265 + 45));
        QCOMPARE(Control<QGroupBox>(fields, "GroupNetwork")->geometry(), QRect(28, 25, 853, 80));
        QCOMPARE(Control<QGroupBox>(fields, "GroupWLAN")->geometry(), QRect(28, 110, 853, 82));
        QCOMPARE(Control<QGroupBox>(fields, "GroupSecurity")->geometry(), QRect(28, 197, 853, 265));

        // 61 + 330 + 10 + 472 + 5 = 878, plus the status bar's height.
        const int clientHeight = top + (120 + 175 + 35) + 10 + (80 + 82 + 265 + 45) + 5 + statusBar->height();
        // The first layout counts GroupInfos at its design place (903).
        QCOMPARE(clientArea->size(), QSize(903 + 258 + 10, clientHeight));
        // GroupInfos sits 10 to the right of the 889-wide groups, at x = 907. It is 258 wide and
        // reaches from top to the lower group's bottom: 401 + 472 - 61 = 812 high.
        QCOMPARE(groupInfos->geometry(), QRect(8 + 889 + 10, top, 258, 401 + 472 - top));
        // The list is inset 11 across and 29 down from the group's corner, is 238 wide and ends 10
        // above the group's bottom: 812 - 39 = 773 high.
        QCOMPARE(listInfos->geometry(), QRect(11, 29, 238, groupInfos->height() - 29 - 10));
        QCOMPARE(statusBar->geometry().bottom(), clientHeight - 1);
        form.ShowInfos({QStringLiteral("Numéro de série\t0123456")});
        // One info line makes a row 16 px high.
        QCOMPARE(listInfos->visualItemRect(listInfos->topLevelItem(0)).height(), 16);

        // The client area is the whole window below the menu bar.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form, 30000));
        // The client area starts on the row right after the menu bar's last row.
        QCOMPARE(clientArea->geometry().top(), mainMenu1->geometry().bottom() + 1);
        // The window is exactly as wide as the client area, and as high as the menu bar plus
        // clientHeight.
        QCOMPARE(form.size(), QSize(clientArea->width(), mainMenu1->height() + clientHeight));

        // Those places are the client area's own; the form lying behind the
        // bars and the list leaves their clicks to them.
        QCOMPARE(groupVorlenta->mapTo(clientArea, QPoint(0, 0)), QPoint(8, top));
        // The lower group's place in the client area is 10 below the upper group's bottom, at the
        // same left edge of 8.
        QCOMPARE(groupWifi->mapTo(clientArea, QPoint(0, 0)), QPoint(8, top + 330 + 10));
        for (QWidget *control : std::initializer_list<QWidget *>{
                 Control<QToolButton>(form, "ToolBtnNew"), Control<QPushButton>(form, "btnSearchCOM"),
                 listInfos->viewport(), statusBar, Control<QLineEdit>(fields, "EditServerIp")}) {
            // childAt looks at the centre of each control, mapped into client-area coordinates.
            const QPoint spot = control->mapTo(clientArea, control->rect().center());
            // The status bar's own fields are the status bar's.
            QWidget *hit = clientArea->childAt(spot);
            // childAt returns the deepest visible widget at that spot. It must be the control
            // itself or, for the status bar, one of the bar's own fields.
            QVERIFY2(hit == control || (control == statusBar && control->isAncestorOf(hit)),
                     qPrintable(control->objectName()));
        }
    }

    // On a screen smaller than the window, the window fits the screen's
    // available area and the groups scroll between the bars, so that every
    // field can be brought into view, by the keyboard too. On a large screen
    // nothing scrolls and the client area is the layout's.
    void smallScreens_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<bool>("scrolls");
        // A 768-high screen is shorter than the layout, so the band between the bars scrolls.
        QTest::newRow("1366 × 768") << QRect(0, 0, 1366, 768) << true;
        // The available area starts 28 down, below a panel, and leaves 692 of height.
        QTest::newRow("1280 × 720 below a panel") << QRect(0, 28, 1280, 692) << true;
        // 1024 is narrower than 1171 + 40 = 1211, so a horizontal scroll bar shows as well. The
        // two wider screens that scroll stay at or above 1211 and show none.
        QTest::newRow("1024 × 600: both ways") << QRect(0, 0, 1024, 600) << true;
        // On a screen this large nothing scrolls.
        QTest::newRow("1920 × 1080: unchanged") << QRect(0, 0, 1920, 1080) << false;
    }
    void smallScreens()
    {
        QFETCH(QRect, screen);
        QFETCH(bool, scrolls);
        TFormFixture fixture;
        // ScreenArea gives the fixture the available screen area that the window must fit into.
        fixture.ScreenArea = screen;
        TMainForm &form = fixture.Start();
        QTreeWidget *listInfos = Control<QTreeWidget>(form, "ListInfos");
        QStatusBar *statusBar = Control<QStatusBar>(form, "StatusBar");
        QWidget *clientArea = Control<QWidget>(form, "ClientArea");
        TConfigForm &fields = form.Form();
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form, 30000));
        // frameGeometry includes the window frame, so the whole window, frame included, must fit
        // the area.
        QVERIFY(form.frameGeometry().width() <= screen.width());
        QVERIFY(form.frameGeometry().height() <= screen.height());
        QScrollArea *scroll = Control<QScrollArea>(form, "GroupsScroll");
        QCOMPARE(scroll->verticalScrollBar()->isVisible(), scrolls);
        // The same height as in the layout test: top 61, groups 330 + 10 + 472, margin 5, then the
        // status bar.
        const int clientHeight = 61 + 330 + 10 + 472 + 5 + statusBar->height();
        if (!scrolls) {
            QCOMPARE(clientArea->size(), QSize(903 + 258 + 10, clientHeight));
            QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        } else {
            // Fitted to a smaller screen, the client area is shorter than the full layout.
            QVERIFY(clientArea->height() < clientHeight);
            // Room is made for the scroll bar beside the groups where the
            // screen is wide enough.
            QCOMPARE(scroll->horizontalScrollBar()->isVisible(), screen.width() < 1171 + 40);
        }
        // The bars stay where they are, the band between them scrolls.
        QCOMPARE(scroll->geometry(), QRect(0, 56, clientArea->width(), clientArea->height() - 56 - 22));
        // The status bar ends on the client area's last row whether the band scrolls or not.
        QCOMPARE(statusBar->geometry().bottom(), clientArea->height() - 1);

        const QWidget *viewport = scroll->viewport();
        // A field counts as in view only when its whole rectangle, mapped into the viewport, lies
        // inside the viewport's rectangle.
        auto inView = [viewport](const QWidget *field) {
            return viewport->rect().contains(QRect(field->mapTo(viewport, QPoint(0, 0)), field->size()));
        };
        int checked = 0;
        for (QWidget *field : fields.findChildren<QWidget *>()) {
            // Only named edits, drop-downs and check boxes count as fields. Labels, groups and
            // unnamed helper widgets are skipped.
            if (field->objectName().isEmpty()
                || (!qobject_cast<QLineEdit *>(field) && !qobject_cast<QComboBox *>(field)
                    && !qobject_cast<QCheckBox *>(field)))
                continue;
            // The field's place is given in the scrolled widget's coordinates, which is what
            // ensureVisible expects.
            const QRect place(field->mapTo(scroll->widget(), QPoint(0, 0)), field->size());
            // Margins of half the size plus 1 around the centre make the whole field come into
            // view, not just its centre. For a field 100 × 21 at (40, 300), the centre is (89,
            // 310) and the margins are 51 and 11.
            scroll->ensureVisible(place.center().x(), place.center().y(), place.width() / 2 + 1,
                                  place.height() / 2 + 1);
            QVERIFY2(inView(field), qPrintable(field->objectName()));
            ++checked;
        }
        // 65 is the count of such fields in the form. Adding or removing one changes it.
        QCOMPARE(checked, 65); // every field of the form

        // The keyboard's focus brings a field wholly into view, at the far
        // end of the window and back at its start.
        scroll->verticalScrollBar()->setValue(0);
        // Both bars start back at zero, so the focus has to scroll the band to reach the far
        // fields.
        scroll->horizontalScrollBar()->setValue(0);
        for (QWidget *field : std::initializer_list<QWidget *>{Control<QCheckBox>(fields, "CheckWpa2"),
                                                               Control<QLineEdit>(fields, "EditLogin"),
                                                               Control<QLineEdit>(fields, "EditGateway"), listInfos}) {
            // TabFocusReason moves the focus as the keyboard would, and the field must then be
            // brought into view.
            field->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field, 30000);
            // Every field except the list must be wholly in view.
            if (field != listInfos)
                QVERIFY2(inView(field), qPrintable(field->objectName()));
            else // taller than the band on the smallest screen: its top
                QVERIFY(viewport->rect().contains(field->mapTo(viewport, QPoint(0, 0))));
        }
    }

    // The wheel over a drop-down without the focus scrolls the band and
    // leaves the drop-down's value; the focused one takes it.
    void wheelScrollsPastDropDowns()
    {
        TFormFixture fixture;
        fixture.ScreenArea = QRect(0, 0, 1366, 768);
        TMainForm &form = fixture.Start();
        TConfigForm &fields = form.Form();
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form, 30000));
        QScrollBar *bar = Control<QScrollArea>(form, "GroupsScroll")->verticalScrollBar();
        bar->setValue(0);
        QComboBox *combo = Control<QComboBox>(fields, "ComboBeep");
        // Drop-downs must not take the focus from the wheel, or the first turn would focus the
        // drop-down and then change it.
        QVERIFY(combo->focusPolicy() != Qt::WheelFocus); // the wheel gives it no focus
        combo->setCurrentIndex(0);
        // The index that must not change while the drop-down has no focus.
        const int index = 0;
        auto turn = [combo] {
            const QPointF at = combo->rect().center();
            // One notch down: an angle delta of -120 on the vertical axis, no pixel delta, no
            // buttons or modifiers, and not inverted.
            QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(combo, &wheel);
        };
        turn();
        // The unfocused drop-down passes the wheel on, so the band scrolls down.
        QVERIFY(bar->value() > 0);
        QCOMPARE(combo->currentIndex(), index);

        combo->setFocus();
        // QTRY polls until the focus has actually landed on the drop-down.
        QTRY_VERIFY_WITH_TIMEOUT(combo->hasFocus(), 30000);
        const int scrolled = bar->value();
        turn();
        // With the focus, one notch down moves the drop-down to the next entry, and the band stays
        // where it was.
        QCOMPARE(combo->currentIndex(), index + 1);
        QCOMPARE(bar->value(), scrolled);
    }

    void groupClicks_data()
    {
        QTest::addColumn<bool>("mini");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("vorlentaHeight");
        QTest::addColumn<int>("wifiHeight");
        // Clicking an outer group collapses it to 25 px, and the other outer group keeps its full
        // height.
        QTest::newRow("outer Vorlenta") << false << "GroupVorlenta" << 25 << 472;
        QTest::newRow("outer Wifi") << false << "GroupWifi" << 330 << 25;
        // Without mini, a click on an inner group changes nothing.
        QTest::newRow("inner without mini: nothing") << false << "GroupVorlNet" << 330 << 472;
        QTest::newRow("inner Security without mini: nothing") << false << "GroupSecurity" << 330 << 472;
        // In mini mode inner groups collapse too. The first row drops from 120 to 25, so the upper
        // group becomes 25 + 175 + 35 = 235.
        QTest::newRow("mini VorlNet") << true << "GroupVorlNet" << 25 + 175 + 35 << 472;
        // GroupDetails shares its row with GroupDouchette, so collapsing GroupDetails leaves the
        // upper group at 330.
        QTest::newRow("mini Details: not counted") << true << "GroupDetails" << 330 << 472;
        // GroupDouchette going from 175 down to 25 takes 150 off the upper group: 330 - 150 = 180.
        QTest::newRow("mini Douchette: 150 less") << true << "GroupDouchette" << 180 << 472;
        // Each inner row of the lower group replaced by 25 in turn gives 25 + 82 + 265 + 45 = 417,
        // 80 + 25 + 265 + 45 = 415 and 80 + 82 + 25 + 45 = 232.
        QTest::newRow("mini Network") << true << "GroupNetwork" << 330 << 25 + 82 + 265 + 45;
        QTest::newRow("mini WLAN") << true << "GroupWLAN" << 330 << 80 + 25 + 265 + 45;
        QTest::newRow("mini Security") << true << "GroupSecurity" << 330 << 80 + 82 + 25 + 45;
        QTest::newRow("mini outer Vorlenta") << true << "GroupVorlenta" << 25 << 472;
    }
    void groupClicks()
    {
        QFETCH(bool, mini);
        QFETCH(QString, group);
        QFETCH(int, vorlentaHeight);
        QFETCH(int, wifiHeight);
        TFormFixture fixture;
        // The mini word is the only argument, given for the mini rows.
        TMainForm &form = fixture.Start(mini ? QStringList{"mini"} : QStringList{});
        TConfigForm &fields = form.Form();
        QGroupBox *groupWLAN = Control<QGroupBox>(fields, "GroupWLAN");
        QGroupBox *groupWifi = Control<QGroupBox>(fields, "GroupWifi");
        QGroupBox *groupVorlenta = Control<QGroupBox>(fields, "GroupVorlenta");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form, 30000));
        auto *box = form.findChild<QGroupBox *>(group);
        ClickGroup(box);

        QCOMPARE(groupVorlenta->height(), vorlentaHeight);
        // The lower group always starts 10 below the upper group's new bottom.
        QCOMPARE(groupWifi->y(), groupVorlenta->y() + vorlentaHeight + 10);
        QCOMPARE(groupWifi->height(), wifiHeight);
        // The client area shrinks or grows with the groups: the lower group's bottom, plus 5, plus
        // the status bar.
        QCOMPARE(Control<QWidget>(form, "ClientArea")->height(),
                 groupWifi->y() + wifiHeight + 5 + Control<QStatusBar>(form, "StatusBar")->height());
        // GroupInfos always spans both outer groups, from the upper group's top to the lower
        // group's bottom.
        QCOMPARE(Control<QGroupBox>(form, "GroupInfos")->height(), groupWifi->y() + wifiHeight - groupVorlenta->y());
        // Inner rows follow the heights of the groups above them.
        QCOMPARE(Control<QGroupBox>(fields, "GroupDouchette")->y(),
                 25 + Control<QGroupBox>(fields, "GroupVorlNet")->height() + 5);
        // GroupSecurity always starts 5 below GroupWLAN's current bottom.
        QCOMPARE(Control<QGroupBox>(fields, "GroupSecurity")->y(), groupWLAN->y() + groupWLAN->height() + 5);

        // An outer group is one whose parent widget is not a group box.
        const bool outer = !qobject_cast<QGroupBox *>(box->parentWidget());
        // Only outer groups, or any group in mini mode, change their flag, and a GroupTag of 0
        // then marks the group as collapsed. The GroupDetails row shows that the flag can change
        // while no height moves.
        const bool flips = mini || outer;
        QCOMPARE(GroupTag(box), flips ? 0 : 1);
        // A second click on the same spot restores the starting heights of 330 and 472.
        ClickGroup(box); // a second click restores the first layout
        QCOMPARE(groupVorlenta->height(), 330);
        QCOMPARE(groupWifi->height(), 472);
    }

    // A press on a control inside a group is not a click on the group.
    void clickOnAChildIsNotAGroupClick()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start({QStringLiteral("mini")});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form, 30000));
        // The clicks land on a label in each outer group and on the info list's viewport. In mini
        // mode a click on an inner group's own surface would collapse it, so the check below
        // covers inner groups as well.
        QTest::mouseClick(Control<QLabel>(form.Form(), "LblLogin"), Qt::LeftButton);
        QTest::mouseClick(Control<QLabel>(form.Form(), "LblLocalIp"), Qt::LeftButton);
        QTest::mouseClick(Control<QTreeWidget>(form, "ListInfos")->viewport(), Qt::LeftButton);
        for (QGroupBox *group : Control<QWidget>(form, "ClientArea")->findChildren<QGroupBox *>())
            QVERIFY2(IsExpanded(group), qPrintable(group->objectName()));
    }

    // Collapsing an outer group hides its inner groups; their own flags
    // apply again when it reopens. A flag other than 0 or 1 counts as
    // expanded and a click turns it into 1.
    void outerGroupKeepsInnerFlags()
    {
        TFormFixture fixture;
        // MINI in capitals still turns mini mode on, as the collapsing inner group below shows.
        TMainForm &form = fixture.Start({QStringLiteral("MINI")});
        TConfigForm &fields = form.Form();
        QComboBox *comboListing = Control<QComboBox>(fields, "ComboListing");
        QGroupBox *groupWifi = Control<QGroupBox>(fields, "GroupWifi");
        QGroupBox *groupVorlenta = Control<QGroupBox>(fields, "GroupVorlenta");
        QGroupBox *groupDouchette = Control<QGroupBox>(fields, "GroupDouchette");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form, 30000));
        // Collapsing GroupDouchette hides ComboListing, while ComboPhone stays visible.
        ClickGroup(groupDouchette);
        QVERIFY(!comboListing->isVisible());
        QVERIFY(Control<QComboBox>(fields, "ComboPhone")->isVisible());
        // Collapsing the outer group hides every inner group, whatever their own flags.
        ClickGroup(groupVorlenta);
        QCOMPARE(groupVorlenta->height(), 25);
        QVERIFY(!Control<QGroupBox>(fields, "GroupVorlNet")->isVisible());
        QVERIFY(!groupDouchette->isVisible());
        // Reopened, the outer group shows its inner groups with the flags they had. GroupDouchette
        // is still collapsed, so the outer height is 120 + 25 + 35 = 180.
        ClickGroup(groupVorlenta);
        QVERIFY(groupDouchette->isVisible());
        QCOMPARE(groupDouchette->height(), 25);
        QCOMPARE(groupVorlenta->height(), 120 + 25 + 35);
        ClickGroup(groupDouchette);
        QVERIFY(comboListing->isVisible());

        // 7 is neither 0 nor 1. UpdateWindows lays the form out from the flags again and treats
        // this one as expanded.
        SetGroupTag(groupWifi, 7);
        form.UpdateWindows();
        QCOMPARE(groupWifi->height(), 472);
        // A click on a group flagged other than 0 or 1 sets its flag to 1 and leaves it at full
        // height rather than collapsing it.
        ClickGroup(groupWifi);
        QCOMPARE(GroupTag(groupWifi), 1);
        QCOMPARE(groupWifi->height(), 472);
    }

    // "Scan Infos" in two columns: each label whole in the first, with room
    // to spare after the longest ("Embarqué"), every value starting at the
    // same place after it; an entry without a value spans both.
    void scanInfosInTwoColumns()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form, 30000));
        // Five entries have a tab between label and value, and the last one has no tab.
        const QStringList lines{"Agent\t12", "Serial\tA8400-0731-2207", "Kernel\t84A1",
                                "Device\t1", "Embarqué\t6.3.0d_x",      "seul"};
        form.ShowInfos(lines);
        // InfosLines gives back exactly the lines that were shown.
        QCOMPARE(form.InfosLines(), lines);

        const QTreeWidget *list = Control<QTreeWidget>(form, "ListInfos");
        // There is no header row, so model row 0 is the first entry.
        QVERIFY(list->isHeaderHidden());
        const QFontMetrics metrics(list->font());
        // The item's text margin on either side, as the style draws it.
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        // -1 until the first row sets where the values start.
        int valuesLeft = -1;
        // The last line has no value and is left out of the column checks.
        for (int row = 0; row < lines.size() - 1; ++row) {
            const QRect label = list->visualRect(list->model()->index(row, 0));
            const QRect value = list->visualRect(list->model()->index(row, 1));
            const int textWidth = metrics.horizontalAdvance(list->topLevelItem(row)->text(0));
            // Each label cell must hold its text plus the text margin on both sides.
            QVERIFY2(label.width() >= textWidth + 2 * margin, qPrintable(lines.at(row)));
            // The value cell begins right after the label cell, on the same row.
            QCOMPARE(value.left(), label.right() + 1);
            QCOMPARE(value.top(), label.top());
            if (valuesLeft < 0)
                valuesLeft = value.left();
            QCOMPARE(value.left(), valuesLeft);
        }
        const QRect embarque = list->visualRect(list->model()->index(4, 0));
        // The longest label, at index 4, has at least 6 px to spare beyond its text and margins.
        QVERIFY(embarque.width() - (metrics.horizontalAdvance(QStringLiteral("Embarqué")) + 2 * margin) >= 6);
        // The line without a tab gets a row that spans both columns.
        QVERIFY(list->topLevelItem(5)->isFirstColumnSpanned());

        // Emptied, then filled with other labels: the columns follow.
        form.ShowInfos({});
        // ShowInfos with an empty list removes every row.
        QCOMPARE(list->topLevelItemCount(), 0);
        form.ShowInfos({QStringLiteral("Rep Tolerance\t5")});
        // The first column is resized to the new longest label, again with 6 px to spare.
        QVERIFY(list->visualRect(list->model()->index(0, 0)).width()
                >= metrics.horizontalAdvance(QStringLiteral("Rep Tolerance")) + 2 * margin + 6);
    }

    // A collapsed "Scan Infos" keeps its caption line in a strip at the
    // window's right edge, from where a click opens it again; the rest of
    // the window does not move.
    void scanInfosCollapsesAndExpandsByClicks()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        QFrame *panel1 = Control<QFrame>(form, "Panel1");
        QTreeWidget *listInfos = Control<QTreeWidget>(form, "ListInfos");
        QGroupBox *groupInfos = Control<QGroupBox>(form, "GroupInfos");
        QWidget *clientArea = Control<QWidget>(form, "ClientArea");
        TConfigForm &fields = form.Form();
        QGroupBox *groupVorlenta = Control<QGroupBox>(fields, "GroupVorlenta");
        QGroupBox *groupWifi = Control<QGroupBox>(fields, "GroupWifi");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form, 30000));
        // Reference geometry is taken while GroupInfos is expanded. The outer groups and the
        // client height must not change when it collapses.
        const int wifiRight = groupWifi->x() + groupWifi->width();
        const QRect vorlenta = groupVorlenta->geometry();
        const QRect wifi = groupWifi->geometry();
        const int clientHeight = clientArea->height();

        ClickGroup(groupInfos);
        QVERIFY(!IsExpanded(groupInfos));
        const QRect collapsed = groupInfos->geometry();
        // Collapsed, GroupInfos keeps its place, 10 to the right of the lower group and level with
        // the upper group's top, and is 25 high.
        QCOMPARE(collapsed.topLeft(), QPoint(wifiRight + 10, vorlenta.top()));
        QCOMPARE(collapsed.height(), 25);
        // The whole caption shows, inside the window, with the usual margin.
        QVERIFY(groupInfos->isVisible());
        // The strip is at least as wide as the group's minimum size hint and as its title, so the
        // caption shows whole.
        QVERIFY(collapsed.width() >= groupInfos->minimumSizeHint().width());
        QVERIFY(collapsed.width() >= groupInfos->fontMetrics().horizontalAdvance(groupInfos->title()));
        // The client area narrows to the collapsed strip plus a 10 px margin, and the window
        // narrows with it.
        QCOMPARE(clientArea->width(), collapsed.right() + 1 + 10);
        QCOMPARE(form.width(), clientArea->width());
        QVERIFY(clientArea->rect().contains(collapsed));
        QVERIFY(!listInfos->isVisible());
        // Narrower, but still wide enough for every control of the top bar.
        for (QWidget *control : panel1->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            QVERIFY2(!control->isVisible() || control->geometry().right() < panel1->width(),
                     qPrintable(control->objectName()));
        // The outer groups keep their place and size.
        QCOMPARE(groupVorlenta->geometry(), vorlenta);
        QCOMPARE(groupWifi->geometry(), wifi);
        QCOMPARE(clientArea->height(), clientHeight);

        // A click in the middle of the caption line opens it again.
        QTest::mouseClick(groupInfos, Qt::LeftButton, {}, QPoint(collapsed.width() / 2, 12));
        // Expanded again, GroupInfos is 258 wide and reaches the lower group's bottom, and the
        // list is back at its usual inset.
        QVERIFY(IsExpanded(groupInfos));
        QCOMPARE(groupInfos->geometry(),
                 QRect(wifiRight + 10, vorlenta.top(), 258, wifi.bottom() + 1 - vorlenta.top()));
        QCOMPARE(clientArea->width(), wifiRight + 10 + 258 + 10);
        QCOMPARE(form.width(), wifiRight + 10 + 258 + 10);
        QVERIFY(listInfos->isVisible());
        QCOMPARE(listInfos->geometry(), QRect(11, 29, 238, groupInfos->height() - 29 - 10));
        QCOMPARE(clientArea->height(), clientHeight);
    }

    // --- blink, close ---------------------------------------------------------

    void blinkSteps()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        const QString prompt = QStringLiteral(" Connecter la douchette en configuration facile...");
        QLabel *message = Control<QLabel>(form, "LabelMessage");
        QTimer *timer = Control<QTimer>(form, "TimerBlinkMessage");
        // ShowPrompt with a text starts the blink timer.
        form.ShowPrompt(prompt);
        QVERIFY(timer->isActive());
        timer->stop(); // the first beats by hand
        QStringList shown;
        for (int i = 0; i < 3; ++i) {
            // Each call of the timer's slot toggles the label between the prompt and empty,
            // starting with the prompt.
            form.TimerBlinkMessageTimer();
            shown << message->text();
        }
        QCOMPARE(shown, (QStringList{prompt, QString(), prompt}));

        // Driven by the timer itself.
        message->clear();
        // The label was cleared, so the timer's first beat brings the prompt back. At 500 ms per
        // beat, the 10 s timeout only bounds the wait.
        timer->start();
        QTRY_COMPARE_WITH_TIMEOUT(message->text(), prompt, 10000);
        // No prompt: the blinking stops and the message goes.
        form.ShowPrompt({});
        QVERIFY(!timer->isActive());
        QVERIFY(message->text().isEmpty());
    }

    void closeSetsCloseRequested()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form, 30000));
        QVERIFY(!form.Scanner().Controller().CloseRequested());
        Control<QAction>(form, "FileExit")->trigger();
        // FileExit raises CloseRequested on the scanner's controller and hides the window.
        QVERIFY(form.Scanner().Controller().CloseRequested());
        QVERIFY(!form.isVisible());
    }

    // A stop request of the system closes the window the way Quit does,
    // also while a modal dialog waits in front of it.
    void stopRequestClosesBehindAModalDialog()
    {
        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form, 30000));
        // TQuitRequests listens for the system's stop requests, and Listening confirms that it has
        // started.
        TQuitRequests requests;
        QVERIFY(requests.Listening());
        // QuitRequested is routed to CloseFromSystem on the form.
        connect(&requests, &TQuitRequests::QuitRequested, &form, &TMainForm::CloseFromSystem);

        // Raised from a zero-delay timer, the signal is sent only once the event loop runs again,
        // which here is the modal loop of HelpAboutExecute below.
        QTimer::singleShot(0, &form, [] { ::raise(SIGTERM); });
        // Should the box stay, it is closed after a while and the test
        // fails instead of hanging.
        bool stayed = false;
        // The About box is the timer's context object, so the fallback is dropped if the box is
        // destroyed first.
        QTimer::singleShot(30000, form.AboutBox(), [&] {
            stayed = true;
            form.AboutBox()->accept();
        });
        form.HelpAboutExecute(); // modal until something closes it
        // The system request, not the fallback, closed the box.
        QVERIFY(!stayed);
        QVERIFY(requests.Requested());
        QVERIFY(!form.AboutBox()->isVisible());
        // The window closed the same way FileExit closes it: CloseRequested is set and the window
        // is hidden.
        QVERIFY(form.Scanner().Controller().CloseRequested());
        QVERIFY(!form.isVisible());
    }

    // The real program, stopped by a signal as Ctrl+C in its terminal or a
    // service manager would, ends normally with its closing log line.
    void signalEndsTheProgramWithItsShutdown_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
    }
    void signalEndsTheProgramWithItsShutdown()
    {
        QFETCH(int, signal);
        // The program keeps config.txt and its log beside itself: a copy in
        // a folder of its own keeps them out of the build tree.
        TFormFixture fixture;
        const QString program = fixture.AppDir.filePath(QStringLiteral("orvandel"));
        // QFile::copy does not overwrite an existing file, so the fixture's folder must not
        // already hold one with this name.
        QVERIFY(QFile::copy(QStringLiteral(ORVANDEL_PROGRAM), program));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the window start without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Log dates as a French system writes them, which LogMessages reads.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("fr_FR.UTF-8"));
        // The connection test stays on this machine, where nothing answers.
        environment.insert(QStringLiteral("ORVANDEL_ENDPOINT"), QStringLiteral("https://127.0.0.1:9/apps3/"));
        child.setProcessEnvironment(environment);
        // The child's output goes straight to this test's own output.
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(program, {QStringLiteral("log")});
        QVERIFY(child.waitForStarted(30000));
        // The start line is written by the window's start-up, which runs
        // after the program began to listen for stop requests.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.LogMessages().isEmpty(), 30000);
        // Only the beginning of the first line is compared, since the title after it depends on
        // the build.
        QVERIFY(fixture.LogMessages().constFirst().startsWith(QStringLiteral("Démarrage appli : ")));

        // kill returns 0 once the signal has been delivered to the child's process id.
        QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
        QVERIFY(child.waitForFinished(30000));
        // A normal exit with code 0, rather than death by the signal, shows that the signal was
        // turned into the program's usual shutdown.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // The closing line written by the form's shutdown ends the log.
        QCOMPARE(fixture.LogMessages().constLast(),
                 QStringLiteral("Fermeture appli : Orvandel -  Ver ") + BuiltVersion());
    }

    // --- Qt's own texts ---------------------------------------------------------

    // The program loads Qt's French catalogue; this test case does the same
    // in initTestCase, so every window test sees what a user sees.
    void qtTextsInFrench()
    {
        QVERIFY2(m_qtFrench, "Qt's French catalogue is not installed");

        QLineEdit edit;
        // The standard context menu belongs to the caller, so the unique_ptr deletes it.
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList items;
        for (QAction *item : menu->actions())
            if (!item->isSeparator())
                items << item->text().section(QLatin1Char('\t'), 0, 0); // without the shortcut
        // Seven entries in Qt's French wording, each with its accelerator.
        QCOMPARE(items, (QStringList{"&Annuler", "&Rétablir", "Co&uper", "Cop&ier", "Co&ller", "Supprimer",
                                     "Tout sélectionner"}));

        QMessageBox box;
        // Of the four buttons, Cancel shows no accelerator while Yes and No have one. Ok is not
        // compared.
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Annuler"));
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Oui"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Non"));

        TFormFixture fixture;
        TMainForm &form = fixture.Start();
        // OpenDialog and SaveDialog from Files are searched for Qt's own child widgets.
        // lookInLabel must exist and read in French.
        auto *lookIn = form.Files().OpenDialog->findChild<QLabel *>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn);
        QCOMPARE(lookIn->text(), QStringLiteral("Voir dans :"));
        auto *buttons = form.Files().SaveDialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuler"));
    }
};

ORVANDEL_TEST_MAIN(TstMainWindow)

} // namespace
} // namespace tst_main_window

#include "tst_main_window.moc"
