// Scanner commands of orvandel-cli: the port search and the scanner
// actions of the window, run against a real scanner or the simulator. The
// actions are the window's own (TScannerSession); a command parses its
// words, runs them and prints what came back.

#include "cli.h"

#include "com_cipher.h"
#include "config_document.h"
#include "error.h"
#include "message_box.h"
#include "port_search.h"
#include "result.h"
#include "scanner_session.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

void PrintLine(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

// A failed action: the window's message box text on standard error, its
// log lines in the log.
int Failed(const TResult &result)
{
    ReportFailure(result);
    return CliExit::Failed;
}

struct TScannerArguments
{
    QString Port;
    bool Cradle = false;
    bool NoVerify = false;
    QStringList Files;
};

// --port P [--cradle] and the remaining words (with --no-verify where the
// command takes it); false on bad usage.
bool ParseArguments(const QStringList &arguments, int files, TScannerArguments &parsed, bool takesNoVerify = false)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        if (word == QLatin1String("--port") && i + 1 < arguments.size())
            parsed.Port = arguments.at(++i);
        else if (word == QLatin1String("--cradle"))
            parsed.Cradle = true;
        else if (takesNoVerify && word == QLatin1String("--no-verify"))
            parsed.NoVerify = true;
        else if (word.startsWith(QLatin1String("--")))
            return false;
        else
            parsed.Files.append(word);
    }
    return !parsed.Port.isEmpty() && parsed.Files.size() == files;
}

TScannerSessionHooks CliHooks()
{
    // Nothing here waits on events during an exchange (messages go straight
    // to the standard streams), so the driver is given no message step and
    // its waits sleep the whole time left: on Windows every pass through the
    // event queue is a round trip to the system.
    TScannerSessionHooks hooks;
    hooks.Connect.Sleep = [] { QThread::msleep(1); };
    hooks.Connect.Prompt = [](bool on) {
        if (on)
            std::fputs(" Connecter la douchette en configuration facile...\n", stderr);
    };
    return hooks;
}

// One link to the scanner for the life of a command, on a driver with the
// window's start-up values; ended with command 4 and the port closed on
// every way out.
class TCliScanner
{
public:
    TCliScanner() : Driver(CreateSystemSerialPort, SystemTickCount), Session(Driver, Values, CliHooks())
    {
        Driver.SetDataBits(1);
        Driver.SetParity(0);
        Driver.SetSpeed(4);
    }
    ~TCliScanner() { Session.EndLink(); }
    TCliScanner(const TCliScanner &) = delete;
    TCliScanner &operator=(const TCliScanner &) = delete;

    // Connects on the given port, then reads "Info" for the scanner values,
    // as the window does right after connecting. CliExit::Ok, or the exit
    // status of the failure (already printed).
    int Start(const TScannerArguments &arguments, QStringList &lines)
    {
        const TResult connected = Session.Connect({{arguments.Port}, 0, false, arguments.Cradle});
        if (!connected.Ok()) {
            // The window shows nothing here; a command says why.
            if (connected.Code() != 0)
                ShowMessage(TError().ErrorText(connected.Code()));
            CliError(connected.Text());
            return CliExit::Failed;
        }
        if (const TResult infos = Session.GetInfos(lines); !infos.Ok())
            return Failed(infos);
        return CliExit::Ok;
    }

    TComCipher80XX Driver;
    TScannerValues Values;
    TScannerSession Session;
};

// A scanner command's words: its usage line (also the one "orvandel-cli"
// lists), how many files it takes, and whether it takes --no-verify.
struct TScannerCommand
{
    const char *Usage;
    int Files;
    bool TakesNoVerify = false;
};

constexpr TScannerCommand kInfosCommand{"infos --port PORT [--cradle]", 0};
constexpr TScannerCommand kGetConfigCommand{"get-config --port PORT [--cradle] OUT.xml", 1};
constexpr TScannerCommand kLoadConfigCommand{"load-config --port PORT [--cradle] [--no-verify] IN.xml", 1, true};

