/*
 * Builds a fixed-size dialog whose controls are all centred horizontally at fixed heights.
 * UpdateWindow fills it from the settings record. ButtonValidateClick puts the typed login and
 * password into the session with the user logged out, and then sends one request with that
 * session. On success it writes an updated copy of the settings to config.txt and adopts that
 * copy, and only then marks the session as logged in. Any failure is reported, the session stays
 * logged out, and the dialog closes in every case.
 */
#include "login_form.h"

#include "appinfo.h"
#include "error.h"
#include "log.h"
#include "net_config.h"
#include "result.h"
#include "settings.h"
#include "web_request.h"
#include "window_style.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The dialog's client size and the widths of its controls, in pixels.
constexpr int kClientWidth = 280;
constexpr int kClientHeight = 238;
constexpr int kControlWidth = 121;
constexpr int kCheckWidth = 161;

// Left edge that centres a control of this width in the dialog.
int CentredLeft(int width)
{
    // Integer division: a control 121 wide starts at (280 - 121) / 2 = 79, and the check box, 161
    // wide, at 59.
    return (kClientWidth - width) / 2;
}
} // namespace

// A fixed-size dialog with a title bar and a close button only.
TFormLogin::TFormLogin(QWidget *owner, TConfigFile &settings, TNetConfig &session, const TWebService &service,
                       TCredentialStore &store)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_settings(settings), m_session(session), m_service(service), m_store(store)
{
    setObjectName(QStringLiteral("FormLogin"));
    setWindowTitle(QStringLiteral("Login"));
    setFont(WindowFont(11));
    setFixedSize(kClientWidth, kClientHeight);

    // Both helpers place their control centred at the given top: labels are 16 high, edits 21.
    auto label = [this](const char *name, const QString &text, int top) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(CentredLeft(kControlWidth), top, kControlWidth, 16);
        return l;
    };
    auto edit = [this](const char *name, int top) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setAlignment(Qt::AlignCenter);
        e->setGeometry(CentredLeft(kControlWidth), top, kControlWidth, 21);
        return e;
    };
    LabelLogin = label("LabelLogin", QStringLiteral("Login"), 24);
    EditLogin = edit("EditLogin", 42);
    LabelPassword = label("LabelPassword", QStringLiteral("Password"), 78);
    EditPassword = edit("EditPassword", 96);
    EditPassword->setEchoMode(QLineEdit::Password);
    // Each character shows as "*", whatever the style would use.
    EditPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    LabelField(LabelLogin, EditLogin);
    LabelField(LabelPassword, EditPassword);

    CheckKeepPassword = new QCheckBox(QStringLiteral("Conserver le mot de passe"), this);
    CheckKeepPassword->setObjectName(QStringLiteral("CheckKeepPassword"));
    CheckKeepPassword->setGeometry(CentredLeft(kCheckWidth), 134, kCheckWidth, 17);

    ButtonValidate = new QPushButton(QStringLiteral("Valider"), this);
    ButtonValidate->setObjectName(QStringLiteral("ButtonValidate"));
    ButtonValidate->setGeometry(CentredLeft(kControlWidth), 176, kControlWidth, 25);
    // As the default button, it is pressed by Enter in either edit.
    ButtonValidate->setDefault(true);
    connect(ButtonValidate, &QPushButton::clicked, this, &TFormLogin::ButtonValidateClick);

    FormCreate();
}

void TFormLogin::FormCreate()
{
    EditLogin->clear();
    EditPassword->clear();
}

void TFormLogin::UpdateWindow()
{
    // The login always comes from the record; the password edit is set only when the password is
    // kept, otherwise it keeps whatever it holds.
    EditLogin->setText(m_settings.WebLogin);
    CheckKeepPassword->setChecked(m_settings.KeepPassword);
    if (CheckKeepPassword->isChecked())
        EditPassword->setText(m_settings.WebPassword);

    // The field to fill first leads the tab order and has the focus when
    // the dialog opens.
    QWidget *first = EditLogin->text().isEmpty() ? static_cast<QWidget *>(EditLogin) : EditPassword;
    // The chain goes first field, second field, check box, then button.
    QWidget *second = first == EditLogin ? static_cast<QWidget *>(EditPassword) : EditLogin;
    setTabOrder(first, second);
    setTabOrder(second, CheckKeepPassword);
    setTabOrder(CheckKeepPassword, ButtonValidate);
    first->setFocus(Qt::TabFocusReason);
}

void TFormLogin::ButtonValidateClick()
{
    // Disabled for the length of the check; it is enabled again just before the dialog closes.
    ButtonValidate->setEnabled(false);
    const QString login = EditLogin->text();
    const QString password = EditPassword->text();
    // Stored before the request, which receives m_session; if the check fails, the session keeps
    // the typed values with LoggedIn false.
    m_session.Edit([&](TNetFields &fields) {
        fields.LoggedIn = false;
        fields.WebLogin = login;
        fields.WebPassword = password;
    });

    QByteArray reply;
    // A non-zero code is a failure, turned into text by TError.
    const TErrorCode result = SendWebRequest(QStringLiteral("21"), QString(), QString(), reply, m_session, m_service);
    if (result != 0) {
        const QString text = TError().WebErrorText(result);
        ReportFailure(TResult::Failure(result, text).Unlogged().ThenLog(QStringLiteral("Vérif Login KO : ") + text));
    } else {
        // The values are read back from the session after the request has succeeded.
        const TNetFields accepted = m_session.Copy();
        // The record takes the new values only once config.txt holds them,
        // so that it never says more than the file.
        TConfigFile updated = m_settings;
        updated.WebLogin = accepted.WebLogin;
        updated.WebPassword = accepted.WebPassword;
        updated.KeepPassword = CheckKeepPassword->isChecked();
        updated.PasswordUnread = false;
        QString reason;
        // The copy is written with the credential store into the application folder; on failure
        // reason holds the cause for the message below.
        if (WriteSettings(updated, AppDir(), m_store, &reason)) {
            m_settings = updated;
            m_session.SetLoggedIn(true);
            WriteLog(QStringLiteral("Vérif Login OK : ") + accepted.WebLogin);
        } else {
            // The server accepted, but nothing would remember it: the user
            // stays logged out and sees why.
            const QString path = QDir::toNativeSeparators(AppDir() + QStringLiteral("config.txt"));
            ReportFailure(TResult::Failure(QStringLiteral("Impossible d'enregistrer « ") + path
                                           + QStringLiteral(" » : ") + reason));
        }
    }
    // Enabled again before closing, so the next opening finds the button usable.
    ButtonValidate->setEnabled(true);
    // Closes after every outcome, successful or not.
    close();
}
