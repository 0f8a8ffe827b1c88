#pragma once
// Commands of orvandel-cli. Each cmd_*.cpp registers its commands with a
// static TCliRegistrar; main.cpp dispatches on the first word.

#include <QStringList>

namespace CliExit {
constexpr int Ok = 0;
constexpr int Failed = 1;   // the operation reported an error
constexpr int BadUsage = 2; // bad usage or unreadable input
} // namespace CliExit

struct TCliCommand
{
    const char *Name;
    const char *Usage;                        // one line, shown by "orvandel-cli" without arguments
    int (*Run)(const QStringList &arguments); // arguments after the command word
};

struct TCliRegistrar
{
    explicit TCliRegistrar(const TCliCommand &command);
};

// Prints "orvandel-cli: <text>" to standard error.
void CliError(const QString &text);

// The words of a command on images: two files, and the scanner values the
// image is written for.
struct TImageArguments
{
    QStringList Files;
    QString AppVersion;
    bool HasAppVersion = false;
    QString Kernel;
    bool Wifi = false;
};

// Parses "FILE FILE [--app-version V] [--kernel K] [--wifi]", --kernel and
// --wifi only where kernelAndWifi allows them; any other option is refused.
// Options take their value as the next word or after "=". The caller says
// whether --app-version is required.
bool ParseImageArguments(const QStringList &arguments, bool kernelAndWifi, TImageArguments &parsed, QString &error);
