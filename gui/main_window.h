#pragma once
// The main window: menu, tool bar, top bar, the nine group boxes with the
// configuration fields, the scanner information list and the status bar;
// the start-up and shutdown sequences and the collapsible group layout.
//
// The window's "client area" is everything below the menu bar, as on
// Windows: the central widget holds the tool bar, the top bar, the groups
// and the status bar, so the layout figures of UpdateWindows are the central
// widget's own coordinates and its size is the client size.

#include "com_cipher.h"
#include "config_document.h"
#include "error.h"
#include "field_checks.h"
#include "field_validation.h"
#include "input_checks.h"
#include "settings.h"

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class TAboutBox;
class TProgressBox;
class TMainForm;

// The steps of start-up and shutdown that belong to other subsystems. Each
// is optional; an empty one is skipped. The program fills them as those
// subsystems land; tests use them to watch the order of the sequences.
struct TMainFormHooks
{
    // End of start-up step 9, once config.txt is read into Settings():
    // create the web-session record and copy login and password into it.
    std::function<void(TMainForm &)> CreateWebSession;
    std::function<void(TMainForm &)> FillChoiceLists;     // step 11
    std::function<void(TMainForm &)> InitFormValues;      // step 12
    std::function<void(TMainForm &)> SearchValidePortCom; // step 13 and "Actualiser COM"
    std::function<void(TMainForm &)> StartConnectionTest; // step 16
    // Shutdown step 1: stop the connection-test thread and wait for its end.
    std::function<void(TMainForm &)> StopConnectionTest;
    // Shutdown step 2: when the port is open, end the link and close it.
    std::function<void(TMainForm &)> EndScannerLink;
    // Shutdown step 3: release the serial driver and the web-session record.
    std::function<void(TMainForm &)> ReleaseObjects;
};

struct TMainFormOptions
{
    QStringList Arguments;  // command-line words, program name excluded
    QString AppDirectory;   // empty: the executable's folder
    QString ExecutablePath; // whose date is BuildDate; empty: the running program
    TCredentialStore *CredentialStore = nullptr; // for the kept password; null: the system's
    TMainFormHooks Hooks;
};

// Fonts of the window. Tahoma is loaded from the system, or from the fonts
// that Wine ships on Linux; a close sans font stands in when neither exists.
QFont WindowFont(int pixelSize);
// "MS Sans Serif" likewise, for the About box.
QFont DialogFont(int pixelSize);

// A help text "short|long" split the way tool tips and the status bar use
// it; without a bar both parts are the whole text.
QString ShortHint(const QString &hint);
QString LongHint(const QString &hint);

class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(TMainFormOptions options = {}, QWidget *parent = nullptr);
    ~TMainForm() override;

    // --- layout -----------------------------------------------------------
    void UpdateWindows();
    // The expanded flag kept in the group's tag: nonzero counts as expanded.
    static int GroupTag(const QGroupBox *group);
    static void SetGroupTag(QGroupBox *group, int tag);
    static bool IsExpanded(const QGroupBox *group) { return GroupTag(group) != 0; }
    // The area below the menu bar (tool bar, top bar, groups, status bar).
    QWidget *ClientArea() const { return m_client; }

    // --- secondary windows -------------------------------------------------
    TAboutBox *AboutBox() const { return m_aboutBox; }
    TProgressBox *ProgressBox() const { return m_progressBox; }
    void InitMessageForm(const QString &text);
    void OnReceiveBloc(int position, int maximum);
    void HideMessageForm();

    // --- state read and written by the scanner actions -----------------------
    bool CloseRequested = false;
    QString BlinkText;
    TError *ErrorTranslator() const { return m_error.get(); }
    // The settings record (config.txt), read at start-up.
    TConfigFile &Settings() { return *m_settings; }
    // The serial driver, created by start-up step 2 and kept for the run.
    TComCipher80XX &Driver() { return *m_driver; }
    // The port search of start-up step 13 and "Actualiser COM" over the
    // given device names: refills ComboComPort and selects its first entry.
    void SearchPorts(const QStringList &candidates);
    // Shutdown step 2: when the port is open, end the link and close it.
    void EndScannerLink();
    const TMainFormHooks &Hooks() const { return m_hooks; }

    // The title as start-up builds it, before " -  Connexion en cours...".
    QString StartupTitle() const;

    // --- actions (ActionList1) ----------------------------------------------
    QAction *FileNew, *FileOpen, *FileSave, *FileDownload, *FileUpload, *FileExit;
    QAction *EditCut1, *EditCopy1, *EditPaste1;
    QAction *HelpAbout;
    QAction *ScanConnect, *ScanGetConfig, *ScanLoadConfig, *ScanGetInfos;

    // --- menu items (each mirrors its action, under its own name) -----------
    QMenuBar *MainMenu1;
    QAction *FileNewItem, *FileOpenItem, *FileSaveItem, *FileDownloadItem, *FileUploadItem, *FileExitItem;
    QAction *Connect1, *LoadConfig1, *GetConfig1, *InfosDouchette1;
    QAction *HelpAboutItem;

    // --- tool bar, top bar, status bar ----------------------------------------
    QToolBar *ToolBar1;
    QToolButton *ToolBtnNew, *ToolBtnOpen, *ToolBtnSave, *ToolBtnDownload, *ToolBtnUpload;
    QToolButton *ToolBtnConnect, *ToolBtnGetConfig, *ToolBtnLoadConfig, *ToolBtnGetInfos;
    QLabel *LabelMessage;
    QFrame *Panel1;
    QLabel *LblFileName, *LabelLogin;
    QPushButton *btnSearchCOM;
    QComboBox *ComboComPort;
    QCheckBox *CheckAutoConnect, *CheckCraddle;
    QStatusBar *StatusBar;
    QTimer *TimerBlinkMessage;
    // File Open and File Save set their default suffix and filter before use.
    QFileDialog *OpenDialog, *SaveDialog;
    // Runs OpenDialog or SaveDialog and answers the chosen file, or an empty
    // text when the user cancelled. Tests put a stand-in here.
    std::function<QString(QFileDialog &)> RunFileDialog;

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
    // What the field validation looks at, read from the controls.
    TFieldValues FormFieldValues() const;
    // The field validation over the current fields: shows and logs the
    // first faulty field, shows a port or time-out that is no number.
    bool ValidateFields() const;
    // The last text the live check of one of the twelve checked edits
    // accepted (empty for any other edit).
    QString LastAcceptedText(const QLineEdit *edit) const { return m_lastAccepted.value(edit); }

    // --- groups -------------------------------------------------------------
    QGroupBox *GroupVorlenta, *GroupVorlNet, *GroupDetails, *GroupDouchette;
    QGroupBox *GroupWifi, *GroupNetwork, *GroupWLAN, *GroupSecurity;
    QGroupBox *GroupInfos;
    QListWidget *ListInfos;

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

