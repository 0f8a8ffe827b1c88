#pragma once
// Where the web service lives. The production and development base URLs are
// build settings; ORVANDEL_ENDPOINT and ORVANDEL_PREPROD_ENDPOINT replace
// them at run time, and ORVANDEL_CA_BUNDLE names a PEM file of authorities
// trusted instead of the system's (tests, private deployments). The
// credentials' digest travels in the query, so only https:// base URLs are
// accepted: an endpoint that is not one is refused, and nothing is sent.
// The caller makes the choice (the window once at start-up, orvandel-cli
// per command) and hands it to every request: nothing in the requests reads
// the mode words or the environment.

#include <QString>

// The base URLs compiled in (each ends with "/apps3/").
QString DefaultProductionEndpoint();
QString DefaultDevelopmentEndpoint();

// True when `url` can serve as a base URL: https://, a host, no user name,
// query or fragment, and a path ending with "/apps3/". Otherwise false with
// the French reason in `reason`.
bool CheckEndpoint(const QString &url, QString &reason);

// The service the requests go to.
struct TWebService
{
    QString Endpoint;        // base URL
    QString EndpointSetting; // the environment variable it came from; empty: the build's default
    QString CaBundle;        // PEM file of the authorities trusted; empty: the system's
};

// The development service when `preprod` is set, the production one
// otherwise, each base URL taken from its environment variable when that
// is set; the authorities from ORVANDEL_CA_BUNDLE. Checks nothing.
TWebService WebServiceFromEnvironment(bool preprod);

// True when the service's base URL can be used. False, with a French
// sentence naming where the URL came from in `reason`, otherwise.
bool CheckWebEndpoint(const TWebService &service, QString &reason);

// True when the service trusts the system's authorities or names a readable
// regular file of them. False, with a French sentence in `reason`,
// otherwise.
bool CheckCaBundle(const TWebService &service, QString &reason);
