/*
 * Binds the window's scanner actions and port controls to a scanner controller it creates as its
 * own child. Each action hands the controller a port choice read from the port list and the two
 * check boxes; the controller's signals come back to the main window (status, blinking prompt,
 * progress box, "Scan Infos", configuration into the form) and to ApplyState, which recomputes
 * every scanner control's enabled state, text and picture. A link that comes up records its port
 * in config.txt, and a stopped exchange ends in ResumeClose, which finishes the window's put-off
 * close.
 */
#include "scanner_actions.h"

#include "appinfo.h"
#include "config_form.h"
#include "icons.h"
#include "log.h"
#include "main_window.h"
#include "progress_box.h"
#include "result.h"
#include "settings.h"
#include "window_style.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace {
// The image numbers of the actions' pictures.
const char *const kImageIndex = "ImageIndex";
constexpr int kImageConnect = 13;
constexpr int kImageDisconnect = 5;
constexpr int kImageGetConfig = 3;
constexpr int kImageLoadConfig = 4;
constexpr int kImageGetInfos = 12;
} // namespace

TScannerActions::TScannerActions(TMainForm &form, const TScannerLinkSetup &setup, const TScannerControls &controls)
    : QObject(&form), m_form(form), m_controls(controls), m_controller(new TScannerController(setup, this))
{
    setObjectName(QStringLiteral("ScannerActions"));

    // Tag 0 means no connect is pending; ApplyState raises it to 1 while connecting and drops it
    // back to 0 only once the controller is idle.
    SetTag(controls.ScanConnect, 0);
    controls.ScanConnect->setProperty(kImageIndex, kImageConnect);
    controls.ScanGetConfig->setProperty(kImageIndex, kImageGetConfig);
    controls.ScanLoadConfig->setProperty(kImageIndex, kImageLoadConfig);
    controls.ScanGetInfos->setProperty(kImageIndex, kImageGetInfos);

    connect(controls.ScanConnect, &QAction::triggered, this, &TScannerActions::ScanConnectExecute);
    connect(controls.ScanGetConfig, &QAction::triggered, this, &TScannerActions::ScanGetConfigExecute);
    connect(controls.ScanLoadConfig, &QAction::triggered, this, &TScannerActions::ScanLoadConfigExecute);
    connect(controls.ScanGetInfos, &QAction::triggered, this, &TScannerActions::ScanGetInfosExecute);

    TScannerController *controller = m_controller;
    connect(controller, &TScannerController::StateChanged, this, &TScannerActions::ApplyState);
    connect(controller, &TScannerController::StatusChanged, &form, &TMainForm::ShowScanStatus);
    connect(controller, &TScannerController::PromptChanged, &form, &TMainForm::ShowPrompt);
    // The list's current entry follows the port the controller is trying.
    connect(controller, &TScannerController::PortTried, controls.ComboComPort, &QComboBox::setCurrentIndex);
    connect(controller, &TScannerController::LinkUp, this, &TScannerActions::RecordPort);
    connect(controller, &TScannerController::TransferStarted, &form, &TMainForm::InitMessageForm);
    connect(controller, &TScannerController::Progress, &form, &TMainForm::OnReceiveBloc);
    connect(controller, &TScannerController::TransferEnded, &form, &TMainForm::HideMessageForm);
    connect(controller, &TScannerController::InfosChanged, &form, &TMainForm::ShowInfos);
    connect(controller, &TScannerController::InfosDone, &form, &TMainForm::InfosDone);
    // The form is this object's parent, so the reference the lambda keeps outlives the connection.
    connect(controller, &TScannerController::ConfigReceived, this,
            [&form](const TXMLConfigType &root) { form.Form().ConfigToForm(root); });
    connect(controller, &TScannerController::Failed, this, [](const TResult &result) { ReportFailure(result); });
    connect(controller, &TScannerController::Stopped, this, &TScannerActions::ResumeClose);
}

TPortChoice TScannerActions::PortChoice() const
{
    TPortChoice choice;
    choice.Auto = m_controls.CheckAutoConnect->isChecked();
    choice.Cradle = m_controls.CheckCraddle->isChecked();
    const QComboBox *ports = m_controls.ComboComPort;
    // In automatic mode every entry is offered in list order, starting from the current one; with
    // no current entry (index -1) Selected is clamped to 0, the first port.
    if (choice.Auto) {
        for (int i = 0; i < ports->count(); ++i)
            choice.Ports.append(ports->itemText(i));
        choice.Selected = qMax(0, ports->currentIndex());
    } else {
        // The entry shown, which may be a device path typed into the list.
        choice.Ports.append(ports->currentText());
    }
    return choice;
}

