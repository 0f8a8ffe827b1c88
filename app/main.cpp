#include "appinfo.h"
#include "log.h"

#include <QApplication>
#include <QLabel>

// Until the main window lands: a plain window that proves the program
// starts, with the start and closing log lines.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Orvandel"));
    InitAppDir();
    LogMode = true;
    WriteLog(QStringLiteral("Démarrage appli : Orvandel - ") + VersionText(QStringLiteral(" Ver ")));
    LogMode = false;
    ReadModeWords(app.arguments().mid(1));
    QLabel label(QStringLiteral("Orvandel"));
    label.show();
    const int status = app.exec();
    LogMode = true;
    WriteLog(QStringLiteral("Fermeture appli : Orvandel - ") + VersionText(QStringLiteral(" Ver ")));
    return status;
}
