/*
 * Connects the main window's web controls to the session record and the connection-test thread.
 * The constructor hooks the login label through an event filter and the three actions to their
 * slots. CreateWebSession builds the record from the settings; ThreadTestConnexion then starts one
 * thread on it, whose state and titles reach the status field and the caption through queued
 * connections. StopConnectionTest must come before ReleaseWebSession, and UseWebService places
 * both in the window's shutdown steps.
 */
#include "web_actions.h"

#include "login_form.h"
#include "main_window.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>

TWebActions::TWebActions(TMainForm &window, TCredentialStore &store, const TWebControls &controls)
    : QObject(&window), m_window(window), m_store(store), m_controls(controls)
{
    // A QLabel has no click signal: eventFilter turns its left-button releases into
    // LabelLoginClick.
    controls.LabelLogin->installEventFilter(this);
    connect(controls.FileDownload, &QAction::triggered, this, &TWebActions::FileDownloadExecute);
    connect(controls.FileUpload, &QAction::triggered, this, &TWebActions::FileUploadExecute);
    connect(controls.FileWebLoginItem, &QAction::triggered, this, &TWebActions::WebLoginExecute);
}

TWebActions::~TWebActions()
{
    // The thread has to end while m_session, which it reads, still exists.
    StopConnectionTest();
}

void TWebActions::CreateWebSession()
{
    m_session = std::make_unique<TNetConfig>();
    const TConfigFile &settings = m_window.Settings();
    m_session->SetCredentials(settings.WebLogin, settings.WebPassword);
    m_service = WebServiceFromEnvironment(m_window.Modes().Preprod);
}

void TWebActions::ThreadTestConnexion(TConnexionThread::TPauseRound pauseRound)
{
    // No record, nothing to test; a running thread is never doubled, so a second call does nothing
    // until StopConnectionTest.
    if (!m_session || m_thread)
        return;
    m_thread = std::make_unique<TConnexionThread>(QStringLiteral("13"), QString(), QString(), *m_session, m_service);
    // Left empty, the thread keeps its own pause rounds.
    if (pauseRound)
        m_thread->SetPauseRound(std::move(pauseRound));
    // The thread never touches the window: its titles wait in the window's
    // queue until the main thread sets them.
    connect(m_thread.get(), &TConnexionThread::StateChanged, this, &TWebActions::ShowServiceState,
            Qt::QueuedConnection);
    // Queued, so setWindowTitle runs on the main thread.
    connect(m_thread.get(), &TConnexionThread::TitleChanged, &m_window, &QWidget::setWindowTitle, Qt::QueuedConnection);
    m_thread->Start();
}

void TWebActions::StopConnectionTest()
{
    if (!m_thread)
        return;
    // The thread is waited for before its object is released.
    m_thread->StopAndWait();
    m_thread.reset();
}

void TWebActions::ReleaseWebSession()
{
    // The thread goes first, since it reads the record to its end.
    StopConnectionTest();
    m_session.reset();
}

void TWebActions::LabelLoginClick()
{
    if (!m_session)
        return;
    // Logging out only clears the record's flag.
    if (m_session->LoggedIn())
        m_session->SetLoggedIn(false);
    else
        OpenLoginForm();
    // The label follows the record whichever branch ran.
    UpdateLabelLogin();
}

void TWebActions::FileDownloadExecute()
{
    if (!m_session)
        return;
    if (!m_session->LoggedIn())
        OpenLoginForm();
    UpdateLabelLogin();
}

void TWebActions::FileUploadExecute()
{
    // Upload does exactly what Download does.
    FileDownloadExecute();
}

void TWebActions::WebLoginExecute()
{
    if (!m_session)
        return;
    // Unlike Download, opens the dialog even when already logged in.
    OpenLoginForm();
    UpdateLabelLogin();
}

void TWebActions::ShowServiceState(bool connected, const QString &failure)
{
    m_controls.LabelWebStatus->setText(QStringLiteral("Service web : ")
                                       + (connected ? QStringLiteral("Connecté") : QStringLiteral("Déconnecté")));
    m_controls.LabelWebStatus->setToolTip(connected ? QString() : failure);
}

void TWebActions::UpdateLabelLogin()
{
    const TNetFields fields = m_session ? m_session->Copy() : TNetFields();
    if (fields.LoggedIn)
        m_controls.LabelLogin->setText(fields.WebLogin + QStringLiteral(" - ")
                                       + QStringLiteral("Cliquer ici pour se délogger"));
    else
        m_controls.LabelLogin->setText(QStringLiteral("Cliquer ici pour se logger"));
}

void TWebActions::OpenLoginForm()
{
    // A new dialog for every opening, owned by the window.
    auto *form = new TFormLogin(&m_window, m_window.Settings(), *m_session, m_service, m_store);
    form->UpdateWindow();
    // Centres the dialog on the window: a 300x200 frame over a window centred at (600,400) gets
    // its top-left at (451,301).
    QRect place(QPoint(0, 0), form->frameGeometry().size());
    place.moveCenter(m_window.frameGeometry().center());
    form->move(place.topLeft());
    form->exec();
}

bool TWebActions::eventFilter(QObject *watched, QEvent *event)
{
    // The label's events still come while the window is torn down, when it
    // is no longer a TMainForm: only the label itself is looked at.
    if (watched == m_controls.LabelLogin && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A release after the pointer left the label does nothing.
        if (mouse->button() == Qt::LeftButton && m_controls.LabelLogin->rect().contains(mouse->position().toPoint())) {
            LabelLoginClick();
            // Consumed: the label sees no release.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void UseWebService(TMainFormHooks &hooks, TWebServiceOptions options)
{
    // The hooks reach this object through form.Web() at call time, holding no pointer to it.
    hooks.CreateWebSession = [](TMainForm &form) { form.Web().CreateWebSession(); };
    hooks.StartConnectionTest = [pauseRound = std::move(options.PauseRound)](TMainForm &form) {
        form.Web().ThreadTestConnexion(pauseRound);
    };
    hooks.StopConnectionTest = [](TMainForm &form) { form.Web().StopConnectionTest(); };
    // The steps already in ReleaseObjects are kept and run first; the web record is released after
    // them.
    hooks.ReleaseObjects = [previous = std::move(hooks.ReleaseObjects)](TMainForm &form) {
        if (previous)
            previous(form);
        form.Web().ReleaseWebSession();
    };
}
