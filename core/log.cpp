/*
 * Appends time-stamped Windows-1252 lines to one file per month under AppDir, chosen from the same
 * moment that stamps the line. Every write is gated by the mode check and serialised by one mutex,
 * and any failure is dropped silently.
 */
#include "log.h"

#include "appinfo.h"
#include "codepage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace {
QMutex g_logLock;

// Indexed by month - 1, so month 8 gives "Août"; the file names carry non-ASCII French month
// names.
const char *const kMonths[12] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                 "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};

bool Writes(TLogWhen when)
{
    return when == TLogWhen::Always || LogMode;
}
} // namespace

QString LogFilePath(const QDateTime &moment)
{
    const QDate date = moment.toLocalTime().date();
    const QString year = QString::number(date.year());
    return AppDir() + QStringLiteral("Log/") + year + QLatin1Char('/') + year + QLatin1Char('_')
           + QString::fromUtf8(kMonths[date.month() - 1]) + QStringLiteral(".log");
}

void WriteLog(const QString &message, TLogWhen when)
{
    if (!Writes(when))
        return;
    // One reading of the clock gives both the file and the line.
    WriteLogAt(QDateTime::currentDateTime(), message, when);
}

void WriteLogAt(const QDateTime &now, const QString &message, TLogWhen when)
{
    if (!Writes(when))
        return;

    // Held over path choice, folder creation and append, so lines from several threads never
    // interleave.
    QMutexLocker lock(&g_logLock);
    const QString path = LogFilePath(now);
    const QByteArray line = ToAnsi(FormatLocalDateTime(now) + QStringLiteral(" - ") + message) + "\r\n";

    QFile file(path);
    if (!file.exists() && !QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line);
}
