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
    QString title = QStringLiteral("Orvandel - ") + VersionText(QStringLiteral(" Ver "));
    QString buildDate;
    if (BuildDate(buildDate))
        title += QStringLiteral(" - Build du ") + buildDate;
    LogMode = true;
    WriteLog(QStringLiteral("Démarrage appli : ") + title);
    LogMode = false;
    ReadModeWords(app.arguments().mid(1));
    QLabel label(title);
    label.show();
    const int status = app.exec();
    LogMode = true;
    WriteLog(QStringLiteral("Fermeture appli : Orvandel - ") + VersionText(QStringLiteral(" Ver ")));
    return status;
}
