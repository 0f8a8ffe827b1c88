#pragma once
// Where the web service lives. The production and development base URLs are
// build settings; ORVANDEL_ENDPOINT and ORVANDEL_PREPROD_ENDPOINT replace
// them at run time, and ORVANDEL_CA_BUNDLE names a PEM file of authorities
// trusted instead of the system's (tests, private deployments). The
// credentials' digest travels in the query, so only https:// base URLs are
// accepted: an endpoint that is not one is refused, and nothing is sent.

#include <QString>

// The base URLs compiled in (each ends with "/apps3/").
QString DefaultProductionEndpoint();
QString DefaultDevelopmentEndpoint();

// True when `url` can serve as a base URL: https://, a host, no user name,
// query or fragment, and a path ending with "/apps3/". Otherwise false with
// the French reason in `reason`.
bool CheckEndpoint(const QString &url, QString &reason);

// The base URL to use: the development one when `preprod` is set, each taken
// from its environment variable when that is set. False, with a French
// sentence naming the variable in `reason`, when the chosen one is refused.
bool WebEndpoint(bool preprod, QString &url, QString &reason);

// ORVANDEL_CA_BUNDLE, or empty when the system's authorities are to be used.
// False, with a French sentence in `reason`, when it is set but names no
// readable regular file.
bool CaBundle(QString &path, QString &reason);
