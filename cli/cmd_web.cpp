// orvandel-cli web-test: the connection test of the window, run by hand.
// Credentials come from config.txt and the credential store, or from
// ORVANDEL_LOGIN / ORVANDEL_PASSWORD, never from the command line (where
// other users of the machine could read them).

#include "cli.h"

#include "appinfo.h"
#include "endpoints.h"
#include "error.h"
#include "net_config.h"
#include "settings.h"
#include "system_credential_store.h"
#include "web_request.h"

#include <cstdio>

namespace {

const char *const kUsage = "web-test [--action CODE] [--preprod] [--repeat N]";

struct TWebTestArguments
{
    QString Action = QStringLiteral("13");
    bool Preprod = false;
    int Repeat = 1;
};

bool ParseArguments(const QStringList &arguments, TWebTestArguments &parsed)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (word == QLatin1String("--action") && hasValue) {
            parsed.Action = arguments.at(++i);
            if (parsed.Action.isEmpty())
                return false;
        } else if (word == QLatin1String("--repeat") && hasValue) {
            bool ok = false;
            parsed.Repeat = arguments.at(++i).toInt(&ok);
            if (!ok || parsed.Repeat < 1)
                return false;
        } else if (word == QLatin1String("--preprod")) {
            parsed.Preprod = true;
        } else {
            return false;
        }
    }
    return true;
}

void LoadCredentials(TNetConfig &session)
{
    const bool loginSet = qEnvironmentVariableIsSet("ORVANDEL_LOGIN");
    const bool passwordSet = qEnvironmentVariableIsSet("ORVANDEL_PASSWORD");
    TConfigFile settings;
    // The settings (and the store behind them) are asked only for what the
    // environment does not give.
    if (!loginSet || !passwordSet)
        ReadSettings(settings, SettingsReadDir(), DefaultCredentialStore());
    session.SetCredentials(loginSet ? qEnvironmentVariable("ORVANDEL_LOGIN") : settings.WebLogin,
                           passwordSet ? qEnvironmentVariable("ORVANDEL_PASSWORD") : settings.WebPassword);
}

int RunWebTest(const QStringList &arguments)
{
    TWebTestArguments parsed;
    if (!ParseArguments(arguments, parsed)) {
        CliError(QStringLiteral("usage : orvandel-cli ") + QLatin1String(kUsage));
        return CliExit::BadUsage;
    }
    // Settings that would make every request fail before sending anything
    // are said as such, not as a server failure.
    const TWebService service = WebServiceFromEnvironment(parsed.Preprod);
    QString reason;
    if (!CheckWebEndpoint(service, reason) || !CheckCaBundle(service, reason)) {
        CliError(reason);
        return CliExit::BadUsage;
    }

    TNetConfig session;
    LoadCredentials(session);
    TErrorCode result = 0;
    QByteArray body;
    for (int i = 0; i < parsed.Repeat; ++i)
        result = SendWebRequest(parsed.Action, QString(), QString(), body, session, service);
    if (result == 0)
        return CliExit::Ok;
    const QString text = TError().WebErrorText(result) + QStringLiteral(" (%1)\n").arg(result);
    std::fputs(text.toUtf8().constData(), stderr);
    return CliExit::Failed;
}

const TCliRegistrar kWebTest({"web-test", kUsage, RunWebTest});

} // namespace
