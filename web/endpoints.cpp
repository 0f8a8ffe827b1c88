/*
 * Picks the web service's base URL and authority file, from the environment or the build's
 * defaults, and checks both before any request is sent. WebServiceFromEnvironment records which
 * variable supplied the URL, so that CheckWebEndpoint can name it when it refuses. CheckEndpoint
 * holds the URL's rules, and CheckWebEndpoint wraps its reason in a full sentence. CheckCaBundle
 * only checks that the named file can be read.
 */
#include "endpoints.h"

#include <QFileInfo>
#include <QUrl>

namespace {
const char *const kEndpointVariable = "ORVANDEL_ENDPOINT";
const char *const kPreprodVariable = "ORVANDEL_PREPROD_ENDPOINT";
const char *const kCaBundleVariable = "ORVANDEL_CA_BUNDLE";
} // namespace

QString DefaultProductionEndpoint()
{
    return QStringLiteral(ORVANDEL_PRODUCTION_ENDPOINT);
}

QString DefaultDevelopmentEndpoint()
{
    return QStringLiteral(ORVANDEL_DEVELOPMENT_ENDPOINT);
}

bool CheckEndpoint(const QString &url, QString &reason)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (url.isEmpty() || !parsed.isValid() || parsed.host().isEmpty()) {
        reason = QStringLiteral("l'adresse n'est pas une URL valide");
        return false;
    }
    if (parsed.scheme() != QLatin1String("https")) {
        reason = QStringLiteral("seules les adresses https:// sont acceptées");
        return false;
    }
    // BuildRequestUrl appends "?pa=..." directly to this URL, so a query or fragment already here
    // would break the query it builds.
    if (!parsed.userInfo().isEmpty() || parsed.hasQuery() || parsed.hasFragment()) {
        reason = QStringLiteral("l'adresse ne doit porter ni identifiant, ni requête, ni fragment");
        return false;
    }
    if (!parsed.path().endsWith(QLatin1String("/apps3/"))) {
        reason = QStringLiteral("le chemin de l'adresse doit se terminer par /apps3/");
        return false;
    }
    reason.clear();
    return true;
}

TWebService WebServiceFromEnvironment(bool preprod)
{
    TWebService service;
    const char *variable = preprod ? kPreprodVariable : kEndpointVariable;
    // A variable that is set but empty still replaces the default. It then fails CheckEndpoint as
    // not a valid URL, and the refusal names that variable.
    if (qEnvironmentVariableIsSet(variable)) {
        service.Endpoint = qEnvironmentVariable(variable);
        service.EndpointSetting = QString::fromLatin1(variable);
    } else {
        service.Endpoint = preprod ? DefaultDevelopmentEndpoint() : DefaultProductionEndpoint();
    }
    // Unset gives an empty path, which means the system's authorities.
    service.CaBundle = qEnvironmentVariable(kCaBundleVariable);
    return service;
}

bool CheckWebEndpoint(const TWebService &service, QString &reason)
{
    QString why;
    if (CheckEndpoint(service.Endpoint, why)) {
        reason.clear();
        return true;
    }
    reason = QStringLiteral("Adresse du service web refusée (%1 = %2) : %3")
                 .arg(service.EndpointSetting.isEmpty() ? QStringLiteral("valeur par défaut") : service.EndpointSetting,
                      service.Endpoint, why);
    return false;
}

bool CheckCaBundle(const TWebService &service, QString &reason)
{
    reason.clear();
    if (service.CaBundle.isEmpty())
        return true;
    const QFileInfo info(service.CaBundle);
    // A directory fails isFile even when it exists and is readable.
    if (!info.exists() || !info.isFile() || !info.isReadable()) {
        reason = QStringLiteral("Fichier d'autorités de certification illisible (%1 = %2)")
                     .arg(QString::fromLatin1(kCaBundleVariable), service.CaBundle);
        return false;
    }
    return true;
}
