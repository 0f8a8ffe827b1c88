#pragma once
// Program-wide values set once at start-up and read everywhere: where the
// program lives, its version and build date, and the command-line modes.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>

// Directory of the executable with a trailing separator; config.txt and the
// Log folder live here. Falls back to the current directory before
// InitAppDir ran. Tests point it elsewhere with SetAppDir.
QString AppDir();
void InitAppDir(); // from QCoreApplication::applicationDirPath()
void SetAppDir(const QString &directory);

extern std::atomic<bool> PreprodMode;
extern std::atomic<bool> LogMode;
extern std::atomic<bool> MiniMode;

// Compares every argument, ignoring case, with the mode words and switches
// the matching mode on; logs "Mode <arg> activé" after each argument.
void ReadModeWords(const QStringList &arguments);

// prefix + "a.b.c.d" from the project version compiled into the program.
QString VersionText(const QString &prefix);

// Date and time as log lines and titles write them, in the French form
// whatever the process locale: "dd/MM/yyyy hh:mm:ss" in local time; the time
// is left out at 00:00:00.
QString FormatLocalDateTime(const QDateTime &moment);

// The executable's modification time in the form above; false when the
// executable file cannot be found.
bool BuildDate(QString &text);
// Same, for any file (testable without the real executable).
bool FileDateText(const QString &path, QString &text);
