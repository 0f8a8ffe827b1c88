#pragma once
// orvandel-cli run as a user runs it: its exit status and what it wrote.
// The test target defines ORVANDEL_CLI_PATH.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct TCliRun
{
    int Exit = -1; // -1: crashed or still running after two minutes (then killed)
    QString Out;
    QString Err;
};

// extraEnvironment: "NAME=value" entries added to the test's own.
inline TCliRun RunCli(const QStringList &arguments, const QStringList &extraEnvironment = {})
{
    QProcess cli;
    if (!extraEnvironment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &entry : extraEnvironment)
            environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        cli.setProcessEnvironment(environment);
    }
    cli.start(QStringLiteral(ORVANDEL_CLI_PATH), arguments);
    TCliRun run;
    if (!cli.waitForFinished(120000)) {
        cli.kill();
        cli.waitForFinished(30000);
        return run;
    }
    run.Exit = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.Out = QString::fromUtf8(cli.readAllStandardOutput());
    run.Err = QString::fromUtf8(cli.readAllStandardError());
    return run;
}
