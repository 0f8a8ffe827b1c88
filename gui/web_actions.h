#pragma once
// The main window's side of the web service: the web-session record, the
// connection-test thread whose titles end the window's caption and whose
// outcome the status bar's web field shows, and the entry points of the
// login dialog. Three of them (LabelLogin, FileDownload, FileUpload) work
// when invoked but are not offered to the user: the label stays hidden and
// the two actions disabled. The "Fichier" menu's "Connexion au service
// web..." is the one offered.

#include "connexion_thread.h"

#include <QObject>
#include <memory>

class QAction;
class QLabel;
class TCredentialStore;
class TMainForm;
class TNetConfig;
struct TMainFormHooks;

// The window's controls that the web side drives: the login label, the
// status bar's web field, Download, Upload and "Connexion au service web...".
struct TWebControls
{
    QLabel *LabelLogin = nullptr, *LabelWebStatus = nullptr;
    QAction *FileDownload = nullptr, *FileUpload = nullptr, *FileWebLoginItem = nullptr;
};

class TWebActions final : public QObject
{
    Q_OBJECT

public:
    // Created with the window, before its start-up runs; the store is where
    // an accepted login's password goes.
    TWebActions(TMainForm &window, TCredentialStore &store, const TWebControls &controls);
    // Stops the thread and waits for its end if shutdown did not.
    ~TWebActions() override;

    // Start-up, once config.txt is read: the record, with the settings'
    // login and password, and the service of the window's mode words.
    void CreateWebSession();
    // Start-up, once the title says "Connexion en cours...": the thread
    // starts; each of its titles is queued to the window. `pauseRound`
    // replaces the 100 ms sleeps of its pauses (tests).
    void ThreadTestConnexion(TConnexionThread::TPauseRound pauseRound = {});
    // Shutdown, first of all: the thread is asked to stop, which cuts a
    // request in progress, and is waited for, then released.
    void StopConnectionTest();
    // Shutdown, once the thread is gone.
    void ReleaseWebSession();

    // Null before start-up created them and after shutdown released them.
    TNetConfig *Session() const { return m_session.get(); }
    TConnexionThread *Thread() const { return m_thread.get(); }
    // Where the requests go: chosen at start-up from the mode words.
    const TWebService &Service() const { return m_service; }

public slots:
    // Logged in: logs out (nothing is sent). Otherwise: the login dialog.
    void LabelLoginClick();
    // The login dialog unless logged in already; nothing else.
    void FileDownloadExecute();
    void FileUploadExecute();
    // "<login> - Cliquer ici pour se délogger" or "Cliquer ici pour se logger".
    void UpdateLabelLogin();
    // "Connexion au service web..." of the "Fichier" menu: the login dialog,
    // logged in or not, so that other credentials can be entered.
    void WebLoginExecute();
    // The status bar's field after a connection test: "Service web :
    // Connecté" or "Service web : Déconnecté", the failure as its tool tip.
    void ShowServiceState(bool connected, const QString &failure);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OpenLoginForm();

    TMainForm &m_window;
    TCredentialStore &m_store;
    TWebControls m_controls;
    // Declared first, released last: the thread reads the record to its end.
    std::unique_ptr<TNetConfig> m_session;
    TWebService m_service;
    std::unique_ptr<TConnexionThread> m_thread;
};

// What the tests change in the web side of the window.
struct TWebServiceOptions
{
    TConnexionThread::TPauseRound PauseRound; // empty: 100 ms per pause round
};

// Fills the start-up and shutdown steps of the web service: the record,
// the thread's start and its stop, and the record's release after the
// steps already there.
void UseWebService(TMainFormHooks &hooks, TWebServiceOptions options = {});
