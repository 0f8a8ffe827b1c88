// Saves a picture of the main window as it opens: screenshot <file.png>
// [mode words...]. Run under a real X server (xvfb-run) so that fonts and
// styles are those a user sees.
#include "main_window.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2)
        return 2;
    QTemporaryDir appDir; // keeps the start and closing log lines out of the build tree
    TMainFormOptions options;
    options.Arguments = arguments.mid(2);
    options.AppDirectory = appDir.path();
    TMainForm form(std::move(options));
    form.show();
    bool saved = false;
    QTimer::singleShot(1500, &form, [&] {
        saved = form.grab().save(arguments.at(1));
        QApplication::quit();
    });
    app.exec();
    return saved ? 0 : 1;
}
