#include "scanner_controller.h"

#include "port_search.h"

namespace {
const char *const kPrompt = " Connecter la douchette en configuration facile...";
} // namespace

// One exchange on the line, from an operation's entry to its return.
// Entered only when no other exchange runs and no close was requested.
class TScannerController::TExchange
{
public:
    TExchange(TScannerController &controller, TScannerState state)
        : m_controller(controller), m_entered(!controller.m_busy && !controller.m_closeRequested)
    {
        if (!m_entered)
            return;
        m_controller.m_busy = true;
        // What the previous operation came to no longer stands once another
        // one starts.
        emit m_controller.StatusChanged({});
        m_controller.SetState(state);
    }
    ~TExchange()
    {
        if (!m_entered)
            return;
        m_controller.m_busy = false;
        m_controller.ExchangeEnded();
    }
    TExchange(const TExchange &) = delete;
    TExchange &operator=(const TExchange &) = delete;

    bool Entered() const { return m_entered; }

private:
    TScannerController &m_controller;
    bool m_entered;
};

TScannerController::TScannerController(const TScannerLinkSetup &setup, QObject *parent)
    : QObject(parent), m_driver(std::make_unique<TComCipher80XX>(setup.Ports, setup.Tick, setup.ProcessMessages)),
      m_tick(setup.Tick), m_processMessages(setup.ProcessMessages)
{
    setObjectName(QStringLiteral("ScannerController"));
    m_driver->SetPortName(setup.PortName);
    m_driver->SetDataBits(setup.DataBits);
    m_driver->SetParity(setup.Parity);
    m_driver->SetSpeed(setup.Speed);
    // Every wait of the driver ends at its next turn once a close is asked.
    m_driver->SetCancel([this] { return m_closeRequested; });

    TScannerSessionHooks hooks;
    hooks.Connect = ConnectHooks();
    hooks.Connected = [this] {
        m_linked = true;
        // Still one exchange: the information block is read next.
        SetState(TScannerState::Busy);
        emit LinkUp(m_driver->PortName());
    };
    hooks.TransferStarts = [this](const QString &caption) {
        m_transferShown = true;
        emit TransferStarted(caption);
    };
    hooks.Progress = [this](int position, int maximum) { emit Progress(position, maximum); };
    m_session = std::make_unique<TScannerSession>(*m_driver, m_values, std::move(hooks));
}

TScannerController::~TScannerController() = default;

TConnectScanHooks TScannerController::ConnectHooks()
{
    TConnectScanHooks hooks;
    hooks.Tick = m_tick;
    hooks.ProcessMessages = m_processMessages;
    hooks.CloseRequested = [this] { return m_closeRequested; };
    hooks.SelectPort = [this](int index) { emit PortTried(index); };
    hooks.Prompt = [this](bool on) { emit PromptChanged(on ? QString::fromUtf8(kPrompt) : QString()); };
    return hooks;
}

void TScannerController::SetState(TScannerState state)
{
    // The link going up or down on a busy line changes what the window
    // shows as much as the state does.
    if (state == m_state && m_linked == m_announcedLinked)
        return;
    m_state = state;
    m_announcedLinked = m_linked;
    emit StateChanged(state);
}

bool TScannerController::ConnectScan(const TPortChoice &choice)
{
    return ::ConnectScan(*m_driver, choice.Ports, choice.Selected, choice.Auto, choice.Cradle, ConnectHooks());
}

bool TScannerController::ConnectOrDisconnect(const TPortChoice &choice)
{
    TExchange exchange(*this, TScannerState::Busy);
    if (!exchange.Entered())
        return false;
    if (m_driver->Opened()) {
        Disconnect();
        return true;
    }
    SetState(TScannerState::Connecting);
    // On failure the session has closed the port and logged it; the
    // driver's error is not shown in a box, only why in the status bar.
    if (m_session->Connect(choice).Ok()) {
        ReadInfos();
    } else {
        m_linked = false;
        emit StatusChanged(m_session->ConnectFailure());
    }
    return true;
}

