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
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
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

const char *const kPrompt = " Connecter la douchette en configuration facile...";
} // namespace

// One exchange on the line, from a handler's entry to its return. Entered
// only when no other exchange runs and the window is not closing.
class TScannerActions::TExchange
{
public:
    explicit TExchange(TScannerActions &actions)
        : m_actions(actions), m_entered(!actions.m_busy && !actions.m_form.CloseRequested)
    {
        if (!m_entered)
            return;
        m_actions.m_busy = true;
        // What the previous action came to no longer stands once another
        // one starts.
        m_actions.m_form.ShowScanStatus({});
        m_actions.ApplyState();
    }
    ~TExchange()
    {
        if (!m_entered)
            return;
        m_actions.m_busy = false;
        m_actions.ExchangeEnded();
    }
    TExchange(const TExchange &) = delete;
    TExchange &operator=(const TExchange &) = delete;

    bool Entered() const { return m_entered; }

private:
    TScannerActions &m_actions;
    bool m_entered;
};

namespace {
TConnectScanHooks ConnectHooks(TMainForm &form)
{
    TConnectScanHooks hooks;
    hooks.ProcessMessages = [] { QCoreApplication::processEvents(); };
    hooks.CloseRequested = [&form] { return form.CloseRequested; };
    hooks.SelectPort = [&form](int index) { form.ComboComPort->setCurrentIndex(index); };
    hooks.Prompt = [&form](bool on) {
        if (on) {
            form.BlinkText = QString::fromUtf8(kPrompt);
            form.TimerBlinkMessage->start();
        } else {
            form.TimerBlinkMessage->stop();
            form.LabelMessage->clear();
        }
    };
    return hooks;
}
} // namespace

TScannerActions::TScannerActions(TMainForm &form)
    : QObject(&form), m_form(form), m_session(form.Driver(), m_values, [this, &form] {
          TScannerSessionHooks hooks;
          hooks.Connect = ConnectHooks(form);
          hooks.Connected = [this] { OnConnected(); };
          hooks.TransferStarts = [&form](const QString &title) { form.InitMessageForm(title); };
          hooks.Progress = [&form](int position, int maximum) { form.OnReceiveBloc(position, maximum); };
          return hooks;
      }())
{
    setObjectName(QStringLiteral("ScannerActions"));
    // Every wait of the driver ends at its next turn once the window is
    // asked to close.
    form.Driver().SetCancel([&form] { return form.CloseRequested; });

    SetTag(form.ScanConnect, 0);
    form.ScanConnect->setProperty(kImageIndex, kImageConnect);
    form.ScanGetConfig->setProperty(kImageIndex, kImageGetConfig);
    form.ScanLoadConfig->setProperty(kImageIndex, kImageLoadConfig);
    form.ScanGetInfos->setProperty(kImageIndex, kImageGetInfos);

    connect(form.ScanConnect, &QAction::triggered, this, &TScannerActions::ScanConnectExecute);
    connect(form.ScanGetConfig, &QAction::triggered, this, &TScannerActions::ScanGetConfigExecute);
    connect(form.ScanLoadConfig, &QAction::triggered, this, &TScannerActions::ScanLoadConfigExecute);
    connect(form.ScanGetInfos, &QAction::triggered, this, &TScannerActions::ScanGetInfosExecute);
}

TPortChoice TScannerActions::PortChoice() const
{
    TPortChoice choice;
    choice.Auto = m_form.CheckAutoConnect->isChecked();
    choice.Cradle = m_form.CheckCraddle->isChecked();
    const QComboBox *ports = m_form.ComboComPort;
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
    const TPortChoice choice = PortChoice();
    return ::ConnectScan(m_form.Driver(), choice.Ports, choice.Selected, choice.Auto, choice.Cradle,
                         ConnectHooks(m_form));
}

void TScannerActions::ScanConnectExecute()
{
    TExchange exchange(*this);
    if (!exchange.Entered())
        return;
    // The port's state decides, not the caption.
    if (m_form.Driver().Opened()) {
        Disconnect();
        return;
    }
    QAction *action = m_form.ScanConnect;
    if (Tag(action) != 0)
        return;
    SetTag(action, 1);
    ApplyState();

    // On failure the session has closed the port and logged it; the
    // driver's error is not shown in a box, only why in the status bar.
    if (m_session.Connect(PortChoice()).Ok()) {
        GetInfos();
    } else {
        m_linked = false;
        m_form.ShowScanStatus(m_session.ConnectFailure());
    }

    SetTag(action, 0);
}

void TScannerActions::OnConnected()
{
    m_linked = true;
    ApplyState();
    TConfigFile &settings = m_form.Settings();
    settings.AutoPort = m_form.CheckAutoConnect->isChecked();
    settings.DefaultCom = m_form.Driver().PortName();
    // The link is up whatever becomes of the file: the failure is only
    // logged, and the next successful connect writes the file again.
    QString reason;
    if (!WriteSettings(settings, AppDir(), m_form.CredentialStore(), &reason))
        WriteLog(QStringLiteral("config.txt non enregistré : ") + reason);
}

