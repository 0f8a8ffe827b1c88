// orvandel-cli stage: one configuration prepared on scanner after scanner,
// on several ports at once (scanner/stage_run.h says how a port tells the
// next scanner from the one it just prepared). One line per scanner on
// standard output; progress, port failures and the summary on standard
// error; with --report, the same lines as a CSV file rewritten whole after
// each scanner, so that it is complete whenever the run ends.

#include "cli.h"

#include "config_document.h"
#include "error.h"
#include "field_validation.h"
#include "log.h"
#include "message_box.h"
#include "port_search.h"
#include "quit_requests.h"
#include "result.h"
#include "stage_report.h"
#include "stage_run.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

// Own namespace: the commands are built as one unity source.
namespace Stage {
namespace {

// Shown after a parse error here and, through the registrar at the end, in the tool's general
// usage list.
const char *const kUsage = "stage IN.xml --port PORT [--port PORT ...] [--cradle] [--count N] [--report FILE.csv]";

// Count stays 0 unless --count is given, since the parser accepts only values of 1 or more. Report
// stays empty without --report.
struct TStageArguments
{
    QString Config;
    QStringList Ports;
    bool Cradle = false;
    int Count = 0;
    QString Report;
};

// Options are read as --name=value or as --name value, and any other word is the configuration
// file, which may appear only once. The first problem fills error and returns false. At the end,
// both the file and at least one --port are required.
bool ParseArguments(const QStringList &arguments, TStageArguments &parsed, QString &error)
{
    QStringList identities;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        if (!word.startsWith(QLatin1String("--"))) {
            if (!parsed.Config.isEmpty()) {
                error = QStringLiteral("un seul fichier de configuration attendu");
                return false;
            }
            parsed.Config = word;
            continue;
        }
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? word : word.left(equals);
        // Taking the next word advances i, so that word is consumed even when it starts with --:
        // "--port --cradle" makes "--cradle" a port. Both forms refuse an empty value, as in
        // --report=.
        auto value = [&](QString &target) {
            if (equals >= 0)
                target = word.mid(equals + 1);
            else if (i + 1 < arguments.size())
                target = arguments.at(++i);
            else {
                error = QStringLiteral("valeur manquante après ") + name;
                return false;
            }
            if (target.isEmpty()) {
                error = QStringLiteral("valeur vide après ") + name;
                return false;
            }
            return true;
        };
        if (name == QLatin1String("--port")) {
            QString port;
            if (!value(port))
                return false;
            // Duplicates are found by PortIdentity, not by the text as typed, so two spellings
            // that map to one identity are refused.
            const QString identity = PortIdentity(port);
            if (identities.contains(identity)) {
                error = QStringLiteral("port donné deux fois : ") + port;
                return false;
            }
            identities.append(identity);
            parsed.Ports.append(port);
        } else if (word == QLatin1String("--cradle")) {
            parsed.Cradle = true;
        } else if (name == QLatin1String("--count")) {
            QString text;
            if (!value(text))
                return false;
            bool ok = false;
            parsed.Count = text.toInt(&ok);
            // "3x" fails toInt, while "0" and "-2" convert but fail the lower bound.
            if (!ok || parsed.Count < 1) {
                error = QStringLiteral("nombre de douchettes invalide : ") + text;
                return false;
            }
        } else if (name == QLatin1String("--report")) {
            if (!value(parsed.Report))
                return false;
        } else {
            error = QStringLiteral("option inconnue : ") + word;
            return false;
        }
    }
    if (parsed.Config.isEmpty()) {
        error = QStringLiteral("fichier de configuration manquant");
        return false;
    }
    if (parsed.Ports.isEmpty()) {
        error = QStringLiteral("--port manquant");
        return false;
    }
    return true;
}

void PrintOut(const QString &line)
{
    // Flushed at once, so each line reaches a pipe or file as soon as it is printed.
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void PrintErr(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

QString Line(const TStageRecord &record)
{
    // Five tab-separated columns in the order of the header that RunStage prints. A missing serial
    // or version shows a placeholder, and the seconds get a trailing " s".
    return record.Port + QLatin1Char('\t') + PrintableText(record.Serial, QStringLiteral("(inconnu)"))
           + QLatin1Char('\t') + PrintableText(record.AppVersion, QStringLiteral("(inconnue)")) + QLatin1Char('\t')
           + PrintableText(record.Result, QString()) + QLatin1Char('\t') + FormatSeconds(record.Seconds)
           + QStringLiteral(" s");
}

// Runs in a fixed order: parse, load, validate, prepare the report, then run the ports until they
// finish and print a summary. Bad arguments, an unreadable configuration or a report that cannot
// be opened give BadUsage. A faulty field, a failed report write, a failed scanner or a port
// failure give Failed.
int RunStage(const QStringList &arguments)
{
    TStageArguments parsed;
    QString error;
    if (!ParseArguments(arguments, parsed, error)) {
        CliError(error);
        CliError(QStringLiteral("usage : orvandel-cli ") + QLatin1String(kUsage));
        return CliExit::BadUsage;
    }

    // Everything that can be refused is refused before any port is opened.
    const std::optional<TXMLConfigType> root = LoadConfigDocument(parsed.Config, &error);
    if (!root) {
        ShowMessage(error);
        return CliExit::BadUsage;
    }
    // The window's rules, once: a faulty field stops everything.
    if (const TResult validation = ValidateDocument(*root); !validation.Ok()) {
        ReportFailure(validation);
        return CliExit::Failed;
    }
    // The report is written once before any port opens, with no record yet, so the file exists
    // even if no scanner ever finishes. Failing to open it is a usage error; failing to write it
    // is a failure.
    TStageReport report;
    if (!parsed.Report.isEmpty()) {
        if (const TResult opened = report.Open(parsed.Report); !opened.Ok()) {
            ShowMessage(opened.Text());
            return CliExit::BadUsage;
        }
        if (const TResult written = report.Write(); !written.Ok()) {
            ShowMessage(written.Text());
            return CliExit::Failed;
        }
    }

    // These counters and flags change only in the hooks below and are read after the run has
    // ended.
    int prepared = 0;
    int failed = 0;
    bool portFailed = false;
    bool reportFailed = false;

    TStageOptions options;
    // Every port gets the same cradle setting.
    for (const QString &port : parsed.Ports)
        options.Ports.append({port, parsed.Cradle});
    options.Count = parsed.Count;
    TStageRun run(*root, options);
    QEventLoop loop;
    TQuitRequests quit;
    // Only the first quit request prints the message; later ones just repeat the stop request.
    QObject::connect(&quit, &TQuitRequests::QuitRequested, &loop, [&run] {
        if (!run.StopRequested())
            PrintErr(QStringLiteral("Arrêt demandé : fin des échanges en cours..."));
        run.RequestStop();
    });

    // Printed before any scanner line, with the same columns that Line produces.
    PrintOut(QStringLiteral("Port\tNuméro de série\tVersion application\tRésultat\tSecondes"));
    PrintErr(QStringLiteral(" Connecter la douchette en configuration facile..."));
    TStageRun::THooks hooks;
    hooks.Starts = [](const QString &port, const QString &serial, const QString &version) {
        PrintErr(port + QStringLiteral(" : douchette ") + PrintableText(serial, QStringLiteral("(inconnue)"))
                 + QStringLiteral(" (") + PrintableText(version, QStringLiteral("version inconnue"))
                 + QStringLiteral(") en préparation..."));
    };
    hooks.Done = [&](const TStageRecord &record) {
        // Increments prepared for a successful record and failed otherwise.
        ++(record.Ok ? prepared : failed);
        PrintOut(Line(record));
        if (parsed.Report.isEmpty())
            return;
        report.Append(record);
        // The file is rewritten whole after every record. A failed write does not stop the run but
        // makes the exit status Failed.
        if (const TResult written = report.Write(); !written.Ok()) {
            reportFailed = true;
            CliError(written.Text());
        }
    };
    // A port failure makes the exit status Failed even when every finished scanner succeeded. Its
    // log lines go to the log.
    hooks.PortFailed = [&](const QString &port, const TResult &failure) {
        portFailed = true;
        CliError(port + QStringLiteral(" : ") + failure.Text());
        for (const QString &line : failure.LogLines())
            WriteLog(line);
    };
    // The hooks are moved into the run, so all of them must be set before this call.
    run.Start(std::move(hooks));
    // The ports' end is looked at from here: nothing of Qt's is called
    // across threads.
    QTimer ended;
    QObject::connect(&ended, &QTimer::timeout, &loop, [&] {
        if (run.Finished())
            loop.quit();
    });
    // Polls every 20 ms and leaves the event loop once the run reports that it has finished.
    ended.start(20);
    loop.exec();
    // Called after the loop returns and before the counters are read for the summary.
    run.Wait();

    // The total is the sum of the two counters, so it counts only scanners that produced a record.
    PrintErr(QStringLiteral("%1 douchette(s) : %2 réussie(s), %3 en échec")
                 .arg(prepared + failed)
                 .arg(prepared)
                 .arg(failed));
    // Ok only with no failed scanner, no port failure and no failed report write.
    return failed == 0 && !portFailed && !reportFailed ? CliExit::Ok : CliExit::Failed;
}

// Registers the command during static initialisation, before main runs.
const TCliRegistrar kStage({"stage", kUsage, RunStage});

} // namespace
} // namespace Stage
