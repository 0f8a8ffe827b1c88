#pragma once
// The main window's frame: menu, tool bar, top bar, the scanner information
// list and the status bar; the start-up and shutdown sequences, the
// collapsible group layout, the titles, the blinking message, the About box
// and the progress window. It owns the program's long-lived objects
// (settings record, error translator) and the window's parts: the
// configuration form with its checked edits, the file actions, the scanner
// actions (bound to the scanner controller, which owns the serial driver),
// and the web side (session record, connection test, login entry points).
//
// The window's "client area" is everything below the menu bar, as on
// Windows: the central widget holds the tool bar, the top bar, the groups
// and the status bar, so the layout figures of UpdateWindows are the central
// widget's own coordinates and its size is the client size. On a screen
// too small for it, the window shrinks to the screen and the groups scroll
// in the band between the bars, still placed in those coordinates.

#include "appinfo.h"
#include "error.h"
#include "port_search.h"
#include "settings.h"

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QTreeWidget;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTimer;
class QToolBar;
class TAboutBox;
class TConfigForm;
enum class TFormGroup;
class TFileActions;
class TProgressBox;
class TWebActions;
class TScannerActions;
class TStagingWindow;
struct TStagingPort;
class TMainForm;

// The steps of start-up and shutdown that belong to other subsystems. Each
// is optional; an empty one is skipped. The program fills them as those
// subsystems land; tests use them to watch the order of the sequences.
struct TMainFormHooks
{
    // Once config.txt is read into Settings(): create the web-session
    // record and copy login and password into it.
    std::function<void(TMainForm &)> CreateWebSession;
    // Filling the drop-down lists, then putting the default values into the
    // fields; the window runs the form's own unless a caller watches them.
    std::function<void(TMainForm &)> FillChoiceLists;
    std::function<void(TMainForm &)> InitFormValues;
    // The port search, at start-up and by "Actualiser COM".
    std::function<void(TMainForm &)> SearchValidePortCom;
    // Once the title says "Connexion en cours...": start the connection test.
    std::function<void(TMainForm &)> StartConnectionTest;
    // Shutdown begins here: stop the connection-test thread and wait for its end.
    std::function<void(TMainForm &)> StopConnectionTest;
    // Then, when the port is open, end the link and close it.
    std::function<void(TMainForm &)> EndScannerLink;
    // Then release the serial driver and the web-session record.
    std::function<void(TMainForm &)> ReleaseObjects;
};

struct TMainFormOptions
{
    QStringList Arguments;                       // command-line words, program name excluded
    QString AppDirectory;                        // empty: the executable's folder
    QString ExecutablePath;                      // whose date is BuildDate; empty: the running program
    TCredentialStore *CredentialStore = nullptr; // for the kept password; null: the system's
    // The screen's available area that the window must fit in; empty: that
    // of the screen the window is on.
    std::function<QRect()> ScreenArea;
    TMainFormHooks Hooks;
};

