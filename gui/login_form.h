#pragma once
// "Login": asks for the organiser's login and password of the web service,
// checks them with one request (action "21") and, when the server accepts
// them, keeps them in the web-session record and in config.txt and marks
// the user as logged in. The dialog closes after every try.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCredentialStore;
class TNetConfig;
struct TConfigFile;
struct TWebService;

class TFormLogin : public QDialog
{
    Q_OBJECT

public:
    // The two records, the service and the credential store belong to the
    // main window and outlive the dialog's use.
    TFormLogin(QWidget *owner, TConfigFile &settings, TNetConfig &session, const TWebService &service,
               TCredentialStore &store);

    // Empties both fields (on creation).
    void FormCreate();
    // Fills the dialog from the settings record; the password only when it
    // is kept. The focus opens on the password when a login is known.
    void UpdateWindow();

    QLabel *LabelLogin;
    QLineEdit *EditLogin;
    QLabel *LabelPassword;
    QLineEdit *EditPassword;
    QCheckBox *CheckKeepPassword;
    QPushButton *ButtonValidate;

public slots:
    // The check: one request; the outcome in the record, config.txt, the log
    // and, on failure, a message; then the dialog closes. The request runs
    // on the calling thread and returns within its own time-outs.
    void ButtonValidateClick();

private:
    TConfigFile &m_settings;
    TNetConfig &m_session;
    const TWebService &m_service;
    TCredentialStore &m_store;
};