void TScannerController::Disconnect()
{
    m_session->Disconnect();
    m_linked = false;
    SetState(m_state);
}

bool TScannerController::RefreshPorts(const std::function<void()> &search)
{
    TExchange exchange(*this, TScannerState::Busy);
    if (!exchange.Entered())
        return false;
    // The search opens every port with the same driver: a link left up
    // would be closed under the window's "connected" state.
    if (m_driver->Opened())
        Disconnect();
    if (search)
        search();
    return true;
}

QStringList TScannerController::SearchPorts(const QStringList &candidates)
{
    QStringList ports;
    SearchValidePortCom(*m_driver, ports, candidates);
    return ports;
}

bool TScannerController::PortExists(const QString &name)
{
    return ::PortExists(*m_driver, name);
}

bool TScannerController::GetInfos()
{
    TExchange exchange(*this, TScannerState::Busy);
    if (exchange.Entered())
        ReadInfos();
    return exchange.Entered();
}

void TScannerController::ReadInfos()
{
    QStringList lines;
    const TResult result = m_session->GetInfos(lines);
    m_transferShown = false;
    emit TransferEnded();
    emit InfosChanged({});
    if (m_closeRequested)
        return;
    if (result.Ok())
        emit InfosChanged(lines);
    else
        emit Failed(result);
    emit InfosDone(result.Ok());
}

bool TScannerController::GetConfig()
{
    TExchange exchange(*this, TScannerState::Busy);
    if (!exchange.Entered())
        return false;
    std::optional<TXMLConfigType> document;
    const TResult result = m_session->GetConfig(document);
    m_transferShown = false;
    emit TransferEnded();
    if (m_closeRequested)
        return true;
    // Only an image that read cleanly reaches the fields, all of them or
    // none (as File Open).
    if (document)
        emit ConfigReceived(*document);
    else
        emit Failed(result);
    return true;
}

bool TScannerController::LoadConfig(const std::function<std::optional<TXMLConfigType>()> &document, bool verify)
{
    TExchange exchange(*this, TScannerState::Busy);
    if (!exchange.Entered())
        return false;
    // A faulty field has been shown and logged: nothing is sent.
    const std::optional<TXMLConfigType> root = document ? document() : std::nullopt;
    if (!root)
        return true;
    m_session->SetVerifyAfterLoad(verify);
    const TResult result = m_session->LoadValidatedConfig(*root);
    // The progress window opens with the transfer: not when the writer
    // refused the document.
    const bool transferShown = m_transferShown;
    if (m_closeRequested)
        return true;
    // In front of the progress window, which stays behind the message.
    const TScannerSession::TLoadReport report = m_session->ReportLoad(result);
    if (report.Shown)
        emit Failed(*report.Shown);
    if (transferShown) {
        m_transferShown = false;
        emit TransferEnded();
    }
    emit StatusChanged(report.Status);
    return true;
}

bool TScannerController::RequestClose()
{
    m_closeRequested = true;
    if (!m_busy)
        return true;
    SetState(TScannerState::Closing);
    return false;
}

void TScannerController::EndLink()
{
    m_session->EndLink();
    m_linked = false;
}

void TScannerController::ExchangeEnded()
{
    if (m_closeRequested) {
        // The exchange stopped at a wait: nothing was announced for it. The
        // link is ended as shutdown would end it.
        m_transferShown = false;
        m_session->EndLink();
        m_linked = false;
        SetState(TScannerState::Idle);
        emit Stopped();
        return;
    }
    // A link whose port went away is shown as what it is.
    m_linked = m_linked && m_driver->Opened();
    // "Scan Infos" tells of the scanner on the line, and of none once the
    // link has ended, whichever way (disconnect, lost port, failed connect).
    if (!m_linked)
        emit InfosChanged({});
    SetState(m_linked ? TScannerState::Connected : TScannerState::Idle);
}
