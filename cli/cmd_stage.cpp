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
#include "file_access.h"
#include "log.h"
#include "message_box.h"
#include "quit_requests.h"
#include "result.h"
#include "stage_run.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

// Own namespace: the commands are built as one unity source.
namespace Stage {
namespace {

const char *const kUsage = "stage IN.xml --port PORT [--port PORT ...] [--cradle] [--count N] [--report FILE.csv]";

// A report of a few thousand scanners stays far below this.
constexpr qint64 kMaxReportSize = 16 * 1024 * 1024;

struct TStageArguments
{
    QString Config;
    QStringList Ports;
    bool Cradle = false;
    int Count = 0;
    QString Report;
};

// How the port is known to the system: two spellings of one device are one
// port, and one link per port is all a port can carry.
QString PortIdentity(const QString &port)
{
    const QString canonical = QFileInfo(port).canonicalFilePath();
    return canonical.isEmpty() ? port : canonical;
}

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
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void PrintErr(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// What a scanner says goes on one line of a terminal: no control character
// of its may break the line or move the cursor.
QString Printable(const QString &text, const QString &whenEmpty)
{
    if (text.isEmpty())
        return whenEmpty;
    QString shown = text;
    for (QChar &c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    return shown;
}

QString Line(const TStageRecord &record)
{
    return record.Port + QLatin1Char('\t') + Printable(record.Serial, QStringLiteral("(inconnu)")) + QLatin1Char('\t')
           + Printable(record.AppVersion, QStringLiteral("(inconnue)")) + QLatin1Char('\t')
           + Printable(record.Result, QString()) + QLatin1Char('\t') + FormatSeconds(record.Seconds)
           + QStringLiteral(" s");
}

// The report so far: an existing report is carried on, anything else under
// that name is left alone.
bool StartReport(const QString &path, QByteArray &report, QString &error)
{
    report = StageReportHeader();
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    QByteArray existing;
    QString reason;
    if (!ReadWholeFile(path, kMaxReportSize, existing, reason)) {
        error = QStringLiteral("Impossible de lire le rapport « ") + path + QStringLiteral(" » : ") + reason;
        return false;
    }
    if (existing.isEmpty())
        return true;
    if (!existing.startsWith(report)) {
        error = QStringLiteral("Le fichier « ") + path
                + QStringLiteral(" » existe et n'est pas un rapport de préparation : il n'est pas remplacé");
        return false;
    }
    report = existing;
    if (!report.endsWith('\n'))
        report += "\r\n";
    return true;
}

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
    QByteArray report;
    if (!parsed.Report.isEmpty()) {
        if (!StartReport(parsed.Report, report, error)) {
            ShowMessage(error);
            return CliExit::BadUsage;
        }
        QString reason;
        if (!ReplaceFile(parsed.Report, report, reason)) {
            ShowMessage(QStringLiteral("Impossible d'enregistrer « ") + parsed.Report + QStringLiteral(" » : ")
                        + reason);
            return CliExit::Failed;
        }
    }

    int prepared = 0;
    int failed = 0;
    bool portFailed = false;
    bool reportFailed = false;

    TStageRun run(*root, {parsed.Ports, parsed.Cradle, parsed.Count});
    QEventLoop loop;
    TQuitRequests quit;
    QObject::connect(&quit, &TQuitRequests::QuitRequested, &loop, [&run] {
        if (!run.StopRequested())
            PrintErr(QStringLiteral("Arrêt demandé : fin des échanges en cours..."));
        run.RequestStop();
    });

    PrintOut(QStringLiteral("Port\tNuméro de série\tVersion application\tRésultat\tSecondes"));
    PrintErr(QStringLiteral(" Connecter la douchette en configuration facile..."));
    TStageRun::THooks hooks;
    hooks.Starts = [](const QString &port, const QString &serial, const QString &version) {
        PrintErr(port + QStringLiteral(" : douchette ") + Printable(serial, QStringLiteral("(inconnue)"))
                 + QStringLiteral(" (") + Printable(version, QStringLiteral("version inconnue"))
                 + QStringLiteral(") en préparation..."));
    };
    hooks.Done = [&](const TStageRecord &record) {
        ++(record.Ok ? prepared : failed);
        PrintOut(Line(record));
        if (parsed.Report.isEmpty())
            return;
        report += StageReportRow(record);
        QString reason;
        if (!ReplaceFile(parsed.Report, report, reason)) {
            reportFailed = true;
            CliError(QStringLiteral("Impossible d'enregistrer « ") + parsed.Report + QStringLiteral(" » : ") + reason);
        }
    };
    hooks.PortFailed = [&](const QString &port, const TResult &failure) {
        portFailed = true;
        CliError(port + QStringLiteral(" : ") + failure.Text());
        for (const QString &line : failure.LogLines())
            WriteLog(line);
    };
    run.Start(std::move(hooks));
    // The ports' end is looked at from here: nothing of Qt's is called
    // across threads.
    QTimer ended;
    QObject::connect(&ended, &QTimer::timeout, &loop, [&] {
        if (run.Finished())
            loop.quit();
    });
    ended.start(20);
    loop.exec();
    run.Wait();

    PrintErr(QStringLiteral("%1 douchette(s) : %2 réussie(s), %3 en échec")
                 .arg(prepared + failed)
                 .arg(prepared)
                 .arg(failed));
    return failed == 0 && !portFailed && !reportFailed ? CliExit::Ok : CliExit::Failed;
}

const TCliRegistrar kStage({"stage", kUsage, RunStage});

} // namespace
} // namespace Stage