bool TScannerActions::ConnectScan()
{
    return m_controller->ConnectScan(PortChoice());
}

void TScannerActions::ScanConnectExecute()
{
    m_controller->ConnectOrDisconnect(PortChoice());
}

// Runs on LinkUp; storing the port as DefaultCom lets the next start-up's port search select it
// again.
void TScannerActions::RecordPort(const QString &portName)
{
    TConfigFile &settings = m_form.Settings();
    settings.AutoPort = m_controls.CheckAutoConnect->isChecked();
    settings.DefaultCom = portName;
    // The link is up whatever becomes of the file: the failure is only
    // logged, and the next successful connect writes the file again.
    QString reason;
    if (!WriteSettings(settings, AppDir(), m_form.CredentialStore(), &reason))
        WriteLog(QStringLiteral("config.txt non enregistré : ") + reason);
}

void TScannerActions::RefreshPorts(const std::function<void()> &search)
{
    m_controller->RefreshPorts(search);
}

void TScannerActions::SetStagingOpen(bool open)
{
    // An unchanged flag returns early, so repeated calls leave the controls as they are.
    if (m_stagingOpen == open)
        return;
    m_stagingOpen = open;
    ApplyState();
}

void TScannerActions::ScanGetInfosExecute()
{
    m_controller->GetInfos();
}

void TScannerActions::ScanGetConfigExecute()
{
    m_controller->GetConfig();
}

void TScannerActions::ScanLoadConfigExecute()
{
    // The configuration is passed as a function rather than a value, so the form is read only when
    // the controller calls it.
    m_controller->LoadConfig([this] { return m_form.Form().FormToConfig(); }, m_controls.VerifyAfterLoad1->isChecked());
}

void TScannerActions::ApplyState()
{
    const bool linked = m_controller->Linked();
    const bool idle = !m_controller->Busy();
    QAction *connectAction = m_controls.ScanConnect;
    // The connect action's Tag guards a connect from its start until the
    // information block that follows it has been read.
    if (m_controller->State() == TScannerState::Connecting)
        SetTag(connectAction, 1);
    else if (idle)
        SetTag(connectAction, 0);
    // The icon is reloaded only when the picture number changes, e.g. from 13 (connect) to 5
    // (disconnect) when the link comes up.
    const int image = linked ? kImageDisconnect : kImageConnect;
    if (connectAction->property(kImageIndex).toInt() != image) {
        connectAction->setProperty(kImageIndex, image);
        connectAction->setIcon(AppIcon(linked ? TIconId::Disconnect : TIconId::Connect));
    }
    connectAction->setText(linked ? QStringLiteral("Déconnec&ter") : QStringLiteral("Connec&ter"));
    SetHelp(connectAction, linked ? QStringLiteral("Déconnecter|Déconnecter la douchette")
                                  : QStringLiteral("Connecter|Connecter la douchette"));

    const bool staging = m_stagingOpen;
    // While the staging window is open, the action stays enabled only as "Déconnecter": open and
    // not linked gives false, open and linked gives true when idle and no connect is pending.
    connectAction->setEnabled(idle && Tag(connectAction) == 0 && (linked || !staging));
    for (QAction *transfer : {m_controls.ScanGetConfig, m_controls.ScanLoadConfig, m_controls.ScanGetInfos})
        transfer->setEnabled(idle && linked && !staging);
    // The port controls are locked during any exchange and while staging, so the port choice
    // cannot change under the controller.
    for (QWidget *control : std::initializer_list<QWidget *>{m_controls.btnSearchCOM, m_controls.ComboComPort,
                                                             m_controls.CheckAutoConnect, m_controls.CheckCraddle})
        control->setEnabled(idle && !staging);
    // The staging item is optional and, unlike the transfers, depends only on the controller being
    // idle, whether linked or not.
    if (m_controls.Staging1)
        m_controls.Staging1->setEnabled(idle);
}

void TScannerActions::ResumeClose()
{
    // Nothing was shown for the stopped exchange; what it left up goes, and
    // the close the window put off completes once the handler has returned.
    m_form.ShowPrompt({});
    // The box refuses only spontaneous closes, so this hide from the program always takes it down.
    m_form.ProgressBox()->hide();
    QTimer::singleShot(0, &m_form, [form = &m_form] { form->close(); });
}
