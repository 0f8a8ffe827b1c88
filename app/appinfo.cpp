/*
 * Holds process-wide start-up state and text helpers: three atomic mode flags set from
 * command-line words, and the application folder guarded by a mutex. AppDir falls back to the
 * current folder until InitAppDir or SetAppDir fills it. Dates use the locale's short date plus
 * its long time without the zone, and the time is left out at midnight; FileDateText and BuildDate
 * apply this to a file's modification time.
 */
#include "appinfo.h"

#include "log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>

// Atomic so the modes can be read without the folder lock; ReadModeWords only ever sets them to
// true.
std::atomic<bool> PreprodMode{false};
std::atomic<bool> LogMode{false};
std::atomic<bool> MiniMode{false};

namespace {
// Guards g_appDir; an empty g_appDir means no folder has been set yet.
QMutex g_appDirLock;
QString g_appDir;

// The locale's long time format carries seconds but also a time zone: drop
// the zone fields ('t' outside quoted text) and the blanks before them.
QString TimeFormatWithoutZone(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        if (ch == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && ch == QLatin1Char('t')) {
            // Example: "HH:mm:ss t" drops the blank before the zone and gives "HH:mm:ss".
            while (result.endsWith(QLatin1Char(' ')))
                result.chop(1);
            // Skips a run of zone letters such as "tttt" and the blanks after it, so a zone in the
            // middle leaves no double blank.
            while (i + 1 < format.size() && (format.at(i + 1) == QLatin1Char('t') || format.at(i + 1) == QLatin1Char(' ')))
                ++i;
            continue;
        }
        result += ch;
    }
    return result.trimmed();
}

QString WithSeparator(const QString &directory)
{
    QString dir = QDir::fromNativeSeparators(directory);
    // The trailing slash lets callers append a file name directly; "C:\App" becomes "C:/App/".
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
} // namespace

QString AppDir()
{
    QMutexLocker lock(&g_appDirLock);
    // The current folder is returned but not stored, so a later SetAppDir still takes effect.
    if (g_appDir.isEmpty())
        return WithSeparator(QDir::currentPath());
    return g_appDir;
}

void InitAppDir()
{
    SetAppDir(QCoreApplication::applicationDirPath());
}

void SetAppDir(const QString &directory)
{
    QMutexLocker lock(&g_appDirLock);
    g_appDir = WithSeparator(directory);
}

void ReadModeWords(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // Words match case-insensitively; any other word sets nothing but is still logged.
        if (argument.compare(QLatin1String("preprod"), Qt::CaseInsensitive) == 0)
            PreprodMode = true;
        else if (argument.compare(QLatin1String("log"), Qt::CaseInsensitive) == 0)
            LogMode = true;
        else if (argument.compare(QLatin1String("mini"), Qt::CaseInsensitive) == 0)
            MiniMode = true;
        // "debug" is accepted and has no further effect.
        WriteLog(QStringLiteral("Mode ") + argument + QStringLiteral(" activé"));
    }
}

QString VersionText(const QString &prefix)
{
    return prefix
           + QStringLiteral("%1.%2.%3.%4")
                 .arg(ORVANDEL_VERSION_MAJOR)
                 .arg(ORVANDEL_VERSION_MINOR)
                 .arg(ORVANDEL_VERSION_PATCH)
                 .arg(ORVANDEL_VERSION_TWEAK);
}

QString FormatLocalDateTime(const QDateTime &moment)
{
    const QLocale locale;
    const QDateTime local = moment.toLocalTime();
    QString text = locale.toString(local.date(), QLocale::ShortFormat);
    const QTime time = local.time();
    // A time of exactly midnight is treated as a date without a time, so only the date is shown.
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return text;
    return text + QLatin1Char(' ') + locale.toString(time, TimeFormatWithoutZone(locale));
}

bool FileDateText(const QString &path, QString &text)
{
    const QFileInfo info(path);
    // An empty path or missing file clears the text, so callers never keep a stale date.
    if (path.isEmpty() || !info.exists()) {
        text.clear();
        return false;
    }
    text = FormatLocalDateTime(info.lastModified());
    return true;
}

bool BuildDate(QString &text)
{
    return FileDateText(QCoreApplication::applicationFilePath(), text);
}
