// Saves a picture of the main window as it opens: screenshot <file.png>
// [mode words...] [GroupName...]. Each GroupName given is clicked once
// before the picture (mode "mini" lets inner groups collapse). Run under a
// real X server (xvfb-run) so that fonts and styles are those a user sees.
// The word "about" or "progress" takes that window instead. A word
// "port=PATH" (a scanner or the simulator) connects on that port first, as
// the "Connecter" button does, which fills "Scan Infos".
#include "about_box.h"
#include "main_window.h"
#include "progress_box.h"
#include "translations.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InstallQtFrenchTranslation(app); // as the program does
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2)
        return 2;
    QTemporaryDir appDir; // keeps the start and closing log lines out of the build tree
    TMainFormOptions options;
    QStringList groups;
    QString other;
    QString port;
    for (const QString &word : arguments.mid(2)) {
        if (word == QLatin1String("about") || word == QLatin1String("progress"))
            other = word;
        else if (word.startsWith(QLatin1String("port=")))
            port = word.mid(5);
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
        form.ComboComPort->setEditText(port);
        form.ScanConnect->trigger();
    }
    QWidget *shown = &form;
    if (other == QLatin1String("about")) {
        form.AboutBox()->FormCreate();
        form.AboutBox()->show();
        shown = form.AboutBox();
    } else if (other == QLatin1String("progress")) {
        form.InitMessageForm(QStringLiteral("Load Config"));
        form.OnReceiveBloc(3, 8);
        shown = form.ProgressBox();
    }
    bool saved = false;
    QTimer::singleShot(1500, &form, [&] {
        saved = shown->grab().save(arguments.at(1));
        QApplication::quit();
    });
    app.exec();
    return saved ? 0 : 1;
}
