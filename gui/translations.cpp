#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtFrenchTranslation(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale french(QLocale::French, QLocale::France);
    // "qt" is the catalogue a deployment tool gathers beside the program;
    // Debian's "qt" is a list of its per-module catalogues, of which
    // "qtbase" holds every text of the widgets this program uses.
    for (const char *catalogue : {"qt", "qtbase"}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(french, QLatin1String(catalogue), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator))
            return true;
        delete translator;
    }
    return false;
}
