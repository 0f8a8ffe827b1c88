#pragma once
// What the last information block said about the connected scanner. The
// image writer and reader take it as an argument, so they stay pure.

#include <QString>
#include <QStringList>

struct TScannerValues
{
    // "sv" split at ".": major, minor, build (build cut before "d", then "_").
    QStringList AppVersion;
    // First two characters of "kn".
    QString KernelCode;
    // "dv" does not begin with "0".
    bool DeviceFlag = false;
};
