#include "cli.h"

#include "appinfo.h"
#include "message_box.h"

#include <QCoreApplication>
#include <cstdio>
#include <vector>

namespace {
std::vector<TCliCommand> &Commands()
{
    static std::vector<TCliCommand> commands;
    return commands;
}

void PrintUsage()
{
    std::fprintf(stderr, "usage : orvandel-cli [--log] COMMANDE ...\n");
    for (const TCliCommand &command : Commands())
        std::fprintf(stderr, "  orvandel-cli %s\n", command.Usage);
}
} // namespace

TCliRegistrar::TCliRegistrar(const TCliCommand &command)
{
    Commands().push_back(command);
}

void CliError(const QString &text)
{
    std::fprintf(stderr, "orvandel-cli: %s\n", text.toUtf8().constData());
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvandel"));
    InitAppDir();

    QStringList arguments = app.arguments().mid(1);
    // --log may stand anywhere, as the word "log" does for the window.
    if (arguments.removeAll(QStringLiteral("--log")) > 0)
        LogMode = true;

    if (arguments.isEmpty()) {
        PrintUsage();
        return CliExit::BadUsage;
    }
    const QString name = arguments.takeFirst();
    for (const TCliCommand &command : Commands()) {
        if (name == QLatin1String(command.Name))
            return command.Run(arguments);
    }
    CliError(QStringLiteral("commande inconnue : ") + name);
    PrintUsage();
    return CliExit::BadUsage;
}
