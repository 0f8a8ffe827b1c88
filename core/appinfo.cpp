#include "appinfo.h"

#include "log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryFile>

std::atomic<bool> LogMode{false};
std::atomic<bool> MiniMode{false};

namespace {
QMutex g_appDirLock;
QString g_appDir;     // config.txt written, Log
QString g_programDir; // the executable's folder

QString WithSeparator(const QString &directory)
{
    QString dir = QDir::fromNativeSeparators(directory);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
} // namespace

QString AppDir()
{
    QMutexLocker lock(&g_appDirLock);
    if (g_appDir.isEmpty())
        return WithSeparator(QDir::currentPath());
    return g_appDir;
}

QString ProgramDir()
{
    QMutexLocker lock(&g_appDirLock);
    if (g_programDir.isEmpty())
        return WithSeparator(QDir::currentPath());
    return g_programDir;
}

QString SettingsReadDir()
{
    const QString files = AppDir();
    const QString program = ProgramDir();
    if (files == program || QFileInfo::exists(files + QStringLiteral("config.txt")))
        return files;
    return program;
}

QString DesktopEntryName()
{
    return QStringLiteral(ORVANDEL_DESKTOP_ENTRY);
}

namespace {
bool IsInFolder(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // Windows compares paths without regard to case, and takes either
    // separator.
    const auto normal = [](QString text) {
        return WithSeparator(QDir::cleanPath(text.replace(QLatin1Char('\\'), QLatin1Char('/'))));
    };
    const QString inner = normal(path);
    const QString outer = normal(folder);
    return inner.startsWith(outer, Qt::CaseInsensitive);
}

// Whether the program's own folder takes config.txt and the Log folder.
bool ProgramFolderTakesFiles(const QString &programDir)
{
    // An installed program keeps its files per user even when run by root,
    // for whom /usr/bin is writable.
    if (QFileInfo::exists(programDir + QStringLiteral("../share/applications/") + DesktopEntryName()))
        return false;
    // The same on Windows for a program under Program Files, also for an
    // administrator, who may write there. The variables exist on every
    // Windows session and nowhere else.
    for (const char *variable : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"}) {
        if (IsInFolder(programDir, qEnvironmentVariable(variable)))
            return false;
    }
    // Creating a file answers what mode bits, access lists and read-only
    // mounts decide together.
    QTemporaryFile probe(programDir + QStringLiteral(".orvandel-XXXXXX"));
    return probe.open();
}
} // namespace

void InitAppDir()
{
    InitAppDir(QCoreApplication::applicationDirPath(),
               QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

void InitAppDir(const QString &programDir, const QString &userDataDir)
{
    const QString program = WithSeparator(programDir);
    QString files = program;
    if (!userDataDir.isEmpty() && !ProgramFolderTakesFiles(program)) {
        files = WithSeparator(userDataDir);
        // A folder that cannot be made shows up at the first write, whose
        // caller reports it; the log stays silent as always.
        QDir().mkpath(files);
    }
    QMutexLocker lock(&g_appDirLock);
    g_programDir = program;
    g_appDir = files;
}

void SetAppDir(const QString &directory)
{
    QMutexLocker lock(&g_appDirLock);
    g_appDir = WithSeparator(directory);
    g_programDir = g_appDir;
}

TModeWords ReadModeWords(const QStringList &arguments)
{
    TModeWords words;
    for (const QString &argument : arguments) {
        if (argument.compare(QLatin1String("preprod"), Qt::CaseInsensitive) == 0) {
            words.Preprod = true;
        } else if (argument.compare(QLatin1String("log"), Qt::CaseInsensitive) == 0) {
            words.Log = true;
            LogMode = true;
        } else if (argument.compare(QLatin1String("mini"), Qt::CaseInsensitive) == 0) {
            words.Mini = true;
            MiniMode = true;
        }
        // "debug" is accepted and has no further effect.
        WriteLog(QStringLiteral("Mode ") + argument + QStringLiteral(" activé"));
    }
    return words;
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
    // Numbers only, never the locale's words or order: the tool and its log
    // are French whatever locale the process was started with.
    const QDateTime local = moment.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    const QLatin1Char zero('0');
    const QString text = QStringLiteral("%1/%2/%3")
                             .arg(date.day(), 2, 10, zero)
                             .arg(date.month(), 2, 10, zero)
                             .arg(date.year(), 4, 10, zero);
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return text;
    return text
           + QStringLiteral(" %1:%2:%3")
                 .arg(time.hour(), 2, 10, zero)
                 .arg(time.minute(), 2, 10, zero)
                 .arg(time.second(), 2, 10, zero);
}

bool FileDateText(const QString &path, QString &text)
{
    const QFileInfo info(path);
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
