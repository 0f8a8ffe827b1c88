// The web service seen from the main window, against the local HTTPS test
// service: the titles the connection test gives the window, the login
// dialog run for real (offscreen) with accepted and refused credentials,
// its entry points, and a close that does not wait for a stalled service.

#include "control.h"
#include "gui_fixture.h"
#include "login_form.h"
#include "message_recorder.h"
#include "net_config.h"
#include "stalled_lookup.h"
#include "test_registry.h"
#include "web_actions.h"
#include "web_request.h"
#include "web_sim.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tst_web_window {
namespace {

namespace {

// An https:// endpoint on a loopback port where nothing listens.
QString ClosedEndpoint()
{
    int port = 9;
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (s >= 0)
        ::close(s);
    return QStringLiteral("https://127.0.0.1:%1/apps3/").arg(port);
}

// Points the web client at `sim`.
void UseService(TWebSim &sim)
{
    qputenv("ORVANDEL_ENDPOINT", sim.Endpoint().toUtf8());
    sim.UseAuthority(QStringLiteral("ca"));
}

// Pauses of a few milliseconds instead of 3 s and 30 s.
TWebServiceOptions ShortPauses()
{
    TWebServiceOptions options;
    options.PauseRound = [](int, int) { QThread::msleep(1); };
    return options;
}

TMainForm &StartWithWeb(TFormFixture &fixture, const QStringList &arguments = {}, TWebServiceOptions options = {})
{
    TMainFormHooks hooks;
    UseWebService(hooks, std::move(options));
    return fixture.Start(arguments, std::move(hooks));
}

// config.txt as an earlier run left it.
void StoreSettings(TFormFixture &fixture, const QString &login, const QString &password, bool keep)
{
    TConfigFile settings;
    settings.WebLogin = login;
    settings.WebPassword = password;
    settings.KeepPassword = keep;
    QVERIFY(WriteSettings(settings, fixture.AppDir.path() + QLatin1Char('/'), fixture.Store));
}

// Runs `entry`; once the login dialog it opens shows modally, runs `act` on
// it from inside the dialog's own event loop. False when no dialog showed.
bool WithLoginDialog(const std::function<void()> &entry, const std::function<void(TFormLogin &)> &act)
{
    bool seen = false;
    QTimer::singleShot(0, qApp, [&] {
        if (auto *dialog = qobject_cast<TFormLogin *>(QApplication::activeModalWidget())) {
            seen = true;
            act(*dialog);
        }
    });
    entry();
    // Without a dialog the check runs here, and finds none.
    QCoreApplication::processEvents();
    return seen;
}

void Dismiss(TFormLogin &dialog)
{
    dialog.reject();
}

// What an opening of the dialog showed.
struct TShown
{
    QString Login, Password, Focus;
    bool Keep = false;
};
TShown Inspect(TFormLogin &dialog)
{
    TShown shown{dialog.EditLogin->text(), dialog.EditPassword->text(),
                 dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(),
                 dialog.CheckKeepPassword->isChecked()};
    dialog.reject();
    return shown;
}

// Types the credentials and presses Enter, which is Valider's.
void TypeAndValidate(TFormLogin &dialog, const QString &login, const QString &password, bool keep)
{
    dialog.EditLogin->clear();
    QTest::keyClicks(dialog.EditLogin, login);
    dialog.EditPassword->clear();
    QTest::keyClicks(dialog.EditPassword, password);
    dialog.CheckKeepPassword->setChecked(keep);
    QTest::keyClick(dialog.EditPassword, Qt::Key_Return);
}

// A left click on the window's (hidden) LabelLogin.
void ClickLabelLogin(TMainForm &form)
{
    QLabel *labelLogin = Control<QLabel>(form, "LabelLogin");
    const QPointF spot(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, spot, labelLogin->mapToGlobal(spot), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, spot, labelLogin->mapToGlobal(spot), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(labelLogin, &press);
    QCoreApplication::sendEvent(labelLogin, &release);
}

const QString kLoggedOut = QStringLiteral("Cliquer ici pour se logger");

} // namespace

class TstWebWindow : public QObject
{
    Q_OBJECT

    TWebSim m_sim;

    QList<QJsonObject> LoginRequests() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &request : m_sim.Requests())
            if (request.value(QStringLiteral("query")).toString().startsWith(QStringLiteral("pa=21&")))
                found.append(request);
        return found;
    }