class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(TMainFormOptions options = {}, QWidget *parent = nullptr);
    ~TMainForm() override;

    // --- the window's parts -------------------------------------------------
    TConfigForm &Form() const { return *m_form; }
    TFileActions &Files() const { return *m_files; }
    TWebActions &Web() const { return *m_web; }
    TScannerActions &Scanner() const { return *m_scanner; }

    // --- layout -----------------------------------------------------------
    void UpdateWindows();

    // --- secondary windows -------------------------------------------------
    TAboutBox *AboutBox() const { return m_aboutBox; }
    // "Préparation en série", once the menu item has opened it.
    TStagingWindow *StagingWindow() const { return m_staging; }
    TProgressBox *ProgressBox() const { return m_progressBox; }
    void InitMessageForm(const QString &text);
    void OnReceiveBloc(int position, int maximum);
    void HideMessageForm();

    // --- long-lived objects and start-up values ------------------------------
    TError *ErrorTranslator() const { return m_error.get(); }
    // The settings record (config.txt), read at start-up.
    TConfigFile &Settings() { return *m_settings; }
    // The mode words of the arguments, read at start-up.
    const TModeWords &Modes() const { return m_modes; }
    // Where the settings file's password goes.
    TCredentialStore &CredentialStore() const;
    // The port search over the given device names, at start-up and by
    // "Actualiser COM": refills the port list and selects its first entry, or
    // the settings' DefaultCom while that port exists (added to the list
    // when the search did not find it).
    // Each entry's drop-down line and tool tip tell what is plugged in
    // behind it (labeler, SerialPortLabel when empty); its text stays the
    // port's name.
    void SearchPorts(const QStringList &candidates, const TPortLabeler &labeler = {});
    // The scanner link's share of shutdown: when the port is open, end the
    // link and close it (the controller's EndLink).
    void EndScannerLink();

    // The title as start-up builds it, before " -  Connexion en cours...".
    QString StartupTitle() const;

    // --- the scanner information ---------------------------------------------
    // Replaces what "Scan Infos" shows by these "label<TAB>value" lines (an
    // entry without a value spans both columns); the label column is as
    // wide as the longest label. An empty list empties it.
    void ShowInfos(const QStringList &lines);
    // What "Scan Infos" shows, one "label<TAB>value" line per row.
    QStringList InfosLines() const;
    // After "Scan Infos": the group opens when the block was read; the
    // layout follows either way.
    void InfosDone(bool read);
    // The outcome of a scanner action in the status bar; empty clears it.
    void ShowScanStatus(const QString &text);
    // The prompt that blinks in the tool bar while the scanner is awaited;
    // empty stops it and clears the tool bar's message.
    void ShowPrompt(const QString &text);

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
    // "Préparation en série...": the form's configuration, validated as
    // Load Config validates it, into the staging window, which then shows;
    // during a run the window only comes to the front.
    void Staging1Click();
    void FileExitExecute();
    // The system asked the program to stop (Ctrl+C, a termination signal):
    // dismisses the modal dialogs in front, then closes as FileExit does.
    void CloseFromSystem();
    void HelpAboutExecute();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // --- actions (ActionList1) ----------------------------------------------
    QAction *FileNew, *FileOpen, *FileSave, *FileDownload, *FileUpload, *FileExit;
    QAction *EditCut1, *EditCopy1, *EditPaste1;
    QAction *HelpAbout;
    QAction *ScanConnect, *ScanGetConfig, *ScanLoadConfig, *ScanGetInfos;

    // --- menu items ----------------------------------------------------------
    // Each item mirrors its action under a name of its own (FileNewItem,
    // Connect1...), kept as its object name: the window needs no pointer to
    // those, only to the ones below.
    QMenuBar *MainMenu1;
    // "Connexion au service web...": the login dialog, which the window
    // offers nowhere else (TWebActions runs it).
    QAction *FileWebLoginItem;
    // Checkable, checked at start: Load Config reads the scanner's copy back.
    QAction *VerifyAfterLoad1;
    QAction *Staging1;

    // --- tool bar, top bar, status bar ----------------------------------------
    // The tool buttons are the tool bar's (ToolBtnNew... by object name).
    QToolBar *ToolBar1;
    QLabel *LabelMessage;
    QFrame *Panel1;
    QLabel *LblFileName, *LabelLogin;
    QPushButton *btnSearchCOM;
    QComboBox *ComboComPort;
    QCheckBox *CheckAutoConnect, *CheckCraddle;
    QStatusBar *StatusBar;
    // In the status bar, on its right, always: the web service's state, the
    // last failure's reason as its tool tip.
    QLabel *LabelWebStatus;
    QTimer *TimerBlinkMessage;
    QGroupBox *GroupInfos;
    // Two columns, label and value, without a header.
    QTreeWidget *ListInfos;
    // In the status bar, on its left: what the last scanner action came to
    // (a normal widget, so that a hover tip covers it only while it shows);
    // ShowScanStatus sets it.
    QLabel *LabelScanStatus = nullptr;
    // What the prompt's blinking shows every other beat.
    QString BlinkText;

    void FormCreate();
    void FormDestroy();

    void BuildActions();
    void BuildMenu();
    void BuildToolBar();
    void BuildTopBar();
    void BuildGroupsScroll();
    void BuildInfos();
    void UpdateEditActions();
    // Sizes the client area to the groups' layout, or to the screen when
    // that is smaller.
    void FitToScreen();
    QSize ClientRoom() const;
    void FlipGroup(TFormGroup group);
    void FlipInnerGroup(TFormGroup group);
    void RunHook(const std::function<void(TMainForm &)> &hook);
    // The port list's entries for the staging window.
    QList<TStagingPort> PortEntries() const;
    void CreateStagingWindow();

    TMainFormOptions m_options;
    TMainFormHooks m_hooks;
    std::unique_ptr<TError> m_error;
    std::unique_ptr<TConfigFile> m_settings;
    TModeWords m_modes;
    QWidget *m_client = nullptr;
    QScrollArea *m_scroll = nullptr;
    // Holds the form and "Scan Infos" in the client area's coordinates.
    QWidget *m_groupsLayer = nullptr;
    QSize m_contentSize; // the client size the layout asks for
    TConfigForm *m_form = nullptr;
    TFileActions *m_files = nullptr;
    TWebActions *m_web = nullptr;
    TScannerActions *m_scanner = nullptr;
    TAboutBox *m_aboutBox = nullptr;
    TProgressBox *m_progressBox = nullptr;
    TStagingWindow *m_staging = nullptr;
    // The system asked the program to end: a staging run is stopped
    // without a question.
    bool m_closeFromSystem = false;
    // A close stopped the staging run and comes again once it has ended.
    bool m_closeAfterStaging = false;
    bool m_destroyed = false;
};