public slots:
    void GroupVorlentaClick();
    void GroupWifiClick();
    void GroupInfosClick();
    void GroupVorlNetClick();
    void GroupDouchetteClick();
    void GroupDetailsClick();
    void GroupNetworkClick();
    void GroupWLANClick();
    void GroupSecurityClick();
    void TimerBlinkMessageTimer();
    void btnSearchCOMClick();
    void FileExitExecute();
    // The system asked the program to stop (Ctrl+C, a termination signal):
    // dismisses the modal dialogs in front, then closes as FileExit does.
    void CloseFromSystem();
    void HelpAboutExecute();

    // File actions and the security boxes (form_mapping.cpp).
    void FileNewExecute();
    void FileOpenExecute();
    void FileSaveExecute();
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

    // Live checks of the edits (field_checks.cpp).
    void EditServerIpChange();
    void EditLocalIpChange();
    void EditSubnetMaskChange();
    void EditDNSChange();
    void EditGatewayChange();
    void EditServerPortChange();
    void EditTimeOutChange();
    void EditVorlPasswordChange();
    void CheckMD5Click();
    void EditWepKey1Change();
    void EditWepKey2Change();
    void EditWepKey3Change();
    void EditWepKey4Change();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormCloseQuery();
    void FormDestroy();

    void BuildActions();
    void BuildMenu();
    void BuildToolBar();
    void BuildTopBar();
    void BuildGroups();
    void BuildVorlNet();
    void BuildDetails();
    void BuildDouchette();
    void BuildWifi();
    void UpdateEditActions();
    void FlipGroup(QGroupBox *group);
    void FlipInnerGroup(QGroupBox *group);
    void RunHook(const std::function<void(TMainForm &)> &hook);

    // field_checks.cpp: the handlers of the fields, connected so that the
    // toolkit's events follow the three control-event rules.
    void ConnectFieldHandlers();
    // Runs a live check on a checked edit's state and last accepted text,
    // then applies the outcome to the widget without re-running the check.
    void RunEditCheck(QLineEdit *edit, const std::function<void(TCheckedEdit &)> &check);
    void EditWepKeyChange(int number);
    void CheckHexaWepKeyClick(int number);
    // form_mapping.cpp
    void SetWepControlsEnabled(bool enabled);
    // Puts a text from a configuration into one of the twelve checked edits
    // whole, without its live check: it becomes the last accepted text and
    // the look says whether it will pass the field validation.
    void PutAcceptedText(QLineEdit *edit, const QString &text);
    QLineEdit *WepKeyEdit(int number) const;
    int WepKeyNumber(const QLineEdit *edit) const; // 1..4, 0 for another edit
    QCheckBox *HexaBox(int number) const;

    QHash<const QLineEdit *, QString> m_lastAccepted;

    TMainFormOptions m_options;
    TMainFormHooks m_hooks;
    std::unique_ptr<TComCipher80XX> m_driver;
    std::unique_ptr<TError> m_error;
    std::unique_ptr<TConfigFile> m_settings;
    QWidget *m_client = nullptr;
    TAboutBox *m_aboutBox = nullptr;
    TProgressBox *m_progressBox = nullptr;
    bool m_destroyed = false;
};
