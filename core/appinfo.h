#pragma once
// Program-wide values set once at start-up and read everywhere: where the
// program lives, its version and build date, and the command-line modes.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>

// Where config.txt is written and the Log folder lives, with a trailing
// separator: the executable's folder, as a program copied into a folder of
// its own expects; the per-user data folder for an installed program (its
// desktop entry in ../share/applications beside its folder; on Windows, a
// program under Program Files) and for one
// whose folder cannot be written, so neither scatters files into a system
// folder nor loses them. Falls back to the current directory before
// InitAppDir ran. Tests point it elsewhere with SetAppDir.
QString AppDir();
// The executable's folder, with a trailing separator.
QString ProgramDir();
// Where config.txt is read from: AppDir(), except when AppDir() is the
// per-user folder and holds no config.txt yet; then the program's folder,
// so a config.txt shipped beside an installed program is still read. Every
// rewrite goes to AppDir() and carries every key, so once one happened the
// user's own copy is the one read.
QString SettingsReadDir();
// From QCoreApplication::applicationDirPath() and the per-user data folder
// QStandardPaths gives (AppDataLocation); the application name must be set.
void InitAppDir();
// The same choice for a given program folder and per-user folder (which is
// created when chosen). An empty userDataDir keeps the program's folder.
void InitAppDir(const QString &programDir, const QString &userDataDir);
// Program folder and file folder alike.
void SetAppDir(const QString &directory);

// The name of the desktop entry an installation puts in share/applications.
QString DesktopEntryName();

// The log and the window's layout are the whole program's: their modes are
// switched on where the words are read. The development service is a
// choice the caller hands on to the web service (TModeWords::Preprod).
extern std::atomic<bool> LogMode;
extern std::atomic<bool> MiniMode;

// The mode words found among the arguments.
struct TModeWords
{
    bool Preprod = false; // the development web service
    bool Log = false;
    bool Mini = false;
};

// Compares every argument, ignoring case, with the mode words, switches
// LogMode and MiniMode on for "log" and "mini", and logs "Mode <arg> activé"
// after each argument. Returns every word found.
TModeWords ReadModeWords(const QStringList &arguments);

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
