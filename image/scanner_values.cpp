#include "scanner_values.h"

QStringList ParseAppVersion(const QString &sv)
{
    QStringList parts = sv.split(QLatin1Char('.'));
    // The same items as the window's text splitting: a trailing separator
    // (and so the empty text) adds no final empty item.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    if (parts.size() >= 3) {
        QString &build = parts[2];
        const qsizetype d = build.indexOf(QLatin1Char('d'));
        if (d >= 0)
            build.truncate(d);
        const qsizetype underscore = build.indexOf(QLatin1Char('_'));
        if (underscore >= 0)
            build.truncate(underscore);
    }
    return parts;
}

QString ParseKernelCode(const QString &kn)
{
    return kn.left(2);
}
