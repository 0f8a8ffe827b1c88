#pragma once
// What the scanner simulator's default information block says of its
// scanner, as the image writer needs it.

#include "scanner_values.h"

#include <QStringList>

inline TScannerValues SimScanner()
{
    TScannerValues values;
    values.AppVersion = QStringList{QStringLiteral("6"), QStringLiteral("3"), QStringLiteral("0")};
    values.KernelCode = QStringLiteral("84");
    values.DeviceFlag = true;
    return values;
}
