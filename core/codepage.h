#pragma once
// The 8-bit code page of the files and texts the tool shares with Windows
// programs (log lines, config.txt, the scanner's information block):
// Windows-1252, as on a French system.

#include <QByteArray>
#include <QString>

// Characters the code page lacks become '?'.
QByteArray ToAnsi(const QString &text);
QString FromAnsi(const QByteArray &bytes);
