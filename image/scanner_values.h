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

// The version list of an "sv" value: the items between dots, in order and
// untrimmed (a trailing dot adds no empty item, two dots in a row give an
// empty one, the empty text gives none), the third item cut before its
// first "d" and then before its first "_". "6.2.9d_x" gives 6, 2, 9;
// "3.1.07_12" gives 3, 1, 07. No item is checked to be a number: the image
// writer and reader do that when a condition needs one.
QStringList ParseAppVersion(const QString &sv);

// The kernel code of a "kn" value: its first two characters (fewer when it
// is shorter).
QString ParseKernelCode(const QString &kn);
