// Saves a picture of the main window as it opens: screenshot <file.png>
// [mode words...] [GroupName...]. Each GroupName given is clicked once
// before the picture (mode "mini" lets inner groups collapse). Run under a
// real X server (xvfb-run) so that fonts and styles are those a user sees.
// The word "about", "progress" or "login" takes that window instead. A word
// "port=PATH" (a scanner or the simulator) connects on that port first, as
// the "Connecter" button does, which fills "Scan Infos". A word "exe=PATH"
// names the program the About box tells of (this one otherwise).
// scripts/screenshots.sh makes the pictures of docs/ with it.
#include "about_box.h"
#include "control.h"
#include "endpoints.h"
#include "login_form.h"
#include "main_window.h"
#include "net_config.h"
#include "progress_box.h"
#include "staging_window.h"
#include "translations.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InstallQtFrenchTranslation(app); // as the program does
    // Xvfb starts with the pointer in the middle of the screen, where it
    // would put a control's help text into the status bar.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen->geometry().bottomRight());
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2)
        return 2;
    QTemporaryDir appDir; // keeps the start and closing log lines out of the build tree
    TMainFormOptions options;
    QStringList groups;
    QString other;
    QString port;
    QStringList staging;
    for (const QString &word : arguments.mid(2)) {
        if (word == QLatin1String("about") || word == QLatin1String("progress") || word == QLatin1String("login"))
            other = word;
        else if (word.startsWith(QLatin1String("port=")))
            port = word.mid(5);
        else if (word.startsWith(QLatin1String("staging=")))
            staging = word.mid(8).split(QLatin1Char(','));
        else if (word.startsWith(QLatin1String("exe=")))
            options.ExecutablePath = word.mid(4);
        else
            (word.startsWith(QLatin1String("Group")) ? groups : options.Arguments).append(word);
    }
    options.AppDirectory = appDir.path();
    TMainForm form(std::move(options));
    form.show();
    for (const QString &name : groups) {
        const QMetaObject *meta = form.metaObject();
        const int slot = meta->indexOfSlot(QString(name + QStringLiteral("Click()")).toLatin1().constData());
        if (slot < 0)
            return 2;
        meta->method(slot).invoke(&form);
    }
    if (!port.isEmpty()) {
        Control<QComboBox>(form, "ComboComPort")->setEditText(port);
        Control<QAction>(form, "ScanConnect")->trigger();
    }
    QWidget *shown = &form;
    TNetConfig session;
    const TWebService service;
    std::unique_ptr<TFormLogin> login;
    if (other == QLatin1String("about")) {
        form.AboutBox()->FormCreate();
        form.AboutBox()->show();
        shown = form.AboutBox();
    } else if (other == QLatin1String("progress")) {
        form.InitMessageForm(QStringLiteral("Load Config"));
        form.OnReceiveBloc(3, 8);
        shown = form.ProgressBox();
    } else if (!staging.isEmpty()) {
        auto *portList = Control<QComboBox>(form, "ComboComPort");
        for (const QString &path : staging)
            portList->addItem(path);
        Control<QAction>(form, "Staging1")->trigger();
        TStagingWindow *window = form.StagingWindow();
        if (!window)
            return 2;
        auto *ports = Control<QTableWidget>(*window, "GridPorts");
        for (int row = 0; row < ports->rowCount(); ++row)
            ports->item(row, 0)->setCheckState(Qt::Checked);
        Control<QCheckBox>(*window, "CheckStopAfter")->setChecked(true);
        Control<QSpinBox>(*window, "EditStopCount")->setValue(int(staging.size()) * 2);
        Control<QPushButton>(*window, "btnStart")->click();
        QElapsedTimer clock;
        clock.start();
        while (window->Running()) {
            if (clock.elapsed() > 120000)
                return 1;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        shown = window;
    } else if (other == QLatin1String("login")) {
        login = std::make_unique<TFormLogin>(&form, form.Settings(), session, service, form.CredentialStore());
        login->UpdateWindow();
        login->show();
        shown = login.get();
    }
    bool saved = false;
    QTimer::singleShot(1500, &form, [&] {
        saved = shown->grab().save(arguments.at(1));
        QApplication::quit();
    });
    app.exec();
    return saved ? 0 : 1;
}
