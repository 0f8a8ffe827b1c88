#pragma once
#include <QString>

class QDateTime;

// Whether a line waits for the mode word "log" (LogMode) or is written in
// any case, as the program's start and closing lines are.
enum class TLogWhen {
    LogModeOn,
    Always,
};

// Appends "<date> <time> - <message>" to AppDir/Log/<year>/<year>_<Mois>.log
// while LogMode is on, or whatever the mode with TLogWhen::Always; the mode
// itself is never switched here. Any thread; never fails towards the caller.
void WriteLog(const QString &message, TLogWhen when = TLogWhen::LogModeOn);

// WriteLog with the moment given instead of read from the clock (tests).
void WriteLogAt(const QDateTime &moment, const QString &message, TLogWhen when = TLogWhen::LogModeOn);

// The file WriteLog uses for the given moment (exposed for tests and support).
QString LogFilePath(const QDateTime &moment);