    static QStringList LoginLines(const TFormFixture &fixture)
    {
        QStringList lines;
        for (const QString &message : fixture.LogMessages())
            if (message.startsWith(QStringLiteral("Vérif Login"))
                || message.startsWith(QStringLiteral("Impossible d'enregistrer")))
                lines.append(message);
        return lines;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QVERIFY2(m_sim.Start(), qPrintable(m_sim.Error));
    }
    void init()
    {
        ClearModes();
        UseService(m_sim);
        qunsetenv("ORVANDEL_PREPROD_ENDPOINT");
        m_sim.SetControl({});
    }
    void cleanup() { ClearModes(); }

    // --- start-up: the record, the thread, the titles ------------------------

    // The thread starts with the settings' credentials once the title says
    // "Connexion en cours...", and its first title replaces that ending.
    void startupTitle_data()
    {
        QTest::addColumn<QString>("password"); // the service accepts jean/secret
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("connected");
        QTest::newRow("accepted") << "secret" << QStringList() << true;
        QTest::newRow("refused") << "autre" << QStringList() << false;
        // The production endpoint leads nowhere; the development one is the
        // service.
        QTest::newRow("preprod") << "secret" << QStringList{"preprod"} << true;
    }
    void startupTitle()
    {
        QFETCH(QString, password);
        QFETCH(QStringList, arguments);
        QFETCH(bool, connected);
        if (arguments.contains(QStringLiteral("preprod"))) {
            qputenv("ORVANDEL_PREPROD_ENDPOINT", m_sim.Endpoint().toUtf8());
            qputenv("ORVANDEL_ENDPOINT", ClosedEndpoint().toUtf8());
        }
        m_sim.SetControl({{"accounts", QJsonObject{{"jean", "secret"}}}});
        TFormFixture fixture;
        StoreSettings(fixture, QStringLiteral("jean"), password, false);
        TMainForm &form = StartWithWeb(fixture, arguments);
        QLabel *labelLogin = Control<QLabel>(form, "LabelLogin");
        QLabel *labelWebStatus = Control<QLabel>(form, "LabelWebStatus");

        QCOMPARE(form.windowTitle(), form.StartupTitle() + QStringLiteral(" -  Connexion en cours..."));
        QCOMPARE(labelWebStatus->text(), QStringLiteral("Service web : Connexion en cours..."));
        // The design's entry points of the login are there, not offered.
        QVERIFY(labelLogin->isHidden());
        QCOMPARE(labelLogin->text(), kLoggedOut);
        for (QAction *action : {Control<QAction>(form, "FileDownload"), Control<QAction>(form, "FileUpload"),
                                Control<QAction>(form, "FileDownloadItem"), Control<QAction>(form, "FileUploadItem")})
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));

        // The thread hands the title over; the main thread sets it.
        bool setOnMainThread = true;
        connect(
            &form, &QWidget::windowTitleChanged, this,
            [&] { setOnMainThread = setOnMainThread && QThread::currentThread() == qApp->thread(); },
            Qt::DirectConnection);
        QTRY_COMPARE_WITH_TIMEOUT(form.windowTitle(), ConnectionTitle(connected), 30000);
        QVERIFY(setOnMainThread);
        QCOMPARE(form.Web().Session()->Connected(), connected);
        // The status bar's field says the same, and why when it failed.
        QCOMPARE(labelWebStatus->text(),
                 connected ? QStringLiteral("Service web : Connecté") : QStringLiteral("Service web : Déconnecté"));
        QCOMPARE(labelWebStatus->toolTip(), connected ? QString() : QStringLiteral("Mot de passe ou login incorrect"));
        const QList<QJsonObject> requests = m_sim.Requests();
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.constFirst()["query"].toString(),
                 QStringLiteral("pa=13&si=&lg=jean&pw=") + PasswordDigest(password));
    }

    // "Connecté" while the service answers, "Déconnecté" once it is gone:
    // the title and the status bar's field, with why as its tool tip.
    void titleFollowsTheService()
    {
        TWebSim service;
        QVERIFY2(service.Start(), qPrintable(service.Error));
        TFormFixture fixture;
        TMainForm &form = StartWithWeb(fixture, {}, ShortPauses());
        QLabel *labelWebStatus = Control<QLabel>(form, "LabelWebStatus");
        QTRY_COMPARE_WITH_TIMEOUT(form.windowTitle(), ConnectionTitle(true), 30000);
        QCOMPARE(labelWebStatus->text(), QStringLiteral("Service web : Connecté"));
        QCOMPARE(labelWebStatus->toolTip(), QString());
        service.Stop();
        QTRY_COMPARE_WITH_TIMEOUT(form.windowTitle(), ConnectionTitle(false), 30000);
        QVERIFY(!form.Web().Session()->Connected());
        QCOMPARE(labelWebStatus->text(), QStringLiteral("Service web : Déconnecté"));
        const QString why = labelWebStatus->toolTip();
        QVERIFY2(why.startsWith(QStringLiteral("Erreur de communication avec le serveur (")), qPrintable(why));
    }

    // --- shutdown ------------------------------------------------------------

    // Ctrl+Q while the service holds the thread's request: the request is
    // cut and the window is gone at once, not after the client's 30 s or
    // 60 s. The bound is generous; bench_close_time measures it.
    void closeWhileTheServiceStalls_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reached"); // what the service records once the request waits
        QTest::newRow("host name lookup never answered") << ""
                                                         << "lookup";
        QTest::newRow("connection accepted, TLS never answered") << "stall-accept"
                                                                 << "connection";
        QTest::newRow("request read, no reply") << "stall-headers"
                                                << "request";
    }
    void closeWhileTheServiceStalls()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reached);
        m_sim.SetControl({{"fault", fault}});
        const bool lookup = reached == QLatin1String("lookup");
        StalledLookup::Held = true;
        StalledLookup::Started = false;
        if (lookup)
            qputenv("ORVANDEL_ENDPOINT", QByteArray("https://") + StalledLookup::kStalledHost + "/apps3/");
        TFormFixture fixture;
        TMainForm &form = StartWithWeb(fixture);
        QAction *fileExit = Control<QAction>(form, "FileExit");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(lookup ? StalledLookup::Started.load() : !m_sim.Recorded(reached).isEmpty(), 30000);

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(fileExit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        fileExit->trigger();
        QVERIFY(!form.isVisible());
        fixture.Form.reset();
        const qint64 elapsed = clock.elapsed();
        StalledLookup::Held = false;
        QVERIFY2(elapsed < 5000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
        QVERIFY(fixture.LogMessages().constLast().startsWith(QStringLiteral("Fermeture appli : ")));
    }

    // --- the login dialog ------------------------------------------------------

    void dialogLayout()
    {
        TConfigFile settings;
        TNetConfig session;
        TMemoryStore store;
        const TWebService service;
        TFormLogin dialog(nullptr, settings, session, service, store);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Login"));
        QCOMPARE(dialog.size(), QSize(280, 238));
        QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

        // Top to bottom, 121 pixels wide (the check box 161), centred.
        const QList<QWidget *> controls{dialog.LabelLogin,   dialog.EditLogin,         dialog.LabelPassword,
                                        dialog.EditPassword, dialog.CheckKeepPassword, dialog.ButtonValidate};
        int below = 0;
        for (QWidget *control : controls) {
            const QRect place = control->geometry();
            QCOMPARE(place.width(), control == dialog.CheckKeepPassword ? 161 : 121);
            QVERIFY2(qAbs(2 * place.left() + place.width() - 280) <= 1, qPrintable(control->objectName()));
            QVERIFY2(place.top() >= below, qPrintable(control->objectName()));
            below = place.bottom();
        }
        QCOMPARE(dialog.LabelLogin->text(), QStringLiteral("Login"));
        QCOMPARE(dialog.LabelPassword->text(), QStringLiteral("Password"));
        QCOMPARE(dialog.CheckKeepPassword->text(), QStringLiteral("Conserver le mot de passe"));
        QCOMPARE(dialog.ButtonValidate->text(), QStringLiteral("Valider"));
        QVERIFY(dialog.ButtonValidate->isDefault());
        for (QLineEdit *edit : {dialog.EditLogin, dialog.EditPassword}) {
            QVERIFY(edit->alignment() & Qt::AlignHCenter);
            QVERIFY(edit->text().isEmpty());
        }
        dialog.EditPassword->setText(QStringLiteral("abc"));
        QCOMPARE(dialog.EditPassword->displayText(), QStringLiteral("***"));
    }

    // What an opening shows comes from the settings record: the password
    // only when kept, the focus on the first field left to fill.
    void dialogOpening_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("shownPassword");
        QTest::addColumn<QString>("focus");
        QTest::newRow("login and kept password") << "jean" << true << "secret"
                                                 << "EditPassword";
        QTest::newRow("password not kept") << "jean" << false << ""
                                           << "EditPassword";
        QTest::newRow("no login") << "" << false << ""
                                  << "EditLogin";
    }
    void dialogOpening()
    {
        QFETCH(QString, login);
        QFETCH(bool, keep);
        QFETCH(QString, shownPassword);
        QFETCH(QString, focus);
        TFormFixture fixture;
        StoreSettings(fixture, login, login.isEmpty() ? QString() : QStringLiteral("secret"), keep);
        TMainForm &form = StartWithWeb(fixture);

        TShown shown;
        QVERIFY(WithLoginDialog([&] { form.Web().FileUploadExecute(); },
                                [&](TFormLogin &dialog) { shown = Inspect(dialog); }));
        QCOMPARE(shown.Login, login);
        QCOMPARE(shown.Password, shownPassword);
        QCOMPARE(shown.Keep, keep);
        QCOMPARE(shown.Focus, focus);
        QVERIFY(LoginRequests().isEmpty());
        QCOMPARE(Control<QLabel>(form, "LabelLogin")->text(), kLoggedOut);
    }

    // One try through the real dialog: what the record, config.txt, the
    // store, the label, the messages and the log hold afterwards.
    void loginThroughTheDialog_data()
    {
        QTest::addColumn<QJsonObject>("control");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("refusal"); // the message; empty when accepted
        const QJsonObject jean{{"accounts", QJsonObject{{"jean", "secret"}}}};
        QTest::newRow("accepted, password kept") << jean << true << "jean"
                                                 << "secret" << true << "";
        QTest::newRow("accepted, password not kept") << jean << true << "jean"
                                                     << "secret" << false << "";
        // Without a password no pw is sent; this service then accepts.
        QTest::newRow("accepted without password") << QJsonObject() << true << "marie"
                                                   << "" << false << "";
        QTest::newRow("refused") << jean << true << "jean"
                                 << "faux" << true << "Mot de passe ou login incorrect";
        QTest::newRow("service unreachable")
            << jean << false << "jean"
            << "secret" << true << TError().WebErrorText(ErrorCodes::HttpCannotConnect);
    }
    void loginThroughTheDialog()
    {
        QFETCH(QJsonObject, control);
        QFETCH(bool, reachable);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, keep);
        QFETCH(QString, refusal);
        const bool accepted = refusal.isEmpty();
        m_sim.SetControl(control);
        if (!reachable)
            qputenv("ORVANDEL_ENDPOINT", ClosedEndpoint().toUtf8());
        TMessageRecorder messages;
        TFormFixture fixture;
        TMainForm &form = StartWithWeb(fixture, {QStringLiteral("log")});
        QLabel *labelLogin = Control<QLabel>(form, "LabelLogin");

        bool wasEnabledAfter = false;
        TFormLogin *shown = nullptr;
        QVERIFY(WithLoginDialog([&] { ClickLabelLogin(form); },
                                [&](TFormLogin &dialog) {
                                    shown = &dialog;
                                    TypeAndValidate(dialog, login, password, keep);
                                    wasEnabledAfter = dialog.ButtonValidate->isEnabled();
                                }));
        QVERIFY(!shown->isVisible()); // closed after every try
        QVERIFY(wasEnabledAfter);

        const TNetFields fields = form.Web().Session()->Copy();
        QCOMPARE(fields.LoggedIn, accepted);
        // The typed credentials are the record's, accepted or not.
        QCOMPARE(fields.WebLogin, login);
        QCOMPARE(fields.WebPassword, password);
        QCOMPARE(messages.Messages, accepted ? QStringList() : QStringList{refusal});
        QCOMPARE(LoginLines(fixture),
                 QStringList{accepted ? QString("Vérif Login OK : " + login) : QString("Vérif Login KO : " + refusal)});
        QCOMPARE(labelLogin->text(), accepted ? QString(login + " - Cliquer ici pour se délogger") : kLoggedOut);
        if (reachable) {
            const QList<QJsonObject> requests = LoginRequests();
            QCOMPARE(requests.size(), 1);
            const QString query = requests.constFirst()["query"].toString();
            QVERIFY2(query.startsWith(QStringLiteral("pa=21&si=")), qPrintable(query));
            const QString pw = password.isEmpty() ? QString() : "&pw=" + PasswordDigest(password);
            const QString ending = "&lg=" + login + pw;
            QVERIFY2(query.endsWith(ending), qPrintable(query));
        }

        // config.txt and the store only change with an accepted login.
        TConfigFile written;
        ReadSettings(written, fixture.AppDir.path() + QLatin1Char('/'), fixture.Store);
        QCOMPARE(written.WebLogin, accepted ? login : QString());
        QCOMPARE(written.WebPassword, accepted ? password : QString());
        QCOMPARE(written.KeepPassword, accepted && keep);
        QCOMPARE(form.Settings().WebLogin, written.WebLogin);
        if (!accepted)
            return;

        // Logged in: FileDownload opens nothing; a click on the label logs
        // out without a request; the next opening shows what was kept.
        QVERIFY(!WithLoginDialog([&] { form.Web().FileDownloadExecute(); }, Dismiss));
        QCOMPARE(labelLogin->text(), QString(login + " - Cliquer ici pour se délogger"));
        QVERIFY(!WithLoginDialog([&] { ClickLabelLogin(form); }, Dismiss));
        QVERIFY(!form.Web().Session()->LoggedIn());
        QCOMPARE(labelLogin->text(), kLoggedOut);
        QCOMPARE(LoginRequests().size(), 1);
        TShown next;
        QVERIFY(WithLoginDialog([&] { form.Web().FileDownloadExecute(); },
                                [&](TFormLogin &dialog) { next = Inspect(dialog); }));
        QCOMPARE(next.Login, login);
        QCOMPARE(next.Password, keep ? password : QString());
        QCOMPARE(next.Keep, keep);
        QCOMPARE(next.Focus, QStringLiteral("EditPassword"));
    }

    // "Connexion au service web..." of the "Fichier" menu opens the dialog,
    // logged in or not, and the dialog does what it does from the design's
    // entry points.
    void loginFromTheFileMenu()
    {
        m_sim.SetControl({{"accounts", QJsonObject{{"jean", "secret"}, {"marie", "autre"}}}});
        TFormFixture fixture;
        TMainForm &form = StartWithWeb(fixture, {QStringLiteral("log")});
        QAction *fileWebLoginItem = Control<QAction>(form, "FileWebLoginItem");
        QMenu *file = Control<QMenuBar>(form, "MainMenu1")->actions().constFirst()->menu();
        QVERIFY(file->actions().contains(fileWebLoginItem));
        QVERIFY(fileWebLoginItem->isEnabled() && fileWebLoginItem->isVisible());

        QVERIFY(WithLoginDialog([&] { fileWebLoginItem->trigger(); },
                                [](TFormLogin &dialog) { TypeAndValidate(dialog, "jean", "secret", false); }));
        QVERIFY(form.Web().Session()->LoggedIn());
        QCOMPARE(Control<QLabel>(form, "LabelLogin")->text(), QStringLiteral("jean - Cliquer ici pour se délogger"));
        // Logged in, it still opens: other credentials replace these.
        QVERIFY(WithLoginDialog([&] { fileWebLoginItem->trigger(); },
                                [](TFormLogin &dialog) { TypeAndValidate(dialog, "marie", "autre", false); }));
        QCOMPARE(form.Web().Session()->Copy().WebLogin, QStringLiteral("marie"));
        QCOMPARE(form.Settings().WebLogin, QStringLiteral("marie"));
        QCOMPARE(LoginRequests().size(), 2);
        QCOMPARE(LoginLines(fixture), (QStringList{"Vérif Login OK : jean", "Vérif Login OK : marie"}));
    }

    // The server accepts but config.txt cannot be rewritten: the user sees
    // why, the log says it, nothing claims a login the file does not hold.
    void acceptedLoginThatCannotBeSaved()
    {
        m_sim.SetControl({{"accounts", QJsonObject{{"jean", "secret"}}}});
        TMessageRecorder messages;
        TFormFixture fixture;
        StoreSettings(fixture, QStringLiteral("ancien"), QString(), true);
        const QString path = fixture.AppDir.filePath(QStringLiteral("config.txt"));
        QFile file(path);
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        TMainForm &form = StartWithWeb(fixture, {QStringLiteral("log")});

        QVERIFY(WithLoginDialog([&] { form.Web().LabelLoginClick(); },
                                [](TFormLogin &dialog) { TypeAndValidate(dialog, "jean", "secret", true); }));

        const QString text = QStringLiteral("Impossible d'enregistrer « ") + QDir::toNativeSeparators(path)
                             + QStringLiteral(" » : le fichier est en lecture seule");
        QCOMPARE(messages.Messages, QStringList{text});
        QCOMPARE(LoginLines(fixture), QStringList{text});
        QVERIFY(!form.Web().Session()->LoggedIn());
        QCOMPARE(Control<QLabel>(form, "LabelLogin")->text(), kLoggedOut);
        QCOMPARE(form.Settings().WebLogin, QStringLiteral("ancien"));
        QVERIFY(!fixture.Store.Entries.contains(QStringLiteral("jean")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
};

ORVANDEL_TEST_MAIN(TstWebWindow)

} // namespace
} // namespace tst_web_window

#include "tst_web_window.moc"
