/*
 * Entry point of the command-line tool. Each command's source defines a static TCliRegistrar that
 * adds its name, usage and run function to a function-local list before main starts. main removes
 * --log wherever it stands, takes the first remaining word as the command name and hands the rest
 * of the words to the matching command, whose result is the exit status. CliError and
 * ParseImageArguments are shared helpers that the commands call.
 */
#include "cli.h"

#include "appinfo.h"
#include "console.h"
#include "message_box.h"

#include <QCoreApplication>
#include <cstdio>
#include <vector>

namespace {
// A function-local static is built on its first call, so registrars in other sources never push
// into a vector that does not yet exist, whatever order static initialisation runs them in.
std::vector<TCliCommand> &Commands()
{
    static std::vector<TCliCommand> commands;
    return commands;
}

// Commands are listed in the order they registered, and across sources that order follows static
// initialisation.
void PrintUsage()
{
    std::fprintf(stderr, "usage : orvandel-cli [--log] COMMANDE ...\n");
    for (const TCliCommand &command : Commands())
        std::fprintf(stderr, "  orvandel-cli %s\n", command.Usage);
}
} // namespace

// The command is stored by value, one entry for each registrar.
TCliRegistrar::TCliRegistrar(const TCliCommand &command)
{
    Commands().push_back(command);
}

void CliError(const QString &text)
{
    std::fprintf(stderr, "orvandel-cli: %s\n", text.toUtf8().constData());
}

// Words that do not start with -- are collected as files, in order, and exactly two must remain.
// --kernel and --wifi are accepted only when kernelAndWifi is set; otherwise they are reported as
// unknown options. A value may follow = or be the next word, and that next word is consumed even
// if it starts with --.
bool ParseImageArguments(const QStringList &arguments, bool kernelAndWifi, TImageArguments &parsed, QString &error)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        if (!word.startsWith(QLatin1String("--"))) {
            parsed.Files.append(word);
            continue;
        }
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? word : word.left(equals);
        auto value = [&](QString &target) {
            if (equals >= 0) {
                target = word.mid(equals + 1);
                return true;
            }
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("valeur manquante après ") + name;
                return false;
            }
            target = arguments.at(++i);
            return true;
        };
        if (name == QLatin1String("--app-version")) {
            if (!value(parsed.AppVersion))
                return false;
            // This is set even for an empty value given as --app-version=, so the caller can tell
            // a given value from none.
            parsed.HasAppVersion = true;
        } else if (kernelAndWifi && name == QLatin1String("--kernel")) {
            if (!value(parsed.Kernel))
                return false;
        } else if (kernelAndWifi && word == QLatin1String("--wifi")) {
            parsed.Wifi = true;
        } else {
            error = QStringLiteral("option inconnue : ") + word;
            return false;
        }
    }
    if (parsed.Files.size() != 2) {
        error = QStringLiteral("deux fichiers attendus");
        return false;
    }
    return true;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvandel"));
    InitAppDir();
    UseUtf8Console();

    // mid(1) drops the program path.
    QStringList arguments = app.arguments().mid(1);
    // --log may stand anywhere, as the word "log" does for the window.
    if (arguments.removeAll(QStringLiteral("--log")) > 0)
        LogMode = true;

    if (arguments.isEmpty()) {
        PrintUsage();
        return CliExit::BadUsage;
    }
    // The remaining words reach the command untouched. The first registered command with a
    // matching name runs.
    const QString name = arguments.takeFirst();
    for (const TCliCommand &command : Commands()) {
        if (name == QLatin1String(command.Name))
            return command.Run(arguments);
    }
    CliError(QStringLiteral("commande inconnue : ") + name);
    PrintUsage();
    return CliExit::BadUsage;
}