// What every scanner command does first: its words read (the usage printed
// when they do not fit), then `before` (what must be refused before the
// scanner is disturbed; a non-zero exit status stops there), then the link
// and "Info" as the window does right after connecting. The open scanner,
// or null with the exit status in `status` (already printed).
std::unique_ptr<TCliScanner> OpenScanner(const QStringList &arguments, const TScannerCommand &command,
                                         TScannerArguments &parsed, QStringList &lines, int &status,
                                         const std::function<int()> &before = {})
{
    if (!ParseArguments(arguments, command.Files, parsed, command.TakesNoVerify)) {
        CliError(QStringLiteral("usage : ") + QLatin1String(command.Usage));
        status = CliExit::BadUsage;
        return nullptr;
    }
    if (before) {
        status = before();
        if (status != CliExit::Ok)
            return nullptr;
    }
    auto scanner = std::make_unique<TCliScanner>();
    status = scanner->Start(parsed, lines);
    if (status != CliExit::Ok)
        return nullptr;
    return scanner;
}

int RunPorts(const QStringList &arguments)
{
    if (!arguments.isEmpty())
        return CliExit::BadUsage;
    TComCipher80XX driver;
    QStringList ports;
    SearchValidePortCom(driver, ports, SerialPortCandidates());
    for (const QString &port : ports)
        PrintLine(PortListText(port, SerialPortLabel(port)));
    return CliExit::Ok;
}

int RunInfos(const QStringList &arguments)
{
    TScannerArguments parsed;
    QStringList lines;
    int status = CliExit::Ok;
    const std::unique_ptr<TCliScanner> scanner = OpenScanner(arguments, kInfosCommand, parsed, lines, status);
    if (!scanner)
        return status;
    for (const QString &line : lines)
        PrintLine(line);
    return CliExit::Ok;
}

int RunGetConfig(const QStringList &arguments)
{
    TScannerArguments parsed;
    QStringList lines;
    int status = CliExit::Ok;
    const std::unique_ptr<TCliScanner> scanner = OpenScanner(arguments, kGetConfigCommand, parsed, lines, status);
    if (!scanner)
        return status;

    std::optional<TXMLConfigType> document;
    if (const TResult result = scanner->Session.GetConfig(document); !result.Ok())
        return Failed(result);
    DropUnsavableAsciiKeys(*document);
    QString error;
    if (!SaveConfigDocument(*document, parsed.Files.at(0), &error)) {
        ShowMessage(error);
        return CliExit::Failed;
    }
    return CliExit::Ok;
}

int RunLoadConfig(const QStringList &arguments)
{
    TScannerArguments parsed;
    QStringList lines;
    int status = CliExit::Ok;
    // An unreadable file is bad input: refused before the scanner is
    // disturbed.
    std::optional<TXMLConfigType> root;
    const std::unique_ptr<TCliScanner> scanner = OpenScanner(arguments, kLoadConfigCommand, parsed, lines, status, [&] {
        QString error;
        root = LoadConfigDocument(parsed.Files.at(0), &error);
        if (root)
            return CliExit::Ok;
        ShowMessage(error);
        return CliExit::BadUsage;
    });
    if (!scanner)
        return status;
    // The scanner's copy is read back and compared unless told otherwise; a
    // difference fails the command.
    scanner->Session.SetVerifyAfterLoad(!parsed.NoVerify);
    if (const TResult result = scanner->Session.LoadConfig(*root); !result.Ok())
        return Failed(result);
    // What became of the check, as the log says it.
    if (scanner->Session.LastReadBack() == TReadBack::Verified)
        PrintLine(QStringLiteral("Configuration vérifiée"));
    else if (scanner->Session.LastReadBack() == TReadBack::Unavailable)
        PrintLine(QStringLiteral("Configuration chargée, relecture impossible"));
    return CliExit::Ok;
}

const TCliRegistrar kPorts({"ports", "ports", RunPorts});
const TCliRegistrar kInfos({"infos", kInfosCommand.Usage, RunInfos});
const TCliRegistrar kGetConfig({"get-config", kGetConfigCommand.Usage, RunGetConfig});
const TCliRegistrar kLoadConfig({"load-config", kLoadConfigCommand.Usage, RunLoadConfig});

} // namespace