void TScannerActions::Disconnect()
{
    m_session.Disconnect();
    m_linked = false;
    ApplyState();
}

void TScannerActions::RefreshPorts(const std::function<void()> &search)
{
    TExchange exchange(*this);
    if (!exchange.Entered())
        return;
    // The search opens every port with the same driver: a link left up
    // would be closed under the window's "connected" state.
    if (m_form.Driver().Opened())
        Disconnect();
    if (search)
        search();
}

void TScannerActions::ScanGetInfosExecute()
{
    TExchange exchange(*this);
    if (exchange.Entered())
        GetInfos();
}

void TScannerActions::GetInfos()
{
    QStringList lines;
    const TResult result = m_session.GetInfos(lines);
    m_form.HideMessageForm();
    m_form.ShowInfos({});
    if (m_form.CloseRequested)
        return;
    if (result.Ok()) {
        m_form.ShowInfos(lines);
        SetGroupTag(m_form.GroupInfos, 1);
    } else {
        ReportFailure(result);
    }
    m_form.UpdateWindows();
}

void TScannerActions::ScanGetConfigExecute()
{
    TExchange exchange(*this);
    if (!exchange.Entered())
        return;
    std::optional<TXMLConfigType> document;
    const TResult result = m_session.GetConfig(document);
    m_form.HideMessageForm();
    if (m_form.CloseRequested)
        return;
    // Only an image that read cleanly reaches the fields, all of them or
    // none (as File Open).
    if (document)
        m_form.Form().ConfigToForm(*document);
    else
        ReportFailure(result);
}

void TScannerActions::ScanLoadConfigExecute()
{
    TExchange exchange(*this);
    if (!exchange.Entered())
        return;
    // A faulty field has been shown and logged: nothing is sent.
    const std::optional<TXMLConfigType> root = m_form.Form().FormToConfig();
    if (!root)
        return;
    m_session.SetVerifyAfterLoad(m_form.VerifyAfterLoad1->isChecked());
    const TResult result = m_session.LoadValidatedConfig(*root);
    // The box opens with the transfer: not when the writer refused the
    // document.
    const bool boxShown = m_form.ProgressBox()->isVisible();
    if (m_form.CloseRequested)
        return;
    // In front of the progress box, which stays behind the message.
    const TScannerSession::TLoadReport report = m_session.ReportLoad(result);
    if (report.Shown)
        ReportFailure(*report.Shown);
    if (boxShown)
        m_form.HideMessageForm();
    m_form.ShowScanStatus(report.Status);
}

void TScannerActions::ApplyState()
{
    QAction *connectAction = m_form.ScanConnect;
    const int image = m_linked ? kImageDisconnect : kImageConnect;
    if (connectAction->property(kImageIndex).toInt() != image) {
        connectAction->setProperty(kImageIndex, image);
        connectAction->setIcon(AppIcon(m_linked ? TIconId::Disconnect : TIconId::Connect));
    }
    connectAction->setText(m_linked ? QStringLiteral("Déconnec&ter") : QStringLiteral("Connec&ter"));
    SetHelp(connectAction, m_linked ? QStringLiteral("Déconnecter|Déconnecter la douchette")
                                    : QStringLiteral("Connecter|Connecter la douchette"));

    const bool idle = !m_busy;
    connectAction->setEnabled(idle && Tag(connectAction) == 0);
    for (QAction *transfer : {m_form.ScanGetConfig, m_form.ScanLoadConfig, m_form.ScanGetInfos})
        transfer->setEnabled(idle && m_linked);
    for (QWidget *control : std::initializer_list<QWidget *>{m_form.btnSearchCOM, m_form.ComboComPort,
                                                             m_form.CheckAutoConnect, m_form.CheckCraddle})
        control->setEnabled(idle);
}

void TScannerActions::ExchangeEnded()
{
    if (m_form.CloseRequested) {
        // The exchange stopped at a wait: nothing was shown for it. The
        // link is ended as shutdown would, and the close the window put off
        // completes once this handler has returned.
        m_form.TimerBlinkMessage->stop();
        m_form.LabelMessage->clear();
        m_form.ProgressBox()->hide();
        m_session.EndLink();
        m_linked = false;
        ApplyState();
        QTimer::singleShot(0, &m_form, [form = &m_form] { form->close(); });
        return;
    }
    // A link whose port went away is shown as what it is.
    m_linked = m_linked && m_form.Driver().Opened();
    // "Scan Infos" tells of the scanner on the line, and of none once the
    // link has ended, whichever way (disconnect, lost port, failed connect).
    if (!m_linked)
        m_form.ShowInfos({});
    ApplyState();
}
