#pragma once
#include <QString>

class QDateTime;

// Appends "<date> <time> - <message>" to AppDir/Log/<year>/<year>_<Mois>.log
// while LogMode is on. Any thread; never fails towards the caller.
void WriteLog(const QString &message);

// WriteLog with the moment given instead of read from the clock (tests).
void WriteLogAt(const QDateTime &moment, const QString &message);

// The file WriteLog uses for the given moment (exposed for tests and support).
QString LogFilePath(const QDateTime &moment);
