// Scanner commands of orvandel-cli: the port search and the scanner
// actions of the window, run against a real scanner or the simulator.

#include "cli.h"

#include "com_cipher.h"
#include "config_document.h"
#include "connect_scan.h"
#include "error.h"
#include "field_validation.h"
#include "file_commands.h"
#include "image_format.h"
#include "image_reader.h"
#include "image_writer.h"
#include "log.h"
#include "message_box.h"
#include "port_search.h"
#include "scanner_info.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace {

void PrintLine(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

// A failed step: the window's message box text, and the same text logged.
int Report(TErrorCode code)
{
    const QString text = TError().ErrorText(code);
    ShowMessage(text);
    WriteLog(text);
    return CliExit::Failed;
}

struct TScannerArguments
{
    QString Port;
    bool Cradle = false;
    QStringList Files;
};

// --port P [--cradle] and the remaining words; false on bad usage.
bool ParseArguments(const QStringList &arguments, int files, TScannerArguments &parsed)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        if (word == QLatin1String("--port") && i + 1 < arguments.size())
            parsed.Port = arguments.at(++i);
        else if (word == QLatin1String("--cradle"))
            parsed.Cradle = true;
        else if (word.startsWith(QLatin1String("--")))
            return false;
        else
            parsed.Files.append(word);
    }
    return !parsed.Port.isEmpty() && parsed.Files.size() == files;
}

// One link to the scanner for the life of a command: connected with the
// window's retries, ended with command 4 and the port closed on every way
// out.
class TScannerSession
{
public:
    TScannerSession()
        : Driver(CreateSystemSerialPort, SystemTickCount, [] { QCoreApplication::processEvents(); })
    {
        // The window's start-up values.
        Driver.SetDataBits(1);
        Driver.SetParity(0);
        Driver.SetSpeed(4);
    }
    ~TScannerSession()
    {
        if (Driver.Opened())
            EndLink(Driver);
        Driver.Close();
    }

    bool Connect(const TScannerArguments &arguments)
    {
        TConnectScanHooks hooks;
        hooks.ProcessMessages = [] { QCoreApplication::processEvents(); };
        hooks.Sleep = [] { QThread::msleep(1); };
        hooks.Prompt = [](bool on) {
            if (on)
                std::fputs(" Connecter la douchette en configuration facile...\n", stderr);
        };
        if (!ConnectScan(Driver, {arguments.Port}, 0, false, arguments.Cradle, hooks)) {
            Driver.Close();
            WriteLog(QStringLiteral("La douchette n'a pas pu se connecter"));
            if (Driver.LastError() != 0)
                ShowMessage(TError().ErrorText(Driver.LastError()));
            CliError(QStringLiteral("La douchette n'a pas pu se connecter"));
            return false;
        }
        WriteLog(QStringLiteral("Douchette connectée sur port ") + Driver.PortName());
        return true;
    }

    // Connects, then reads "Info" for the scanner values, as the window does
    // right after connecting. CliExit::Ok, or the exit status of the failure
    // (already reported).
    int Start(const TScannerArguments &arguments, QStringList &lines)
    {
        if (!Connect(arguments))
            return CliExit::Failed;
        if (!GetScannerInfos(Driver, lines, Values, nullptr))
            return Report(TransferErrorCode(Driver, ErrorCodes::GetConfig));
        return CliExit::Ok;
    }

    TComCipher80XX Driver;
    TScannerValues Values;
};

int RunPorts(const QStringList &arguments)
{
    if (!arguments.isEmpty())
        return CliExit::BadUsage;
    TComCipher80XX driver;
    QStringList ports;
    SearchValidePortCom(driver, ports, SerialPortCandidates());
    for (const QString &port : ports)
        PrintLine(port);
    return CliExit::Ok;
}

int RunInfos(const QStringList &arguments)
{
    TScannerArguments parsed;
    if (!ParseArguments(arguments, 0, parsed)) {
        CliError(QStringLiteral("usage : infos --port PORT [--cradle]"));
        return CliExit::BadUsage;
    }
    TScannerSession session;
    QStringList lines;
    if (const int status = session.Start(parsed, lines); status != CliExit::Ok)
        return status;
    for (const QString &line : lines)
        PrintLine(line);
    return CliExit::Ok;
}

int RunGetConfig(const QStringList &arguments)
{
    TScannerArguments parsed;
    if (!ParseArguments(arguments, 1, parsed)) {
        CliError(QStringLiteral("usage : get-config --port PORT [--cradle] OUT.xml"));
        return CliExit::BadUsage;
    }
    TScannerSession session;
    QStringList lines;
    if (const int status = session.Start(parsed, lines); status != CliExit::Ok)
        return status;

    WriteLog(QStringLiteral("Get Config..."));
    QByteArray image;
    GetFile(QLatin1String(FileName::Config), image, Command::GetConfig, nullptr, session.Driver, kImageMaxSize);
    if (image.isEmpty())
        return Report(TransferErrorCode(session.Driver, ErrorCodes::GetConfig));

    const TImageReadResult result = ReadConfigImage(image, session.Values);
    // A document read from a faulty image is mostly defaults and is not
    // written out as the scanner's configuration.
    if (result.Status != TImageReadStatus::Ok) {
        ReportFailure(result.Result);
        return CliExit::Failed;
    }
    DropUnsavableAsciiKeys(*result.Root);
    QString error;
    if (!SaveConfigDocument(*result.Root, parsed.Files.at(0), &error)) {
        ShowMessage(error);
        return CliExit::Failed;
    }
    return CliExit::Ok;
}

int RunLoadConfig(const QStringList &arguments)
{
    TScannerArguments parsed;
    if (!ParseArguments(arguments, 1, parsed)) {
        CliError(QStringLiteral("usage : load-config --port PORT [--cradle] IN.xml"));
        return CliExit::BadUsage;
    }
    // An unreadable file is bad input: refused before the scanner is
    // disturbed.
    QString error;
    const std::optional<TXMLConfigType> root = LoadConfigDocument(parsed.Files.at(0), &error);
    if (!root) {
        ShowMessage(error);
        return CliExit::BadUsage;
    }

    TScannerSession session;
    QStringList lines;
    if (const int status = session.Start(parsed, lines); status != CliExit::Ok)
        return status;

    // Shows and logs the faulty field, as the window does.
    if (const TResult validation = ValidateDocument(*root); !validation.Ok()) {
        ReportFailure(validation);
        return CliExit::Failed;
    }
    const TImageWriteResult image = WriteConfigImage(*root, session.Values);
    if (!image.Ok()) {
        ReportFailure(image.Result);
        return CliExit::Failed;
    }

    WriteLog(QStringLiteral("Load Config..."));
    if (!PutFile(QLatin1String(FileName::Config), image.Image, Command::LoadConfig, nullptr, session.Driver))
        return Report(TransferErrorCode(session.Driver, ErrorCodes::LoadConfig));
    return CliExit::Ok;
}

const TCliRegistrar kPorts({"ports", "ports", RunPorts});
const TCliRegistrar kInfos({"infos", "infos --port PORT [--cradle]", RunInfos});
const TCliRegistrar kGetConfig({"get-config", "get-config --port PORT [--cradle] OUT.xml", RunGetConfig});
const TCliRegistrar kLoadConfig({"load-config", "load-config --port PORT [--cradle] IN.xml", RunLoadConfig});

} // namespace
